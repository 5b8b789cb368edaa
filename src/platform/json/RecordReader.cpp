/*
 * Copies values out of a parsed JSON tree into typed fields, with one overload for each kind of
 * field. A visit starts in Resolve, which hands over either the value parked in m_Pending or the
 * current object's member for the name; when it finds neither, the field keeps what it held.
 * Records switch m_Object to the nested object while their fields are visited, whereas lists, maps
 * and optionals park an inner value in m_Pending just before visiting it. Problems go through
 * Fail, which prefixes the path built by PathScope and keeps just the first one.
 */
#include "platform/json/RecordReader.h"

#include <cmath>
#include <limits>

namespace Platform {

namespace {

// Folds ASCII letters only and ignores the locale; bytes of accented UTF-8 letters must match
// exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// type_name returns a string literal, so the view stays valid after the JSON value is gone.
std::string_view KindName(const nlohmann::ordered_json& json) {
    return json.type_name();
}

} // namespace

// Remembers the old path length before appending, so the destructor can cut the path back; scopes
// must therefore end in the reverse order of their creation, as locals do.
RecordReader::PathScope::PathScope(RecordReader& reader, std::string_view part)
    : m_Reader(reader), m_Size(reader.m_Path.size()) {
    // Root values, list elements and other unnamed visits have an empty key and add nothing to the
    // path.
    if (part.empty())
        return;
    // An index attaches without a dot: "items" and "[2]" give "items[2]", and a following "type"
    // gives "items[2].type".
    if (!m_Reader.m_Path.empty() && part.front() != '[')
        m_Reader.m_Path += '.';
    m_Reader.m_Path += part;
}

std::string_view RecordReader::KeyOf(Engine::FieldName name) const {
    return m_Mode == JsonReadMode::Exact ? name.name : name.JsonName();
}

// Looks only in the current object. At the root m_Object is still null, so a value there can only
// arrive through m_Pending.
const RecordReader::Json* RecordReader::FindKey(Engine::FieldName name) const {
    if (!m_Object || !m_Object->is_object())
        return nullptr;
    const std::string_view key = KeyOf(name);
    if (key.empty())
        return nullptr;
    // The exact match goes first so that, with both "ID" and "id" present, the key spelled as
    // declared wins over an earlier one that differs in case.
    auto exact = m_Object->find(key);
    if (exact != m_Object->end())
        return &*exact;
    if (m_Mode == JsonReadMode::Exact)
        return nullptr;
    for (auto it = m_Object->begin(); it != m_Object->end(); ++it)
        if (EqualsIgnoringCase(it.key(), key))
            return &*it;
    return nullptr;
}

// Takes the pending value at most once: it is cleared before returning, so the fields of a nested
// record go back to lookup by name. A visitor that calls this and then delegates to another
// reading method must set m_Pending again.
const RecordReader::Json* RecordReader::Resolve(Engine::FieldName name) {
    if (m_Pending) {
        const Json* json = m_Pending;
        m_Pending = nullptr;
        return json;
    }
    return FindKey(name);
}

// Keeps the first error, so callers may go on visiting, or fail twice for one value, without
// losing the original cause.
void RecordReader::Fail(Engine::FieldName name, std::string_view what) {
    if (!m_Error.empty())
        return;
    std::string path = m_Path;
    const std::string_view key = KeyOf(name);
    if (!key.empty()) {
        if (!path.empty())
            path += '.';
        path += key;
    }
    m_Error = path.empty() ? std::string(what) : path + ": " + std::string(what);
}

bool RecordReader::RefuseNullRoot(Engine::FieldName name, const Json& json,
                                  std::string_view expected) {
    // Compares addresses, not contents: a null nested deeper is a different node and is left to
    // the caller's own handling.
    if (&json != m_Root)
        return false;
    Fail(name, "expected " + std::string(expected) + ", got null");
    return true;
}

void RecordReader::Visit(Engine::FieldName name, bool& value) {
    const Json* json = Resolve(name);
    if (!json)
        return;
    if (!json->is_boolean())
        return Fail(name, std::string("expected a boolean, got ") + std::string(KindName(*json)));
    value = json->get<bool>();
}

// Stores a JSON number only if Int can hold it exactly; on any failure the field is left
// unchanged.
template <class Int> void RecordReader::ReadInteger(Engine::FieldName name, Int& value) {
    const Json* json = Resolve(name);
    if (!json)
        return;
    // Must come before the signed test, which is also true for unsigned numbers; read as signed, a
    // value above the 64-bit signed maximum would turn negative. For a 32-bit field, 3000000000
    // exceeds 2147483647 and is refused.
    if (json->is_number_unsigned()) {
        const auto v = json->get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<Int>::max()))
            return Fail(name, "integer out of range");
        value = static_cast<Int>(v);
        return;
    }
    if (json->is_number_integer()) {
        const auto v = json->get<std::int64_t>();
        if (v < std::numeric_limits<Int>::min() || v > std::numeric_limits<Int>::max())
            return Fail(name, "integer out of range");
        value = static_cast<Int>(v);
        return;
    }
    if (json->is_number_float()) {
        // A whole number written with a fraction part ("3.0") is still an integer.
        const double d = json->get<double>();
        // The upper bound is the negated minimum, a power of two that a double holds exactly, and
        // it is excluded. The 64-bit maximum itself would round up to 2^63 as a double and let an
        // overflowing cast through.
        if (std::isfinite(d) && d == std::floor(d) &&
            d >= static_cast<double>(std::numeric_limits<Int>::min()) &&
            d < -static_cast<double>(std::numeric_limits<Int>::min())) {
            value = static_cast<Int>(d);
            return;
        }
        return Fail(name, "expected an integer, got a fractional number");
    }
    Fail(name, std::string("expected an integer, got ") + std::string(KindName(*json)));
}

