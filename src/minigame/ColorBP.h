#pragma once

#include <glm/vec4.hpp>

#include "platform/engine/Field.h"

// One palette entry: a block colour and the background gradient's two colours
// that go with it (r, g, b, a).
struct ColorBP {
    glm::vec4 blockColor{1.0f};
    glm::vec4 TopColor{1.0f};
    glm::vec4 BottomColor{1.0f};

    void VisitFields(Engine::FieldVisitor& v) {
        Engine::Field(v, "blockColor", blockColor);
        Engine::Field(v, "TopColor", TopColor);
        Engine::Field(v, "BottomColor", BottomColor);
    }

    bool operator==(const ColorBP&) const = default;
};
