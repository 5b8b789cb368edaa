/*
 * Fills typed fields from a JSON object by letting the field list call back into the reader. Read
 * resets the error and the frame stack, then ReadObjectFrame pushes a frame and runs the list;
 * each Visit overload asks Find for the value that belongs to the top frame, checks its kind and
 * stores it. Records, lists, maps and optionals push frames of their own, so the stack mirrors the
 * nesting of the JSON. The error is shared state: once Fail has set it, Find hands out nothing
 * more and the remaining visits read no further values.
 */
#include "platform/engine/SceneFieldReader.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Engine {

// Escapes character by character, so the '~' of an escape just written is not escaped again: key
// "a/b~c" under "/x" gives "/x/a~1b~0c".
std::string JsonPointerAppend(const std::string& path, const std::string& key) {
    std::string out = path + "/";
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

std::string DescribeJsonError(const std::exception& error) {
    // The library's text says where; its own prefix
    // ("[json.exception.parse_error.101] ") says nothing to an author.
    std::string text = error.what();
    // The rfind at position 0 tests the start of the text only, so a "] " inside an unprefixed
    // message cuts nothing off.
    if (auto close = text.find("] "); text.rfind("[json.", 0) == 0 && close != std::string::npos)
        text.erase(0, close + 2);
    return text;
}

// `out` is assigned after the parse has succeeded, so on failure it keeps its earlier content.
bool ParseJson(const std::string& text, Json& out, std::string& error) {
    try {
        out = Json::parse(text);
        return true;
    } catch (const Json::exception& e) {
        error = DescribeJsonError(e);
        return false;
    }
}

bool SceneFieldReader::Read(const Json& object,
                           const std::function<void(FieldVisitor&)>& visitFields,
                           const std::string& path, const std::string& owner) {
    m_Error.clear();
    m_ErrorPath.clear();
    m_Frames.clear();
    return ReadObjectFrame(object, path, owner, visitFields);
}

bool SceneFieldReader::ReadObjectFrame(const Json& object, const std::string& path,
                                      const std::string& owner,
                                      const std::function<void(FieldVisitor&)>& visitFields) {
    if (!object.is_object()) {
        Fail(path, "expected an object of fields");
        return false;
    }
    m_Frames.push_back(Frame{&object, path, false, owner, {}});
    visitFields(*this);
    // The frame is moved out before the pop because its list of visited names is still needed
    // below; popping ahead of the failure check keeps the stack balanced on both ways out.
    Frame frame = std::move(m_Frames.back());
    m_Frames.pop_back();
    if (Failed())
        return false;
    // Runs after the visit, when `seen` holds each name the field list asked for. A key outside
    // it, such as a misspelt field, fails the read instead of being ignored.
    for (const auto& [key, value] : object.items()) {
        if (std::find(frame.seen.begin(), frame.seen.end(), key) == frame.seen.end()) {
            Fail(JsonPointerAppend(path, key),
                 "unknown field '" + key + "'" + (owner.empty() ? "" : " on '" + owner + "'"));
            return false;
        }
    }
    return true;
}

// Keeps the first error, which is the cause; later calls change nothing. Failed() tests for a
// non-empty message, so callers must pass one.
void SceneFieldReader::Fail(const std::string& path, const std::string& message) {
    if (Failed())
        return;
    m_ErrorPath = path.empty() ? "/" : path;
    m_Error = message;
}

// A single frame gives its value to the next visit whatever the name, and just once. In an object
// frame the name is recorded before the lookup, so an absent field still counts as known. `path`
// is set only when a value is returned.
const Json* SceneFieldReader::Find(FieldName name, std::string& path) {
    if (Failed() || m_Frames.empty())
        return nullptr;
    Frame& frame = m_Frames.back();
    if (frame.single) {
        if (!frame.value)
            return nullptr;
        path = frame.path;
        const Json* value = frame.value;
        frame.value = nullptr; // consumed
        return value;
    }
    std::string key(name.name);
    frame.seen.push_back(key);
    auto it = frame.value->find(key);
    if (it == frame.value->end())
        return nullptr;
    path = JsonPointerAppend(frame.path, key);
    return &*it;
}

void SceneFieldReader::Visit(FieldName name, bool& value) {
    std::string path;
    if (const Json* j = Find(name, path)) {
        if (!j->is_boolean())
            return Fail(path, "expected true or false");
        value = j->get<bool>();
    }
}

// The library reports integers parsed without a minus sign as unsigned, so these are compared as
// 64-bit unsigned first: 3000000000 exceeds 2147483647 and is refused for a 32-bit field. Negative
// numbers take the second branch, and 5.0 is refused because it is stored as a float.
template <class I> void SceneFieldReader::ReadInteger(FieldName name, I& value) {
    std::string path;
    const Json* j = Find(name, path);
    if (!j)
        return;
    if (j->is_number_unsigned()) {
        auto v = j->get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
            return Fail(path, "integer out of range");
        value = static_cast<I>(v);
    } else if (j->is_number_integer()) {
        auto v = j->get<std::int64_t>();
        if (v < static_cast<std::int64_t>(std::numeric_limits<I>::min()) ||
            v > static_cast<std::int64_t>(std::numeric_limits<I>::max()))
            return Fail(path, "integer out of range");
        value = static_cast<I>(v);
    } else {
        Fail(path, "expected an integer");
    }
}

// Whole numbers are accepted too, so 2 reads as 2.0.
template <class F> void SceneFieldReader::ReadFloat(FieldName name, F& value) {
    std::string path;
    const Json* j = Find(name, path);
    if (!j)
        return;
    if (!j->is_number())
        return Fail(path, "expected a number");
    value = static_cast<F>(j->get<double>());
}

void SceneFieldReader::Visit(FieldName name, std::int32_t& value) {
    ReadInteger(name, value);
}
void SceneFieldReader::Visit(FieldName name, std::int64_t& value) {
    ReadInteger(name, value);
}
void SceneFieldReader::Visit(FieldName name, float& value) {
    ReadFloat(name, value);
}
void SceneFieldReader::Visit(FieldName name, double& value) {
    ReadFloat(name, value);
}

void SceneFieldReader::Visit(FieldName name, std::string& value) {
    std::string path;
    if (const Json* j = Find(name, path)) {
        if (!j->is_string())
            return Fail(path, "expected a string");
        value = j->get<std::string>();
    }
}

// The length must match exactly. An element that is no number is reported by its index, such as
// "/position/1" for the second one; components before it have been stored by then.
template <class V> void SceneFieldReader::ReadVector(FieldName name, V& value, int size) {
    std::string path;
    const Json* j = Find(name, path);
    if (!j)
        return;
    if (!j->is_array() || static_cast<int>(j->size()) != size)
        return Fail(path, "expected an array of " + std::to_string(size) + " numbers");
    for (int i = 0; i < size; ++i) {
        const Json& n = (*j)[static_cast<std::size_t>(i)];
        if (!n.is_number())
            return Fail(JsonPointerAppend(path, std::to_string(i)), "expected a number");
        value[i] = n.get<float>();
    }
}

void SceneFieldReader::Visit(FieldName name, glm::vec2& value) {
    ReadVector(name, value, 2);
}
void SceneFieldReader::Visit(FieldName name, glm::vec3& value) {
    ReadVector(name, value, 3);
}
void SceneFieldReader::Visit(FieldName name, glm::vec4& value) {
    ReadVector(name, value, 4);
}

void SceneFieldReader::Visit(FieldName name, glm::quat& value) {
    // Starts from the current rotation so that an absent field writes back the same value. The glm
    // constructor takes w first, while the file has it last: [0, 0, 0, 1] becomes quat(1, 0, 0,
    // 0).
    glm::vec4 xyzw{value.x, value.y, value.z, value.w};
    ReadVector(name, xyzw, 4);
    value = glm::quat(xyzw.w, xyzw.x, xyzw.y, xyzw.z);
}

void SceneFieldReader::Visit(FieldName name, EnumAccess& value) {
    std::string path;
    const Json* j = Find(name, path);
    if (!j)
        return;
    auto entries = value.Entries();
    // Names must match exactly, including case. A number is accepted only if it equals the value
    // of a listed entry, so neither form can set an unlisted value.
    if (j->is_string()) {
        auto text = j->get<std::string>();
        for (const auto& e : entries)
            if (e.name == text)
                return value.Set(e.value);
        return Fail(path, "unknown enumeration value '" + text + "'");
    }
    if (j->is_number_integer()) {
        auto number = j->get<std::int64_t>();
        for (const auto& e : entries)
            if (e.value == number)
                return value.Set(number);
        return Fail(path, "unknown enumeration value " + std::to_string(number));
    }
    Fail(path, "expected an enumeration name");
}

void SceneFieldReader::Visit(FieldName name, RecordAccess& value) {
    std::string path;
    const Json* j = Find(name, path);
    if (!j)
        return;
    // The nested frame has its own list of seen names, so unknown keys are refused inside records
    // as well. The empty owner leaves the error to name the key and its path.
    ReadObjectFrame(*j, path, "", [&](FieldVisitor& v) { value.VisitFields(v); });
}

void SceneFieldReader::Visit(FieldName name, ListAccess& value) {
    std::string path;
    const Json* j = Find(name, path);
    if (!j)
        return;
    if (!j->is_array())
        return Fail(path, "expected an array");
    // Sized first so that each index visited below exists; an empty array empties the list.
    value.Resize(j->size());
    for (std::size_t i = 0; i < j->size() && !Failed(); ++i) {
        // Marked single because an element has no key: the next visit takes it whole, and a nested
        // record or list pushes further frames on top.
        m_Frames.push_back(
            Frame{&(*j)[i], JsonPointerAppend(path, std::to_string(i)), true, "", {}});
        value.VisitElement(*this, i);
        m_Frames.pop_back();
    }
}

void SceneFieldReader::Visit(FieldName name, MapAccess& value) {
    std::string path;
    const Json* j = Find(name, path);
    if (!j)
        return;
    if (!j->is_object())
        return Fail(path, "expected an object");
    // The JSON replaces the map rather than merging into it. Its keys are data, so they are not
    // checked as field names.
    value.Clear();
    for (const auto& [key, element] : j->items()) {
        if (Failed())
            break;
        m_Frames.push_back(Frame{&element, JsonPointerAppend(path, key), true, "", {}});
        value.VisitValue(*this, key);
        m_Frames.pop_back();
    }
}

void SceneFieldReader::Visit(FieldName name, OptionalAccess& value) {
    std::string path;
    const Json* j = Find(name, path);
    if (!j)
        return;
    // Null resets the optional, whereas an absent key has already returned above and leaves it as
    // it was.
    if (j->is_null())
        return value.Reset();
    m_Frames.push_back(Frame{j, path, true, "", {}});
    value.VisitValue(*this);
    m_Frames.pop_back();
}

void SceneFieldReader::Visit(FieldName name, ReferenceAccess& value) {
    std::string path;
    const Json* j = Find(name, path);
    if (!j)
        return;
    // Null clears the reference before the resolver is considered, so it is valid even in a reader
    // built without one.
    if (j->is_null()) {
        value.Set(nullptr);
        return;
    }
    auto* typed = dynamic_cast<TypedReferenceAccess*>(&value);
    if (!typed || !m_Resolver)
        return Fail(path, "references are not allowed here");
    std::string error;
    // The fallback text matters: an empty message would leave Failed() false and the read would
    // count as successful.
    if (!m_Resolver(*j, *typed, error))
        Fail(path, error.empty() ? "unresolved reference" : error);
}

} // namespace Engine
