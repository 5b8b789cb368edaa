#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Brindle::Server {

// The media folder: turns stored media names into public URLs and request
// paths back into files, never outside the folder (no "..", no absolute
// paths, no symbolic link leading out).
class MediaLibrary {
public:
    static constexpr const char* kUrlPrefix = "/media/";

    MediaLibrary(std::filesystem::path root, std::string publicUrl);

    // Absolute http(s) URLs stay as they are; an empty name stays empty.
    std::string Url(const std::string& name) const;
    // The regular file a request names, or none.
    std::optional<std::filesystem::path> Resolve(std::string_view relative) const;
    static std::string ContentType(const std::filesystem::path& file);
    const std::filesystem::path& Root() const { return m_Root; }
    void SetPublicUrl(std::string publicUrl) { m_PublicUrl = std::move(publicUrl); }

private:
    std::filesystem::path m_Root;
    std::string m_PublicUrl;
};

} // namespace Brindle::Server
