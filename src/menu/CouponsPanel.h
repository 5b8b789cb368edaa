#pragma once

#include "menu/ReturningPanel.h"

// The coupons panel: its root and the way back to the main menu.
class CouponsPanel final : public Brindle::Framework::UI::ReturningPanel {
public:
    CouponsPanel() : ReturningPanel("m_CouponsPanel", "m_CouponsCancelButton") {}
};
