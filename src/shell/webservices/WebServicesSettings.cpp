/*
 * Joins the server address, the API key, an action and its parameters into request URLs by plain
 * concatenation, encoding only the session id.
 */
#include "shell/webservices/WebServicesSettings.h"

#include "platform/http/UrlEncoding.h"

namespace Vantor::Framework::WebServices {

WebServicesSettings::WebServicesSettings(std::string server, std::string key)
    : serverUrl(std::move(server)), apiKey(std::move(key)) {}

std::string WebServicesSettings::Url() const {
    return serverUrl + "/" + apiKey + "/";
}

std::string WebServicesSettings::GetUrlWithParams(std::string_view action,
                                                  std::string_view parameters) const {
    // The values in the parameters must already be encoded, as LoginParameters does for a sign-in.
    return serverUrl + "/" + apiKey + "/" + std::string(action) + "?" + std::string(parameters);
}

std::string WebServicesSettings::GetSessionUrl(std::string_view action, std::string_view sessionId,
                                               std::optional<std::string_view> parameters) const {
    // Encoding keeps a "/" or "?" in the id from changing the path.
    std::string url = serverUrl + "/" + apiKey + "/" + std::string(action) + "/" +
                      Platform::UrlEncoding::Percent(sessionId);
    if (parameters)
        url += "?" + std::string(*parameters);
    return url;
}

} // namespace Vantor::Framework::WebServices