// Accepts integers as well as fractions, reading both through double before narrowing to the
// field's type.
template <class Float> void RecordReader::ReadFloat(Engine::FieldName name, Float& value) {
    const Json* json = Resolve(name);
    if (!json)
        return;
    if (!json->is_number())
        return Fail(name, std::string("expected a number, got ") + std::string(KindName(*json)));
    value = static_cast<Float>(json->get<double>());
}

void RecordReader::Visit(Engine::FieldName name, std::int32_t& value) {
    ReadInteger(name, value);
}
void RecordReader::Visit(Engine::FieldName name, std::int64_t& value) {
    ReadInteger(name, value);
}
void RecordReader::Visit(Engine::FieldName name, float& value) {
    ReadFloat(name, value);
}
void RecordReader::Visit(Engine::FieldName name, double& value) {
    ReadFloat(name, value);
}

void RecordReader::Visit(Engine::FieldName name, std::string& value) {
    const Json* json = Resolve(name);
    if (!json)
        return;
    // A null text is an absent text, which callers treat as empty.
    if (json->is_null()) {
        value.clear();
        return;
    }
    if (!json->is_string())
        return Fail(name, std::string("expected a string, got ") + std::string(KindName(*json)));
    value = json->get_ref<const std::string&>();
}

// Reads the first N axes by key. An absent axis keeps its component, so {"y": 2} changes only y;
// if a later axis has the wrong kind, the components before it have already been stored.
template <int N, class Vec> void RecordReader::ReadVector(Engine::FieldName name, Vec& value) {
    const Json* json = Resolve(name);
    if (!json)
        return;
    static constexpr const char* axes[] = {"x", "y", "z", "w"};
    if (!json->is_object())
        return Fail(name, std::string("expected an object, got ") + std::string(KindName(*json)));
    for (int i = 0; i < N; ++i) {
        auto it = json->find(axes[i]);
        if (it == json->end())
            continue;
        if (!it->is_number())
            return Fail(name, std::string("expected a number for ") + axes[i]);
        value[i] = it->template get<float>();
    }
}

void RecordReader::Visit(Engine::FieldName name, glm::vec2& value) {
    ReadVector<2>(name, value);
}
void RecordReader::Visit(Engine::FieldName name, glm::vec3& value) {
    ReadVector<3>(name, value);
}
void RecordReader::Visit(Engine::FieldName name, glm::vec4& value) {
    ReadVector<4>(name, value);
}

void RecordReader::Visit(Engine::FieldName name, glm::quat& value) {
    const Json* json = Resolve(name);
    if (!json)
        return;
    if (!json->is_object())
        return Fail(name, std::string("expected an object, got ") + std::string(KindName(*json)));
    static constexpr const char* axes[] = {"x", "y", "z", "w"};
    // Components are reached by member name because glm's storage order for quaternions depends on
    // its build settings, so an index could hit the wrong one.
    float* parts[] = {&value.x, &value.y, &value.z, &value.w};
    for (int i = 0; i < 4; ++i) {
        auto it = json->find(axes[i]);
        if (it == json->end())
            continue;
        if (!it->is_number())
            return Fail(name, std::string("expected a number for ") + axes[i]);
        *parts[i] = it->get<float>();
    }
}

