#pragma once

#include <cstdint>

#include "platform/engine/Field.h"

namespace Engine {
class TypeRegistry;
}

namespace VantorTech::Utils {

// Tells how the device reaches the network: carrier data, a local network
// (Wi-Fi, cable) or not at all.
class InternetConnectionManager {
public:
    enum class Status : std::int32_t { Data = 0, Wifi = 1, N_A = 2 };

    // From the running app's device; N_A when there is none.
    static Status InternetConnectionState();

    // The state as a read-only static field for the driver and tools.
    static void RegisterStatics(Engine::TypeRegistry& types);
};

} // namespace VantorTech::Utils

template <> struct Engine::EnumInfo<VantorTech::Utils::InternetConnectionManager::Status> {
    static constexpr EnumEntry entries[] = {{"Data", 0}, {"Wifi", 1}, {"N_A", 2}};
};
