/*
 * Turns command-line arguments into a LaunchOptions record or one error message, and holds the
 * usage text. Parse walks the arguments once, filling a local record, and stops at the first
 * mistake; the record moves into the result only when every argument was accepted, so a caller
 * gets either options or an error. Files and folders named by the options are not opened or
 * checked here.
 */
#include "shell/LaunchOptions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace Brindle::Framework {

namespace {

// Platform adapters read these; they are accepted now so scripts and run
// scripts can pass them before every adapter exists.
constexpr std::array<std::string_view, 5> kPlatformOptions{"--camera", "--ble-sim", "--pick-file",
                                                           "--ar-sim", "--camera-intrinsics"};

// strtod stops at the first character it cannot read, so its end pointer must reach the end of the
// text: "0.02" passes, "0.02s" does not. The finite test turns away "nan", which would slip
// through both range comparisons. On failure `out` keeps its value.
bool ParseSeconds(const std::string& text, double& out) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value) ||
        value <= 0.0 || value > 1.0)
        return false;
    out = value;
    return true;
}

} // namespace

// The span must begin after the program name, as its first element is already read as an option. A
// repeated option overwrites the earlier value, so the last one counts.
LaunchOptions::ParseResult LaunchOptions::Parse(std::span<const char* const> arguments) {
    ParseResult result;
    LaunchOptions options;
    auto fail = [&result](std::string message) {
        result.error = std::move(message);
        return result;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        std::optional<std::string> inlineValue;
        // Splits at the first "=", and only for names starting with "--": "--pick-file=a=b" gives
        // the value "a=b", while "-h=1" stays whole and ends as an unknown option.
        if (const auto equals = name.find('=');
            name.rfind("--", 0) == 0 && equals != std::string::npos) {
            inlineValue = name.substr(equals + 1);
            name.resize(equals);
        }
        auto value = [&](std::string& out) -> bool {
            if (inlineValue) {
                out = *inlineValue;
                return true;
            }
            if (i + 1 >= arguments.size())
                return false;
            // Moves the loop index on, so the value is not read again as an option. It is taken as
            // it stands, even if it begins with "--".
            out = arguments[++i];
            return true;
        };
        auto flag = [&](bool& out) -> bool {
            out = true;
            // A flag takes no text, so "--headless=1" is an error.
            return !inlineValue;
        };
        std::string text;
        bool ok = true;
        if (name == "--settings")
            ok = value(options.settingsFile);
        else if (name == "--automated-login")
            ok = value(options.automatedLoginFile);
        else if (name == "--data-dir")
            ok = value(options.dataDir);
        else if (name == "--content")
            ok = value(options.contentDir);
        else if (name == "--script")
            ok = value(options.scriptFile);
        else if (name == "--log")
            ok = value(options.logFile);
        else if (name == "--headless")
            ok = flag(options.headless);
        else if (name == "--help" || name == "-h")
            ok = flag(options.help);
        else if (name == "--fixed-dt") {
            if (!value(text))
                return fail("--fixed-dt needs a value");
            if (!ParseSeconds(text, options.fixedDeltaTime))
                return fail("--fixed-dt: '" + text +
                            "' is not a frame time in seconds (0 < S <= 1)");
        } else if (std::find(kPlatformOptions.begin(), kPlatformOptions.end(), name) !=
                   kPlatformOptions.end()) {
            // The key drops the two dashes: "--ble-sim x" is stored as "ble-sim" with the value
            // "x", unexamined.
            ok = value(options.platform[name.substr(2)]);
        } else {
            return fail("unknown option '" + name + "'");
        }
        // value() cannot fail when an inline value exists, so a failure with one comes from a
        // flag.
        if (!ok)
            return fail(inlineValue ? name + " takes no value" : name + " needs a value");
    }
    result.options = std::move(options);
    return result;
}

std::string LaunchOptions::Usage() {
    return "usage: brindle [options]\n"
           "  --settings FILE   settings asset (default resources/settings/AppSettings.json)\n"
           "  --automated-login FILE  automatic sign-in asset (default inactive)\n"
           "  --data-dir DIR    persistent data: preferences, downloads, save file\n"
           "  --content DIR     folder holding scenes/ and resources/\n"
           "  --headless        no window; virtual time\n"
           "  --fixed-dt S      seconds per frame in virtual time (default 1/60)\n"
           "  --script FILE     run a driver script; the exit status is its result\n"
           "  --log FILE        also write the engine log to FILE\n"
           "  --camera SOURCE   camera AR session on /dev/videoN, a video file or a folder\n"
           "                    of pictures (30 fps); not with --ar-sim\n"
           "  --camera-intrinsics FILE  the camera's fx, fy, cx, cy at width x height (JSON)\n"
           "  --ble-sim FILE    simulated Bluetooth LE radio fed from FILE\n"
           "  --pick-file PATH  the photo the gallery picker picks\n"
           "  --ar-sim MODE     simulated AR session: unsupported (default), plane or\n"
           "                    plane:WIDTH,DEPTH,HEIGHT (a surface found at once)\n";
}

} // namespace Brindle::Framework
