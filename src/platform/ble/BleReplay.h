#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/ErrorOr.h"

namespace Platform {

// What a simulated radio hears, read from a replay file:
//
//     {"switchedOff": false,
//      "devices": [{"address": "C4:7C:8D:6A:12:01", "name": "Shop 1", "rssi": -61,
//                   "data": "4c000215", "from": 1.5}]}
//
// Every key is optional but a device's "address". "initialiseError" (text)
// makes every initialisation of a switched-on radio fail with that text.
// Unknown keys are refused, so that a misspelt one is not silently ignored.
struct BleReplay {
    struct Device {
        std::string address;
        std::string name;
        int rssi{0};
        // Manufacturer-specific advertising bytes.
        std::vector<std::uint8_t> data;
        // Seconds after the start of the run from which the device is heard.
        double from{0.0};
    };

    bool switchedOff{false};
    std::string initialiseError;
    std::vector<Device> devices;

    // A fault is named by file, line and column:
    // "ble.json:4:31: devices[0].data is not hex".
    static Engine::ErrorOr<BleReplay> Read(const std::filesystem::path& path);
    // The same from text; `name` stands for the file in errors.
    static Engine::ErrorOr<BleReplay> Parse(std::string_view text, std::string_view name);
};

} // namespace Platform
