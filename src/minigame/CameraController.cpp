/*
 * Eases the camera's position towards a target height and, when the game ends, eases its
 * orthographic size outwards. Awake records the starting position and zoom and subscribes to the
 * game's events; ResetCam restores those recorded values, so they must be taken before the first
 * event arrives. UpdatePos and ResetCam set the target that Update follows.
 */
#include "minigame/CameraController.h"

#include <algorithm>

#include "minigame/GameManager.h"
#include "minigame/ScoreAndCashManager.h"
#include "minigame/VectorHelper.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"
#include "platform/engine/scene3d/Camera.h"

void CameraController::VisitFields(Engine::FieldVisitor& v) {
    Engine::Field(v, "speed", speed);
    Engine::Field(v, "startBaseBlock", startBaseBlock);
    Engine::Field(v, "heightDelta", heightDelta);
    Engine::Field(v, "startPos", startPos);
    Engine::Field(v, "targetPos", targetPos);
    Engine::Field(v, "zoomOutFactor", zoomOutFactor);
    Engine::Field(v, "defaultZoomValue", defaultZoomValue);
    Engine::Field(v, "minZoomValue", minZoomValue);
    Engine::Field(v, "maxZoomValue", maxZoomValue);
}

void CameraController::Awake() {
    cam = Engine::Ref<Engine::Camera>(GetComponent<Engine::Camera>());
    startPos = targetPos = GetTransform().Position();
    if (Engine::Transform* start = startBaseBlock.Get())
        heightDelta = start->localScale.y;
    if (Engine::Camera* camera = cam.Get())
        defaultZoomValue = camera->orthographicSize;
    else
        GetRuntime().GetLog().Warning("CameraController: no camera on " + Name() + "; no zoom.");
    // Never removed: the scene's events end with it.
    if (GameManager* game = GameManager::Instance()) {
        game->GameInitialized.Add({this, &CameraController::ResetCam});
        game->GameOver.Add({this, &CameraController::GameOverHandler});
    }
}

void CameraController::Update() {
    Engine::Transform& node = GetTransform();
    // The factor is a share of the remaining gap: at speed 2 and a frame of 0.02 s the camera
    // covers 4% of it, so it slows as it gets near.
    node.SetPosition(
        VectorHelper::Lerp(node.Position(), targetPos, GetRuntime().GetTime().DeltaTime() * speed));
}

void CameraController::UpdatePos() {
    // Only the target moves here, so calls in quick succession add up and Update glides over the
    // sum.
    targetPos += glm::vec3(0.0f, 1.0f, 0.0f) * heightDelta;
}

void CameraController::ResetCam() {
    // A zoom-out still running would go on widening the view after the reset.
    if (m_Zoom.IsRunning())
        StopRoutine(m_Zoom);
    m_Zoom.Reset();
    // Position and target are both set; with the old target left in place, Update would climb back
    // to it.
    GetTransform().SetPosition(startPos);
    targetPos = startPos;
    if (Engine::Camera* camera = cam.Get())
        camera->orthographicSize = defaultZoomValue;
}

void CameraController::GameOverHandler() {
    m_Zoom = StartRoutine(ZoomOut());
}

Engine::Routine CameraController::ZoomOut() {
    ScoreAndCashManager* score = ScoreAndCashManager::Instance();
    const float wanted = zoomOutFactor * static_cast<float>(score ? score->currentScore : 0);
    // With the default limits and factor, a score of 40 gives 20, a score of 4 gives 2 and is
    // raised to 6, and a score of 100 gives 50 and is cut to 30.
    const float target = std::min(std::max(wanted, minZoomValue), maxZoomValue);
    const Engine::Ref<Engine::Camera> camera = cam;
    // Easing only creeps up on its target, so the loop ends within the tolerance. A view already
    // that wide is left alone; this never zooms in.
    for (Engine::Camera* view = camera.Get();
         view && view->orthographicSize < target - ZoomTolerance; view = camera.Get()) {
        co_await Engine::EndOfFrame();
        // The camera may have gone during the wait, so the reference is looked up again.
        view = camera.Get();
        if (!view)
            co_return;
        view->orthographicSize = VectorHelper::Lerp(view->orthographicSize, target,
                                                    GetRuntime().GetTime().DeltaTime() * speed);
    }
}
