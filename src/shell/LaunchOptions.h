#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>

namespace Brindle::Framework {

// The command line of `brindle`. Every field states its default.
struct LaunchOptions {
    std::string settingsFile; // --settings FILE: replaces resources/settings/AppSettings.json
    // --automated-login FILE: replaces resources/settings/AutomatedLogin.json
    std::string automatedLoginFile;
    std::string dataDir;      // --data-dir DIR: preferences, videos, save file
    std::string contentDir;   // --content DIR: the folder holding scenes/ and resources/
    bool headless{false};     // --headless: no window, virtual time
    double fixedDeltaTime{0}; // --fixed-dt S: seconds per frame; 0 = 1/60 when headless
    std::string scriptFile;   // --script FILE: drive the app, exit with the script's status
    std::string logFile;      // --log FILE: the engine log, also written to stderr
    bool help{false};         // --help
    // Choices handed to platform adapters: --camera, --camera-intrinsics, --ble-sim,
    // --pick-file, --ar-sim.
    std::map<std::string, std::string> platform;

    struct ParseResult;
    static ParseResult Parse(std::span<const char* const> arguments);
    static std::string Usage();
};

struct LaunchOptions::ParseResult {
    std::optional<LaunchOptions> options;
    std::string error;
};

} // namespace Brindle::Framework
