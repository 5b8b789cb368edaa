/*
 * Adds the shell's components, static tables and JSON settings assets to the registries of the
 * given runtime, in one call that keeps no state of its own.
 */
#include "shell/ShellTypes.h"

#include "platform/engine/Runtime.h"
#include "shell/AppEngine.h"
#include "shell/AppInit/ApplicationInit.h"
#include "shell/AppSettings.h"
#include "shell/ApplicationInit.h"
#include "shell/SceneManager.h"
#include "shell/UIImageRelocateOnStart.h"
#include "shell/messages/MessageType.h"
#include "shell/messages/SceneName.h"
#include "shell/webservices/WebServicesManager.h"
#include "shell/webservices/WebServicesSettings.h"
#include "shell/webservices/_TemplateProject_WebServicesManager.h"

namespace Vantor::Framework {

void ShellTypes::Register(Engine::Runtime& runtime) {
    Engine::TypeRegistry& types = runtime.Types();
    types.RegisterComponent<AppEngine>();
    types.RegisterComponent<SceneManager>();
    // The bare name is looked up from Vantor::Framework outwards, while the next line names the
    // Tarrow type in full; dropping that qualifier would register the same type twice.
    types.RegisterComponent<ApplicationInit>();
    types.RegisterComponent<Tarrow::AppInit::ApplicationInit>();
    types.RegisterComponent<Tarrow::UI::UIImageRelocateOnStart>();
    types.RegisterComponent<_TemplateProject_WebServicesManager>();
    types.RegisterComponent<WebServices::WebServicesManager>();
    // The table is known by this string, which does not follow along when the C++ type or
    // namespace is renamed.
    types.RegisterStatics("Vantor.Framework.MessageType", &MessageType::VisitStatics);
    types.RegisterStatics("Orvane.Framework.SceneName",
                          &Orvane::Framework::SceneName::VisitStatics);
    runtime.GetAssets().RegisterJsonAsset<Vantor::Settings::AppSettings>();
    runtime.GetAssets().RegisterJsonAsset<WebServices::WebServicesSettings>();
}

} // namespace Vantor::Framework
