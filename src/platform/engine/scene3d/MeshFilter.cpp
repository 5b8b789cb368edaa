/*
 * Resolves a mesh name to geometry, either a shared built-in or a private mesh the object may
 * edit. The private mesh remembers the name it was made under and is drawn only while `mesh` still
 * holds that name, so a rename takes effect without any call.
 */
#include "platform/engine/scene3d/MeshFilter.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"

namespace Engine {

std::shared_ptr<const Mesh> MeshFilter::BuiltIn(const std::string& name) {
    // Read-only after their first use, shared by every object that has not
    // asked for its own copy.
    static const std::shared_ptr<const Mesh> cube = Mesh::Cube();
    static const std::shared_ptr<const Mesh> quad = Mesh::Quad();
    if (name == "Cube")
        return cube;
    if (name == "Quad")
        return quad;
    return nullptr;
}

namespace {

void WarnUnknown(const MeshFilter& filter) {
    filter.GetRuntime().GetLog().Warning("MeshFilter on '" + filter.GetGameObject().Path() +
                                         "': no built-in mesh named '" + filter.mesh + "'");
}

} // namespace

void MeshFilter::Awake() {
    if (!mesh.empty() && !BuiltIn(mesh))
        WarnUnknown(*this);
}

Mesh& MeshFilter::GetMesh() {
    // A rename also rebuilds the copy, dropping earlier edits; a reference returned before that
    // may dangle.
    if (!m_Own || m_OwnFrom != mesh) {
        auto builtIn = BuiltIn(mesh);
        if (!builtIn && !mesh.empty())
            WarnUnknown(*this);
        m_Own = builtIn ? std::make_shared<Mesh>(*builtIn) : std::make_shared<Mesh>();
        m_OwnFrom = mesh;
    }
    return *m_Own;
}

void MeshFilter::SetMesh(std::shared_ptr<Mesh> replacement) {
    // Null becomes an empty mesh, so DrawnMesh does not fall back to the built-in until `mesh` is
    // renamed.
    m_Own = replacement ? std::move(replacement) : std::make_shared<Mesh>();
    m_OwnFrom = mesh;
}

std::shared_ptr<const Mesh> MeshFilter::DrawnMesh() const {
    if (m_Own && m_OwnFrom == mesh)
        return m_Own;
    return BuiltIn(mesh);
}

void MeshFilter::VisitFields(FieldVisitor& v) {
    Field(v, "mesh", mesh);
}

} // namespace Engine
