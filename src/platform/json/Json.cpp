#include "platform/json/Json.h"

namespace Platform {

Engine::ErrorOr<void> Json::Parse(std::string_view text, nlohmann::ordered_json& out) {
    bool tooDeep = false;
    // Deeply nested input is refused while parsing, so no later walk of the
    // value can exhaust the stack.
    auto limit = [&tooDeep](int depth, nlohmann::ordered_json::parse_event_t,
                            nlohmann::ordered_json&) {
        if (depth > MaxDepth)
            tooDeep = true;
        return !tooDeep;
    };
    out = nlohmann::ordered_json::parse(text.begin(), text.end(), limit, false);
    if (tooDeep) {
        out = nullptr;
        return Engine::Error("JSON nested too deeply");
    }
    if (out.is_discarded()) {
        out = nullptr;
        return Engine::Error("malformed JSON");
    }
    return {};
}

std::string Json::Dump(const nlohmann::ordered_json& json) {
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace Platform
