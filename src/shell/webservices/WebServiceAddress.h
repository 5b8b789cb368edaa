#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace Vantor::Framework::WebServices {

// What the web-service client puts into and takes out of its URLs. Every URL
// of the service carries the API key and a password or a session id, so the
// client sends them only over https (or plain http to this device) and never
// lets one reach a log line or an error text.
class WebServiceAddress {
public:
    WebServiceAddress() = delete;

    // Percent-encoding of the value's UTF-8 bytes: all but A-Z a-z 0-9 - _ . ~
    // become %XX, so "/", "?", "&" and "#" cannot change the URL's shape.
    static std::string Escape(std::string_view value);
    // application/x-www-form-urlencoded name=value pairs in the map's order.
    static std::string FormBody(const std::map<std::string, std::string>& fields);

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
