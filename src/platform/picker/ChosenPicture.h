#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class Log;
}

namespace Platform {

class GalleryPicker;

// What every desktop picker does with the file the user chose, whoever showed
// the choice (the app's list, the desktop's file chooser, a dialog program):
// read it, decode it for the preview and raise the picker's notification. The
// file itself is never changed.
class ChosenPicture {
public:
    struct Limits {
        // The preview texture's longest side.
        int maxPreviewSide{2048};
        // Larger files are refused before they are read.
        std::uintmax_t maxFileBytes{256u * 1024 * 1024};
    };

    // Raises picker.ImagePicked(preview, path) or picker.PickFailed(sentence);
    // `log`, when given, gets a line with the full path either way.
    static void Deliver(GalleryPicker& picker, const std::string& path, const Limits& limits,
                        Engine::Log* log);

    // How a sentence for the user names a file: its name in quotes, never the
    // folders above it; "The chosen file" when it has no name.
    static std::string Quoted(const std::filesystem::path& path);

    // What a file dialog offers: the pictures the decoder reads, by MIME type
    // and by name (in both cases, for choosers whose patterns are exact).
    static constexpr std::string_view kFilterName = "Photos (JPEG, PNG)";
    static const std::vector<std::string>& MimeTypes();
    static const std::vector<std::string>& Globs();
};

} // namespace Platform
