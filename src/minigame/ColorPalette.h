#pragma once

#include <vector>

#include "minigame/ColorBP.h"
#include "platform/engine/Asset.h"

// The stacking game's colours: an authored JSON asset of its fields,
// {"colors": [{"blockColor": [r, g, b, a], "TopColor": ..., "BottomColor": ...}]}.
class ColorPalette : public Engine::Asset {
public:
    std::vector<ColorBP> colors;

    // Authoring aid: every colour's alpha set to 255 (the authoring tool's
    // scale), as the palettes were first made with.
    void FixColorAlpha();

    void VisitFields(Engine::FieldVisitor& v) override { Engine::Field(v, "colors", colors); }
};
