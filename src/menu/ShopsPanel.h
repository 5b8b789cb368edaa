#pragma once

#include "menu/ReturningPanel.h"

// The shops panel: its root and the way back, to the products when the list
// was narrowed to a product's shops, else to the main menu.
class ShopsPanel final : public Brindle::Framework::UI::ReturningPanel {
public:
    ShopsPanel() : ReturningPanel("m_ShopsPanel", "m_ShopsCancelButton") {}

protected:
    void Cancel() override;
};
