#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http/HttpRequest.h"
#include "platform/http/ResponseReceiver.h"
#include "rest/OrderedStringMap.h"
#include "rest/Verbs.h"

namespace Vantor::Rest {

// Describes one HTTP request fluently and builds it:
//
//     WebRequestBuilder builder;
//     builder.Url(url).Verb("POST").ContentType(ContentTypes::FORM).FormData("a", "1");
//     auto request = builder.Build();
class WebRequestBuilder {
public:
    // A raw request body with its content type.
    struct RawBody {
        std::vector<std::uint8_t> data;
        std::string contentType;
    };

    WebRequestBuilder() = default;
    ~WebRequestBuilder() { Dispose(); }
    WebRequestBuilder(WebRequestBuilder&&) = default;
    WebRequestBuilder& operator=(WebRequestBuilder&&) = default;

    WebRequestBuilder& Url(std::string value);
    WebRequestBuilder& Verb(std::string value);
    WebRequestBuilder& Verb(Verbs value) { return Verb(std::string(VerbName(value))); }
    WebRequestBuilder& Header(std::string_view name, std::string_view value);
    WebRequestBuilder& Headers(const OrderedStringMap& headers);
    WebRequestBuilder& ContentType(std::string_view type) { return Header("Content-Type", type); }
    WebRequestBuilder& FormData(std::string_view name, std::string_view value);
    // Sets the raw body unless one is set already; sets its content type either
    // way ("application/octet-stream" when none is given).
    WebRequestBuilder& Data(std::vector<std::uint8_t> bytes, std::string_view mimeType = {});
    // The same with the text's UTF-8 bytes; "text/plain" when no type is given.
    WebRequestBuilder& Data(std::string_view text, std::string_view mimeType = {});
    WebRequestBuilder& Handler(std::unique_ptr<Platform::ResponseReceiver> receiver);
    WebRequestBuilder& UploadHandler(std::optional<RawBody> body);
    // Lets a media download by URL follow redirects that keep or raise its
    // security; Build still refuses them for a request that carries anything.
    WebRequestBuilder& FollowRedirects() {
        followRedirects = true;
        return *this;
    }

    // Makes the request: a form POST for "POST", a body-less GET for any other
    // verb; the raw body, when set, replaces the form. Only a GET without body
    // and Authorization header that asked for it (a media download) may follow
    // redirects.
    std::shared_ptr<Platform::HttpRequest> Build();
    // Lets go of the built request.
    void Dispose() { webRequest.reset(); }

    std::shared_ptr<Platform::HttpRequest> webRequest;
    std::string url;
    std::string verb{"GET"};
    OrderedStringMap requestHeaders;
    OrderedStringMap formData;
    // Moved into the request by Build.
    std::unique_ptr<Platform::ResponseReceiver> downloadHandler;
    std::optional<RawBody> uploadHandler;
    bool followRedirects{false};
};

} // namespace Vantor::Rest
