#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/picker/GalleryPicker.h"
#include "platform/picker/UserPicturesFolder.h"

namespace Engine {
class Log;
}

namespace Platform {

// Which gallery picker a desktop gets: a file named at start-up keeps the
// file picker (scripted runs); else the desktop's file chooser portal when it
// runs on the session bus or the bus can start it; else the zenity dialog
// when it is installed and there is a display to show it on; else the app's
// own list of the pictures folder.
class SystemGalleryPicker {
public:
    enum class Kind { Portal, Zenity, Files };

    struct Options {
        // `brindle --pick-file PATH`.
        std::filesystem::path pickFile;
        // Where the dialogs open and what the app's own list shows.
        std::filesystem::path picturesFolder;
        std::string title{"Choose a photo"};
        std::filesystem::path zenityProgram{"zenity"};
        // DISPLAY and WAYLAND_DISPLAY are read through this; unset, from the
        // process. The session bus is always the process's own.
        UserPicturesFolder::Environment environment;
        // How long the bus may take to say whether the portal is there.
        std::chrono::milliseconds probeTimeout{500};
    };

    // Looks at the desktop (asking the bus, starting nothing); `log` gets a
    // line saying what was found and chosen.
    static Kind Which(const Options& options, Engine::Log* log = nullptr);
    // The picker Which() names, set up from `options`; `log` must outlive it.
    static std::unique_ptr<GalleryPicker> Make(const Options& options, Engine::Log* log = nullptr);
    static std::unique_ptr<GalleryPicker> Make(Kind kind, const Options& options,
                                               Engine::Log* log = nullptr);
};

} // namespace Platform
