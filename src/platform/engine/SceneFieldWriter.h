#pragma once

#include <functional>
#include <vector>

#include "platform/engine/LeafFieldVisitor.h"
#include "platform/engine/SceneFieldReader.h"

namespace Engine {

// Writes a field list as JSON in the scene-file format (the inverse of
// SceneFieldReader). References go through the given writer; by default a
// reference is written as null.
class SceneFieldWriter final : public LeafFieldVisitor<SceneFieldWriter> {
public:
    using ReferenceWriter = std::function<Json(TypedReferenceAccess& ref)>;

    explicit SceneFieldWriter(ReferenceWriter writer = {}) : m_Writer(std::move(writer)) {}

    Json Write(const std::function<void(FieldVisitor&)>& visitFields);

    using LeafFieldVisitor::Visit;
    template <class T> void VisitLeaf(FieldName name, T& value) { Put(name, LeafJson(value)); }

    void Visit(FieldName name, EnumAccess& value) override;
    void Visit(FieldName name, RecordAccess& value) override;
    void Visit(FieldName name, ListAccess& value) override;
    void Visit(FieldName name, MapAccess& value) override;
    void Visit(FieldName name, OptionalAccess& value) override;
    void Visit(FieldName name, ReferenceAccess& value) override;

private:
    // Vectors and rotations as arrays of numbers (x, y, z, w); the rest as is.
    template <class T> static Json LeafJson(const T& value) { return Json(value); }
    static Json LeafJson(const glm::vec2& v) { return Json::array({v.x, v.y}); }
    static Json LeafJson(const glm::vec3& v) { return Json::array({v.x, v.y, v.z}); }
    static Json LeafJson(const glm::vec4& v) { return Json::array({v.x, v.y, v.z, v.w}); }
    static Json LeafJson(const glm::quat& q) { return Json::array({q.x, q.y, q.z, q.w}); }

    void Put(FieldName name, Json value);

    ReferenceWriter m_Writer;
    // The value being built: an object (named fields) or a slot for one value.
    std::vector<Json*> m_Targets;
    std::vector<bool> m_Single;
};

} // namespace Engine
