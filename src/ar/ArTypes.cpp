/*
 * Tells the engine which classes and action names the scan scene can use. The overload taking a
 * runtime is the full setup: it runs the registry overload first, then adds the 3-D assets and
 * ties each action name to a member function. The registry overload works on the type registry
 * alone and needs no runtime.
 */
#include "ar/ArTypes.h"

#include "ar/ARArtTypes.h"
#include "ar/ARImagesManager.h"
#include "ar/ARPresentationManager.h"
#include "ar/ARPresentationManagerNew.h"
#include "ar/ImageTrackingController.h"
#include "platform/ar/ArTypes.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/engine/audio/AudioTypes.h"
#include "platform/engine/scene3d/Scene3DTypes.h"
#include "platform/engine/ui/SceneActions.h"
#include "platform/engine/video/VideoTypes.h"

namespace Brindle::Framework::AR {

void ArTypes::Register(Engine::TypeRegistry& types) {
    // Registering an engine type a second time is harmless.
    Engine::RegisterScene3DTypes(types);
    Engine::RegisterAudioTypes(types);
    Engine::RegisterVideoTypes(types);
    Platform::RegisterArTypes(types);
    types.RegisterComponent<ARImagesManager>();
    types.RegisterComponent<ImageTrackingController>();
    types.RegisterComponent<ARPresentationManagerNew>();
    types.RegisterComponent<ARPresentationManager>();
    RegisterARArtTypes(types);
}

void ArTypes::Register(Engine::Runtime& runtime) {
    Register(runtime.Types());
    Engine::RegisterScene3DAssets(runtime.GetAssets());
    Engine::UI::SceneActions& actions = Engine::UI::SceneActions::Of(runtime);
    // Controls are wired to the quoted names, so a method can be renamed here while its string has
    // to stay.
    actions.Register("ReturnToMenu", &ARImagesManager::ReturnToMenu);
    actions.Register("SetupInfoPanel", &ARImagesManager::SetupInfoPanel);
    actions.Register("MoveToScreen", &ARPresentationManagerNew::MoveToScreen);
    actions.Register("OnPresentationFinish", &ARPresentationManagerNew::OnPresentationFinish);
    actions.Register("SetupPresentation", &ARPresentationManagerNew::SetupPresentation);
    // This shares its name with the entry above; the two differ only in the class whose method
    // they point to.
    actions.Register("SetupPresentation", &ARPresentationManager::SetupPresentation);
}

} // namespace Brindle::Framework::AR
