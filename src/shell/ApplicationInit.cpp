#include "shell/ApplicationInit.h"

#include "platform/engine/Field.h"
#include "shell/Extensions.h"
#include "shell/messages/SceneName.h"

namespace Vantor::Framework {

void ApplicationInit::Start() {
    StartRoutine(ChangeSceneAfterDelay());
}

Engine::Routine ApplicationInit::ChangeSceneAfterDelay() {
    // Even a zero wait resumes in a later frame, never during creation.
    co_await Engine::WaitSeconds(timeBeforeChangingScene);
    Vantor::Utils::Extensions::ChangeScene(Orvane::Framework::SceneName::Main);
}

void ApplicationInit::VisitFields(Engine::FieldVisitor& visitor) {
    Engine::Field(visitor, "timeBeforeChangingScene", timeBeforeChangingScene);
}

} // namespace Vantor::Framework
