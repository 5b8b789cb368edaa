#pragma once

#include <memory>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/scene3d/Material.h"

namespace Engine {

// Draws its object's MeshFilter mesh with a material while active and
// enabled. The material is the one set in code, else the authored asset.
class MeshRenderer final : public Component {
public:
    Ref<Material> material{};
    bool castShadows{true};
    bool receiveShadows{true};

    void SetMaterial(std::shared_ptr<Material> material);
    // The material set in code, else the authored one; null when neither.
    Material* CurrentMaterial() const;
    // The material set in code (null when the authored one is used).
    const std::shared_ptr<Material>& CodeMaterial() const { return m_CodeMaterial; }

    void VisitFields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    std::shared_ptr<Material> m_CodeMaterial{};
};

} // namespace Engine
