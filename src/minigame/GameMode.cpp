/*
 * Switches the game between its AR and ordinary presentation, and starts play. Start asks the AR
 * manager about the device, and the answer shows or hides the AR button. SwitchGameMode flips one
 * flag and brings the assets, the stack's scale, the camera's step, the shadows and the button's
 * sprite into line with it. While the flag is on, Update keeps placing the stack, until StartGame
 * raises the start event and disables this component; GameManager::InitGame enables it again.
 */
#include "minigame/GameMode.h"

#include "minigame/ARGameManager.h"
#include "minigame/AudioClips.h"
#include "minigame/CameraController.h"
#include "minigame/GameManager.h"
#include "minigame/GameplayController.h"
#include "minigame/SoundManager.h"
#include "minigame/UIManager.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"
#include "platform/engine/scene3d/Light.h"

namespace {

// An empty reference is skipped, so scene objects left unassigned need no check by the callers.
void SetActive(const Engine::Ref<Engine::GameObject>& object, bool active) {
    if (Engine::GameObject* target = object.Get())
        target->SetActive(active);
}

} // namespace

void GameMode::VisitFields(Engine::FieldVisitor& v) {
    Engine::Field(v, "ARScaleFactor", ARScaleFactor);
    Engine::Field(v, "m_ARGameManager", m_ARGameManager);
    Engine::Field(v, "m_CameraController", m_CameraController);
    Engine::Field(v, "SurfaceNotFoundGraphic", SurfaceNotFoundGraphic);
    Engine::Field(v, "startGameGraphic", startGameGraphic);
    Engine::Field(v, "isARModeOn", isARModeOn);
    Engine::Field(v, "stack", stack);
    Engine::Field(v, "startBlock", startBlock);
    Engine::Field(v, "nonARAssets", nonARAssets);
    Engine::Field(v, "maskPlane", maskPlane);
}

void GameMode::Start() {
    Engine::Log& log = GetRuntime().GetLog();
    log.Info("AR is enabled and this is Start() of GameMode");
    if (ARGameManager* ar = m_ARGameManager.Get()) {
        // The answer may come after this component has gone, so the callbacks hold a reference and
        // look it up instead of capturing the bare pointer.
        Engine::Ref<GameMode> self(this);
        std::function<void()> supported = [self] {
            if (GameMode* mode = self.Get())
                mode->SetupAR();
        };
        std::function<void()> unsupported = [self] {
            if (GameMode* mode = self.Get())
                mode->HideARButton();
        };
        // The routine waits for the session, so the rest of Start does not depend on its answer.
        StartRoutine(ar->CheckAvailabilityOnDevice(supported, unsupported));
    } else {
        log.Warning("GameMode: no AR game manager; AR mode stays off.");
        HideARButton();
    }
    SetActive(SurfaceNotFoundGraphic, false);
    SetActive(maskPlane, false);
    // Looked up once; with no light in the scene the reference stays empty and SwitchGameMode
    // leaves shadows alone.
    directionLight = Engine::Ref<Engine::Light>(GetRuntime().FindObjectOfType<Engine::Light>());
}

void GameMode::Update() {
    if (!isARModeOn)
        return;
    if (ARGameManager* ar = m_ARGameManager.Get())
        ar->UpdateStartBlockARPos(stack, maskPlane, SurfaceNotFoundGraphic, startGameGraphic);
}

void GameMode::HideARButton() {
    if (UIManager* ui = UIManager::Instance())
        SetActive(ui->ARBtn, false);
}

void GameMode::SetupAR() {
    if (UIManager* ui = UIManager::Instance())
        SetActive(ui->ARBtn, true);
    if (ARGameManager* ar = m_ARGameManager.Get())
        ar->Init(ARAssets);
    // Appended after Init, which gets the list by a reference it can change. From here on
    // SwitchGameMode toggles both together with the list's other entries.
    ARAssets.push_back(maskPlane);
    ARAssets.push_back(SurfaceNotFoundGraphic);
}

void GameMode::SwitchGameMode() {
    isARModeOn = !isARModeOn;
    for (const auto& object : ARAssets)
        SetActive(object, isARModeOn);
    // Runs second, so an object in both lists ends up hidden in AR mode and shown outside it.
    for (const auto& object : nonARAssets)
        SetActive(object, !isARModeOn);

    Engine::GameObject* stackObject = stack.Get();
    Engine::GameObject* start = startBlock.Get();
    CameraController* camera = m_CameraController.Get();
    const float blockHeight = start ? start->GetTransform().localScale.y : 0.0f;
    // Both modes start from the same spot; in AR mode Update's placement then takes over.
    if (stackObject)
        stackObject->GetTransform().SetPosition({StackX, StackY, 0.0f});
    if (isARModeOn) {
        if (stackObject) {
            stackObject->GetTransform().localScale = glm::vec3(ARScaleFactor);
            // The lift must match the shrunken blocks: a block height of 0.5 in a stack scaled by
            // 0.1 raises the camera 0.05 per placement.
            if (camera)
                camera->heightDelta = blockHeight * stackObject->GetTransform().localScale.y;
        }
    } else {
        if (stackObject) {
            // The stack can be inactive in AR mode, a state StartGame tests for, so leaving that
            // mode has to bring it back.
            stackObject->SetActive(true);
            stackObject->GetTransform().localScale = glm::vec3(1.0f);
            // The quaternion's w comes first, so this is the identity: it undoes any turn the
            // stack was given in AR mode.
            stackObject->GetTransform().SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        }
        if (camera)
            camera->heightDelta = blockHeight;
        if (GameplayController* controller = GameplayController::Instance())
            controller->yOffset = blockHeight;
    }
    if (Engine::Light* light = directionLight.Get())
        light->shadows = isARModeOn ? Engine::LightShadows::Soft : Engine::LightShadows::None;
    if (UIManager* ui = UIManager::Instance())
        ui->ToggleARModeSprite(isARModeOn);
}

void GameMode::StartGame() {
    if (isARModeOn) {
        Engine::GameObject* stackObject = stack.Get();
        // In AR mode play cannot start without an active stack. Nothing has been raised and the
        // component stays enabled, so placement goes on and a later call can succeed.
        if (!stackObject || !stackObject->ActiveSelf())
            return;
    }
    if (GameManager* game = GameManager::Instance(); game && !game->GameStarted.Empty())
        game->GameStarted.Invoke();
    if (SoundManager* sound = SoundManager::Instance())
        sound->playSound(AudioClips::UI);
    // Stops Update, so in AR mode the stack stays where it was last placed while the game is
    // played.
    SetEnabled(false);
}
