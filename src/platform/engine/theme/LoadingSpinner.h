#pragma once

#include "platform/engine/ui/Graphic.h"

namespace Engine::UI {

// The loading overlay's spinner: a ring of dots whose brightness chases round
// clockwise, driven by unscaled time (it keeps turning while the game is
// paused, and in virtual time a screenshot is repeatable). It takes no pointer
// events of its own.
class LoadingSpinner : public Graphic {
public:
    int dotCount{12};
    float dotSize{0.22f}; // dot diameter as a fraction of the ring's radius
    float revolutionsPerSecond{1.0f};
    float minimumAlpha{0.15f}; // of the faintest dot

    LoadingSpinner() { raycastTarget = false; }

    void VisitFields(FieldVisitor& v) override;
    void Draw(DrawList& list, const ScreenRect& rect, float scale, float alpha) override;

    // Brightness (0..1) of dot `index` at `seconds`: 1 for the leading dot,
    // falling off behind it down to minimumAlpha.
    float DotAlpha(int index, double seconds) const;
    // The index of the leading dot at `seconds`.
    int LeadingDot(double seconds) const;
};

} // namespace Engine::UI
