#include "shell/Extensions.h"

#include "platform/bus/MessageBus.h"
#include "platform/engine/Runtime.h"
#include "shell/MessageType.h"

namespace Vantor::Utils {

void Extensions::ChangeScene(const std::string& sceneName) {
    Engine::Runtime* runtime = Engine::Runtime::Current();
    if (!runtime)
        return;
    auto* bus = runtime->Services().Get<Platform::MessageBus>();
    if (!bus) {
        runtime->GetLog().Error("ChangeScene " + sceneName + ": no message bus is running.");
        return;
    }
    bus->Post(Vantor::Framework::MessageType::ChangeScene, sceneName);
}

} // namespace Vantor::Utils
