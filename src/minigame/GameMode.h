#pragma once

#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"

namespace Engine {
class Light;
}

class ARGameManager;
class CameraController;

// The game's two modes: on screen, or (where the device supports AR) with the
// tower standing on a real surface at a small scale. While enabled (from a
// game's initialisation until it starts) its per-frame step keeps the tower on
// the surface under the screen's centre.
class GameMode : public Engine::Component {
public:
    float ARScaleFactor{0.3f};
    Engine::Ref<ARGameManager> m_ARGameManager;
    Engine::Ref<CameraController> m_CameraController;
    Engine::Ref<Engine::GameObject> SurfaceNotFoundGraphic;
    Engine::Ref<Engine::GameObject> startGameGraphic;
    bool isARModeOn{false};
    Engine::Ref<Engine::GameObject> stack;
    Engine::Ref<Engine::GameObject> startBlock;
    std::vector<Engine::Ref<Engine::GameObject>> nonARAssets;
    std::vector<Engine::Ref<Engine::GameObject>> ARAssets;
    Engine::Ref<Engine::GameObject> maskPlane;
    Engine::Ref<Engine::Light> directionLight;

    // Where the stack node stands whenever the mode changes.
    static constexpr float StackX = 5.0f;
    static constexpr float StackY = -0.5f;

    void SetupAR();
    void SwitchGameMode();
    // The player's start; in AR mode only once a surface has been found.
    void StartGame();

    void VisitFields(Engine::FieldVisitor& v) override;
    void Start() override;
    void Update() override;

private:
    void HideARButton();
};
