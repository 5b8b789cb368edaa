#pragma once

#include <cstdint>

#include "platform/engine/Field.h"

namespace Engine {
class TypeRegistry;
}

namespace VantorTech::Utils {

// Sorts the device's battery level into three bands.
class BatteryManager {
public:
    enum class Status : std::int32_t { FULL = 0, MEDIUM = 1, LOW = 2 };

    // From the level of the running app's device (none or unknown: -1).
    static Status GetBatteryState();
    // Above 0.3 and below 0.75: MEDIUM; otherwise below 0.3: LOW; else FULL,
    // so both band edges count as FULL and an unknown level (-1) as LOW.
    static Status StateOf(float level);

    // The state as a read-only static field for the driver and tools.
    static void RegisterStatics(Engine::TypeRegistry& types);
};

} // namespace VantorTech::Utils

template <> struct Engine::EnumInfo<VantorTech::Utils::BatteryManager::Status> {
    static constexpr EnumEntry entries[] = {{"FULL", 0}, {"MEDIUM", 1}, {"LOW", 2}};
};
