#include "ui/UiTypes.h"

#include "platform/engine/Runtime.h"
#include "ui/AutoRotate.h"
#include "ui/DebugManager.h"
#include "ui/FadeCanvasGroupUI.h"
#include "ui/LerpAnimation.h"
#include "ui/LoadingScreenManager.h"
#include "ui/LocalisationManager.h"
#include "ui/LocalisationSimpleUI.h"
#include "ui/LocalisationTextTag.h"
#include "ui/PopUpMessageManager.h"
#include "ui/PopUpWindowButton.h"
#include "ui/PupUpWindowManager.h"
#include "ui/TapEvents.h"
#include "ui/UITranslate.h"

namespace Vantor::Utils {

void UiTypes::Register(Engine::Runtime& runtime) {
    Engine::TypeRegistry& types = runtime.Types();
    types.RegisterComponent<Ruxa::Tools::FadeCanvasGroupUI>();
    types.RegisterComponent<Ruxa::Tools::LerpAnimation>();
    types.RegisterComponent<LoadingScreenManager>();

    types.RegisterComponent<Localisation::LocalisationSimpleUI>();
    types.RegisterComponent<Localisation::UITranslate>();
    Localisation::LocalisationManager::RegisterStatics(types);
    Localisation::LocalisationTextTag::RegisterLoader(runtime.GetAssets());

    types.RegisterComponent<PopUpUI::PopUpMessageManager>();
    types.RegisterComponent<PopUpUI::PopUpWindowButton>();
    types.RegisterComponent<PopUpUI::PupUpWindowManager>();

    types.RegisterComponent<DebugManager>();
    types.RegisterComponent<TapEvents>();
    types.RegisterComponent<ARFX::AutoRotate>();
}

} // namespace Vantor::Utils
