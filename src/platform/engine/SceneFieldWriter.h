#pragma once

#include <functional>
#include <vector>

#include "platform/engine/SceneFieldReader.h"

namespace Engine {

// Writes a field list as JSON in the scene-file format (the inverse of
// SceneFieldReader). References go through the given writer; by default a
// reference is written as null.
class SceneFieldWriter final : public FieldVisitor {
public:
    using ReferenceWriter = std::function<Json(TypedReferenceAccess& ref)>;

    explicit SceneFieldWriter(ReferenceWriter writer = {}) : m_Writer(std::move(writer)) {}

    Json Write(const std::function<void(FieldVisitor&)>& visitFields);

    void Visit(FieldName name, bool& value) override { Put(name, value); }
    void Visit(FieldName name, std::int32_t& value) override { Put(name, value); }
    void Visit(FieldName name, std::int64_t& value) override { Put(name, value); }
    void Visit(FieldName name, float& value) override { Put(name, value); }
    void Visit(FieldName name, double& value) override { Put(name, value); }
    void Visit(FieldName name, std::string& value) override { Put(name, value); }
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
    void Put(FieldName name, Json value);

    ReferenceWriter m_Writer;
    // The value being built: an object (named fields) or a slot for one value.
    std::vector<Json*> m_Targets;
    std::vector<bool> m_Single;
};

} // namespace Engine
