/*
 * Registers the UI toolkit with a runtime in two steps. First come the component types, the
 * readable statics and the text-tag loader, which go to the type registry and the asset store;
 * then come the methods that scene files can call by name.
 */
#include "ui/UiTypes.h"

#include "platform/engine/Runtime.h"
#include "platform/engine/ui/SceneActions.h"
#include "ui/AutoRotate.h"
#include "ui/BatteryManager.h"
#include "ui/DebugManager.h"
#include "ui/FadeCanvasGroupUI.h"
#include "ui/InternetConnectionManager.h"
#include "ui/LerpAnimation.h"
#include "ui/LoadingScreenManager.h"
#include "ui/LocalisationManager.h"
#include "ui/LocalisationSimpleUI.h"
#include "ui/LocalisationTextTag.h"
#include "ui/PopUpMessageManager.h"
#include "ui/PopUpWindowButton.h"
#include "ui/PupUpWindowManager.h"
#include "ui/ScrollContentHeight.h"
#include "ui/TapEvents.h"
#include "ui/UITranslate.h"

namespace Vantor::Utils {

// Works on the given runtime's own registries. A new component of this folder needs a line here
// before scene files can use it.
void UiTypes::Register(Engine::Runtime& runtime) {
    Engine::TypeRegistry& types = runtime.Types();
    types.RegisterComponent<Ruxa::Tools::FadeCanvasGroupUI>();
    types.RegisterComponent<Ruxa::Tools::LerpAnimation>();
    types.RegisterComponent<LoadingScreenManager>();

    types.RegisterComponent<Localisation::LocalisationSimpleUI>();
    types.RegisterComponent<Localisation::UITranslate>();
    // Statics are registered apart from components. LocalisationManager, BatteryManager and
    // InternetConnectionManager appear here with statics alone, while PopUpMessageManager needs
    // both calls.
    Localisation::LocalisationManager::RegisterStatics(types);
    Localisation::LocalisationTextTag::RegisterLoader(runtime.GetAssets());

    types.RegisterComponent<PopUpUI::PopUpMessageManager>();
    PopUpUI::PopUpMessageManager::RegisterStatics(types);
    types.RegisterComponent<PopUpUI::PopUpWindowButton>();
    types.RegisterComponent<PopUpUI::PupUpWindowManager>();

    types.RegisterComponent<DebugManager>();
    types.RegisterComponent<TapEvents>();
    types.RegisterComponent<ARFX::AutoRotate>();
    types.RegisterComponent<ScrollContentHeight>();
    VantorTech::Utils::BatteryManager::RegisterStatics(types);
    VantorTech::Utils::InternetConnectionManager::RegisterStatics(types);

    // The methods scene files may wire to widget notifications.
    auto& actions = Engine::UI::SceneActions::Of(runtime);
    // The string is what a scene file refers to, so it has to stay as it is, odd spelling
    // included, even if the C++ method is renamed; otherwise existing wiring no longer finds it.
    actions.Register("CloseButtonAtion", &PopUpUI::PopUpMessageManager::CloseButtonAtion);
    actions.Register("AcceptButtonAction", &PopUpUI::PopUpMessageManager::AcceptButtonAction);
    actions.Register("CloseMessage", &PopUpUI::PopUpMessageManager::CloseMessage);
    actions.Register("Show", &PopUpUI::PupUpWindowManager::Show);
    // The same name is registered for two classes. The member pointer supplies the class, so a
    // name needs to be unique only within its own type.
    actions.Register("Hide", &PopUpUI::PupUpWindowManager::Hide);
    actions.Register("Hide", &PopUpUI::PopUpWindowButton::Hide);
    actions.Register("AddMessage", &DebugManager::AddMessage);
    actions.Register("ToggleOverlay", &DebugManager::ToggleOverlay);
    actions.Register("Translate", &Localisation::LocalisationSimpleUI::Translate);
    actions.Register("TranslateMyself", &Localisation::UITranslate::TranslateMyself);
}

} // namespace Vantor::Utils
