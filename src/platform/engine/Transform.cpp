/*
 * Derives world placement from local values by recursing through the parents. Nothing is cached,
 * so each world query walks up to the root and sees local changes at once. The setters go the
 * other way, taking the parent's world placement out of the requested one and storing the
 * remainder locally.
 */
#include "platform/engine/Transform.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include "platform/engine/GameObject.h"

namespace Engine {

void Transform::VisitFields(FieldVisitor& v) {
    Field(v, "localPosition", localPosition);
    Field(v, "localRotation", localRotation);
    Field(v, "localScale", localScale);
}

Transform* Transform::Parent() const {
    auto* parent = GetGameObject().Parent();
    return parent ? &parent->GetTransform() : nullptr;
}

std::size_t Transform::ChildCount() const {
    return GetGameObject().ChildCount();
}

Transform* Transform::GetChild(std::size_t index) const {
    auto* child = GetGameObject().Child(index);
    return child ? &child->GetTransform() : nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    GetGameObject().SetParent(parent ? &parent->GetGameObject() : nullptr, worldPositionStays);
}

glm::mat4 Transform::LocalMatrix() const {
    // Points are scaled first, then rotated, then moved: with scale 2, no rotation and position
    // (1,0,0), the point (1,0,0) lands on (3,0,0).
    glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition);
    m *= glm::mat4_cast(localRotation);
    return glm::scale(m, localScale);
}

glm::mat4 Transform::LocalToWorldMatrix() const {
    auto* parent = Parent();
    return parent ? parent->LocalToWorldMatrix() * LocalMatrix() : LocalMatrix();
}

glm::vec3 Transform::Position() const {
    return glm::vec3(LocalToWorldMatrix()[3]);
}

void Transform::SetPosition(const glm::vec3& world) {
    auto* parent = Parent();
    if (!parent) {
        localPosition = world;
        return;
    }
    // The w of 1 makes the parent's translation count, as it must for a point.
    localPosition = glm::vec3(glm::inverse(parent->LocalToWorldMatrix()) * glm::vec4(world, 1.0f));
}

glm::quat Transform::Rotation() const {
    auto* parent = Parent();
    return parent ? parent->Rotation() * localRotation : localRotation;
}

void Transform::SetRotation(const glm::quat& world) {
    auto* parent = Parent();
    localRotation = parent ? glm::inverse(parent->Rotation()) * world : world;
}

glm::vec3 Transform::LossyScale() const {
    auto* parent = Parent();
    // A product per axis that leaves rotations out, so it cannot express the shear of a scaled
    // parent with a rotated child.
    return parent ? parent->LossyScale() * localScale : localScale;
}

void Transform::SetWorldMatrix(const glm::mat4& world) {
    auto* parent = Parent();
    glm::mat4 local = parent ? glm::inverse(parent->LocalToWorldMatrix()) * world : world;
    glm::vec3 scale;
    glm::quat rotation;
    glm::vec3 translation;
    glm::vec3 skew;
    glm::vec4 perspective;
    // Skew and perspective are dropped. A matrix that cannot be decomposed, such as one with a
    // zero scale, leaves the local values as they were.
    if (glm::decompose(local, scale, rotation, translation, skew, perspective)) {
        localPosition = translation;
        localRotation = rotation;
        localScale = scale;
    }
}

} // namespace Engine
