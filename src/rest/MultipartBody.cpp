/*
 * Wraps a file's bytes into a one-part multipart body. Make draws a random boundary until the
 * content does not contain it, then writes the part header, the bytes and the closing boundary
 * into one buffer.
 */
#include "rest/MultipartBody.h"

#include <algorithm>
#include <random>

namespace Vantor::Rest {

namespace {

// The result has 40 characters, 8 of prefix and 32 hex digits, within the 70 that multipart
// allows.
std::string RandomBoundary() {
    static constexpr char digits[] = "0123456789abcdef";
    std::random_device device;
    std::mt19937_64 generator((static_cast<std::uint64_t>(device()) << 32) ^
                              static_cast<std::uint64_t>(device()));
    std::uniform_int_distribution<int> pick(0, 15);
    std::string boundary = "brindle-";
    for (int i = 0; i < 32; ++i)
        boundary += digits[pick(generator)];
    return boundary;
}

bool Contains(std::span<const std::uint8_t> content, std::string_view needle) {
    return std::search(content.begin(), content.end(), needle.begin(), needle.end()) !=
           content.end();
}

void Append(std::vector<std::uint8_t>& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

} // namespace

// For example, pics\a"b.png becomes a%22b.png, while "pics/" leaves nothing after the slash and
// becomes file.dat.
std::string MultipartBody::HeaderFileName(std::string_view filename) {
    if (auto slash = filename.find_last_of("/\\"); slash != std::string_view::npos)
        filename.remove_prefix(slash + 1);
    if (filename.empty())
        return "file.dat";
    std::string out;
    for (char c : filename) {
        if (c == '"')
            out += "%22";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    return out;
}

MultipartBody MultipartBody::Make(std::span<const std::uint8_t> content,
                                  std::string_view filename) {
    std::string boundary = RandomBoundary();
    while (Contains(content, boundary))
        boundary = RandomBoundary();

    MultipartBody body;
    body.contentType = "multipart/form-data; boundary=" + boundary;
    auto& out = body.bytes;
    // The extra 256 bytes are room for the headers and both boundaries; a long file name merely
    // makes the buffer grow.
    out.reserve(content.size() + 256);
    Append(out, "--" + boundary + "\r\n");
    Append(out,
           "Content-Disposition: form-data; filename=\"" + HeaderFileName(filename) + "\"\r\n");
    Append(out, "Content-Type: application/octet-stream\r\n\r\n");
    out.insert(out.end(), content.begin(), content.end());
    // The line break before the boundary belongs to the delimiter, so it adds nothing to the
    // file's content.
    Append(out, "\r\n--" + boundary + "--\r\n");
    return body;
}

} // namespace Vantor::Rest
