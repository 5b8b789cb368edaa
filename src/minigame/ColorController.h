#pragma once

#include <vector>

#include <glm/vec4.hpp>

#include "minigame/ColorBP.h"
#include "minigame/ColorPalette.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace Engine {
class Material;
}

// Walks through a shuffled palette: every block colour handed out is a step of
// a blend from one entry to the next, and the gradient background follows the
// matching entries' colours.
class ColorController : public Engine::Component {
public:
    Engine::Ref<ColorPalette> colorPalette;
    std::vector<ColorBP> colors;
    float delta{0.1f};
    float time{0.0f};
    int blockIndexFrom{0};
    int blockIndexTo{1};
    Engine::Ref<Engine::Material> backgroundMat;
    float bgTransitionSpeed{1.0f};
    glm::vec4 bgTopColor{0.0f};
    glm::vec4 bgBottomColor{0.0f};
    glm::vec4 topBGTo{0.0f};
    glm::vec4 bottomBGTo{0.0f};
    int bgIndexFrom{0};
    int bgIndexTo{1};

    void Reset();
    // Sattolo's shuffle with the engine's random generator: one single cycle,
    // so every entry leaves its place.
    void Shuffle();
    // The next block colour; every read advances the blend.
    glm::vec4 BlockColor();

    void VisitFields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void Update() override;

private:
    // The entry after `from`, wrapping to 0 after the last.
    int Following(int from) const;
    const ColorBP& Entry(int index) const;
};
