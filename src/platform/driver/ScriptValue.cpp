/*
 * Turns one script token into a JSON value and compares that value with JSON found elsewhere.
 * FromToken decides the type from the token's spelling, while Text and FromJson wrap values
 * already in hand. Matches compares whole values with a small built-in tolerance; Within takes the
 * tolerance from the caller and expects a value for which IsNumeric is true. ToString and Describe
 * turn values back into text.
 */
#include "platform/driver/ScriptValue.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Platform {

namespace {

std::optional<double> ParseNumber(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    const char first = text.front();
    // strtod alone would also read words such as inf and nan, so the first character is checked to
    // keep them as text.
    if (!(first == '-' || first == '+' || first == '.' || (first >= '0' && first <= '9')))
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The whole token must be used up, so 12abc stays text; 1e999 overflows to infinity and is
    // turned down too.
    if (end != text.c_str() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool JsonMatches(const nlohmann::json& expected, const nlohmann::json& found) {
    if (expected.is_number() && found.is_number()) {
        const double a = expected.get<double>();
        const double b = found.get<double>();
        // The allowance grows with the larger magnitude but is at least 1e-4: 1000 matches 1000.05
        // (allowance 0.1), while 0.5 does not match 0.5002.
        return std::fabs(a - b) <= 1e-4 * std::max(1.0, std::max(std::fabs(a), std::fabs(b)));
    }
    if (expected.is_array() && found.is_array()) {
        if (expected.size() != found.size())
            return false;
        for (std::size_t i = 0; i < expected.size(); ++i)
            if (!JsonMatches(expected[i], found[i]))
                return false;
        return true;
    }
    if (expected.is_object() && found.is_object()) {
        if (expected.size() != found.size())
            return false;
        // With equal sizes, finding each expected key also rules out extra ones.
        for (const auto& [key, value] : expected.items()) {
            const auto it = found.find(key);
            if (it == found.end() || !JsonMatches(value, *it))
                return false;
        }
        return true;
    }
    return expected == found;
}

} // namespace

std::optional<ScriptValue> ScriptValue::FromToken(const ScriptToken& token, std::string* error) {
    ScriptValue value;
    if (token.quoted) {
        value.m_Json = token.text;
        return value;
    }
    const std::string& text = token.text;
    if (text == "none") {
        value.m_Json = nullptr;
    } else if (text == "true" || text == "false") {
        value.m_Json = text == "true";
    } else if (auto number = ParseNumber(text)) {
        const double whole = std::trunc(*number);
        // Below 9.0e15 a double holds whole numbers exactly, so the cast loses nothing. The
        // spelling counts too: 5 becomes an integer, 5.0 and 5e0 stay floating.
        if (whole == *number && std::fabs(whole) < 9.0e15 &&
            text.find_first_of(".eE") == std::string::npos)
            value.m_Json = static_cast<std::int64_t>(whole);
        else
            value.m_Json = *number;
    } else if (text.front() == '[' || text.front() == '{') {
        // With exceptions off, malformed text gives a discarded value instead of throwing.
        value.m_Json = nlohmann::json::parse(text, nullptr, false);
        if (value.m_Json.is_discarded()) {
            if (error)
                *error = "malformed value '" + text + "'";
            return std::nullopt;
        }
    } else {
        value.m_Json = text;
    }
    return value;
}

ScriptValue ScriptValue::Text(std::string text) {
    ScriptValue value;
    value.m_Json = std::move(text);
    return value;
}

ScriptValue ScriptValue::FromJson(nlohmann::json json) {
    ScriptValue value;
    value.m_Json = std::move(json);
    return value;
}

bool ScriptValue::Matches(const nlohmann::json& found) const {
    return JsonMatches(m_Json, found);
}

bool ScriptValue::IsNumeric() const {
    if (m_Json.is_number())
        return true;
    return m_Json.is_array() && !m_Json.empty() &&
           std::all_of(m_Json.begin(), m_Json.end(),
                       [](const nlohmann::json& v) { return v.is_number() || v.is_null(); });
}

bool ScriptValue::Within(const nlohmann::json& found, double tolerance) const {
    const auto near = [tolerance](const nlohmann::json& want, const nlohmann::json& got) {
        if (want.is_null())
            return true;
        // A wanted value that is neither number nor null would throw here, hence IsNumeric first.
        return got.is_number() && std::fabs(want.get<double>() - got.get<double>()) <= tolerance;
    };
    if (m_Json.is_number())
        return near(m_Json, found);
    if (!found.is_array() || found.size() != m_Json.size())
        return false;
    for (std::size_t i = 0; i < m_Json.size(); ++i)
        if (!near(m_Json[i], found[i]))
            return false;
    return true;
}

std::string ScriptValue::ToString() const {
    return Describe(m_Json);
}

std::string ScriptValue::Describe(const nlohmann::json& json) {
    if (json.is_null())
        return "none";
    // Invalid UTF-8 is replaced, where the default handler would throw.
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace Platform
