#pragma once

#include <vector>

#include "data/Coupon.h"
#include "menu/Coupon.h"
#include "menu/MenuPanel.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/ScrollRect.h"

// The coupons the user received in this run (SavedData::UserCoupons), one
// card each, or the empty-list view; nothing is requested from the back end.
class CouponsPanel final : public Brindle::Framework::UI::MenuPanel {
public:
    using Coupon = Brindle::Framework::UI::Coupon;

    Engine::Ref<Engine::UI::Button> m_CouponsCancelButton;
    Engine::Ref<Engine::RectTransform> m_CouponsPanel;
    Engine::Ref<Engine::RectTransform> m_CouponsContainer;
    Engine::Ref<Engine::RectTransform> m_NoCouponsLabel;
    Engine::Ref<Coupon> m_CouponTemplate;
    std::vector<Engine::Ref<Coupon>> m_Coupons;
    // Put back to the top at each opening; optional.
    Engine::Ref<Engine::UI::ScrollRect> m_CouponsScroll;

    void Awake() override;
    void VisitFields(Engine::FieldVisitor& visitor) override;

    void OnEnablePanel() override;
    void OnDisablePanel() override {}

    void CreateCoupons(const std::vector<Brindle::Framework::Data::Coupon>& coupons);

    const Engine::Ref<Engine::RectTransform>& PanelRoot() const override { return m_CouponsPanel; }

private:
    void Cancel();
    void PostStory();
    void PlayMinigame();
};
