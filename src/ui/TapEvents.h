#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/ui/EventHandlers.h"
#include "platform/engine/ui/UIEvent.h"

namespace Vantor::Utils {

// Tells a single tap from a double tap on its object: a lone tap reports
// `timeBetweenTaps` seconds (scaled game time) after it lands; a second tap
// within that time reports one double tap instead.
class TapEvents : public Engine::Component, public Engine::UI::PointerDownHandler {
public:
    // Code listeners and the calls a scene wires.
    Engine::UI::UIEvent<void()> OnSingleTap;
    Engine::UI::UIEvent<void()> OnDoubleTap;
    // Bit n set: objects on layer n count as tapped. All layers unless authored.
    std::int32_t InteractingLayers{-1};
    float firstTapTime{0.0f};
    float timeBetweenTaps{0.2f};
    bool doubleTapInitialized{false};

    void OnPointerDown(Engine::UI::PointerEventData& data) override;

    void VisitFields(Engine::FieldVisitor& visitor) override;

private:
    void Tap(int layer);
    void SingleTap();
    void DoubleTap();
    bool InLayers(int layer) const;

    std::vector<Engine::DelayedCallId> m_PendingSingleTaps;
};

} // namespace Vantor::Utils
