#pragma once

#include <vector>

#include <glm/vec2.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "ui/PopUpButtonInfo.h"
#include "ui/PopUpWindowButton.h"

namespace Vantor::PopUpUI {

// A small window of labelled buttons put at a screen position; releasing the
// secondary pointer button over one runs its entry, and any such release
// hides the window. Buttons are reused and never destroyed.
class PupUpWindowManager : public Engine::Component {
public:
    static inline Engine::Ref<PupUpWindowManager> instace{};

    Engine::Ref<Engine::GameObject> popUpObject;
    Engine::Ref<Engine::GameObject> buttonsContainer;
    Engine::Ref<PopUpWindowButton> buttonTemplate;
    std::vector<Engine::Ref<PopUpWindowButton>> buttonsList;

    // False (and nothing happens) without entries or without a window.
    static bool ShowWindow(const std::vector<PopUpButtonInfo>* windowInfo, glm::vec2 position);

    void Show();
    void Hide();
    // Puts the window root at world position (x, y, 0).
    void Locate(glm::vec2 position);
    void CreateButtons(const std::vector<PopUpButtonInfo>& windowInfo);
    // Runs the first entry under the pointer that has an action.
    void CheckForAction();

    // When created: a second window destroys itself; the first one becomes
    // `instace`, survives scene changes and starts hidden.
    void Awake() override;
    // On a release of the secondary button: choose, then hide.
    void Update() override;
    void VisitFields(Engine::FieldVisitor& visitor) override;

private:
    std::vector<PopUpWindowButton*> CollectButtons() const;
    PopUpWindowButton* NewButton();
};

} // namespace Vantor::PopUpUI
