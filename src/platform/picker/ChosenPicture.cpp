/*
 * Turns the path of a chosen file into one notification on the picker. The path goes through file
 * system checks and a full read, a check of the bytes' format, then decoding and shrinking, and
 * the first step that fails ends the run. A failure travels back as a value with one text for the
 * user and one for the log, so only the outermost method touches the picker or the log. No state
 * is kept between picks, and all the work is done before the call returns.
 */
#include "platform/picker/ChosenPicture.h"

#include <fstream>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/engine/Log.h"
#include "platform/engine/Texture2D.h"
#include "platform/media/PictureDecoder.h"
#include "platform/media/PictureReducer.h"
#include "platform/picker/GalleryPicker.h"

namespace Platform {

namespace {

// Why a chosen file cannot be used: `message` for the user, `reason` for the log.
struct Refusal {
    std::string message;
    std::string reason;
};

// The message carries only the quoted name; Deliver adds the full path to the log line alone.
Refusal NotAPicture(const std::filesystem::path& path, std::string reason) {
    return {ChosenPicture::Quoted(path) + " is not a picture: choose a JPEG or PNG photo.",
            std::move(reason)};
}

Refusal Unreadable(const std::filesystem::path& path, std::string reason) {
    return {ChosenPicture::Quoted(path) + " cannot be read: choose another photo.",
            std::move(reason)};
}

// The file's bytes when it is a regular file the picker may read in full.
std::optional<Refusal> ReadPictureFile(const std::filesystem::path& path, std::uintmax_t maxBytes,
                                       std::vector<std::uint8_t>& bytes) {
    // With an error_code the file system calls report failures here instead of throwing, so each
    // one can become a Refusal.
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // Tested before `error`, because a missing file sets that too and would then be reported as
    // unreadable. Links are followed, so a link to a photo is accepted and a dangling one counts
    // as missing.
    if (status.type() == std::filesystem::file_type::not_found)
        return Refusal{ChosenPicture::Quoted(path) + " no longer exists: choose another photo.",
                       "no such file"};
    if (error)
        return Unreadable(path, error.message());
    // Anything but a regular file (a folder, a pipe) is refused before it is
    // opened: reading a pipe could block the frame for ever.
    if (status.type() != std::filesystem::file_type::regular)
        return NotAPicture(path, "not a regular file");
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
        return Unreadable(path, error.message());
    // A file of exactly maxBytes still passes. The check comes before the buffer is sized, so the
    // limit also bounds the memory taken below.
    if (size > maxBytes)
        return Refusal{ChosenPicture::Quoted(path) + " is too large: choose a smaller photo.",
                       std::to_string(size) + " bytes"};
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return Unreadable(path, "cannot open the file");
    bytes.resize(static_cast<std::size_t>(size));
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A short read sets eof and fail but not bad, so the count is compared as well: a file that
    // shrank since file_size() is refused. An empty file passes with 0 of 0 bytes and is refused
    // by the caller.
    if (file.bad() || static_cast<std::uintmax_t>(file.gcount()) != size)
        return Unreadable(path, "the file ended before its size or could not be read");
    return std::nullopt;
}

std::optional<Refusal> LoadPicture(const std::filesystem::path& path,
                                   const ChosenPicture::Limits& limits, DecodedPicture& picture) {
    std::vector<std::uint8_t> bytes;
    if (auto refusal = ReadPictureFile(path, limits.maxFileBytes, bytes))
        return refusal;
    // The bytes decide, not the name: a PNG called .jpg is still a picture.
    if (PictureDecoder::Sniff(bytes) == PictureDecoder::Format::Unknown)
        return NotAPicture(path, bytes.empty() ? "empty file" : "not a JPEG or PNG picture");
    std::string error;
    if (!PictureDecoder::Decode(bytes, picture, error))
        return Refusal{ChosenPicture::Quoted(path) +
                           " cannot be opened: the picture is damaged, incomplete or too "
                           "large. Choose another photo.",
                       error};
    // From here on `picture` holds the reduced copy, so the sizes that Deliver logs are the
    // preview's, not the file's.
    picture = PictureReducer::Reduce(std::move(picture), limits.maxPreviewSide);
    return std::nullopt;
}

} // namespace

void ChosenPicture::Deliver(GalleryPicker& picker, const std::string& path, const Limits& limits,
                            Engine::Log* log) {
    DecodedPicture picture;
    if (auto refusal = LoadPicture(path, limits, picture)) {
        if (log)
            log->Warning("Gallery picker: cannot use " + path + ": " + refusal->reason);
        picker.PickFailed(std::move(refusal->message));
        return;
    }
    // Logged before the event is raised, so this line precedes whatever the handlers log.
    if (log)
        log->Info("Gallery picker: picked " + path + " (preview " + std::to_string(picture.width) +
                  "x" + std::to_string(picture.height) + ")");
    auto texture =
        std::make_shared<Engine::Texture2D>(picture.width, picture.height, std::move(picture.rgba));
    picker.ImagePicked(std::move(texture), path);
}

std::string ChosenPicture::Quoted(const std::filesystem::path& path) {
    // A path ending in a slash has an empty filename, so the folder's own name is used:
    // "/home/ana/Photos/" gives "Photos". For "/" both attempts are empty and the general wording
    // is returned.
    std::filesystem::path name = path.filename();
    if (name.empty())
        name = path.parent_path().filename();
    return name.empty() ? std::string("The chosen file") : "\"" + name.string() + "\"";
}

const std::vector<std::string>& ChosenPicture::MimeTypes() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // A new format needs an entry here, in Globs() and in PictureFolder's suffixes.
    static const std::vector<std::string> types{"image/jpeg", "image/png"};
    return types;
}

const std::vector<std::string>& ChosenPicture::Globs() {
    static const std::vector<std::string> globs{"*.jpg", "*.jpeg", "*.png",
                                                "*.JPG", "*.JPEG", "*.PNG"};
    return globs;
}

} // namespace Platform
