/*
 * Shows and hides screen objects found by name. Awake builds the dictionary that every later
 * lookup depends on. Opening a screen moves the previous one into `lastScreen`, which is where
 * Back returns to. Modals are tracked separately and leave both of those unchanged.
 */
#include "minigame/ZellerUIManger.h"

#include "platform/engine/Runtime.h"

namespace ZellerCasualGameKit {

namespace {

void Show(const Engine::Ref<Engine::GameObject>& screen, bool shown) {
    if (Engine::GameObject* object = screen.Get())
        object->SetActive(shown);
}

} // namespace

void ZellerUIManger::Awake() {
    screensDictionary.clear();
    for (const UIScreen& screen : UIScreens)
        if (!screensDictionary.emplace(screen.screenName, screen.screenGameObj).second)
            GetRuntime().GetLog().Error("Screen listed twice: " + screen.screenName);
    // Called last, so an override can already open screens.
    OnCreated();
}

Engine::GameObject* ZellerUIManger::FindScreen(const std::string& screenName) const {
    auto it = screensDictionary.find(screenName);
    // A listed name whose object is unset or gone counts as missing too.
    if (it == screensDictionary.end() || !it->second) {
        GetRuntime().GetLog().Error("Screen does not exist");
        return nullptr;
    }
    return it->second.Get();
}

void ZellerUIManger::OpenScreen(UIScreensList screen) {
    OpenScreen(std::string(ScreenName(screen)));
}

void ZellerUIManger::OpenScreen(const std::string& screenName) {
    Engine::GameObject* screen = FindScreen(screenName);
    if (!screen)
        return;
    // The old screen is hidden before the new one is shown; in the other order, reopening the
    // current screen would leave it hidden.
    if (openScreen) {
        Show(openScreen, false);
        lastScreen = openScreen;
    }
    screen->SetActive(true);
    openScreen = Engine::Ref<Engine::GameObject>(screen);
}

void ZellerUIManger::Back() {
    Show(lastScreen, true);
    Show(openScreen, false);
    // With Home last and the shop open, Home is shown and the shop becomes last, so a second call
    // returns to the shop.
    std::swap(lastScreen, openScreen);
}

void ZellerUIManger::OpenModal(UIScreensList screen) {
    OpenModal(std::string(ScreenName(screen)));
}

void ZellerUIManger::OpenModal(const std::string& screenName) {
    Engine::GameObject* screen = FindScreen(screenName);
    if (!screen)
        return;
    screen->SetActive(true);
    modalScreen = Engine::Ref<Engine::GameObject>(screen);
}

void ZellerUIManger::CloseModal() {
    // Closing again, or with no modal opened yet, changes nothing visible.
    Show(modalScreen, false);
}

void ZellerUIManger::VisitFields(Engine::FieldVisitor& v) {
    Engine::Field(v, "UIScreens", UIScreens);
}

} // namespace ZellerCasualGameKit
