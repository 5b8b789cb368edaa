#pragma once

#include <string>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/engine/Field.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Texture2D.h"

namespace Engine::UI {

// A picture for an Image: a texture and the part of it shown. The texture is
// held weakly; a sprite whose texture has gone draws nothing.
struct Sprite {
    std::string name;
    Ref<Texture2D> texture{};
    glm::vec4 rect{0, 0, 0, 0}; // x, y (from the top), width, height in texels; 0 size: all
    glm::vec2 pivot{0.5f, 0.5f};

    // A sprite over the whole texture, pivot at its centre.
    static Sprite FromTexture(Texture2D* texture, std::string name = {});

    glm::vec2 Size() const;
    // Texture coordinates of the shown part (top-left and bottom-right).
    glm::vec2 UvMin() const;
    glm::vec2 UvMax() const;

    void VisitFields(FieldVisitor& v) {
        Field(v, "name", name);
        Field(v, "texture", texture);
        Field(v, "rect", rect);
        Field(v, "pivot", pivot);
    }
};

} // namespace Engine::UI
