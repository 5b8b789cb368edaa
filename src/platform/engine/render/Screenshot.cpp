#include "platform/engine/render/Screenshot.h"

#include <system_error>

#include "platform/engine/Runtime.h"
#include "platform/engine/render/Renderer.h"

namespace Engine {

bool Screenshot::Write(Runtime& runtime, const std::filesystem::path& file, std::string* error) {
    auto fail = [&](std::string reason) {
        if (error)
            *error = std::move(reason);
        return false;
    };
    Renderer* renderer = runtime.Services().Get<Renderer>();
    if (!renderer)
        return fail("no renderer is installed");
    if (file.empty() || !file.has_filename())
        return fail("no file name given");

    // Layers read the layout of the last frame, so drawing again between
    // frames shows what that frame showed plus any change made since.
    renderer->RenderFrame();
    RgbaImage image = renderer->ReadPixels();

    std::error_code code;
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), code);
    // WritePng writes beside the target and renames it into place.
    std::string writeError;
    if (!image.WritePng(file, &writeError))
        return fail(writeError);
    if (renderer->Name() == "null")
        runtime.GetLog().Warning("screenshot " + file.string() +
                                 ": no GL here, the picture is the clear colour only");
    return true;
}

} // namespace Engine
