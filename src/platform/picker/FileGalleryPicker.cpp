#include "platform/picker/FileGalleryPicker.h"

#include <fstream>
#include <system_error>
#include <utility>

#include "platform/engine/Log.h"
#include "platform/media/PictureDecoder.h"
#include "platform/media/PictureReducer.h"
#include "platform/picker/UserPicturesFolder.h"

namespace Platform {

namespace {

// Why a chosen file cannot be used: `message` for the user, `reason` for the log.
struct Refusal {
    std::string message;
    std::string reason;
};

// The user sees the file's name, never the folders above it.
std::string Quoted(const std::filesystem::path& path) {
    std::filesystem::path name = path.filename();
    if (name.empty())
        name = path.parent_path().filename();
    return name.empty() ? std::string("The chosen file") : "\"" + name.string() + "\"";
}

Refusal NotAPicture(const std::filesystem::path& path, std::string reason) {
    return {Quoted(path) + " is not a picture: choose a JPEG or PNG photo.", std::move(reason)};
}

Refusal Unreadable(const std::filesystem::path& path, std::string reason) {
    return {Quoted(path) + " cannot be read: choose another photo.", std::move(reason)};
}

// The file's bytes when it is a regular file the picker may read in full.
std::optional<Refusal> ReadPictureFile(const std::filesystem::path& path, std::uintmax_t maxBytes,
                                       std::vector<std::uint8_t>& bytes) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found)
        return Refusal{Quoted(path) + " no longer exists: choose another photo.", "no such file"};
    if (error)
        return Unreadable(path, error.message());
    // Anything but a regular file (a folder, a pipe) is refused before it is
    // opened: reading a pipe could block the frame for ever.
    if (status.type() != std::filesystem::file_type::regular)
        return NotAPicture(path, "not a regular file");
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
        return Unreadable(path, error.message());
    if (size > maxBytes)
        return Refusal{Quoted(path) + " is too large: choose a smaller photo.",
                       std::to_string(size) + " bytes"};
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return Unreadable(path, "cannot open the file");
    bytes.resize(static_cast<std::size_t>(size));
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (file.bad() || static_cast<std::uintmax_t>(file.gcount()) != size)
        return Unreadable(path, "the file ended before its size or could not be read");
    return std::nullopt;
}

std::optional<Refusal> LoadPicture(const std::filesystem::path& path,
                                   const FileGalleryPicker::Options& options,
                                   DecodedPicture& picture) {
    std::vector<std::uint8_t> bytes;
    if (auto refusal = ReadPictureFile(path, options.maxFileBytes, bytes))
        return refusal;
    // The bytes decide, not the name: a PNG called .jpg is still a picture.
    if (PictureDecoder::Sniff(bytes) == PictureDecoder::Format::Unknown)
        return NotAPicture(path, bytes.empty() ? "empty file" : "not a JPEG or PNG picture");
    std::string error;
    if (!PictureDecoder::Decode(bytes, picture, error))
        return Refusal{Quoted(path) +
                           " cannot be opened: the picture is damaged, incomplete or too "
                           "large. Choose another photo.",
                       error};
    picture = PictureReducer::Reduce(std::move(picture), options.maxPreviewSide);
    return std::nullopt;
}

} // namespace

FileGalleryPicker::FileGalleryPicker(Options options, Engine::Log* log)
    : m_Options(std::move(options)), m_Log(log) {}

bool FileGalleryPicker::HasUserAuthorizedPermission(std::string_view) const {
    return true;
}

void FileGalleryPicker::RequestUserPermission(std::string_view permission) {
    m_Requested.emplace_back(permission);
}

void FileGalleryPicker::PickImage() {
    if (m_Options.pickFile.empty())
        m_Pending = Request{Request::Kind::List, {}};
    else
        m_Pending = Request{Request::Kind::Decode, m_Options.pickFile.string()};
}

void FileGalleryPicker::Choose(const std::string& path) {
    m_Pending = Request{Request::Kind::Decode, path};
}

void FileGalleryPicker::CancelChoice() {
    m_Pending.reset();
}

void FileGalleryPicker::Poll() {
    if (!m_Pending)
        return;
    Request request = std::move(*m_Pending);
    m_Pending.reset();
    if (request.kind == Request::Kind::List)
        ChoiceNeeded(PictureFolder::List(m_Options.picturesFolder, m_Options.maxListed));
    else
        Deliver(request.path);
}

bool FileGalleryPicker::WaitForActivity(double) {
    return m_Pending.has_value();
}

void FileGalleryPicker::Deliver(const std::string& path) {
    DecodedPicture picture;
    if (auto refusal = LoadPicture(path, m_Options, picture)) {
        if (m_Log)
            m_Log->Warning("Gallery picker: cannot use " + path + ": " + refusal->reason);
        PickFailed(std::move(refusal->message));
        return;
    }
    if (m_Log)
        m_Log->Info("Gallery picker: picked " + path + " (preview " +
                    std::to_string(picture.width) + "x" + std::to_string(picture.height) + ")");
    auto texture =
        std::make_shared<Engine::Texture2D>(picture.width, picture.height, std::move(picture.rgba));
    ImagePicked(std::move(texture), path);
}

std::filesystem::path FileGalleryPicker::DefaultPicturesFolder() {
    return UserPicturesFolder::Find();
}

} // namespace Platform
