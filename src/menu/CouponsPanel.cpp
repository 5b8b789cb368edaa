/*
 * Lists the coupons held in SavedData::UserCoupons, building the cards afresh from a template at
 * each opening. Presses on a card come back through two shared handlers that post the next menu or
 * scene message, while the cancel button returns to the main menu.
 */
#include "menu/CouponsPanel.h"

#include "data/SavedData.h"
#include "menu/MenuScenes.h"
#include "menu/MenuWidgets.h"
#include "shell/messages/MessageType.h"

using Brindle::Framework::Data::SavedData;
using Brindle::Framework::UI::MenuScenes;
using Brindle::Framework::UI::MenuWidgets;
using Vantor::Framework::MessageType;

namespace {

using Click = Engine::Delegate<void()>;

} // namespace

void CouponsPanel::Awake() {
    MenuWidgets::OnClick(m_CouponsCancelButton, Click(this, &CouponsPanel::Cancel));
}

void CouponsPanel::OnEnablePanel() {
    MenuWidgets::ScrollToTop(m_CouponsScroll, m_CouponsContainer);
    CreateCoupons(SavedData::UserCoupons);
}

void CouponsPanel::CreateCoupons(const std::vector<Brindle::Framework::Data::Coupon>& coupons) {
    // Each opening lists what is held now, once.
    MenuWidgets::DestroyCards(m_Coupons);
    // An empty list shows the label and makes no card, as the loop then has nothing to run over.
    MenuWidgets::Show(m_NoCouponsLabel, coupons.empty());
    MenuWidgets::Show(m_CouponTemplate, true);
    // One delegate pair serves all cards: the handlers learn which card was pressed from the id it
    // left in SavedData.
    const Click play(this, &CouponsPanel::PlayMinigame);
    const Click postStory(this, &CouponsPanel::PostStory);
    for (const auto& record : coupons) {
        Coupon* card = MenuWidgets::CopyCard(m_CouponTemplate, m_CouponsContainer);
        // A null copy ends the listing; cards already made stay, and the template is still hidden
        // below.
        if (!card)
            break;
        card->Init(record, play, postStory);
        m_Coupons.emplace_back(card);
    }
    MenuWidgets::Show(m_CouponTemplate, false);
}

void CouponsPanel::PlayMinigame() {
    // The card has recorded the product; its blocks carry the product's
    // picture when the sign-in fetched it.
    const auto picture = SavedData::ProductImages.find(SavedData::Key(SavedData::MinigameCouponId));
    // Without a picture this stores null, so the image of an earlier choice does not linger.
    SavedData::MinigameImage =
        picture != SavedData::ProductImages.end() ? picture->second : nullptr;
    MenuWidgets::Post(MessageType::ChangeScene, MenuScenes::Minigame);
}

void CouponsPanel::Cancel() {
    MenuWidgets::Post(MessageType::MenuMain);
}

void CouponsPanel::PostStory() {
    MenuWidgets::Post(MessageType::MenuPostStory);
}

void CouponsPanel::VisitFields(Engine::FieldVisitor& visitor) {
    Engine::Field(visitor, "m_CouponsCancelButton", m_CouponsCancelButton);
    Engine::Field(visitor, "m_CouponsPanel", m_CouponsPanel);
    Engine::Field(visitor, "m_CouponsContainer", m_CouponsContainer);
    Engine::Field(visitor, "m_NoCouponsLabel", m_NoCouponsLabel);
    Engine::Field(visitor, "m_CouponTemplate", m_CouponTemplate);
    Engine::Field(visitor, "m_Coupons", m_Coupons);
    Engine::Field(visitor, "m_CouponsScroll", m_CouponsScroll);
}
