#include "menu/MenuErrorTexts.h"

#include <nlohmann/json.hpp>

#include "platform/json/Json.h"
#include "ui/LocalisationManager.h"

namespace Brindle::Framework::UI {

namespace {

using Vantor::Localisation::LocalisationManager;
using Vantor::Rest::RestUtil;

std::string Formatted(std::string text, const std::string& value) {
    if (auto at = text.find("{0}"); at != std::string::npos)
        text.replace(at, 3, value);
    return text;
}

// The modelState keys as the body orders them: the record's map sorts them.
std::vector<std::string> ModelStateOrder(const std::string& raw) {
    nlohmann::ordered_json body;
    std::vector<std::string> keys;
    if (!Platform::Json::Parse(raw, body) || !body.is_object())
        return keys;
    auto state = body.find("modelState");
    if (state == body.end() || !state->is_object())
        return keys;
    for (const auto& [key, value] : state->items())
        keys.push_back(key);
    return keys;
}

} // namespace

std::string MenuErrorTexts::Login(const RestCallError& error) {
    if (!error.Raw.empty()) {
        RestUtil::RestLoginError body;
        if (Platform::Json::Read(error.Raw, body, Platform::JsonReadMode::Exact) &&
            !body.error_description.empty())
            return body.error_description;
        return Fallback(error);
    }
    if (error.Response && !error.Response->Message.empty())
        return error.Response->Message;
    return Fallback(error);
}

std::string MenuErrorTexts::Account(const RestCallError& error) {
    RestUtil::RestAccountCallError body;
    if (error.Raw.empty() || !Platform::Json::Read(error.Raw, body, Platform::JsonReadMode::Exact))
        return Fallback(error);
    std::string text = body.message;
    for (const std::string& key : ModelStateOrder(error.Raw)) {
        auto entry = body.modelState.find(key);
        if (entry == body.modelState.end())
            continue;
        for (const std::string& line : entry->second)
            text += "\n" + line;
    }
    return text.empty() ? Fallback(error) : text;
}

std::string MenuErrorTexts::Download(const std::string& whatKey, const RestCallError& error) {
    std::string reason = error.Description ? *error.Description : std::string();
    if (reason.empty() && error.Response)
        reason = error.Response->Message;
    if (reason.empty())
        reason = Fallback(error);
    return LocalisationManager::T(whatKey) + "\n" + reason;
}

std::string MenuErrorTexts::Fallback(const RestCallError& error) {
    if (error.Code == 0)
        return LocalisationManager::T("ERROR_SERVICE_UNREACHABLE");
    return Formatted(LocalisationManager::T("ERROR_SERVICE_ANSWER"), std::to_string(error.Code));
}

} // namespace Brindle::Framework::UI
