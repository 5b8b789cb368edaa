#pragma once

#include <string>
#include <string_view>

#include "platform/engine/ui/InputCaret.h"
#include "platform/engine/ui/InputContentType.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/Text.h"
#include "platform/engine/ui/TextEditBuffer.h"
#include "platform/engine/ui/UIEvent.h"

namespace Engine::UI {

// A one-line text input. A press on it (through the event system) focuses
// it; while focused it takes typed text and editing keys (Backspace, Delete,
// arrows with Shift for a selection, Home, End; Return ends the edit, Escape
// restores the text it had when focused). The content type filters what may
// be typed and masks passwords; characterLimit caps the length (0: none).
// onValueChanged runs exactly when the text changes, by typing or by
// SetText; onEndEdit when focus leaves. The label shows the text (masked for
// passwords), the placeholder only while the text is empty.
class InputField : public Selectable, public PointerClickHandler, public FocusHandler {
public:
    Ref<Text> textComponent{};
    Ref<Graphic> placeholder{};
    InputContentType contentType{InputContentType::Standard};
    int characterLimit{0};
    bool readOnly{false};
    // Focusing selects the whole text, so typing replaces it.
    bool onFocusSelectAll{true};
    glm::vec4 caretColor{0.196f, 0.196f, 0.196f, 1};
    glm::vec4 selectionColor{0.66f, 0.81f, 1, 0.75f};
    int caretWidth{3};           // canvas units
    float caretBlinkRate{0.85f}; // blinks a second; 0: steady

    UIEvent<void(std::string)> onValueChanged;
    UIEvent<void(std::string)> onEndEdit;

    void VisitFields(FieldVisitor& v) override;
    void Awake() override;
    void LateUpdate() override;
    void OnDisable() override;

    const std::string& GetText() const { return m_Text; }
    // Sets the text (filtered by the content type and limit); notifies when
    // the result differs from the present text.
    void SetText(std::string_view text);
    void SetTextWithoutNotify(std::string_view text);
    // The user's path: replaces the whole text as if selected and typed,
    // with the content type's filtering and the change notification.
    void TypeReplacing(std::string_view text);

    void SetContentType(InputContentType type);
    void SetCharacterLimit(int limit);
    // What the label shows: the text, or one '*' per character when masked.
    std::string DisplayText() const;

    bool IsFocused() const { return m_Focused; }
    // Focus from code, through the working event system when there is one.
    void ActivateInputField();
    void DeactivateInputField();

    int CaretPosition() const;
    int SelectionAnchor() const;
    void SetCaretPosition(int position);
    void SelectAll();
    // Whether the blinking caret shows at unscaled time `now` (always right
    // after a focus or an edit).
    bool CaretVisible(double now) const;

    // A press on a field that already has focus puts the caret at the
    // pointer; the press that focuses it keeps the focus selection.
    void OnPointerDown(PointerEventData& data) override;
    void OnPointerClick(PointerEventData& data) override;
    void OnSelect() override;
    void OnDeselect() override;
    void OnTextInput(std::string_view text) override;
    void OnKey(Key key) override;
    bool CanKeepFocus() const override;

protected:
    bool HasFocusState() const override { return m_Focused; }

private:
    // Brings the edit buffer in line with fields set from outside (scene
    // files, the driver's value writes).
    void Sync();
    void Commit(bool notify);
    void UpdateLabel();
    bool Editable() const;
    // The caret graphic on the label, made on first focus.
    void EnsureCaret();
    // The code point index nearest to a screen x over the label.
    std::size_t IndexAt(float screenX) const;

    std::string m_Text;
    std::string m_SyncedText;
    std::string m_TextAtFocus;
    TextEditBuffer m_Buffer;
    bool m_Focused{false};
    double m_BlinkStart{0};
    long m_FocusFrame{-1};
    Ref<InputCaret> m_Caret{};
};

} // namespace Engine::UI
