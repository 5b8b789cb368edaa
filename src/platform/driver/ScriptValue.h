#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/driver/ScriptLexer.h"

namespace Platform {

// A value written in a script as in scene files: a number, `true`/`false`,
// `"text"`, `none`, or a JSON array/object such as `[0,0]`. A bare word that
// is none of these is read as text, so `pref Username alice` works.
class ScriptValue {
public:
    static std::optional<ScriptValue> FromToken(const ScriptToken& token, std::string* error);
    static ScriptValue Text(std::string text);
    static ScriptValue FromJson(nlohmann::json json);

    const nlohmann::json& Json() const { return m_Json; }
    bool IsNone() const { return m_Json.is_null(); }
    bool IsText() const { return m_Json.is_string(); }

    // Numbers compare with a small tolerance (fields are often floats);
    // arrays and objects element by element; everything else exactly.
    bool Matches(const nlohmann::json& found) const;
    // A number, or a list of numbers and nulls.
    bool IsNumeric() const;
    // Every number within `tolerance` of the found one; a null in a list
    // matches anything there (a position checked on one axis).
    bool Within(const nlohmann::json& found, double tolerance) const;

    // The value written back as a script would write it.
    std::string ToString() const;
    static std::string Describe(const nlohmann::json& json);

private:
    nlohmann::json m_Json;
};

} // namespace Platform
