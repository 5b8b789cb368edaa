#include "platform/engine/ui/InputField.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/LayoutElement.h"
#include "platform/engine/ui/Utf8.h"

namespace Engine::UI {

void InputField::VisitFields(FieldVisitor& v) {
    Selectable::VisitFields(v);
    Field(v, "textComponent", textComponent);
    Field(v, "placeholder", placeholder);
    Field(v, "text", m_Text);
    Field(v, "contentType", contentType);
    Field(v, "characterLimit", characterLimit);
    Field(v, "readOnly", readOnly);
    Field(v, "onFocusSelectAll", onFocusSelectAll);
    Field(v, "caretColor", caretColor);
    Field(v, "selectionColor", selectionColor);
    Field(v, "caretWidth", caretWidth);
    Field(v, "caretBlinkRate", caretBlinkRate);
    Field(v, "onValueChanged", onValueChanged);
    Field(v, "onEndEdit", onEndEdit);
}

void InputField::Awake() {
    Selectable::Awake();
    Sync();
    UpdateLabel();
}

void InputField::LateUpdate() {
    Selectable::LateUpdate();
    Sync();
    UpdateLabel();
}

void InputField::OnDisable() {
    Selectable::OnDisable();
    DeactivateInputField();
}

void InputField::Sync() {
    m_Buffer.contentType = contentType;
    m_Buffer.characterLimit = characterLimit;
    if (m_Text == m_SyncedText)
        return;
    m_Buffer.SetText(m_Text);
    m_Text = m_SyncedText = m_Buffer.Text();
}

void InputField::Commit(bool notify) {
    m_BlinkStart = GetRuntime().GetTime().UnscaledNow();
    std::string now = m_Buffer.Text();
    bool changed = now != m_Text;
    m_Text = m_SyncedText = std::move(now);
    UpdateLabel();
    if (changed && notify)
        onValueChanged.Invoke(m_Text);
}

void InputField::SetText(std::string_view text) {
    Sync();
    m_Buffer.SetText({});
    m_Buffer.Type(text);
    Commit(true);
}

void InputField::SetTextWithoutNotify(std::string_view text) {
    Sync();
    m_Buffer.SetText({});
    m_Buffer.Type(text);
    Commit(false);
}

void InputField::TypeReplacing(std::string_view text) {
    if (!Editable())
        return;
    Sync();
    m_Buffer.SelectAll();
    if (text.empty())
        m_Buffer.ApplyKey(Key::Delete);
    else
        m_Buffer.Type(text);
    Commit(true);
}

void InputField::SetContentType(InputContentType type) {
    contentType = type;
    Sync();
    UpdateLabel();
}

void InputField::SetCharacterLimit(int limit) {
    characterLimit = limit;
    Sync();
}

std::string InputField::DisplayText() const {
    TextEditBuffer view;
    view.contentType = contentType;
    view.SetText(m_Text);
    return view.DisplayText();
}

void InputField::UpdateLabel() {
    const std::string& composing = GetRuntime().GetInput().CompositionString();
    const bool composition = m_Focused && !composing.empty() && !m_Buffer.Masked() && Editable();
    if (Text* label = textComponent.Get()) {
        // Typed text is shown as typed: tags in it are not markup.
        label->richText = false;
        if (composition) {
            // The input method's unfinished text shows in place of the
            // selection until it commits; the field's text is unchanged.
            const std::u32string& text = m_Buffer.CodePoints();
            label->SetText(Utf8::Encode(text.substr(0, m_Buffer.SelectionStart())) + composing +
                           Utf8::Encode(text.substr(m_Buffer.SelectionEnd())));
        } else {
            label->SetText(DisplayText());
        }
    }
    const bool empty = m_Text.empty() && !composition;
    if (Graphic* hint = placeholder.Get(); hint && hint->Enabled() != empty)
        hint->SetEnabled(empty);
}

bool InputField::Editable() const {
    return IsActiveAndEnabled() && IsInteractable() && !readOnly;
}

void InputField::ActivateInputField() {
    if (m_Focused || !IsActiveAndEnabled() || !IsInteractable())
        return;
    if (EventSystem* es = EventSystem::Current(GetRuntime()))
        es->SetSelectedGameObject(&GetGameObject());
    else
        OnSelect();
}

void InputField::DeactivateInputField() {
    if (!m_Focused)
        return;
    if (EventSystem* es = EventSystem::Current(GetRuntime());
        es && es->CurrentSelectedGameObject() == &GetGameObject())
        es->SetSelectedGameObject(nullptr); // calls OnDeselect
    else
        OnDeselect();
}

int InputField::CaretPosition() const {
    return static_cast<int>(m_Buffer.Caret());
}

int InputField::SelectionAnchor() const {
    // The anchor is whichever end of the selection the caret is not at.
    std::size_t caret = m_Buffer.Caret();
    return static_cast<int>(caret == m_Buffer.SelectionStart() ? m_Buffer.SelectionEnd()
                                                               : m_Buffer.SelectionStart());
}

void InputField::SetCaretPosition(int position) {
    Sync();
    m_Buffer.SetCaret(static_cast<std::size_t>(std::max(0, position)));
}

void InputField::SelectAll() {
    Sync();
    m_Buffer.SelectAll();
}

void InputField::OnPointerDown(PointerEventData& data) {
    Selectable::OnPointerDown(data);
    if (data.button != 0 || !m_Focused || m_FocusFrame == GetRuntime().GetTime().FrameCount())
        return;
    Sync();
    m_Buffer.SetCaret(IndexAt(data.position.x));
    m_BlinkStart = GetRuntime().GetTime().UnscaledNow();
}

std::size_t InputField::IndexAt(float screenX) const {
    Text* label = textComponent.Get();
    if (!label)
        return m_Buffer.CodePoints().size();
    auto* rt = dynamic_cast<RectTransform*>(&label->GetTransform());
    if (!rt)
        return m_Buffer.CodePoints().size();
    const float x = screenX - rt->screenRect.x;
    std::size_t best = 0;
    float bestDistance = -1;
    for (std::size_t i = 0; i <= m_Buffer.CodePoints().size(); ++i) {
        float d = std::abs(InputCaret::CaretX(*label, rt->screenRect, rt->canvasScale, i) - x);
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

void InputField::OnPointerClick(PointerEventData&) {
    // Focus came with the press; the click needs nothing more.
}

void InputField::OnSelect() {
    if (m_Focused || !IsActiveAndEnabled() || !IsInteractable())
        return;
    Sync();
    m_Focused = true;
    m_TextAtFocus = m_Text;
    m_BlinkStart = GetRuntime().GetTime().UnscaledNow();
    m_FocusFrame = GetRuntime().GetTime().FrameCount();
    EnsureCaret();
    if (onFocusSelectAll)
        m_Buffer.SelectAll();
    else
        m_Buffer.SetCaret(m_Buffer.CodePoints().size());
    ApplyTint();
}

void InputField::OnDeselect() {
    if (!m_Focused)
        return;
    m_Focused = false;
    m_Buffer.SetCaret(m_Buffer.Caret());
    ApplyTint();
    onEndEdit.Invoke(m_Text);
}

void InputField::OnTextInput(std::string_view text) {
    if (!m_Focused || !Editable())
        return;
    Sync();
    m_Buffer.Type(text);
    Commit(true);
}

void InputField::OnKey(Key key) {
    if (!m_Focused)
        return;
    switch (key) {
    case Key::Return:
        DeactivateInputField();
        return;
    case Key::Escape:
        SetText(m_TextAtFocus);
        DeactivateInputField();
        return;
    default:
        break;
    }
    Sync();
    bool shift = GetRuntime().GetInput().GetKey(Key::Shift);
    bool editing = key == Key::Backspace || key == Key::Delete;
    if (editing && !Editable())
        return;
    if (m_Buffer.ApplyKey(key, shift))
        Commit(true);
}

bool InputField::CaretVisible(double now) const {
    if (caretBlinkRate <= 0)
        return true;
    const double period = 1.0 / caretBlinkRate;
    return std::fmod(std::max(0.0, now - m_BlinkStart), period) < period / 2;
}

void InputField::EnsureCaret() {
    Text* label = textComponent.Get();
    if (m_Caret || !label)
        return;
    GameObject& labelObject = label->GetGameObject();
    // A copied field brings its caret along: take it over.
    for (const auto& child : labelObject.Children())
        if (auto* caret = child->GetComponent<InputCaret>();
            caret && (!caret->field || caret->field == this)) {
            caret->field = this;
            m_Caret = caret;
            return;
        }
    GameObject& object = GetRuntime().CreateGameObject("Caret", &labelObject);
    RectTransform& rt = object.UseRectTransform();
    rt.anchorMin = {0, 0};
    rt.anchorMax = {1, 1};
    rt.sizeDelta = {0, 0};
    object.AddComponent<LayoutElement>()->ignoreLayout = true;
    auto* caret = object.AddComponent<InputCaret>();
    caret->field = this;
    m_Caret = caret;
}

bool InputField::CanKeepFocus() const {
    return m_Focused && IsActiveAndEnabled() && IsInteractable();
}

} // namespace Engine::UI
