// A preference file of outside bytes: read at start-up, then changed and
// written again. A damaged file must give an empty store and a warning,
// never a crash, and the store must always be writable and readable again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzFolder.h"
#include "platform/engine/Log.h"
#include "platform/prefs/FilePreferences.h"

namespace {

const std::filesystem::path& Folder() {
    return BrindleFuzz::FuzzFolder("prefs");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto file = Folder() / "prefs.json";
    std::filesystem::remove(file.string() + ".corrupt");
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    Engine::Log log;
    {
        Platform::FilePreferences prefs(file, &log);
        for (const auto& [key, value] : prefs.Values()) {
            (void)prefs.GetString(key);
            (void)prefs.GetInt(key);
        }
        prefs.SetString("locale", "en-GB");
        prefs.SetInt("Autologin", 1);
    }
    Platform::FilePreferences again(file, &log);
    if (again.GetString("locale") != "en-GB" || again.GetInt("Autologin") != 1)
        std::abort(); // what was written must read back
    return 0;
}
