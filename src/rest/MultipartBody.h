#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Vantor::Rest {

// A multipart/form-data body with exactly one part: the file's bytes with a
// filename parameter (no name parameter) and the type application/octet-stream.
struct MultipartBody {
    std::vector<std::uint8_t> bytes;
    // "multipart/form-data; boundary=..."
    std::string contentType;

    // The file name's last path component is used, "file.dat" when empty. A
    // quote, CR or LF in it is percent-encoded so it cannot end the parameter or
    // the header line. The boundary never occurs in the content.
    static MultipartBody Make(std::span<const std::uint8_t> content, std::string_view filename);

    // The filename parameter as it is written into the part's header.
    static std::string HeaderFileName(std::string_view filename);
};

} // namespace Vantor::Rest
