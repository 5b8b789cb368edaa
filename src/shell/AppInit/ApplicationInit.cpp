/*
 * Starts a routine that waits for the configured delay and then requests the scene through
 * Extensions::ChangeScene, so Start itself does not block during the wait.
 */
#include "shell/AppInit/ApplicationInit.h"

#include "platform/engine/Field.h"
#include "shell/Extensions.h"

namespace Tarrow::AppInit {

void ApplicationInit::Start() {
    StartRoutine(ChangeSceneAfterDelay());
}

Engine::Routine ApplicationInit::ChangeSceneAfterDelay() {
    co_await Engine::WaitSeconds(timeBeforeChangingScene);
    Vantor::Utils::Extensions::ChangeScene(MainSceneName);
}

void ApplicationInit::VisitFields(Engine::FieldVisitor& visitor) {
    Engine::Field(visitor, "timeBeforeChangingScene", timeBeforeChangingScene);
}

} // namespace Tarrow::AppInit
