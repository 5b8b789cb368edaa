#include "menu/MenuErrorTexts.h"

#include <nlohmann/json.hpp>

#include "menu/MenuWidgets.h"
#include "platform/json/Json.h"
#include "ui/LocalisationManager.h"

namespace Brindle::Framework::UI {

namespace {

using Vantor::Localisation::LocalisationManager;
using Vantor::Rest::RestUtil;

// The modelState keys as the body orders them: the record's map sorts them.
std::vector<std::string> ModelStateOrder(const nlohmann::ordered_json& body) {
    std::vector<std::string> keys;
    auto state = body.find("modelState");
    if (state == body.end() || !state->is_object())
        return keys;
    for (const auto& [key, value] : state->items())
        keys.push_back(key);
    return keys;
}

// The client's own codes for answers it could not use ("error_unreadable_answer")
// are words for the log, not for the user.
bool IsClientCode(const std::string& message) {
    return message.rfind("error_", 0) == 0 && message.find(' ') == std::string::npos;
}

// The server's words the client kept from an error it rebuilt, if any.
std::string KeptMessage(const RestUtil::RestCallError& error) {
    if (!error.Response || IsClientCode(error.Response->Message))
        return {};
    return error.Response->Message;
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
    if (std::string kept = KeptMessage(error); !kept.empty())
        return kept;
    return Fallback(error);
}

std::string MenuErrorTexts::Account(const RestCallError& error) {
    // Parsed once: the record is read from the same tree whose key order the
    // field messages follow.
    nlohmann::ordered_json json;
    RestUtil::RestAccountCallError body;
    if (error.Raw.empty() || !Platform::Json::Parse(error.Raw, json) ||
        !Platform::Json::ReadValue(json, body, Platform::JsonReadMode::Exact))
        return Fallback(error);
    std::string text = body.message;
    for (const std::string& key : ModelStateOrder(json)) {
        auto entry = body.modelState.find(key);
        if (entry == body.modelState.end())
            continue;
        for (const std::string& line : entry->second)
            text += "\n" + line;
    }
    return text.empty() ? Fallback(error) : text;
}

std::string MenuErrorTexts::Download(const std::string& whatKey, const RestCallError& error) {
    return LocalisationManager::T(whatKey) + "\n" + Reason(error);
}

std::string MenuErrorTexts::Reason(const RestCallError& error) {
    if (error.Description && !error.Description->empty() && !IsClientCode(*error.Description))
        return *error.Description;
    if (std::string kept = KeptMessage(error); !kept.empty())
        return kept;
    return Fallback(error);
}

std::string MenuErrorTexts::Fallback(const RestCallError& error) {
    if (error.Code == 0)
        return LocalisationManager::T("ERROR_SERVICE_UNREACHABLE");
    return MenuWidgets::Formatted(LocalisationManager::T("ERROR_SERVICE_ANSWER"),
                                  std::to_string(error.Code));
}

std::string MenuErrorTexts::Logged(const RestCallError& error) {
    return error.Description.value_or(error.Error);
}

} // namespace Brindle::Framework::UI
