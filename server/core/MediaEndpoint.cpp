#include "core/MediaEndpoint.h"

#include "core/HttpAnswers.h"

#include <algorithm>
#include <array>
#include <fstream>

namespace Brindle::Server {

void MediaEndpoint::Register(httplib::Server& server) {
    server.Get(HttpAnswers::Route("/media/(.+)"),
               [this](const httplib::Request& q, httplib::Response& r) { Serve(q, r); });
}

void MediaEndpoint::Serve(const httplib::Request& req, httplib::Response& res) {
    const auto file = m_Context.media.Resolve(req.matches[1].str());
    std::error_code ec;
    const auto size = file ? std::filesystem::file_size(*file, ec) : 0;
    if (!file || ec) {
        HttpAnswers::ApiError(res, 404, "not_found", "No such medium.");
        return;
    }
    res.set_header("Accept-Ranges", "bytes");
    res.set_header("Cache-Control", "public, max-age=3600");
    // The library slices the answer by the request's ranges after this
    // handler, but neither clamps a range to the file nor refuses one that
    // starts past its end; it would announce bytes it cannot send. The
    // request object is the library's own non-const one, so it is fixed here.
    auto& ranges = const_cast<httplib::Request&>(req).ranges;
    // Several ranges would need byte-range parts, which the library gets
    // wrong for streamed files; players ask for one, and the whole file is a
    // valid answer to several.
    if (ranges.size() > 1) {
        ranges.clear();
    }
    if (!ranges.empty() && !FitRanges(ranges, static_cast<std::size_t>(size))) {
        ranges.clear();
        HttpAnswers::ApiError(res, 416, "range_not_satisfiable",
                              "The requested range is outside the file.");
        res.set_header("Content-Range", "bytes */" + std::to_string(size));
        return;
    }
    const std::filesystem::path path = *file;
    if (size == 0) {
        res.set_content("", MediaLibrary::ContentType(path));
        return;
    }
    res.set_content_provider(
        static_cast<std::size_t>(size), MediaLibrary::ContentType(path),
        [path](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            std::ifstream in(path, std::ios::binary);
            in.seekg(static_cast<std::streamoff>(offset));
            std::array<char, 64 * 1024> buffer{};
            while (length > 0 && in) {
                in.read(buffer.data(),
                        static_cast<std::streamsize>(std::min(length, buffer.size())));
                const auto got = static_cast<std::size_t>(in.gcount());
                if (got == 0 || !sink.write(buffer.data(), got)) {
                    return false;
                }
                length -= got;
            }
            return length == 0;
        });
}

bool MediaEndpoint::FitRanges(httplib::Ranges& ranges, std::size_t size) {
    const auto end = static_cast<ssize_t>(size);
    httplib::Ranges fitted;
    for (auto [first, last] : ranges) {
        if (first < 0) {
            // A suffix range: the last `last` bytes, or the whole file when it is shorter.
            if (last <= 0) {
                continue;
            }
            first = std::max<ssize_t>(0, end - last);
            last = end - 1;
        } else if (last < 0 || last >= end) {
            last = end - 1;
        }
        if (first < end && first <= last) {
            fitted.emplace_back(first, last);
        }
    }
    ranges = std::move(fitted);
    return !ranges.empty();
}

} // namespace Brindle::Server