// Accepts a name from the entry table or a plain integer, and the first matching entry wins.
// Numbers are not checked against the table, so a value without a name is still set.
void RecordReader::Visit(Engine::FieldName name, Engine::EnumAccess& value) {
    const Json* json = Resolve(name);
    if (!json)
        return;
    if (json->is_string()) {
        const auto& text = json->get_ref<const std::string&>();
        for (const auto& entry : value.Entries()) {
            const bool match = m_Mode == JsonReadMode::Exact ? entry.name == text
                                                             : EqualsIgnoringCase(entry.name, text);
            if (match) {
                value.Set(entry.value);
                return;
            }
        }
        return Fail(name, "unknown enumeration name \"" + text + "\"");
    }
    if (json->is_number_integer()) {
        std::int32_t number = 0;
        // Resolve has already consumed the value, so it is parked again for ReadInteger, which
        // then applies the 32-bit range check.
        m_Pending = json;
        ReadInteger(name, number);
        if (!Failed())
            value.Set(number);
        return;
    }
    Fail(name, std::string("expected an enumeration name or number, got ") +
                   std::string(KindName(*json)));
}

void RecordReader::Visit(Engine::FieldName name, Engine::RecordAccess& value) {
    const Json* json = Resolve(name);
    if (!json)
        return;
    // A null member leaves the record as it was, whereas null empties a list or map. For a null
    // root the error is already recorded, and the Fail below changes nothing.
    if (json->is_null() && !RefuseNullRoot(name, *json, "an object"))
        return;
    if (!json->is_object())
        return Fail(name, std::string("expected an object, got ") + std::string(KindName(*json)));
    PathScope scope(*this, KeyOf(name));
    // The outer object is put back after the visit; otherwise the fields that follow this record
    // would be looked up inside it.
    const Json* outer = m_Object;
    m_Object = json;
    value.VisitFields(*this);
    m_Object = outer;
}

// Sizes the list to the JSON array and then fills the elements in place.
void RecordReader::Visit(Engine::FieldName name, Engine::ListAccess& value) {
    const Json* json = Resolve(name);
    if (!json)
        return;
    if (json->is_null() && !RefuseNullRoot(name, *json, "an array")) {
        value.Resize(0);
        return;
    }
    if (!json->is_array())
        return Fail(name, std::string("expected an array, got ") + std::string(KindName(*json)));
    PathScope scope(*this, KeyOf(name));
    value.Resize(json->size());
    // Stops at the first error; the list then keeps its full new size, with the later elements
    // unread.
    for (std::size_t i = 0; i < json->size() && !Failed(); ++i) {
        PathScope element(*this, "[" + std::to_string(i) + "]");
        m_Pending = &(*json)[i];
        value.VisitElement(*this, i);
    }
}

// Replaces the map's contents rather than merging: earlier entries are cleared once the value is
// known to be an object.
void RecordReader::Visit(Engine::FieldName name, Engine::MapAccess& value) {
    const Json* json = Resolve(name);
    if (!json)
        return;
    if (json->is_null() && !RefuseNullRoot(name, *json, "an object")) {
        value.Clear();
        return;
    }
    if (!json->is_object())
        return Fail(name, std::string("expected an object, got ") + std::string(KindName(*json)));
    PathScope scope(*this, KeyOf(name));
    value.Clear();
    for (auto it = json->begin(); it != json->end() && !Failed(); ++it) {
        m_Pending = &*it;
        value.VisitValue(*this, it.key());
    }
}

// Null means no value here even at the root, so RefuseNullRoot is not consulted.
void RecordReader::Visit(Engine::FieldName name, Engine::OptionalAccess& value) {
    const Json* json = Resolve(name);
    if (!json)
        return;
    if (json->is_null()) {
        value.Reset();
        return;
    }
    PathScope scope(*this, KeyOf(name));
    // Hands the same JSON value on to the contained type's own visit, which takes it through
    // Resolve.
    m_Pending = json;
    value.VisitValue(*this);
}

// Only a missing key passes; an explicit null is refused like any other value.
void RecordReader::Visit(Engine::FieldName name, Engine::ReferenceAccess&) {
    // Engine object references have no meaning in a back-end answer.
    if (Resolve(name))
        Fail(name, "references cannot be read from JSON");
}

} // namespace Platform
