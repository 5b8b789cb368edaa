/*
 * Fills, places and shows one shared window of buttons, then runs the entry under the pointer when
 * the secondary button is released. ShowWindow reaches the window through the static `instace`,
 * which Awake sets. Buttons under the container act as a pool: CreateButtons refills those it
 * finds, adds copies of the template when they run out and hides the surplus. buttonsList holds
 * just the buttons in use, and CheckForAction asks only those.
 */
#include "ui/PupUpWindowManager.h"

#include <functional>

#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"

namespace Vantor::PopUpUI {

namespace {

constexpr int SecondaryButton = 1;

// Walks depth first, so buttons come out in hierarchy order, a parent's before its children's. The
// starting object itself is not examined, and hidden buttons are included because the walk does
// not look at the active state.
void Collect(const Engine::GameObject& object, std::vector<PopUpWindowButton*>& found) {
    for (const auto& child : object.Children()) {
        // Skips the whole subtree of an object about to be destroyed, so no entry is put on a
        // button that is going away.
        if (child->IsDestroyRequested())
            continue;
        for (PopUpWindowButton* button : child->GetComponents<PopUpWindowButton>())
            found.push_back(button);
        Collect(*child, found);
    }
}

} // namespace

bool PupUpWindowManager::ShowWindow(const std::vector<PopUpButtonInfo>* windowInfo,
                                    glm::vec2 position) {
    PupUpWindowManager* manager = instace.Get();
    if (!windowInfo || !manager)
        return false;
    // Filled and placed before it is shown, so a hidden window appears with its new buttons
    // already in position.
    manager->CreateButtons(*windowInfo);
    manager->Locate(position);
    manager->Show();
    return true;
}

void PupUpWindowManager::Show() {
    if (Engine::GameObject* window = popUpObject.Get())
        window->SetActive(true);
}

void PupUpWindowManager::Hide() {
    if (Engine::GameObject* window = popUpObject.Get())
        window->SetActive(false);
}

void PupUpWindowManager::Locate(glm::vec2 position) {
    if (Engine::GameObject* window = popUpObject.Get())
        window->GetTransform().SetPosition({position.x, position.y, 0.0f});
}

void PupUpWindowManager::CreateButtons(const std::vector<PopUpButtonInfo>& windowInfo) {
    const std::vector<PopUpWindowButton*> collected = CollectButtons();
    buttonsList.clear();
    for (std::size_t i = 0; i < windowInfo.size(); ++i) {
        // With 2 buttons collected and 4 entries, indices 0 and 1 are reused and 2 and 3 get new
        // copies. `collected` was taken before the loop, so copies made here do not shift its
        // indices.
        PopUpWindowButton* button = i < collected.size() ? collected[i] : NewButton();
        if (!button)
            break;
        button->SetButton(windowInfo[i]);
        buttonsList.emplace_back(button);
    }
    // With 5 buttons collected and 3 entries, this hides indices 3 and 4. It does nothing when
    // there are at least as many entries as buttons.
    for (std::size_t i = windowInfo.size(); i < collected.size(); ++i)
        collected[i]->Hide();
}

void PupUpWindowManager::CheckForAction() {
    // A copy: an action may refill the window.
    const std::vector<Engine::Ref<PopUpWindowButton>> buttons = buttonsList;
    for (const auto& handle : buttons)
        if (PopUpWindowButton* button = handle.Get(); button && button->CheckForAction())
            return;
}

void PupUpWindowManager::Awake() {
    if (instace && instace.Get() != this) {
        GetRuntime().Destroy(GetGameObject());
        return;
    }
    // Assigned only past the duplicate check, so ShowWindow keeps using the first window.
    instace = this;
    GetRuntime().DontDestroyOnLoad(GetGameObject());
    Hide();
}

void PupUpWindowManager::Update() {
    if (!GetRuntime().GetInput().GetMouseButtonUp(SecondaryButton))
        return;
    // Must come before Hide, as the choice depends on the hover state of the buttons still on
    // screen.
    CheckForAction();
    Hide();
}

std::vector<PopUpWindowButton*> PupUpWindowManager::CollectButtons() const {
    std::vector<PopUpWindowButton*> found;
    if (const Engine::GameObject* container = buttonsContainer.Get())
        Collect(*container, found);
    return found;
}

PopUpWindowButton* PupUpWindowManager::NewButton() {
    Engine::GameObject* container = buttonsContainer.Get();
    const PopUpWindowButton* original = buttonTemplate.Get();
    if (!container || !original) {
        GetRuntime().GetLog().Warning("PupUpWindowManager: no button template or container; " +
                                      std::string("the window shows fewer buttons."));
        return nullptr;
    }
    // The copy becomes a child of the container, which is how the next CollectButtons finds it for
    // reuse.
    Engine::GameObject& copy = GetRuntime().Instantiate(original->GetGameObject(), container);
    return copy.GetComponent<PopUpWindowButton>();
}

void PupUpWindowManager::VisitFields(Engine::FieldVisitor& visitor) {
    Engine::Field(visitor, "popUpObject", popUpObject);
    Engine::Field(visitor, "buttonsContainer", buttonsContainer);
    Engine::Field(visitor, "buttonTemplate", buttonTemplate);
    Engine::Field(visitor, "buttonsList", buttonsList);
}

} // namespace Vantor::PopUpUI
