#pragma once

#include <nlohmann/json.hpp>

#include <cmath>
#include <type_traits>

#include "platform/engine/LeafFieldVisitor.h"

namespace Platform {

// Builds a JSON value from a field list, with the member names as keys.
// Enumerations are written as numbers, an empty optional as null, engine
// references as null.
class RecordWriter final : public Engine::LeafFieldVisitor<RecordWriter> {
public:
    template <class T> static nlohmann::ordered_json Write(T& value) {
        RecordWriter writer;
        Engine::Field(writer, Engine::FieldName(std::string_view{}), value);
        return std::move(writer.m_Result);
    }

    using LeafFieldVisitor::Visit;
    template <class T> void VisitLeaf(Engine::FieldName name, T& value) {
        Put(name, LeafJson(value));
    }

    void Visit(Engine::FieldName name, Engine::EnumAccess& value) override;
    void Visit(Engine::FieldName name, Engine::RecordAccess& value) override;
    void Visit(Engine::FieldName name, Engine::ListAccess& value) override;
    void Visit(Engine::FieldName name, Engine::MapAccess& value) override;
    void Visit(Engine::FieldName name, Engine::OptionalAccess& value) override;
    void Visit(Engine::FieldName name, Engine::ReferenceAccess& value) override;

private:
    using Json = nlohmann::ordered_json;

    RecordWriter() = default;

    // JSON has no infinity or NaN; null keeps the output valid.
    static Json Number(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }
    // Vectors and rotations as objects of their named components.
    template <class T> static Json LeafJson(const T& v) {
        if constexpr (std::is_floating_point_v<T>)
            return Number(v);
        else if constexpr (std::is_same_v<T, glm::vec2>)
            return Json{{"x", Number(v.x)}, {"y", Number(v.y)}};
        else if constexpr (std::is_same_v<T, glm::vec3>)
            return Json{{"x", Number(v.x)}, {"y", Number(v.y)}, {"z", Number(v.z)}};
        else if constexpr (std::is_same_v<T, glm::vec4> || std::is_same_v<T, glm::quat>)
            return Json{
                {"x", Number(v.x)}, {"y", Number(v.y)}, {"z", Number(v.z)}, {"w", Number(v.w)}};
        else
            return Json(v);
    }
    // Places a finished value: under the name in the current object, or as the
    // result of the current nested visit when the name is empty.
    void Put(Engine::FieldName name, Json value);
    // Writes one nested value visited through `visit` and returns it.
    template <class Fn> Json Nested(Fn&& visit);

    Json m_Result;
    Json* m_Object{nullptr};
};

} // namespace Platform
