#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Texture2D.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/RawImage.h"
#include "platform/engine/ui/ScrollRect.h"
#include "platform/engine/ui/Text.h"

namespace Vantor::Utils {

// An on-screen log for progress lines that a tester wants to see on the
// device (the AR scene writes to it). One per run, kept across scenes; its
// background starts hidden.
class DebugManager : public Engine::Component {
public:
    static inline Engine::Ref<DebugManager> s_Instance{};

    Engine::Ref<Engine::UI::Image> m_Background;
    Engine::Ref<Engine::UI::ScrollRect> m_ScrollRect;
    Engine::Ref<Engine::UI::RawImage> m_DebugTexture;
    Engine::Ref<Engine::UI::Text> m_DebugText;
    // Oldest lines go beyond this many, so a long session cannot grow the
    // label (and its layout) without bound. 0: no limit.
    std::int32_t m_MaxLines{500};

    // Appends a line break and the message, then scrolls to the bottom.
    void AddMessage(const std::string& message);
    void AddTexture(Engine::Texture2D* texture);
    // Shows or hides the overlay (its background and everything on it); a
    // scene wires this to a gesture such as a double tap.
    void ToggleOverlay();

    // When created: survives scene changes; a second one removes itself.
    void Awake() override;
    void VisitFields(Engine::FieldVisitor& visitor) override;

private:
    void DropOldLines(std::string& text) const;
};

} // namespace Vantor::Utils
