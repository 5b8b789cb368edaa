#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "shell/webservices/HttpAction.h"

namespace Vantor::Framework::WebServices {

// One queued web-service call. Its URL carries the API key and a password or a
// session id, so it is never logged or shown.
struct WebRequest {
    using TextCallback = std::function<void(const std::string&)>;
    using ErrorCallback = std::function<void(std::int64_t status, const std::string& text)>;

    HttpAction httpAction{HttpAction::Get};
    std::string url;
    // Status 200, with the answer text.
    TextCallback onSuccess;
    // Status 401, with the answer text.
    TextCallback onUnauthorized;
    // Any other status with the answer text, or status 0 and the client's
    // error text when no answer came.
    ErrorCallback onError;
    // The form fields of a post, sent in the map's order.
    std::optional<std::map<std::string, std::string>> data;
};

} // namespace Vantor::Framework::WebServices
