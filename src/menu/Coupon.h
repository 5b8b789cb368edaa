#pragma once

#include "data/Coupon.h"
#include "platform/engine/Component.h"
#include "platform/engine/Delegate.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Text.h"

namespace Brindle::Framework::UI {

// One coupon of the coupons panel: name, discount and code, with the
// minigame and story actions for it.
class Coupon final : public Engine::Component {
public:
    using Action = Engine::Delegate<void()>;

    // The card's picture; the card leaves it as the scene draws it.
    Engine::Ref<Engine::UI::Image> m_ProductImage;
    Engine::Ref<Engine::UI::Text> m_ProductNameLabel;
    Engine::Ref<Engine::UI::Text> m_Discount;
    // The issued code; optional.
    Engine::Ref<Engine::UI::Text> m_CouponCode;
    Engine::Ref<Engine::UI::Button> m_MinigameButton;
    Engine::Ref<Engine::UI::Button> m_StoryButton;
    int m_Id{0};
    Action m_OnPlayMinigame;
    Action m_OnPostStory;

    void VisitFields(Engine::FieldVisitor& visitor) override;

    void Init(const Brindle::Framework::Data::Coupon& coupon, Action onPlayMinigame,
              Action onPostStory);
    void PlayGame();
    void PostStory();
};

} // namespace Brindle::Framework::UI
