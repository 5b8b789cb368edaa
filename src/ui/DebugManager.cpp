/*
 * Shows debug messages and a texture in an overlay that Awake hides and ToggleOverlay switches.
 * AddMessage works whether or not the overlay is visible, and parts that are not assigned are
 * skipped.
 */
#include "ui/DebugManager.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"

namespace Vantor::Utils {

void DebugManager::Awake() {
    GetRuntime().DontDestroyOnLoad(GetGameObject());
    // A second instance leaves before the claim below, so s_Instance keeps the first.
    if (s_Instance && s_Instance.Get() != this) {
        GetRuntime().Destroy(*this);
        return;
    }
    s_Instance = this;
    if (Engine::UI::Image* background = m_Background.Get())
        background->GetGameObject().SetActive(false);
}

void DebugManager::AddMessage(const std::string& message) {
    if (Engine::UI::Text* log = m_DebugText.Get()) {
        std::string text = log->GetText() + "\n" + message;
        DropOldLines(text);
        log->SetText(std::move(text));
    }
    if (Engine::UI::ScrollRect* scroll = m_ScrollRect.Get())
        scroll->SetNormalizedPosition({0.0f, 0.0f});
}

void DebugManager::AddTexture(Engine::Texture2D* texture) {
    if (Engine::UI::RawImage* picture = m_DebugTexture.Get())
        picture->texture = texture;
}

void DebugManager::ToggleOverlay() {
    if (Engine::UI::Image* background = m_Background.Get()) {
        Engine::GameObject& overlay = background->GetGameObject();
        overlay.SetActive(!overlay.ActiveSelf());
    }
}

void DebugManager::DropOldLines(std::string& text) const {
    // Zero or less means no limit.
    if (m_MaxLines <= 0)
        return;
    // Every line starts with its break; keep the last m_MaxLines of them.
    std::size_t breaks = 0;
    // Tests before it decrements, so index 0 is checked too and the unsigned counter ends the loop
    // without a wrapped index being read.
    for (std::size_t at = text.size(); at-- > 0;) {
        if (text[at] == '\n' && ++breaks == static_cast<std::size_t>(m_MaxLines)) {
            // With m_MaxLines 2, "\na\nb\nc" meets its second break from the end at index 2 and
            // becomes "\nb\nc". A message with breaks of its own counts as several lines.
            text.erase(0, at);
            return;
        }
    }
}

void DebugManager::VisitFields(Engine::FieldVisitor& visitor) {
    Engine::Field(visitor, "m_Background", m_Background);
    Engine::Field(visitor, "m_ScrollRect", m_ScrollRect);
    Engine::Field(visitor, "m_DebugTexture", m_DebugTexture);
    Engine::Field(visitor, "m_DebugText", m_DebugText);
    Engine::Field(visitor, "m_MaxLines", m_MaxLines);
}

} // namespace Vantor::Utils
