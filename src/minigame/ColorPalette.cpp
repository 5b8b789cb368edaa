/*
 * Overwrites the alpha of each entry's three colours in place.
 */
#include "minigame/ColorPalette.h"

void ColorPalette::FixColorAlpha() {
    for (ColorBP& entry : colors) {
        entry.blockColor.a = 255.0f;
        entry.TopColor.a = 255.0f;
        entry.BottomColor.a = 255.0f;
    }
}
