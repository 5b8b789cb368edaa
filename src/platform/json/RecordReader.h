#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/Field.h"

namespace Platform {

// The two ways a JSON answer is matched to a record's field list.
enum class JsonReadMode {
    // Keys equal member names, letter case included; declared JSON names unused.
    Exact,
    // Declared JSON name (or member name) matched exactly first, then ignoring
    // letter case.
    Lenient,
};

// Fills a record (or a list, map or optional of them) from a parsed JSON value
// by walking its field list. Members without a key keep their values; keys
// without a member are ignored; a value of the wrong kind is an error that names
// the field's path. The first error is kept; later fields are still visited.
class RecordReader final : public Engine::FieldVisitor {
public:
    explicit RecordReader(JsonReadMode mode) : m_Mode(mode) {}

    // Reads `json` as a whole into `target`.
    template <class T> void ReadValue(const nlohmann::ordered_json& json, T& target) {
        m_Pending = &json;
        m_Root = &json;
        Engine::Field(*this, Engine::FieldName(std::string_view{}), target);
        m_Pending = nullptr;
        m_Root = nullptr;
    }

    bool Failed() const { return !m_Error.empty(); }
    const std::string& Error() const { return m_Error; }

    void Visit(Engine::FieldName name, bool& value) override;
    void Visit(Engine::FieldName name, std::int32_t& value) override;
    void Visit(Engine::FieldName name, std::int64_t& value) override;
    void Visit(Engine::FieldName name, float& value) override;
    void Visit(Engine::FieldName name, double& value) override;
    void Visit(Engine::FieldName name, std::string& value) override;
    void Visit(Engine::FieldName name, glm::vec2& value) override;
    void Visit(Engine::FieldName name, glm::vec3& value) override;
    void Visit(Engine::FieldName name, glm::vec4& value) override;
    void Visit(Engine::FieldName name, glm::quat& value) override;
    void Visit(Engine::FieldName name, Engine::EnumAccess& value) override;
    void Visit(Engine::FieldName name, Engine::RecordAccess& value) override;
    void Visit(Engine::FieldName name, Engine::ListAccess& value) override;
    void Visit(Engine::FieldName name, Engine::MapAccess& value) override;
    void Visit(Engine::FieldName name, Engine::OptionalAccess& value) override;
    void Visit(Engine::FieldName name, Engine::ReferenceAccess& value) override;

private:
    using Json = nlohmann::ordered_json;

    // The JSON value for a field: the pending element value when one is set,
    // otherwise the current object's member for the name; none when absent.
    const Json* Resolve(Engine::FieldName name);
    const Json* FindKey(Engine::FieldName name) const;
    void Fail(Engine::FieldName name, std::string_view what);
    // A null answer in place of a whole record, list or map is no answer: read
    // as empty it would pass for a successful one. A null member stays empty.
    bool RefuseNullRoot(Engine::FieldName name, const Json& json, std::string_view expected);
    template <class Int> void ReadInteger(Engine::FieldName name, Int& value);
    template <class Float> void ReadFloat(Engine::FieldName name, Float& value);
    template <int N, class Vec> void ReadVector(Engine::FieldName name, Vec& value);

    std::string_view KeyOf(Engine::FieldName name) const;

    // Extends the path used in error texts ("productAssets[2].type") while a
    // nested value is read.
    class PathScope {
    public:
        PathScope(RecordReader& reader, std::string_view part);
        ~PathScope() { m_Reader.m_Path.resize(m_Size); }
        PathScope(const PathScope&) = delete;
        PathScope& operator=(const PathScope&) = delete;

    private:
        RecordReader& m_Reader;
        std::size_t m_Size;
    };

    JsonReadMode m_Mode;
    const Json* m_Object{nullptr};
    const Json* m_Pending{nullptr};
    const Json* m_Root{nullptr};
    std::string m_Path;
    std::string m_Error;
};

} // namespace Platform
