#pragma once

#include "menu/ReturningPanel.h"

// The products panel: its root and the way back to the main menu.
class ProductsPanel final : public Brindle::Framework::UI::ReturningPanel {
public:
    ProductsPanel() : ReturningPanel("m_ProductsPanel", "m_ProductsCancelButton") {}
};
