/*
 * Turns pointer presses into single or double tap events. Each accepted press schedules a delayed
 * SingleTap, and a second press soon enough cancels the pending calls and fires DoubleTap instead.
 * doubleTapInitialized marks that a first tap is waiting for its partner.
 */
#include "ui/TapEvents.h"

#include <algorithm>

#include "platform/engine/Runtime.h"

namespace Vantor::Utils {

void TapEvents::OnPointerDown(Engine::UI::PointerEventData& data) {
    // The object under the pointer is the topmost graphic hit, which may be a
    // child of this one on another layer.
    const Engine::GameObject* under = data.rawPointerPress.Get();
    if (!under)
        under = data.pointerPress.Get();
    if (!under)
        under = &GetGameObject();
    Tap(under->Layer());
}

void TapEvents::Tap(int layer) {
    if (!InLayers(layer))
        return;
    // The delayed call holds a handle rather than `this`, so it does nothing if the component is
    // gone by then.
    Engine::Ref<TapEvents> self(this);
    m_PendingSingleTaps.push_back(Invoke(
        [self] {
            if (TapEvents* tap = self.Get())
                tap->SingleTap();
        },
        timeBetweenTaps));

    const float now = static_cast<float>(GetRuntime().GetTime().Now());
    if (doubleTapInitialized) {
        // With timeBetweenTaps at 0.2, taps at 1.00 and 1.15 are 0.15 apart and make a double tap.
        // The list cancelled here also holds the call this second tap has just scheduled.
        if (now - firstTapTime < timeBetweenTaps) {
            for (Engine::DelayedCallId id : m_PendingSingleTaps)
                CancelInvoke(id);
            m_PendingSingleTaps.clear();
            DoubleTap();
        }
        return;
    }
    doubleTapInitialized = true;
    firstTapTime = now;
}

void TapEvents::SingleTap() {
    // The call that runs is the oldest pending one.
    if (!m_PendingSingleTaps.empty())
        m_PendingSingleTaps.erase(m_PendingSingleTaps.begin());
    GetRuntime().GetLog().Info("Signle Tap");
    // Reset before the listeners run, so a tap raised from within one starts a new sequence.
    doubleTapInitialized = false;
    OnSingleTap.Invoke();
}

void TapEvents::DoubleTap() {
    GetRuntime().GetLog().Info("Double Tap");
    doubleTapInitialized = false;
    OnDoubleTap.Invoke();
}

bool TapEvents::InLayers(int layer) const {
    // Keeps the shift below within the mask's 32 bits. A mask of 5 accepts layers 0 and 2; -1 has
    // every bit set.
    if (layer < 0 || layer > 31)
        return false;
    return (static_cast<std::uint32_t>(InteractingLayers) >> layer) & 1u;
}

void TapEvents::VisitFields(Engine::FieldVisitor& visitor) {
    Engine::Field(visitor, "OnSingleTap", OnSingleTap);
    Engine::Field(visitor, "OnDoubleTap", OnDoubleTap);
    Engine::Field(visitor, "InteractingLayers", InteractingLayers);
    Engine::Field(visitor, "firstTapTime", firstTapTime);
    Engine::Field(visitor, "timeBetweenTaps", timeBetweenTaps);
    Engine::Field(visitor, "doubleTapInitialized", doubleTapInitialized);
}

} // namespace Vantor::Utils
