#pragma once

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/Field.h"
#include "platform/engine/Ref.h"

namespace Engine {

using Json = nlohmann::ordered_json;

// Reads field values in the scene-file format into a field list:
// numbers, true/false, "text", [x, y] / [x, y, z] / [x, y, z, w] vectors and
// colours, quaternions as [x, y, z, w], enumerations by name or number, records
// as objects, lists as arrays, string-keyed maps as objects, none as null,
// references through the resolver. Fields absent from the JSON keep their
// value; a key that names no field is an error. Stops at the first error and
// reports the JSON pointer of the offending value.
class SceneFieldReader final : public FieldVisitor {
public:
    // Sets `ref` from `value`; returns false with `error` set when it cannot.
    using ReferenceResolver =
        std::function<bool(const Json& value, TypedReferenceAccess& ref, std::string& error)>;

    explicit SceneFieldReader(ReferenceResolver resolver = {}) : m_Resolver(std::move(resolver)) {}

    // Reads the JSON object `object` (found at JSON pointer `path`) into the
    // fields that `visitFields` lists; `owner` names them in errors.
    bool Read(const Json& object, const std::function<void(FieldVisitor&)>& visitFields,
              const std::string& path = "", const std::string& owner = "");

    bool Failed() const { return !m_Error.empty(); }
    const std::string& Error() const { return m_Error; }
    const std::string& ErrorPath() const { return m_ErrorPath; }

    void Visit(FieldName name, bool& value) override;
    void Visit(FieldName name, std::int32_t& value) override;
    void Visit(FieldName name, std::int64_t& value) override;
    void Visit(FieldName name, float& value) override;
    void Visit(FieldName name, double& value) override;
    void Visit(FieldName name, std::string& value) override;
    void Visit(FieldName name, glm::vec2& value) override;
    void Visit(FieldName name, glm::vec3& value) override;
    void Visit(FieldName name, glm::vec4& value) override;
    void Visit(FieldName name, glm::quat& value) override;
    void Visit(FieldName name, EnumAccess& value) override;
    void Visit(FieldName name, RecordAccess& value) override;
    void Visit(FieldName name, ListAccess& value) override;
    void Visit(FieldName name, MapAccess& value) override;
    void Visit(FieldName name, OptionalAccess& value) override;
    void Visit(FieldName name, ReferenceAccess& value) override;

private:
    struct Frame {
        const Json* value;
        std::string path;
        bool single; // a list element, map value or optional: the next unnamed visit
        std::string owner;
        std::vector<std::string> seen;
    };

    // The JSON value for field `name` in the current frame, or null if absent.
    const Json* Find(FieldName name, std::string& path);
    bool ReadObjectFrame(const Json& object, const std::string& path, const std::string& owner,
                         const std::function<void(FieldVisitor&)>& visitFields);
    void Fail(const std::string& path, const std::string& message);
    template <class V> void ReadVector(FieldName name, V& value, int size);
    template <class I> void ReadInteger(FieldName name, I& value);
    template <class F> void ReadFloat(FieldName name, F& value);

    ReferenceResolver m_Resolver;
    std::vector<Frame> m_Frames;
    std::string m_Error;
    std::string m_ErrorPath;
};

// Appends a key to a JSON pointer ("~" and "/" escaped).
std::string JsonPointerAppend(const std::string& path, const std::string& key);

// Parses JSON text; on failure `error` says where, as "parse error at line 3,
// column 14: ...".
bool ParseJson(const std::string& text, Json& out, std::string& error);
// The same text for an exception of the JSON library.
std::string DescribeJsonError(const std::exception& error);

} // namespace Engine
