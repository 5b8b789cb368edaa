#include "ui/BatteryManager.h"

#include "platform/device/Device.h"
#include "platform/engine/Runtime.h"

namespace VantorTech::Utils {

BatteryManager::Status BatteryManager::GetBatteryState() {
    float level = -1.0f;
    if (Engine::Runtime* runtime = Engine::Runtime::Current())
        if (const auto* device = runtime->Services().Get<Platform::Device>())
            level = device->BatteryLevel();
    return StateOf(level);
}

BatteryManager::Status BatteryManager::StateOf(float level) {
    if (level > 0.3f && level < 0.75f)
        return Status::MEDIUM;
    if (level < 0.3f)
        return Status::LOW;
    return Status::FULL;
}

} // namespace VantorTech::Utils
