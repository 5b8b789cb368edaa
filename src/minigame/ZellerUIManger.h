#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "minigame/UIScreen.h"
#include "minigame/UIScreensList.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"

namespace ZellerCasualGameKit {

// Switches full-screen screens by name, one shown at a time, with one modal
// pop-up laid over the open screen until it is closed.
class ZellerUIManger : public Engine::Component {
public:
    std::vector<UIScreen> UIScreens;
    Engine::Ref<Engine::GameObject> lastScreen;
    Engine::Ref<Engine::GameObject> openScreen;
    Engine::Ref<Engine::GameObject> modalScreen;
    // Built at creation from UIScreens; the first of two equal names wins.
    std::unordered_map<std::string, Engine::Ref<Engine::GameObject>> screensDictionary;

    void OpenScreen(UIScreensList screen);
    // Unknown names are logged ("Screen does not exist") and change nothing.
    void OpenScreen(const std::string& screenName);
    // Shows the screen before the open one and swaps the two.
    void Back();
    void OpenModal(UIScreensList screen);
    void OpenModal(const std::string& screenName);
    // Hides the modal screen; it stays remembered.
    void CloseModal();

    // Builds the dictionary, then runs the creation hook.
    void Awake() override;
    void VisitFields(Engine::FieldVisitor& v) override;

protected:
    // Runs at creation once the dictionary is built.
    virtual void OnCreated() {}

private:
    Engine::GameObject* FindScreen(const std::string& screenName) const;
};

} // namespace ZellerCasualGameKit
