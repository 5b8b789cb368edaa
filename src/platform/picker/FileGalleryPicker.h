#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/picker/GalleryPicker.h"
#include "platform/picker/PictureFolder.h"

namespace Engine {
class Log;
}

namespace Platform {

// The gallery of a desktop: photos are files. PickImage either takes the one
// file named at start-up (`brindle --pick-file PATH`, for scripted runs) or
// raises ChoiceNeeded with the photos of the pictures folder for the app's
// own list. The chosen file is read and decoded on the main thread in the
// next Poll(), which then raises ImagePicked or PickFailed. A desktop has no
// runtime permissions: every permission counts as granted.
class FileGalleryPicker final : public GalleryPicker {
public:
    struct Options {
        // When set, PickImage picks exactly this file without asking.
        std::filesystem::path pickFile;
        // Where the in-app list looks (DefaultPicturesFolder() suits a user).
        std::filesystem::path picturesFolder;
        // The most photos the list offers.
        std::size_t maxListed{PictureFolder::kDefaultLimit};
        // The preview texture's longest side; the file itself is never changed.
        int maxPreviewSide{2048};
        // Larger files are refused before they are read.
        std::uintmax_t maxFileBytes{256u * 1024 * 1024};
    };

    // `log`, when given, gets a line for each pick with the file's full path;
    // it must outlive the picker (the runtime's log does).
    explicit FileGalleryPicker(Options options, Engine::Log* log = nullptr);

    bool HasUserAuthorizedPermission(std::string_view permission) const override;
    void RequestUserPermission(std::string_view permission) override;
    void PickImage() override;
    void Choose(const std::string& path) override;
    void CancelChoice() override;

    // Requests wait for the frame's poll; none of them is outside work.
    void Poll() override;
    bool Busy() const override { return false; }
    bool WaitForActivity(double maxSeconds) override;

    const Options& GetOptions() const { return m_Options; }
    // The permissions asked for so far, in order.
    const std::vector<std::string>& RequestedPermissions() const { return m_Requested; }

    static std::filesystem::path DefaultPicturesFolder();

private:
    // What the next poll does; a newer request replaces an older one.
    struct Request {
        enum class Kind { List, Decode } kind{Kind::List};
        std::string path;
    };

    void Deliver(const std::string& path);

    Options m_Options;
    Engine::Log* m_Log{nullptr};
    std::optional<Request> m_Pending;
    std::vector<std::string> m_Requested;
};

} // namespace Platform
