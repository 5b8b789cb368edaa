#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/ui/InputCaret.h"
#include "platform/engine/ui/InputContentType.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/Text.h"
#include "platform/engine/ui/TextEditBuffer.h"
#include "platform/engine/ui/UIEvent.h"

namespace Engine::UI {

// A text input, one line or several. A press on it (through the event
// system) focuses it; while focused it takes typed text and editing keys
// (Backspace, Delete, arrows with Shift for a selection, Home and End for the
// text's start and end; Return ends the edit, or starts a new line in a
// MultiLineNewline field; Escape restores the text it had when focused). The
// content type filters what may be typed and masks passwords; characterLimit
// caps the length (0: none). onValueChanged runs exactly when the text
// changes, by typing or by SetText; onEndEdit when focus leaves. The label
// shows the text (masked for passwords), the placeholder only while the text
// is empty. A text longer than the label's box scrolls to keep the caret in
// view, sideways on one line, by lines when wrapped: the label then holds
// only the part in view (from the start while the field is not focused).
class InputField : public Selectable, public PointerClickHandler, public FocusHandler {
public:
    // Multi-line fields wrap; Up and Down move the caret between lines. A
    // masked (password, PIN) field is always one line.
    enum class LineType : std::int32_t {
        SingleLine = 0,
        MultiLineSubmit = 1,
        MultiLineNewline = 2
    };

    Ref<Text> textComponent{};
    Ref<Graphic> placeholder{};
    InputContentType contentType{InputContentType::Standard};
    int characterLimit{0};
    LineType lineType{LineType::SingleLine};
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
    // What the label shows when the whole text fits: the text, or one '*'
    // per character when masked.
    std::string DisplayText() const;
    // Whether the field wraps its text (a multi-line type and not masked).
    bool IsMultiLine() const;
    // Where the label's text starts in the whole shown text (code points):
    // how far the field has scrolled.
    int LabelStart() const { return static_cast<int>(m_View.start); }

    bool IsFocused() const { return m_Focused; }
    // Focus from code, through the working event system when there is one.
    void ActivateInputField();
    void DeactivateInputField();

    int CaretPosition() const;
    int SelectionAnchor() const;
    // The caret and the anchor as indices into the label's text, held
    // inside it.
    int LabelCaret() const;
    int LabelAnchor() const;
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
    // What the label's part of the text is worked out from.
    struct ViewKey {
        std::u32string shown;
        std::size_t caret{0};
        glm::vec2 box{0, 0};
        float scale{0};
        std::uint64_t style{0};
        bool multiLine{false};
        bool operator==(const ViewKey&) const = default;
    };
    // The part of the shown text the label holds: [start, end) and, in a
    // multi-line field, the first line in view.
    struct View {
        ViewKey key;
        std::string labelText;
        std::size_t start{0};
        std::size_t end{0};
        std::uint32_t firstLine{0};
    };

    // Brings the edit buffer in line with fields set from outside (scene
    // files, the driver's value writes).
    void Sync();
    void Commit(bool notify);
    void UpdateLabel();
    // Whether the input method's unfinished text shows in the label.
    bool Composing() const;
    // The shown text (masked, or with the input method's unfinished text)
    // and the caret in it.
    std::u32string ShownText(std::size_t& caret) const;
    std::size_t ShownCaret() const;
    // Scrolls the view so the caret is in it and puts that part on the label.
    void ShowPart(Text& label, std::u32string shown, std::size_t caret);
    void ScrollSideways(const TextLayout& full, View& view) const;
    void ScrollLines(const TextLayout& full, View& view) const;
    // Up and Down in a multi-line field: the nearest index on the next line.
    bool MoveLine(Key key, bool shift);
    bool Editable() const;
    // The caret graphic on the label, made on first focus.
    void EnsureCaret();
    // The code point index nearest to a screen point over the label.
    std::size_t IndexAt(glm::vec2 screen) const;

    std::string m_Text;
    std::string m_SyncedText;
    std::string m_TextAtFocus;
    TextEditBuffer m_Buffer;
    bool m_Focused{false};
    double m_BlinkStart{0};
    long m_FocusFrame{-1};
    Ref<InputCaret> m_Caret{};
    View m_View{};
    // The whole shown text laid out in the label's box, for moving by lines.
    std::shared_ptr<const TextLayout> m_Full{};
};

} // namespace Engine::UI

template <> struct Engine::EnumInfo<Engine::UI::InputField::LineType> {
    static constexpr EnumEntry entries[] = {
        {"SingleLine", 0}, {"MultiLineSubmit", 1}, {"MultiLineNewline", 2}};
};
