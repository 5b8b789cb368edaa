/*
 * Names the media types used in request headers as plain C strings, so that callers such as
 * RestManager::FormPost need not spell them out.
 */
#pragma once

namespace Vantor::Rest {

struct ContentTypes {
    static constexpr const char* JSON = "application/json";
    static constexpr const char* BINARY = "application/octet-stream";
    static constexpr const char* XML = "application/xml";
    static constexpr const char* MP4 = "audio/mp4";
    static constexpr const char* OGG = "audio/ogg";
    static constexpr const char* BITMAP = "image/bmp";
    static constexpr const char* PNG = "image/png";
    static constexpr const char* TIFF = "image/tiff";
    static constexpr const char* CSV = "text/csv";
    static constexpr const char* HTML = "text/html";
    static constexpr const char* TEXT = "text/plain";
    static constexpr const char* FORM = "application/x-www-form-urlencoded";
    // The bare type without a boundary; MultipartBody::Make writes its own content type with the
    // boundary added.
    static constexpr const char* MULTIPART = "multipart/form-data";
};

} // namespace Vantor::Rest
