#pragma once

#include <filesystem>
#include <string>

namespace Engine {

class Runtime;

// The driver's `screenshot FILE`: draws the current state once more through
// the runtime's Renderer (offscreen in headless runs: GL on EGL, or the null
// renderer's blank frame) and writes it as an RGBA PNG. The file is written
// beside its final name and renamed into place, so a reader never sees half a
// picture; missing parent folders are made. False with a reason when there is
// no renderer or the file cannot be written.
class Screenshot {
public:
    static bool Write(Runtime& runtime, const std::filesystem::path& file,
                      std::string* error = nullptr);
};

} // namespace Engine
