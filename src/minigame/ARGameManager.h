#pragma once

#include <functional>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace Engine {
class Camera;
}

// The AR side of the game mode: asks the runtime's AR session
// (Platform::ArSession service) whether the device can do AR, and keeps the
// tower on the surface under the centre of the AR camera's view.
class ARGameManager : public Engine::Component {
public:
    Engine::Ref<Engine::GameObject> m_ARRoot;
    Engine::Ref<Engine::Camera> m_ARCamera;

    static constexpr int ARFrameRate = 60;
    // Beyond this angle the tower turns to face the camera at once.
    static constexpr float SnapAngleDegrees = 20.0f;
    static constexpr float TurnRate = 10.0f;

    // A routine: waits for the session's answer, then runs OnARUnsupported
    // when the device is not capable of AR, else OnARSupported. Without a
    // session the device counts as not capable.
    Engine::Routine CheckAvailabilityOnDevice(std::function<void()> OnARSupported,
                                              std::function<void()> OnARUnsupported);
    void Init(std::vector<Engine::Ref<Engine::GameObject>>& arAssets);
    // One placement step; returns whether a surface was found.
    bool UpdateStartBlockARPos(const Engine::Ref<Engine::GameObject>& stack,
                               const Engine::Ref<Engine::GameObject>& maskPlane,
                               const Engine::Ref<Engine::GameObject>& SurfaceNotFoundGraphic,
                               const Engine::Ref<Engine::GameObject>& startGameGraphic);

    // The yaw that faces from `from` towards `towards` horizontally, turned by
    // -45 degrees about the vertical; identity turned so when they coincide.
    static glm::quat FacingRotation(glm::vec3 from, glm::vec3 towards);
    // The angle between two rotations, in degrees.
    static float AngleDegrees(const glm::quat& a, const glm::quat& b);

    void VisitFields(Engine::FieldVisitor& v) override;
};
