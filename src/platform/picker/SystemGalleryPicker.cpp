/*
 * Probes the desktop in a fixed order and turns the result into a picker object. Which() returns
 * at the first test that settles the Kind, and the Make() overload taking a Kind copies the
 * matching shared options into that picker's own Options, leaving the rest at their defaults. No
 * result is kept, so each Make() without a Kind probes again.
 */
#include "platform/picker/SystemGalleryPicker.h"

#include <cstdlib>

#include "platform/engine/Log.h"
#include "platform/picker/FileGalleryPicker.h"
#include "platform/picker/PortalGalleryPicker.h"
#include "platform/picker/ZenityGalleryPicker.h"

namespace Platform {

namespace {

// An injected environment replaces the process's completely: getenv is not a second source for a
// name it leaves empty.
std::string Read(const SystemGalleryPicker::Options& options, std::string_view name) {
    if (options.environment)
        return options.environment(name);
    const char* value = std::getenv(std::string(name).c_str());
    return value ? std::string(value) : std::string{};
}

bool HasDisplay(const SystemGalleryPicker::Options& options) {
    return !Read(options, "DISPLAY").empty() || !Read(options, "WAYLAND_DISPLAY").empty();
}

} // namespace

SystemGalleryPicker::Kind SystemGalleryPicker::Which(const Options& options, Engine::Log* log) {
    const auto say = [log](const std::string& line) {
        if (log)
            log->Info("Gallery picker: " + line);
    };
    if (!options.pickFile.empty()) {
        say("the file named at start-up");
        return Kind::Files;
    }
    if (PortalGalleryPicker::Available(options.probeTimeout, log)) {
        say("the desktop's file chooser portal");
        return Kind::Portal;
    }
    // Tested before the search for the program, since an installed zenity is of no use without a
    // display for its window.
    if (!HasDisplay(options)) {
        say("no file chooser portal and no display: the app's own list");
        return Kind::Files;
    }
    // The search uses the process's own PATH, even when options.environment is set.
    if (ZenityGalleryPicker::FindProgram(options.zenityProgram).empty()) {
        say("no file chooser portal and no " + options.zenityProgram.string() +
            ": the app's own list");
        return Kind::Files;
    }
    say("no file chooser portal: the " + options.zenityProgram.string() + " file dialog");
    return Kind::Zenity;
}

std::unique_ptr<GalleryPicker> SystemGalleryPicker::Make(const Options& options, Engine::Log* log) {
    return Make(Which(options, log), options, log);
}

std::unique_ptr<GalleryPicker> SystemGalleryPicker::Make(Kind kind, const Options& options,
                                                         Engine::Log* log) {
    switch (kind) {
    case Kind::Portal: {
        PortalGalleryPicker::Options portal;
        portal.title = options.title;
        portal.picturesFolder = options.picturesFolder;
        return std::make_unique<PortalGalleryPicker>(std::move(portal), log);
    }
    case Kind::Zenity: {
        ZenityGalleryPicker::Options zenity;
        zenity.program = options.zenityProgram;
        zenity.title = options.title;
        zenity.picturesFolder = options.picturesFolder;
        return std::make_unique<ZenityGalleryPicker>(std::move(zenity), log);
    }
    // Leaves the switch for the code below, so a value outside the enum also ends in the app's own
    // list.
    case Kind::Files:
        break;
    }
    FileGalleryPicker::Options files;
    // Only this picker receives pickFile; Make() called with another Kind ignores it.
    files.pickFile = options.pickFile;
    files.picturesFolder = options.picturesFolder;
    return std::make_unique<FileGalleryPicker>(std::move(files), log);
}

} // namespace Platform
