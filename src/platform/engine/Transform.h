#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "platform/engine/Component.h"

namespace Engine {

// Placement of a game object relative to its parent. The hierarchy itself
// lives on GameObject; these are conveniences over it.
class RectTransform;

class Transform : public Component {
public:
    glm::vec3 localPosition{0.0f};
    glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale{1.0f};

    void VisitFields(FieldVisitor& v) override;

    // This transform as a RectTransform, or null: a cast without a type
    // search, for walks over whole UI trees.
    virtual RectTransform* AsRect() { return nullptr; }
    virtual const RectTransform* AsRect() const { return nullptr; }

    Transform* Parent() const;
    std::size_t ChildCount() const;
    Transform* GetChild(std::size_t index) const;
    void SetParent(Transform* parent, bool worldPositionStays = true);

    glm::mat4 LocalMatrix() const;
    glm::mat4 LocalToWorldMatrix() const;
    glm::vec3 Position() const;
    void SetPosition(const glm::vec3& world);
    glm::quat Rotation() const;
    void SetRotation(const glm::quat& world);
    glm::vec3 LossyScale() const;

    // Sets the local values so that the world placement equals `world`.
    void SetWorldMatrix(const glm::mat4& world);
};

} // namespace Engine
