#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Brindle::Server {

// A "multipart/form-data" body (RFC 7578). Parts may carry a file name
// without a field name, as the app's story upload does.
class MultipartBody {
public:
    struct Part {
        std::string name;
        std::string filename;
        bool hasFilename{false};
        std::string contentType;
        std::string_view content; // points into the parsed body
    };

    // The boundary parameter of a Content-Type header, or none.
    static std::optional<std::string> Boundary(std::string_view contentType);
    // The parts, or none for a malformed body.
    static std::optional<std::vector<Part>> Parse(std::string_view body,
                                                  const std::string& boundary);
    // The last path component of an uploaded name, without control
    // characters; "file.dat" when nothing usable remains.
    static std::string SafeFilename(std::string_view filename);
};

} // namespace Brindle::Server
