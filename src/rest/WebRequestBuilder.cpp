/*
 * Collects the parts of an HTTP request through chained setters and turns them into a request
 * object in Build. The setters only store values, so their order rarely matters; the raw body is
 * the exception, because Data keeps bytes that are already there. Build picks the method and form
 * body first, then the receiver, raw body and headers, and decides about redirects last, from the
 * finished request.
 */
#include "rest/WebRequestBuilder.h"

#include "platform/http/BufferReceiver.h"
#include "platform/http/UrlEncoding.h"
#include "rest/ContentTypes.h"

namespace Vantor::Rest {

namespace {

// Looks at the request itself, not at the builder, so it must run once method, body and headers
// are in place. A GET with an Authorization header is refused redirects even when they were asked
// for.
Platform::HttpRedirects RedirectsFor(const Platform::HttpRequest& request, bool asked) {
    // Back-end calls carry the client secret, a password or a bearer token, and
    // a redirect would hand them on: they follow none. A plain download by URL
    // carries nothing and may follow a redirect that keeps or raises security.
    const bool carriesNothing =
        request.method == "GET" && request.body.empty() && !request.headers.Has("Authorization");
    return asked && carriesNothing ? Platform::HttpRedirects::SameSchemeOrUpgrade
                                   : Platform::HttpRedirects::Refused;
}

} // namespace

WebRequestBuilder& WebRequestBuilder::Url(std::string value) {
    url = std::move(value);
    return *this;
}

WebRequestBuilder& WebRequestBuilder::Verb(std::string value) {
    verb = std::move(value);
    return *this;
}

WebRequestBuilder& WebRequestBuilder::Header(std::string_view name, std::string_view value) {
    requestHeaders.Set(name, value);
    return *this;
}

WebRequestBuilder& WebRequestBuilder::Headers(const OrderedStringMap& headers) {
    for (const auto& [name, value] : headers)
        Header(name, value);
    return *this;
}

WebRequestBuilder& WebRequestBuilder::FormData(std::string_view name, std::string_view value) {
    formData.Set(name, value);
    return *this;
}

WebRequestBuilder& WebRequestBuilder::Data(std::vector<std::uint8_t> bytes,
                                           std::string_view mimeType) {
    // Only the first bytes are kept, but the type is updated each time: Data("a", "text/plain")
    // followed by Data("b", "text/html") leaves the body "a" with type "text/html". UploadHandler
    // replaces both.
    if (!uploadHandler)
        uploadHandler = RawBody{std::move(bytes), {}};
    uploadHandler->contentType = mimeType.empty() ? ContentTypes::BINARY : std::string(mimeType);
    return *this;
}

WebRequestBuilder& WebRequestBuilder::Data(std::string_view text, std::string_view mimeType) {
    return Data(std::vector<std::uint8_t>(text.begin(), text.end()),
                mimeType.empty() ? std::string_view(ContentTypes::TEXT) : mimeType);
}

WebRequestBuilder&
WebRequestBuilder::Handler(std::unique_ptr<Platform::ResponseReceiver> receiver) {
    downloadHandler = std::move(receiver);
    return *this;
}

WebRequestBuilder& WebRequestBuilder::UploadHandler(std::optional<RawBody> body) {
    uploadHandler = std::move(body);
    return *this;
}

std::shared_ptr<Platform::HttpRequest> WebRequestBuilder::Build() {
    std::shared_ptr<Platform::HttpRequest> request;
    // The comparison is exact, so "post" or "PUT" ends up in the GET branch, where the form fields
    // are not used.
    if (verb == "POST") {
        request = std::make_shared<Platform::HttpRequest>("POST", url);
        request->SetBody(Platform::UrlEncoding::FormBody(formData), ContentTypes::FORM);
    } else {
        request = std::make_shared<Platform::HttpRequest>("GET", url);
    }
    // The receiver is moved out, so a second Build falls back to a new BufferReceiver unless
    // Handler is called again. The raw body stays in the builder and is used again.
    request->SetReceiver(downloadHandler ? std::move(downloadHandler)
                                         : std::make_unique<Platform::BufferReceiver>());
    if (uploadHandler)
        request->SetBody(uploadHandler->data, uploadHandler->contentType);
    for (const auto& [name, value] : requestHeaders)
        request->headers.Set(name, value);
    request->redirects = RedirectsFor(*request, followRedirects);
    // The builder shares ownership with the caller; Dispose drops only the builder's share.
    webRequest = request;
    return request;
}

} // namespace Vantor::Rest
