#pragma once

#include <glm/vec3.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace Engine {
class Camera;
class Transform;
} // namespace Engine

// Lifts the camera one block height per placement, zooms out at game over in
// proportion to the score, and returns to its starting view for a new game.
class CameraController : public Engine::Component {
public:
    float speed{2.0f};
    Engine::Ref<Engine::Transform> startBaseBlock;
    float heightDelta{1.0f};
    glm::vec3 startPos{0.0f};
    glm::vec3 targetPos{0.0f};
    Engine::Ref<Engine::Camera> cam;
    float zoomOutFactor{0.5f};
    float defaultZoomValue{5.0f};
    float minZoomValue{6.0f};
    float maxZoomValue{30.0f};

    // The zoom-out stops this close to its target.
    static constexpr float ZoomTolerance = 0.3f;

    void UpdatePos();
    void UpdateHeightDelta(float value) { heightDelta = value; }
    void ResetCam();
    void GameOverHandler();

    void VisitFields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void Update() override;

private:
    Engine::Routine ZoomOut();

    Engine::RoutineHandle m_Zoom;
};
