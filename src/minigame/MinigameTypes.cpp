/*
 * Connects the minigame's classes to the engine's registries. The registry overload adds component
 * types only, while the runtime overload calls it first and then adds the kit's runtime
 * registrations, the 3D scene assets, the colour palette asset and the named scene actions.
 */
#include "minigame/MinigameTypes.h"

#include "minigame/ARGameManager.h"
#include "minigame/BlockScript.h"
#include "minigame/CameraController.h"
#include "minigame/ColorController.h"
#include "minigame/ColorPalette.h"
#include "minigame/GameManager.h"
#include "minigame/GameMode.h"
#include "minigame/GameplayController.h"
#include "minigame/GrowAndFade.h"
#include "minigame/KitTypes.h"
#include "minigame/MiniFunctionManager.h"
#include "minigame/ScoreAndCashManager.h"
#include "minigame/SelfDisable.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/engine/physics/PhysicsTypes.h"
#include "platform/engine/scene3d/Scene3DTypes.h"
#include "platform/engine/ui/SceneActions.h"

namespace {

// The operations the scene's controls are wired to.
void RegisterActions(Engine::UI::SceneActions& actions) {
    // An action pairs a name with a member function, so the name here must match the one the
    // scene's control uses, whatever the C++ method is called.
    actions.Register("InitGame", &GameManager::InitGame);
    actions.Register("StartGame", &GameManager::StartGame);
    actions.Register("EndGame", &GameManager::EndGame);
    actions.Register("RateGame", &GameManager::RateGame);
    actions.Register("IncreasePlayerCash", &GameManager::IncreasePlayerCash);
    actions.Register("DecreasePlayerCash", &GameManager::DecreasePlayerCash);
    actions.Register("ClearPlayerData", &GameManager::ClearPlayerData);
    // This shares its name with the GameManager action above; only the component class of the
    // member function tells the two apart.
    actions.Register("StartGame", &GameMode::StartGame);
    actions.Register("SwitchGameMode", &GameMode::SwitchGameMode);
    actions.Register("ReturnToApp", &MiniFunctionManager::ReturnToApp);
}

} // namespace

void RegisterMinigameTypes(Engine::TypeRegistry& types) {
    // The scene's blocks, pieces, camera and light (registering twice is harmless).
    Engine::RegisterScene3DTypes(types);
    Engine::RegisterPhysicsTypes(types);
    // A new game component belongs in this list rather than in the runtime overload, because both
    // overloads pass through here.
    types.RegisterComponent<GameManager>();
    types.RegisterComponent<GameMode>();
    types.RegisterComponent<ARGameManager>();
    types.RegisterComponent<ScoreAndCashManager>();
    types.RegisterComponent<MiniFunctionManager>();
    types.RegisterComponent<GameplayController>();
    types.RegisterComponent<BlockScript>();
    types.RegisterComponent<SelfDisable>();
    types.RegisterComponent<GrowAndFade>();
    types.RegisterComponent<ColorController>();
    types.RegisterComponent<CameraController>();
    RegisterKitTypes(types);
}

void RegisterMinigameTypes(Engine::Runtime& runtime) {
    RegisterMinigameTypes(runtime.Types());
    RegisterKitTypes(runtime);
    Engine::RegisterScene3DAssets(runtime.GetAssets());
    // ColorPalette is registered as a JSON asset, not as a component, so it needs the runtime's
    // asset store and cannot go in the registry overload.
    runtime.GetAssets().RegisterJsonAsset<ColorPalette>();
    RegisterActions(Engine::UI::SceneActions::Of(runtime));
}
