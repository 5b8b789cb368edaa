#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace Brindle::Framework {

// Writes downloaded videos into the persistent data folder.
class VideoWriter {
public:
    struct Result {
        // The full path, handed on even when writing failed.
        std::string path;
        // Empty on success, else what went wrong.
        std::string error;
    };

    // Writes the bytes to folder/filename through a temporary file in the same
    // folder that is synced and then renamed, so the final name never holds a
    // truncated video. An existing file is replaced.
    static Result GetVideoPathFromBytes(const std::filesystem::path& folder,
                                        std::span<const std::uint8_t> data,
                                        std::string_view filename);

    // "Video" + id + ".mp4".
    static std::string VideoFileName(int assetId);
};

} // namespace Brindle::Framework
