/*
 * Asks the device whether it supports AR and, during placement, keeps the game's stack on the
 * surface the camera looks at. The availability check is a coroutine that waits for the session's
 * answer and then calls one of two callbacks. UpdateStartBlockARPos does a hit test, moves the
 * stack there, turns it by way of FacingRotation and AngleDegrees, and switches the graphics to
 * match. It scales the turn by the frame time and so expects one call a frame.
 */
#include "minigame/ARGameManager.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include <glm/geometric.hpp>

#include "platform/ar/ArSession.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"
#include "platform/engine/scene3d/Camera.h"

namespace {

constexpr glm::vec3 Up{0.0f, 1.0f, 0.0f};

// Tolerates an unset or vanished object, so callers can pass optional graphics without checking
// them.
void SetActive(const Engine::Ref<Engine::GameObject>& object, bool active) {
    if (Engine::GameObject* target = object.Get())
        target->SetActive(active);
}

} // namespace

void ARGameManager::VisitFields(Engine::FieldVisitor& v) {
    Engine::Field(v, "m_ARRoot", m_ARRoot);
    Engine::Field(v, "m_ARCamera", m_ARCamera);
}

Engine::Routine ARGameManager::CheckAvailabilityOnDevice(std::function<void()> OnARSupported,
                                                         std::function<void()> OnARUnsupported) {
    // The runtime outlives every routine; this manager may not.
    Engine::Runtime& runtime = GetRuntime();
    // The slot is shared between this routine and the callback: an answer that comes after the
    // routine has ended still has somewhere valid to write.
    auto answer = std::make_shared<std::optional<Platform::ArAvailability>>();
    if (auto* session = runtime.Services().Get<Platform::ArSession>())
        session->CheckAvailability([answer](Platform::ArAvailability a) { *answer = a; });
    else
        *answer = Platform::ArAvailability::Unsupported;
    // FIXME(gcc 12): the predicate owns a shared_ptr, so it is named first.
    auto answered = [answer] { return answer->has_value(); };
    // The answer may already be there, from a callback that ran at once or from the missing
    // session; then there is no wait.
    if (!answered())
        co_await Engine::WaitUntil(answered);
    Engine::Log& log = runtime.GetLog();
    // The first star opens the shared pointer, the second the optional, which holds a value by
    // now. Every answer other than Unsupported takes the supported branch.
    if (**answer == Platform::ArAvailability::Unsupported) {
        log.Info("AR is unsupported on this device.");
        if (OnARUnsupported)
            OnARUnsupported();
    } else {
        log.Info("AR is supported on this device.");
        if (OnARSupported)
            OnARSupported();
    }
}

// Appends the AR root to the caller's list and leaves the entries already there alone.
void ARGameManager::Init(std::vector<Engine::Ref<Engine::GameObject>>& arAssets) {
    GetRuntime().GetTime().SetTargetFrameRate(ARFrameRate);
    arAssets.push_back(m_ARRoot);
}

// Gives a rotation about the vertical axis only; a difference in height has no effect. From the
// origin towards (1, 0, 0) the yaw is atan2(1, 0), 90 degrees, and the fixed turn of -45 leaves
// 45.
glm::quat ARGameManager::FacingRotation(glm::vec3 from, glm::vec3 towards) {
    const glm::vec3 direction = towards - from;
    const glm::quat turn = glm::angleAxis(glm::radians(-45.0f), Up);
    // Points that coincide or lie straight above each other give no heading, so only the fixed
    // turn remains.
    if (direction.x == 0.0f && direction.z == 0.0f)
        return turn;
    // Forward is +z: the yaw that takes +z onto the direction.
    const float yaw = std::atan2(direction.x, direction.z);
    return glm::angleAxis(yaw, Up) * turn;
}

float ARGameManager::AngleDegrees(const glm::quat& a, const glm::quat& b) {
    // A quaternion and its negative are the same rotation, hence the absolute value. Rounding can
    // push the product just past 1, where acos gives NaN, hence the cap. A product of 0.7071 means
    // an acos of 45 degrees and so an angle of 90.
    const float d = std::min(std::abs(glm::dot(a, b)), 1.0f);
    return glm::degrees(2.0f * std::acos(d));
}

bool ARGameManager::UpdateStartBlockARPos(
    const Engine::Ref<Engine::GameObject>& stack, const Engine::Ref<Engine::GameObject>& maskPlane,
    const Engine::Ref<Engine::GameObject>& SurfaceNotFoundGraphic,
    const Engine::Ref<Engine::GameObject>& startGameGraphic) {
    Engine::Camera* camera = m_ARCamera.Get();
    auto* session = GetRuntime().Services().Get<Platform::ArSession>();
    // Stays empty without a camera or a session, which then looks the same as finding no surface.
    std::vector<Platform::ArHit> hits;
    if (camera && session)
        hits = session->HitTest({0.5f, 0.5f}, *camera);

    // Hits exist only if the camera was there, so the branch below may use it without another
    // check.
    bool found = !hits.empty();
    if (found) {
        const Platform::ArHit& hit = hits.front();
        const glm::vec3 cameraPosition = camera->GetTransform().Position();
        // A plane seen from below is not a surface to stand on.
        if (hit.onPlane && glm::dot(cameraPosition - hit.position, hit.rotation * Up) < 0.0f)
            found = false;
        else if (Engine::GameObject* stackObject = stack.Get()) {
            Engine::Transform& node = stackObject->GetTransform();
            node.SetPosition(hit.position);
            if (Engine::GameObject* mask = maskPlane.Get())
                mask->GetTransform().SetPosition(hit.position);
            // The camera's position is taken at the height of the hit, so the stack turns towards
            // the user without tilting.
            const glm::quat target =
                FacingRotation(hit.position, {cameraPosition.x, hit.position.y, cameraPosition.z});
            const glm::quat current = node.Rotation();
            // A large difference is taken in one jump; a smaller one is eased, so small camera
            // movements do not make the stack jitter.
            if (AngleDegrees(current, target) > SnapAngleDegrees)
                node.SetRotation(target);
            else {
                // The share of the remaining angle to cover now: at 0.1, a gap of 10 degrees
                // shrinks by 1. The upper limit keeps a long frame from turning past the target.
                const float t =
                    std::clamp(GetRuntime().GetTime().DeltaTime() * TurnRate, 0.0f, 1.0f);
                node.SetRotation(glm::normalize(glm::slerp(current, target, t)));
            }
        }
    }
    // Comes after the placement, so a stack that becomes visible is already in its new position.
    // The two graphics are always set to opposite states.
    SetActive(stack, found);
    SetActive(SurfaceNotFoundGraphic, !found);
    SetActive(startGameGraphic, found);
    return found;
}
