/*
 * Turns the device's battery level into a Status: GetBatteryState fetches the level, StateOf sorts
 * it, and the registered static field repeats both on each visit.
 */
#include "ui/BatteryManager.h"

#include "platform/device/Device.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/TypeRegistry.h"

namespace VantorTech::Utils {

BatteryManager::Status BatteryManager::GetBatteryState() {
    // Kept when there is no current runtime or no Device service.
    float level = -1.0f;
    if (Engine::Runtime* runtime = Engine::Runtime::Current())
        if (const auto* device = runtime->Services().Get<Platform::Device>())
            level = device->BatteryLevel();
    return StateOf(level);
}

BatteryManager::Status BatteryManager::StateOf(float level) {
    // For example, 0.5 gives MEDIUM, 0.2 gives LOW and 0.9 gives FULL.
    if (level > 0.3f && level < 0.75f)
        return Status::MEDIUM;
    if (level < 0.3f)
        return Status::LOW;
    return Status::FULL;
}

void BatteryManager::RegisterStatics(Engine::TypeRegistry& types) {
    types.RegisterStatics("VantorTech.Utils.BatteryManager", [](Engine::FieldVisitor& visitor) {
        // Read afresh on every visit; a write lands in this copy and is dropped.
        Status state = GetBatteryState();
        Engine::Field(visitor, "GetBatteryState", state);
    });
}

} // namespace VantorTech::Utils
