#include "core/MediaEndpoint.h"

#include "core/HttpAnswers.h"

#include <algorithm>
#include <array>
#include <fstream>

namespace Brindle::Server {

void MediaEndpoint::Register(httplib::Server& server)
{
    server.Get(HttpAnswers::Route("/media/(.+)"),
               [this](const httplib::Request& q, httplib::Response& r) { Serve(q, r); });
}

void MediaEndpoint::Serve(const httplib::Request& req, httplib::Response& res)
{
    const auto file = m_Context.media.Resolve(req.matches[1].str());
    std::error_code ec;
    const auto size = file ? std::filesystem::file_size(*file, ec) : 0;
    if (!file || ec) {
        HttpAnswers::ApiError(res, 404, "not_found", "No such medium.");
        return;
    }
    res.set_header("Accept-Ranges", "bytes");
    res.set_header("Cache-Control", "public, max-age=3600");
    const std::filesystem::path path = *file;
    res.set_content_provider(
        static_cast<std::size_t>(size), MediaLibrary::ContentType(path),
        [path](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            std::ifstream in(path, std::ios::binary);
            in.seekg(static_cast<std::streamoff>(offset));
            std::array<char, 64 * 1024> buffer {};
            while (length > 0 && in) {
                in.read(buffer.data(), static_cast<std::streamsize>(std::min(length, buffer.size())));
                const auto got = static_cast<std::size_t>(in.gcount());
                if (got == 0 || !sink.write(buffer.data(), got)) {
                    return false;
                }
                length -= got;
            }
            return length == 0;
        });
}

} // namespace Brindle::Server
