#pragma once

#include "menu/BrindlePanel.h"
#include "platform/engine/Component.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Ref.h"

namespace Brindle::Framework::UI {

// What every panel of the main scene shares: showing or hiding its root, then
// doing its own on-show or on-hide work. A panel names its root field.
class MenuPanel : public Engine::Component, public BrindlePanel {
public:
    void EnablePanel() final;
    void DisablePanel() final;
    // The object the panel shows and hides.
    virtual const Engine::Ref<Engine::RectTransform>& PanelRoot() const = 0;
};

} // namespace Brindle::Framework::UI
