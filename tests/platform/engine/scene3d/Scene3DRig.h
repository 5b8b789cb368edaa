/*
 * Supplies the rotation, camera, light, mesh and material helpers that the tests build on. The
 * Make calls put an object into the inherited rig's runtime and return a reference to its
 * component, so a test can go on changing it. Directions become rotations through Facing, and a
 * material from Coloured is handed to MakeMesh.
 */
#pragma once

// Builds small 3-D scenes out of the scene components for the 3-D tests.

#include <memory>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"
#include "platform/engine/scene3d/Camera.h"
#include "platform/engine/scene3d/Light.h"
#include "platform/engine/scene3d/Material.h"
#include "platform/engine/scene3d/MeshFilter.h"
#include "platform/engine/scene3d/MeshRenderer.h"
#include "support/RuntimeRig.h"

namespace Scene3DTests {

// The rotation that turns +z (where cameras and lights look) to `forward`.
inline glm::quat Facing(glm::vec3 forward, glm::vec3 up = {0, 1, 0}) {
    // The left-handed variant is what makes +z the forward axis. `forward` may have any length but
    // zero, and `up` must not be parallel to it, or the cross product that gives the right axis
    // vanishes.
    return glm::quatLookAtLH(glm::normalize(forward), up);
}

class Scene3DRig : public TestSupport::RuntimeRig {
public:
    // `orthographicSize` is half the height of the view: with 5, a point 5 units above the axis
    // lies on the top edge.
    Engine::Camera& MakeCamera(glm::vec3 position, glm::vec3 forward, float orthographicSize,
                               glm::vec3 up = {0, 1, 0}) {
        auto& camera = Make<Engine::Camera>("Camera", [&](Engine::Camera& c) {
            c.orthographic = true;
            c.orthographicSize = orthographicSize;
            c.backgroundColor = {0, 0, 0, 1};
            c.nearClipPlane = 0.1f;
            c.farClipPlane = 100.0f;
        });
        camera.GetTransform().localPosition = position;
        camera.GetTransform().localRotation = Facing(forward, up);
        return camera;
    }

    Engine::Light& MakeLight(glm::vec3 direction, Engine::LightShadows shadows) {
        auto& light = Make<Engine::Light>("Light", [&](Engine::Light& l) {
            l.color = {1, 1, 1, 1};
            l.shadows = shadows;
        });
        // A light shining almost straight along y needs another up vector for Facing: {0, -1, 0}
        // takes +z, while {0.3, -1, 0.2} has a normalized y of about -0.94 and keeps +y.
        glm::vec3 up =
            std::abs(glm::normalize(direction).y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
        light.GetTransform().localRotation = Facing(direction, up);
        return light;
    }

    // An object drawing a built-in mesh with a material.
    Engine::MeshRenderer& MakeMesh(const std::string& name, const std::string& mesh,
                                   std::shared_ptr<Engine::Material> material,
                                   glm::vec3 position = {0, 0, 0}, glm::vec3 scale = {1, 1, 1}) {
        Engine::GameObject& object = Create(name);
        // Inactive until mesh, material and pose are set, so the object goes active complete.
        object.SetActive(false);
        object.AddComponent<Engine::MeshFilter>()->mesh = mesh;
        auto* renderer = object.AddComponent<Engine::MeshRenderer>();
        renderer->SetMaterial(std::move(material));
        object.GetTransform().localPosition = position;
        object.GetTransform().localScale = scale;
        object.SetActive(true);
        return *renderer;
    }

    static std::shared_ptr<Engine::Material>
    Coloured(glm::vec4 colour, const std::string& shader = "Standard", int queue = 2000) {
        auto material = std::make_shared<Engine::Material>(shader);
        material->SetColor(colour);
        material->renderQueue = queue;
        return material;
    }
};

} // namespace Scene3DTests
