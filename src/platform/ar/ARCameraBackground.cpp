/*
 * Copies the AR session's view onto the camera once per frame.
 */
#include "platform/ar/ARCameraBackground.h"

#include "platform/ar/ArSession.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/scene3d/Camera.h"

namespace Platform {

void ARCameraBackground::LateUpdate() {
    auto* camera = GetComponent<Engine::Camera>();
    ArSession* session = GetRuntime().Services().Get<ArSession>();
    if (!camera || !session)
        return;
    // Field of view and picture are taken together so that the 3-D scene lines up with the camera
    // image.
    camera->fieldOfView = session->CameraFieldOfView();
    camera->SetBackgroundPicture(session->CameraPicture());
}

} // namespace Platform
