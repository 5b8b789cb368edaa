#pragma once

#include <memory>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/render/Mesh.h"

namespace Engine {

// The geometry of its object. Authored by a built-in name, "Cube" (the
// 24-vertex unit box of Mesh::Cube) or "Quad"; GetMesh() gives the object its
// own copy, made on first use, so writing its UVs touches no other object.
// Until then the object draws the shared built-in. An Instantiate copy starts
// from the built-in again (its own copy is made when it asks).
class MeshFilter final : public Component {
public:
    std::string mesh{};

    // This object's own mesh; an unknown name gives an empty one.
    Mesh& GetMesh();
    // Replaces this object's mesh (its own from now on).
    void SetMesh(std::shared_ptr<Mesh> mesh);
    // What is drawn: the own copy once made, else the shared built-in; null
    // when the name is unknown or empty.
    std::shared_ptr<const Mesh> DrawnMesh() const;
    bool HasOwnMesh() const { return m_Own != nullptr; }

    // The shared, read-only built-in mesh of a name; null for an unknown one.
    static std::shared_ptr<const Mesh> BuiltIn(const std::string& name);

    void VisitFields(FieldVisitor& v) override;
    void Awake() override;

private:
    std::shared_ptr<Mesh> m_Own{};
    std::string m_OwnFrom{}; // the name the own copy was made from
};

} // namespace Engine
