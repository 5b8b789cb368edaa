/*
 * Fills one coupon card from its record and passes on its two button presses. Init hands the card
 * its id and the two callbacks its owner supplies. A press writes that id to SavedData first and
 * then runs the matching callback, which takes no argument and so finds the pressed coupon there.
 */
#include "menu/Coupon.h"

#include "data/SavedData.h"
#include "menu/MenuWidgets.h"

namespace Brindle::Framework::UI {

using Brindle::Framework::Data::SavedData;

void Coupon::Init(const Brindle::Framework::Data::Coupon& coupon, Action onPlayMinigame,
                  Action onPostStory) {
    m_OnPlayMinigame = std::move(onPlayMinigame);
    m_OnPostStory = std::move(onPostStory);
    MenuWidgets::SetLabel(m_ProductNameLabel, coupon.name);
    m_Id = coupon.id;
    // The percent sign is added here, so a discount of "15" reads "15%".
    MenuWidgets::SetLabel(m_Discount, coupon.discount + "%");
    MenuWidgets::SetLabel(m_CouponCode, coupon.code);
    MenuWidgets::OnClick(m_MinigameButton, Action(this, &Coupon::PlayGame));
    MenuWidgets::OnClick(m_StoryButton, Action(this, &Coupon::PostStory));
}

void Coupon::PlayGame() {
    SavedData::MinigameCouponId = m_Id;
    if (m_OnPlayMinigame)
        m_OnPlayMinigame();
}

void Coupon::PostStory() {
    SavedData::StoryCouponId = m_Id;
    if (m_OnPostStory)
        m_OnPostStory();
}

// The two callbacks are not visited; Init is what sets them.
void Coupon::VisitFields(Engine::FieldVisitor& visitor) {
    Engine::Field(visitor, "m_ProductImage", m_ProductImage);
    Engine::Field(visitor, "m_ProductNameLabel", m_ProductNameLabel);
    Engine::Field(visitor, "m_Discount", m_Discount);
    Engine::Field(visitor, "m_CouponCode", m_CouponCode);
    Engine::Field(visitor, "m_MinigameButton", m_MinigameButton);
    Engine::Field(visitor, "m_StoryButton", m_StoryButton);
    Engine::Field(visitor, "m_Id", m_Id);
}

} // namespace Brindle::Framework::UI
