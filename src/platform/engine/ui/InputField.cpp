/*
 * Keeps three copies of a text input in step: the serialized m_Text, the edit buffer and the label
 * on screen. Most edits run Sync, change m_Buffer, then Commit, which copies the buffer back to
 * m_Text, refreshes the label and notifies. Sync notices outside writes by comparing m_Text with
 * m_SyncedText, so it has to run before the buffer is edited. UpdateLabel builds the shown text,
 * and ShowPart cuts it to the part in m_View, whose start converts between label and whole-text
 * indices. Focus begins in OnSelect and ends in OnDeselect, through the event system when there is
 * one.
 */
#include "platform/engine/ui/InputField.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/LayoutElement.h"
#include "platform/engine/ui/LayoutKey.h"
#include "platform/engine/ui/Utf8.h"

namespace Engine::UI {

namespace {

// The label's fields that move its glyphs.
std::uint64_t StyleKey(const Text& label) {
    // ShowPart skips its work while this value is unchanged, so a style field that moves glyphs
    // but is not added here would leave a stale cut on the label.
    LayoutKey key;
    key.Add(static_cast<std::int32_t>(label.fontSize))
        .Add(label.bold)
        .Add(label.lineSpacing)
        .Add(static_cast<std::int32_t>(label.alignment));
    return key.Value();
}

} // namespace

void InputField::VisitFields(FieldVisitor& v) {
    Selectable::VisitFields(v);
    Field(v, "textComponent", textComponent);
    Field(v, "placeholder", placeholder);
    // A visitor that writes m_Text goes past the edit buffer; the next Sync sees it differ from
    // m_SyncedText and loads it.
    Field(v, "text", m_Text);
    Field(v, "contentType", contentType);
    Field(v, "characterLimit", characterLimit);
    Field(v, "lineType", lineType);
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
    // Run every frame, so outside writes to the fields, a resized label and a changing composition
    // show up without a call to any setter. Text picked up here raises no onValueChanged.
    Sync();
    UpdateLabel();
}

void InputField::OnDisable() {
    Selectable::OnDisable();
    // A field disabled while focused still ends its edit, so onEndEdit runs.
    DeactivateInputField();
}

void InputField::Sync() {
    // Copied ahead of the early return, so a new type or limit reaches the buffer even when the
    // text itself has not changed.
    m_Buffer.contentType = contentType;
    m_Buffer.characterLimit = characterLimit;
    const bool newlines = lineType == LineType::MultiLineNewline && IsMultiLine();
    if (m_Text == m_SyncedText && m_Buffer.multiLine == newlines)
        return;
    m_Buffer.multiLine = newlines;
    m_Buffer.SetText(m_Text);
    // Read back from the buffer, so both strings hold what it made of the text. Keeping the raw
    // input would make the comparison above fail, and the text reload, on every call whenever the
    // buffer altered it.
    m_Text = m_SyncedText = m_Buffer.Text();
}

void InputField::Commit(bool notify) {
    // Restarting the blink puts the caret in the visible half of its period right after an edit.
    m_BlinkStart = GetRuntime().GetTime().UnscaledNow();
    std::string now = m_Buffer.Text();
    // Judged by content, not by the operation: replacing "abc" with "abc" notifies nobody.
    bool changed = now != m_Text;
    m_Text = m_SyncedText = std::move(now);
    UpdateLabel();
    // Comes last, so a listener that calls SetText finds the strings, the buffer and the label
    // already agreeing.
    if (changed && notify)
        onValueChanged.Invoke(m_Text);
}

void InputField::SetText(std::string_view text) {
    Sync();
    // Only the buffer is emptied. m_Text still holds the old text, which is what Commit compares
    // with to decide on notifying.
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
    // Unlike SetText, this refuses a field that is disabled, not interactable or read-only.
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
    // UpdateLabel asks the buffer whether it is masked, so the new type has to get there first.
    Sync();
    UpdateLabel();
}

void InputField::SetCharacterLimit(int limit) {
    characterLimit = limit;
    Sync();
}

std::string InputField::DisplayText() const {
    // A const method cannot Sync, so a temporary buffer is filled from the present fields. The
    // answer is right even when m_Buffer has yet to see an outside write.
    TextEditBuffer view;
    view.contentType = contentType;
    view.SetText(m_Text);
    return view.DisplayText();
}

bool InputField::IsMultiLine() const {
    return lineType != LineType::SingleLine && contentType != InputContentType::Password &&
           contentType != InputContentType::Pin;
}

bool InputField::Composing() const {
    // Masked fields are left out because ShownText tests for a composition before it masks; the
    // unfinished text would otherwise appear in clear.
    return m_Focused && !GetRuntime().GetInput().CompositionString().empty() &&
           !m_Buffer.Masked() && Editable();
}

std::u32string InputField::ShownText(std::size_t& caret) const {
    caret = ShownCaret();
    if (Composing()) {
        // The input method's unfinished text shows in place of the
        // selection until it commits; the field's text is unchanged.
        const std::u32string& text = m_Buffer.CodePoints();
        // With "abcd", the selection from 1 to 3 and "xy" being composed, this gives "a" + "xy" +
        // "d" = "axyd", and ShownCaret gives 1 + 2 = 3, just after the "y".
        return text.substr(0, m_Buffer.SelectionStart()) +
               Utf8::Decode(GetRuntime().GetInput().CompositionString()) +
               text.substr(m_Buffer.SelectionEnd());
    }
    // One mark for each code point, so caret and selection indices fit the masked text unchanged.
    if (m_Buffer.Masked())
        return std::u32string(m_Buffer.CodePoints().size(), U'*');
    return m_Buffer.CodePoints();
}

std::size_t InputField::ShownCaret() const {
    // The composition is decoded before it is counted, because indices are code points while the
    // size of the UTF-8 string is in bytes.
    if (Composing())
        return m_Buffer.SelectionStart() +
               Utf8::Decode(GetRuntime().GetInput().CompositionString()).size();
    return m_Buffer.Caret();
}

void InputField::UpdateLabel() {
    const bool composition = Composing();
    if (Text* label = textComponent.Get()) {
        // Typed text is shown as typed: tags in it are not markup.
        label->richText = false;
        label->horizontalOverflow =
            IsMultiLine() ? Text::HorizontalOverflow::Wrap : Text::HorizontalOverflow::Overflow;
        std::size_t caret = 0;
        std::u32string shown = ShownText(caret);
        // Out of focus the text shows from its start.
        ShowPart(*label, std::move(shown), m_Focused ? caret : 0);
    }
    // A composition hides the placeholder although m_Text is still empty, or the two would
    // overlap.
    const bool empty = m_Text.empty() && !composition;
    if (Graphic* hint = placeholder.Get(); hint && hint->Enabled() != empty)
        hint->SetEnabled(empty);
}

void InputField::ShowPart(Text& label, std::u32string shown, std::size_t caret) {
    const auto* rt = label.GetTransform().AsRect();
    // Holds everything the cut depends on. If it matches the last one, the previous cut stands and
    // the text is not laid out again.
    ViewKey key{std::move(shown),
                caret,
                rt ? glm::vec2{rt->screenRect.width, rt->screenRect.height} : glm::vec2{0, 0},
                rt ? rt->canvasScale : 0.0f,
                StyleKey(label),
                IsMultiLine()};
    // Comparing the label's own text as well catches something else having written to the label.
    if (key == m_View.key && label.text == m_View.labelText)
        return;
    View view{std::move(key), {}, 0, 0, 0};
    view.end = view.key.shown.size();
    // Dropped first, so that with no box or no text MoveLine finds no layout instead of an
    // outdated one.
    m_Full.reset();
    // Until the label has a box (before the first layout) it shows it all.
    if (view.key.box.x > 0 && !view.key.shown.empty()) {
        // The label holds the whole text for a moment so that Layout can measure it; the visible
        // part replaces it below.
        label.SetText(Utf8::Encode(view.key.shown));
        m_Full = label.Layout(view.key.box, view.key.scale);
        if (m_Full && !m_Full->Lines().empty()) {
            // Scrolled from where it was, as little as keeps the caret in view.
            view.start = m_View.start;
            // The old start and first line may lie past the end of a shortened text; the scroll
            // methods clamp them.
            view.firstLine = m_View.firstLine;
            if (view.key.multiLine)
                ScrollLines(*m_Full, view);
            else
                ScrollSideways(*m_Full, view);
        }
    }
    view.labelText = Utf8::Encode(view.key.shown.substr(view.start, view.end - view.start));
    label.SetText(view.labelText);
    m_View = std::move(view);
}

void InputField::ScrollSideways(const TextLayout& full, View& view) const {
    const std::size_t n = view.key.shown.size();
    const float room = view.key.box.x;
    auto x = [&full](std::size_t i) { return full.CaretX(0, i); };
    const std::size_t caret = std::min(view.key.caret, n);
    // Starting no later than the caret brings the view back left when the caret has moved before
    // it.
    std::size_t start = std::min({view.start, n, caret});
    view.start = 0;
    view.end = n;
    if (x(n) - x(0) <= room)
        return;
    // Takes as many glyphs from start as fit. With ten glyphs of 10 px, room for 50 and start 0,
    // end becomes 5.
    std::size_t end = start;
    while (end < n && x(end + 1) - x(start) <= room)
        ++end;
    // Past the right edge, or room to spare after the end: the part ends at
    // the caret or the text's end and reaches left as far as fits.
    if (caret > end || end == n) {
        // Continuing that example with the caret at 7: end becomes 7, and start moves up to 2,
        // where 70 - 20 = 50 fits. The part is [2, 7).
        end = std::max(end, caret);
        // After a deletion at the end this pulls earlier text back in, so no gap is left at the
        // right.
        while (start > 0 && x(end) - x(start - 1) <= room)
            --start;
        while (x(end) - x(start) > room && start < caret)
            ++start;
    }
    view.start = start;
    view.end = end;
}

void InputField::ScrollLines(const TextLayout& full, View& view) const {
    const std::vector<TextLine>& lines = full.Lines();
    const auto count = static_cast<std::uint32_t>(lines.size());
    // Needs at least one line, which ShowPart checks before calling.
    const float lineHeight = lines[0].bottom - lines[0].top;
    const float step = count > 1 ? lines[1].top - lines[0].top : lineHeight;
    std::uint32_t fit = 1;
    // The first line takes its full height and each further one a step. A box 100 high with lines
    // of 20 and a step of 25 fits 1 + floor(80 / 25) = 4. A box lower than one line still shows
    // one.
    if (step > 0 && view.key.box.y > lineHeight)
        fit += static_cast<std::uint32_t>(std::floor((view.key.box.y - lineHeight) / step));
    if (count <= fit) {
        view.start = 0;
        view.end = view.key.shown.size();
        view.firstLine = 0;
        return;
    }
    const std::uint32_t caretLine = full.LineOf(view.key.caret);
    // count is greater than fit here, so the unsigned subtraction cannot wrap. The clamp keeps the
    // last page full when lines are removed.
    std::uint32_t first = std::min(view.firstLine, count - fit);
    if (caretLine < first)
        first = caretLine;
    else if (caretLine >= first + fit)
        first = caretLine + 1 - fit;
    view.firstLine = first;
    view.start = lines[first].firstIndex;
    view.end = lines[first + fit - 1].endIndex;
}

bool InputField::MoveLine(Key key, bool shift) {
    // Returning false hands the key on to the buffer in OnKey. The layout is refused while
    // composing, or when its length differs from the buffer's, since its indices would not match
    // the buffer's.
    if (!IsMultiLine() || !m_Full || m_Full->Lines().empty() || Composing() ||
        m_Full->Codepoints().size() != m_Buffer.CodePoints().size())
        return false;
    const std::size_t caret = m_Buffer.Caret();
    const std::uint32_t line = m_Full->LineOf(caret);
    // Taken from the caret's present place at each press, so passing through a short line loses
    // the earlier column.
    const float x = m_Full->CaretX(line, caret);
    std::size_t target = 0;
    // Up on the first line goes to the start of the text, and Down on the last line to its end.
    if (key == Key::Up)
        target = line == 0 ? 0 : m_Full->IndexOnLine(line - 1, x);
    else
        target = line + 1 >= m_Full->Lines().size() ? m_Buffer.CodePoints().size()
                                                    : m_Full->IndexOnLine(line + 1, x);
    m_Buffer.SetCaret(target, shift);
    return true;
}

bool InputField::Editable() const {
    // Read-only blocks editing but not focus: OnSelect and CanKeepFocus do not test it.
    return IsActiveAndEnabled() && IsInteractable() && !readOnly;
}

void InputField::ActivateInputField() {
    if (m_Focused || !IsActiveAndEnabled() || !IsInteractable())
        return;
    // Going through the event system keeps its selected object in agreement with m_Focused.
    if (EventSystem* es = EventSystem::Current(GetRuntime()))
        es->SetSelectedGameObject(&GetGameObject());
    else
        OnSelect();
}

void InputField::DeactivateInputField() {
    if (!m_Focused)
        return;
    // Clears the selection only if it is this object. When another one is selected, the field ends
    // its own edit and leaves that selection alone.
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
    // With the selection from 2 to 5 and the caret at 2 this gives 5. Without a selection both
    // ends are the caret, and so is the anchor.
    return static_cast<int>(caret == m_Buffer.SelectionStart() ? m_Buffer.SelectionEnd()
                                                               : m_Buffer.SelectionStart());
}

int InputField::LabelCaret() const {
    const std::size_t caret = ShownCaret();
    // With [2, 7) in view, a caret at 4 gives 2 and one at 9 is held at 7 and gives 5.
    return static_cast<int>(std::clamp(caret, m_View.start, m_View.end) - m_View.start);
}

int InputField::LabelAnchor() const {
    // While composing, anchor and caret coincide, so the label has no selection range.
    const std::size_t anchor =
        Composing() ? ShownCaret() : static_cast<std::size_t>(SelectionAnchor());
    return static_cast<int>(std::clamp(anchor, m_View.start, m_View.end) - m_View.start);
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
    // The base call can focus the field during this same press. The frame number then matches, and
    // returning leaves the selection made by OnSelect untouched.
    if (data.button != 0 || !m_Focused || m_FocusFrame == GetRuntime().GetTime().FrameCount())
        return;
    Sync();
    m_Buffer.SetCaret(IndexAt(data.position));
    // This path does not go through Commit, so it restarts the blink itself.
    m_BlinkStart = GetRuntime().GetTime().UnscaledNow();
}

std::size_t InputField::IndexAt(glm::vec2 screen) const {
    const std::size_t size = m_Buffer.CodePoints().size();
    Text* label = textComponent.Get();
    const auto* rt = label ? label->GetTransform().AsRect() : nullptr;
    if (!rt)
        return size;
    const ScreenRect& box = rt->screenRect;
    auto layout =
        label->text.empty() ? nullptr : label->Layout({box.width, box.height}, rt->canvasScale);
    // The label holds only the part in view, so its index needs the view's start added: local 3
    // with a start of 12 is 15. The final clamp covers a view that is longer than the buffer, as
    // with a composition.
    const std::size_t local = layout ? layout->IndexAt(screen - glm::vec2{box.x, box.y}) : 0;
    return std::min(m_View.start + local, size);
}

void InputField::OnPointerClick(PointerEventData&) {
    // Focus came with the press; the click needs nothing more.
}

void InputField::OnSelect() {
    // The m_Focused test also keeps a repeated select from overwriting m_TextAtFocus, which Escape
    // restores.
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
    // Cleared before onEndEdit runs, so a listener that calls DeactivateInputField returns at once
    // and does not end the edit twice.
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
        // Return does not leave such a field even when it is read-only; it just adds nothing.
        if (lineType == LineType::MultiLineNewline && IsMultiLine()) {
            if (Editable()) {
                Sync();
                if (m_Buffer.Type("\n"))
                    Commit(true);
            }
            return;
        }
        DeactivateInputField();
        return;
    case Key::Escape:
        // Restored before focus is given up, so onEndEdit receives the old text.
        SetText(m_TextAtFocus);
        DeactivateInputField();
        return;
    default:
        break;
    }
    Sync();
    bool shift = GetRuntime().GetInput().GetKey(Key::Shift);
    bool editing = key == Key::Backspace || key == Key::Delete;
    // Other keys pass, so the caret still moves in a read-only field.
    if (editing && !Editable())
        return;
    if ((key == Key::Up || key == Key::Down) && MoveLine(key, shift))
        return;
    if (m_Buffer.ApplyKey(key, shift))
        Commit(true);
}

bool InputField::CaretVisible(double now) const {
    if (caretBlinkRate <= 0)
        return true;
    // At 0.85 blinks a second the period is about 1.18 s, and the caret shows for the first 0.59 s
    // of it.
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
            // A caret that belongs to another field is left alone; only an unowned one or this
            // field's own is taken.
            caret->field = this;
            m_Caret = caret;
            return;
        }
    GameObject& object = GetRuntime().CreateGameObject("Caret", &labelObject);
    RectTransform& rt = object.UseRectTransform();
    // Anchors at opposite corners with no size offset make the caret's box equal the label's, so
    // both measure from the same edge.
    rt.anchorMin = {0, 0};
    rt.anchorMax = {1, 1};
    rt.sizeDelta = {0, 0};
    // Keeps a layout group on the label from placing the caret object as one of its items.
    object.AddComponent<LayoutElement>()->ignoreLayout = true;
    auto* caret = object.AddComponent<InputCaret>();
    caret->field = this;
    m_Caret = caret;
}

bool InputField::CanKeepFocus() const {
    return m_Focused && IsActiveAndEnabled() && IsInteractable();
}

} // namespace Engine::UI
