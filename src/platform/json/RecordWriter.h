#pragma once

#include <nlohmann/json.hpp>

#include "platform/engine/Field.h"

namespace Platform {

// Builds a JSON value from a field list, with the member names as keys.
// Enumerations are written as numbers, an empty optional as null, engine
// references as null.
class RecordWriter final : public Engine::FieldVisitor {
public:
    template <class T> static nlohmann::ordered_json Write(T& value) {
        RecordWriter writer;
        Engine::Field(writer, Engine::FieldName(std::string_view{}), value);
        return std::move(writer.m_Result);
    }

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

    RecordWriter() = default;
    // Places a finished value: under the name in the current object, or as the
    // result of the current nested visit when the name is empty.
    void Put(Engine::FieldName name, Json value);
    // Writes one nested value visited through `visit` and returns it.
    template <class Fn> Json Nested(Fn&& visit);

    Json m_Result;
    Json* m_Object{nullptr};
};

} // namespace Platform
