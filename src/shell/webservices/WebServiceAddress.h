#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Vantor::Framework::WebServices {

// Where the web-service client may send its URLs and what of them an error
// text may show; the values in them are escaped by Platform::UrlEncoding.
// Every URL of the service carries the API key and a password or a session id,
// so the client sends them only over https (or plain http to this device) and
// never lets one reach a log line or an error text.
class WebServiceAddress {
public:
    WebServiceAddress() = delete;

    // Why a request to the URL may not be sent, or none when it may: an https
    // address, or an http one whose host is a loopback address.
    static std::optional<std::string> Refusal(std::string_view url);
    // "localhost", 127.0.0.0/8 or [::1].
    static bool IsLoopbackHost(std::string_view host);

    // The text with every URL in it cut to its scheme and host, and the path
    // and query of `url` (the request's own) taken out wherever they appear.
    static std::string Redacted(std::string_view text, std::string_view url);
};

} // namespace Vantor::Framework::WebServices
