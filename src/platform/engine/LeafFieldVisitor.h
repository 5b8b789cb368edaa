#pragma once

#include "platform/engine/Field.h"

namespace Engine {

// A field visitor whose plain value types (bool to quat) all go to one member
// template, `Derived::VisitLeaf(FieldName, T&)`; the composite kinds (enum,
// record, list, map, optional, reference) stay the derived class's own
// overrides. A derived class that calls Visit on itself adds
// `using LeafFieldVisitor::Visit;`, as the overrides hide the inherited ones.
template <class Derived> class LeafFieldVisitor : public FieldVisitor {
public:
    using FieldVisitor::Visit;
    void Visit(FieldName name, bool& value) final { Self().VisitLeaf(name, value); }
    void Visit(FieldName name, std::int32_t& value) final { Self().VisitLeaf(name, value); }
    void Visit(FieldName name, std::int64_t& value) final { Self().VisitLeaf(name, value); }
    void Visit(FieldName name, float& value) final { Self().VisitLeaf(name, value); }
    void Visit(FieldName name, double& value) final { Self().VisitLeaf(name, value); }
    void Visit(FieldName name, std::string& value) final { Self().VisitLeaf(name, value); }
    void Visit(FieldName name, glm::vec2& value) final { Self().VisitLeaf(name, value); }
    void Visit(FieldName name, glm::vec3& value) final { Self().VisitLeaf(name, value); }
    void Visit(FieldName name, glm::vec4& value) final { Self().VisitLeaf(name, value); }
    void Visit(FieldName name, glm::quat& value) final { Self().VisitLeaf(name, value); }

private:
    Derived& Self() { return static_cast<Derived&>(*this); }
};

// A field visitor that takes every kind of field, composites included, in one
// member template, `Derived::VisitAny(FieldName, T&)`.
template <class Derived> class AnyFieldVisitor : public FieldVisitor {
public:
    void Visit(FieldName name, bool& value) final { Self().VisitAny(name, value); }
    void Visit(FieldName name, std::int32_t& value) final { Self().VisitAny(name, value); }
    void Visit(FieldName name, std::int64_t& value) final { Self().VisitAny(name, value); }
    void Visit(FieldName name, float& value) final { Self().VisitAny(name, value); }
    void Visit(FieldName name, double& value) final { Self().VisitAny(name, value); }
    void Visit(FieldName name, std::string& value) final { Self().VisitAny(name, value); }
    void Visit(FieldName name, glm::vec2& value) final { Self().VisitAny(name, value); }
    void Visit(FieldName name, glm::vec3& value) final { Self().VisitAny(name, value); }
    void Visit(FieldName name, glm::vec4& value) final { Self().VisitAny(name, value); }
    void Visit(FieldName name, glm::quat& value) final { Self().VisitAny(name, value); }
    void Visit(FieldName name, EnumAccess& value) final { Self().VisitAny(name, value); }
    void Visit(FieldName name, RecordAccess& value) final { Self().VisitAny(name, value); }
    void Visit(FieldName name, ListAccess& value) final { Self().VisitAny(name, value); }
    void Visit(FieldName name, MapAccess& value) final { Self().VisitAny(name, value); }
    void Visit(FieldName name, OptionalAccess& value) final { Self().VisitAny(name, value); }
    void Visit(FieldName name, ReferenceAccess& value) final { Self().VisitAny(name, value); }

private:
    Derived& Self() { return static_cast<Derived&>(*this); }
};

} // namespace Engine
