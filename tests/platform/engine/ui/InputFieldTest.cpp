/*
 * Types into, taps and draws an InputField, and checks the text it holds, the notices it sends and
 * what its label shows. Input goes through the rig to the event system, which hands out the focus;
 * an unfocused field ignores typing, so typing normally follows Focus(). Focusing selects the
 * whole text, which is why tests that add to it press End first. The later tests use texts too
 * long for the box: the label then shows only a part, LabelStart() tells where that part begins,
 * and positions count characters, not bytes.
 */
#include "platform/engine/ui/InputField.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/ui/CanvasGroup.h"
#include "platform/engine/ui/Text.h"
#include "platform/engine/ui/Utf8.h"
#include "support/UiRig.h"

using namespace Engine;
using namespace Engine::UI;
using TestSupport::UiRig;

namespace {

// A field at (100, 100) 600 x 100 with a label and a placeholder, and an
// empty area elsewhere on the canvas to tap away to.
struct Scene {
    // Before the rig: the field reports its end of edit while the runtime goes.
    std::vector<std::string> changes;
    std::vector<std::string> ends;
    UiRig rig;
    GameObject& canvas{rig.MakeCanvas("Canvas")};
    // Made before the field, so it lies under it and catches the taps that miss the field.
    GameObject& background{rig.MakeBox(canvas, "Background", 0, 0, 1080, 1920)};
    GameObject& fieldObject{rig.MakeBox(canvas, "Field", 100, 100, 600, 100)};
    InputField& field{*fieldObject.AddComponent<InputField>()};
    Text& label{*rig.MakeBox(fieldObject, "Text", 0, 0, 600, 100, false).AddComponent<Text>()};
    Text& hint{
        *rig.MakeBox(fieldObject, "Placeholder", 0, 0, 600, 100, false).AddComponent<Text>()};

    // The components are connected first and the rig settles last, so a test starts with a field
    // that has seen its label and placeholder. The listeners hold this, so the Scene must not
    // move.
    Scene() {
        field.textComponent = &label;
        field.placeholder = &hint;
        hint.text = "Name";
        field.onValueChanged.AddListener([this](std::string t) { changes.push_back(t); });
        field.onEndEdit.AddListener([this](std::string t) { ends.push_back(t); });
        rig.Settle();
    }
    // On an unfocused field this selects the whole text. On a focused one it is a second press,
    // which puts the caret at the pointer instead.
    void Focus() { rig.TapCentre(fieldObject); }
    // The field ends at (700, 200), so this point hits only the background.
    void TapAway() { rig.Tap({900, 1500}); }
};

using Texts = std::vector<std::string>;

// The start text is set without a notice, so expectedChanges lists only what act causes, one entry
// per notice and in order.
struct ChangeCase {
    const char* name;
    InputContentType type;
    int limit;
    std::string start;
    std::function<void(Scene&)> act;
    std::string expectedText;
    Texts expectedChanges;
};

class InputFieldChange : public testing::TestWithParam<ChangeCase> {};

// Changes are compared as a whole list, so an extra notice fails as well as a missing one,
// including one sent by the focusing tap.
TEST_P(InputFieldChange, NotifiesExactlyWhenTheTextChanges) {
    const ChangeCase& c = GetParam();
    Scene s;
    s.field.contentType = c.type;
    s.field.characterLimit = c.limit;
    s.field.SetTextWithoutNotify(c.start);
    s.Focus();
    c.act(s);
    EXPECT_EQ(s.field.GetText(), c.expectedText);
    EXPECT_EQ(s.changes, c.expectedChanges);
}

const auto Std = InputContentType::Standard;

// Text is filtered before it is cut: the Pin row turns "12a345" into "12345" and then, at limit 4,
// into "1234"; cutting first would leave "123". The integer row keeps a minus only in front, so
// "-4a2-" becomes "-42". The byte FF is not valid UTF-8 and becomes U+FFFD, the three bytes EF BF
// BD.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputFieldChange,
    testing::Values(
        ChangeCase{"code_sets_other_text",
                   Std,
                   0,
                   "ab",
                   [](Scene& s) { s.field.SetText("abc"); },
                   "abc",
                   {"abc"}},
        ChangeCase{
            "code_sets_same_text", Std, 0, "ab", [](Scene& s) { s.field.SetText("ab"); }, "ab", {}},
        ChangeCase{"without_notify",
                   Std,
                   0,
                   "ab",
                   [](Scene& s) { s.field.SetTextWithoutNotify("xyz"); },
                   "xyz",
                   {}},
        // Focus selects all: typing replaces the text.
        ChangeCase{"typing_replaces_selection",
                   Std,
                   0,
                   "old",
                   [](Scene& s) { s.rig.TypeText("n"); },
                   "n",
                   {"n"}},
        ChangeCase{"typing_each_frame",
                   Std,
                   0,
                   "",
                   [](Scene& s) {
                       // Each call brings a notice of its own, while the five characters of
                       // integer_filters come in one call and give one notice.
                       s.rig.TypeText("h");
                       s.rig.TypeText("i");
                   },
                   "hi",
                   {"h", "hi"}},
        ChangeCase{"refused_characters",
                   InputContentType::IntegerNumber,
                   0,
                   "12",
                   [](Scene& s) {
                       // End drops the selection made by focusing, so the refused characters meet
                       // a plain caret after "12".
                       s.rig.PressKey(Key::End);
                       s.rig.TypeText("x.");
                   },
                   "12",
                   {}},
        ChangeCase{"integer_filters",
                   InputContentType::IntegerNumber,
                   0,
                   "",
                   [](Scene& s) { s.rig.TypeText("-4a2-"); },
                   "-42",
                   {"-42"}},
        ChangeCase{"limit_reached",
                   Std,
                   3,
                   "abc",
                   [](Scene& s) {
                       // With "abc" still selected, "d" would replace it and fit. End leaves the
                       // field full, 3 of 3, and the key is refused without a notice.
                       s.rig.PressKey(Key::End);
                       s.rig.TypeText("d");
                   },
                   "abc",
                   {}},
        ChangeCase{"limit_cuts_code_text",
                   Std,
                   3,
                   "",
                   [](Scene& s) { s.field.SetText("abcdef"); },
                   "abc",
                   {"abc"}},
        ChangeCase{"backspace_at_start",
                   Std,
                   0,
                   "ab",
                   [](Scene& s) {
                       // Home drops the selection first; otherwise Backspace would delete the
                       // selected text.
                       s.rig.PressKey(Key::Home);
                       s.rig.PressKey(Key::Backspace);
                   },
                   "ab",
                   {}},
        ChangeCase{"caret_editing",
                   Std,
                   0,
                   "hello",
                   [](Scene& s) {
                       // The caret starts at 5 and goes to 3. Each of the three edits below sends
                       // its own notice.
                       s.rig.PressKey(Key::End);
                       s.rig.PressKey(Key::Left);
                       s.rig.PressKey(Key::Left);
                       s.rig.PressKey(Key::Backspace); // hel|lo -> he|lo
                       s.rig.TypeText("y");            // hey|lo
                       s.rig.PressKey(Key::Delete);    // hey|o
                   },
                   "heyo",
                   {"helo", "heylo", "heyo"}},
        ChangeCase{"shift_selects",
                   Std,
                   0,
                   "abcd",
                   [](Scene& s) {
                       s.rig.PressKey(Key::End);
                       // Pressed on the input itself, Shift stays down until ReleaseKey. Two steps
                       // left from 4 then select "cd", and "Z" replaces both letters in one
                       // change.
                       s.rig.Input().PressKey(Key::Shift);
                       s.rig.PressKey(Key::Left);
                       s.rig.PressKey(Key::Left);
                       s.rig.Input().ReleaseKey(Key::Shift);
                       s.rig.TypeText("Z");
                   },
                   "abZ",
                   {"abZ"}},
        ChangeCase{"escape_restores",
                   Std,
                   0,
                   "keep",
                   [](Scene& s) {
                       // Escape goes back to the text from before the edit, and since that is a
                       // change again it sends a second notice.
                       s.rig.TypeText("gone");
                       s.rig.PressKey(Key::Escape);
                   },
                   "keep",
                   {"gone", "keep"}},
        ChangeCase{"driver_replace_to_empty",
                   Std,
                   0,
                   "abc",
                   [](Scene& s) { s.field.TypeReplacing(""); },
                   "",
                   {""}},
        ChangeCase{"driver_replace_filtered",
                   InputContentType::Pin,
                   4,
                   "",
                   [](Scene& s) { s.field.TypeReplacing("12a345"); },
                   "1234",
                   {"1234"}},
        ChangeCase{"broken_utf8_repaired",
                   Std,
                   0,
                   "",
                   [](Scene& s) { s.rig.TypeText("a\xff"); },
                   "a\xEF\xBF\xBD",
                   {"a\xEF\xBF\xBD"}}),
    [](const auto& p) { return std::string(p.param.name); });

// The text has 7 bytes but 6 characters, as the epsilon takes two bytes, and the mask shows one
// star per character. Notices and GetText() carry the real text.
TEST(InputField, PasswordIsMaskedOnlyOnScreen) {
    Scene s;
    s.field.SetContentType(InputContentType::Password);
    s.Focus();
    s.rig.TypeText("s3cr\xCE\xB5t");
    s.rig.Settle(1);
    EXPECT_EQ(s.field.GetText(), "s3cr\xCE\xB5t");
    EXPECT_EQ(s.label.text, "******");
    EXPECT_EQ(s.changes, (Texts{"s3cr\xCE\xB5t"}));
    // The label is checked without running a frame, so SetContentType has to redraw the text
    // itself.
    s.field.SetContentType(InputContentType::Standard);
    EXPECT_EQ(s.label.text, "s3cr\xCE\xB5t");
}

// No frame runs between the calls, so SetText must switch the placeholder and the label at once.
TEST(InputField, PlaceholderShowsOnlyWhileEmpty) {
    Scene s;
    EXPECT_TRUE(s.hint.Enabled());
    s.field.SetText("x");
    EXPECT_FALSE(s.hint.Enabled());
    EXPECT_EQ(s.label.text, "x");
    s.field.SetText("");
    EXPECT_TRUE(s.hint.Enabled());
}

// The field turns rich text off on its label; otherwise the tags could be read as formatting and
// vanish from view.
TEST(InputField, TypedMarkupIsShownAsTyped) {
    Scene s;
    s.field.SetText("<b>x</b>");
    EXPECT_FALSE(s.label.richText);
    EXPECT_EQ(s.label.text, "<b>x</b>");
}

// Focus, the event system's selected object and its wish for text input go on and off together.
// The text is kept when the edit ends, and later typing no longer reaches it.
TEST(InputField, TapFocusesAndTapElsewhereEndsTheEdit) {
    Scene s;
    EXPECT_FALSE(s.field.IsFocused());
    s.rig.TypeText("lost"); // not focused: ignored
    EXPECT_EQ(s.field.GetText(), "");
    s.Focus();
    EXPECT_TRUE(s.field.IsFocused());
    EXPECT_EQ(s.rig.eventSystem->CurrentSelectedGameObject(), &s.fieldObject);
    EXPECT_TRUE(s.rig.eventSystem->WantsTextInput());
    s.rig.TypeText("kept");
    s.TapAway();
    EXPECT_FALSE(s.field.IsFocused());
    EXPECT_FALSE(s.rig.eventSystem->WantsTextInput());
    EXPECT_EQ(s.rig.eventSystem->CurrentSelectedGameObject(), nullptr);
    EXPECT_EQ(s.ends, (Texts{"kept"}));
    s.rig.TypeText("more");
    EXPECT_EQ(s.field.GetText(), "kept");
}

// Return reports the end of the edit. The tap away afterwards finds no edit open and must not
// report it again.
TEST(InputField, ReturnEndsTheEditOnce) {
    Scene s;
    s.Focus();
    s.rig.TypeText("done");
    s.rig.PressKey(Key::Return);
    s.rig.Settle();
    EXPECT_FALSE(s.field.IsFocused());
    EXPECT_EQ(s.ends, (Texts{"done"}));
    s.TapAway();
    EXPECT_EQ(s.ends, (Texts{"done"}));
}

struct RefusalCase {
    const char* name;
    std::function<void(Scene&)> arrange;
};

class InputFieldRefuses : public testing::TestWithParam<RefusalCase> {};

// Focus() is only an attempt here: every row must keep the tap from giving focus, and the typing
// that follows must then change nothing.
TEST_P(InputFieldRefuses, FocusAndTyping) {
    Scene s;
    GetParam().arrange(s);
    s.rig.Settle();
    s.Focus();
    s.rig.TypeText("abc");
    EXPECT_FALSE(s.field.IsFocused());
    EXPECT_EQ(s.field.GetText(), "");
    EXPECT_TRUE(s.changes.empty());
}

// In the last row the cover is made after the field on the same canvas, so it lies on top and
// takes the tap.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputFieldRefuses,
    testing::Values(
        RefusalCase{"not_interactable", [](Scene& s) { s.field.interactable = false; }},
        RefusalCase{"group_not_interactable",
                    [](Scene& s) { s.canvas.AddComponent<CanvasGroup>()->interactable = false; }},
        RefusalCase{"hidden", [](Scene& s) { s.fieldObject.SetActive(false); }},
        RefusalCase{"covered",
                    [](Scene& s) { s.rig.MakeBox(s.canvas, "Cover", 0, 0, 1080, 1920); }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(InputField, LosingInteractabilityDropsFocus) {
    Scene s;
    s.Focus();
    s.rig.TypeText("a");
    // A plain member is written, so the field hears of it only when it next looks. It must do so
    // before it takes the "b" below, and end the edit with "a".
    s.field.interactable = false;
    s.rig.TypeText("b");
    EXPECT_FALSE(s.field.IsFocused());
    EXPECT_EQ(s.field.GetText(), "a");
    EXPECT_EQ(s.ends, (Texts{"a"}));
}

// The focused text is selected, so without readOnly the typed "x" would replace it and Backspace
// would then clear it.
TEST(InputField, ReadOnlyKeepsFocusButNotEdits) {
    Scene s;
    s.field.SetText("fixed");
    s.field.readOnly = true;
    s.Focus();
    s.rig.TypeText("x");
    s.rig.PressKey(Key::Backspace);
    EXPECT_TRUE(s.field.IsFocused());
    EXPECT_EQ(s.field.GetText(), "fixed");
}

// The focus is checked right after each call, with no frame between. Leaving the field reports an
// end of edit even though nothing was typed.
TEST(InputField, ActivateFromCodeGoesThroughTheEventSystem) {
    Scene s;
    s.field.ActivateInputField();
    EXPECT_TRUE(s.field.IsFocused());
    EXPECT_EQ(s.rig.eventSystem->CurrentSelectedGameObject(), &s.fieldObject);
    s.field.DeactivateInputField();
    EXPECT_FALSE(s.field.IsFocused());
    EXPECT_EQ(s.rig.eventSystem->CurrentSelectedGameObject(), nullptr);
    EXPECT_EQ(s.ends.size(), 1u);
}

// Such a write goes past SetText and its checks. The field has to notice it in the next frame, cut
// "abcdefg" to the limit of 4 and refresh the label, all without a notice.
TEST(InputField, TextWrittenAsAFieldIsTakenUp) {
    Scene s;
    s.field.characterLimit = 4;
    // As a scene file or the driver's value write would: straight into the field list.
    struct Writer : FieldVisitor {
        void Visit(FieldName n, std::string& v) override {
            // Only the field's text is written; the empty overloads leave the values of other
            // types as they are.
            if (n.name == "text")
                v = "abcdefg\n";
        }
        void Visit(FieldName, bool&) override {}
        void Visit(FieldName, std::int32_t&) override {}
        void Visit(FieldName, std::int64_t&) override {}
        void Visit(FieldName, float&) override {}
        void Visit(FieldName, double&) override {}
        void Visit(FieldName, glm::vec2&) override {}
        void Visit(FieldName, glm::vec3&) override {}
        void Visit(FieldName, glm::vec4&) override {}
        void Visit(FieldName, glm::quat&) override {}
        void Visit(FieldName, EnumAccess&) override {}
        void Visit(FieldName, RecordAccess&) override {}
        void Visit(FieldName, ListAccess&) override {}
        void Visit(FieldName, MapAccess&) override {}
        void Visit(FieldName, OptionalAccess&) override {}
        void Visit(FieldName, ReferenceAccess&) override {}
    } writer;
    s.field.VisitFields(writer);
    s.rig.Settle(1);
    EXPECT_EQ(s.field.GetText(), "abcd");
    EXPECT_EQ(s.label.text, "abcd");
    EXPECT_TRUE(s.changes.empty());
}

// The first press gives focus and selects everything, anchor 0 and caret 6. Only a press on the
// focused field looks at where the pointer is.
TEST(InputField, SecondPressPutsTheCaretAtThePointer) {
    Scene s;
    s.label.alignment = BoxAlignment::MiddleLeft;
    s.field.SetText("abcdef");
    s.rig.Settle();
    s.Focus(); // the focusing press keeps the whole text selected
    EXPECT_EQ(s.field.SelectionAnchor(), 0);
    EXPECT_EQ(s.field.CaretPosition(), 6);
    // Between the third and fourth letters, by the label's own glyphs.
    const ScreenRect& box = UiRig::Rect(s.label.GetGameObject()).screenRect;
    const float x3 = InputCaret::CaretX(s.label, box, 1.0f, 3);
    ASSERT_GT(x3, InputCaret::CaretX(s.label, box, 1.0f, 2)) << "no font to lay the text out";
    // One pixel right of the gap after "c" is still nearer to that gap than to the next one, so
    // the caret goes to 3. The anchor goes with it and nothing is selected.
    s.rig.Tap({box.x + x3 + 1, box.y + box.height / 2});
    EXPECT_EQ(s.field.CaretPosition(), 3);
    EXPECT_EQ(s.field.SelectionAnchor(), 3);
    s.rig.TypeText("X");
    EXPECT_EQ(s.field.GetText(), "abcXdef");
}

TEST(InputField, ShowsTheInputMethodsUnfinishedTextUntilItCommits) {
    Scene s;
    s.field.SetText("ab");
    s.Focus();
    // Without End the text would still be selected, and the unfinished letter would stand in for
    // "ab" instead of following it.
    s.rig.PressKey(Key::End);
    // Drops the notice from SetText, so that the list holds only what the committed letter brings.
    s.changes.clear();
    s.rig.Input().SetCompositionString("\xCE\xB1"); // an unfinished alpha
    s.rig.Settle(1);
    EXPECT_EQ(s.label.text, "ab\xCE\xB1");
    EXPECT_EQ(s.field.GetText(), "ab");
    EXPECT_TRUE(s.changes.empty());
    // The unfinished text is cleared before the final letter is typed, so that the label does not
    // show both.
    s.rig.Input().SetCompositionString({});
    s.rig.TypeText("\xCE\xAC"); // committed as another letter
    s.rig.Settle(1);
    EXPECT_EQ(s.label.text, "ab\xCE\xAC");
    EXPECT_EQ(s.changes, (Texts{"ab\xCE\xAC"}));
    // Not while the field is not focused.
    s.TapAway();
    s.rig.Input().SetCompositionString("zz");
    s.rig.Settle(1);
    EXPECT_EQ(s.label.text, "ab\xCE\xAC");
    s.rig.Input().SetCompositionString({});
}

// Tab goes first, second, past the locked field and round to the first. Shift+Tab goes the other
// way, again past the locked one. The two extra fields have no label or placeholder; focus and
// typing work without them.
TEST(InputField, TabMovesFocusAlongTheInteractableFields) {
    Scene s;
    auto& second = s.rig.MakeBox(s.canvas, "Second", 100, 300, 600, 100);
    auto* secondField = second.AddComponent<InputField>();
    auto& locked = s.rig.MakeBox(s.canvas, "Locked", 100, 500, 600, 100);
    locked.AddComponent<InputField>()->interactable = false;
    s.rig.Settle();
    s.Focus();
    s.rig.PressKey(Key::Tab);
    EXPECT_TRUE(secondField->IsFocused());
    EXPECT_FALSE(s.field.IsFocused());
    EXPECT_EQ(s.ends.size(), 1u);
    s.rig.TypeText("b");
    EXPECT_EQ(secondField->GetText(), "b");
    s.rig.PressKey(Key::Tab); // past the locked one, round to the first
    EXPECT_TRUE(s.field.IsFocused());
    s.rig.Input().PressKey(Key::Shift);
    s.rig.PressKey(Key::Tab);
    s.rig.Input().ReleaseKey(Key::Shift);
    EXPECT_TRUE(secondField->IsFocused());
}

// Draws the canvas into a fresh list and counts quads of exactly this colour, so no other quad in
// the scene may share it.
int QuadsOf(Canvas& canvas, glm::vec4 colour) {
    DrawList list;
    canvas.Draw(list);
    int found = 0;
    for (const auto& c : list.Commands())
        if (c.type == DrawList::Type::Quad && c.colour == colour)
            ++found;
    return found;
}

TEST(InputField, DrawsSelectionThenABlinkingCaretWhileFocused) {
    Scene s;
    s.field.SetText("abc");
    Canvas& canvas = *s.canvas.GetComponent<Canvas>();
    const glm::vec4 caret = s.field.caretColor;
    const glm::vec4 selection = s.field.selectionColor;
    // Also the check on the counting itself: before focus no quad in the scene has either colour.
    EXPECT_EQ(QuadsOf(canvas, caret) + QuadsOf(canvas, selection), 0);
    s.Focus(); // selects all
    s.rig.Settle(1);
    EXPECT_EQ(QuadsOf(canvas, selection), 1);
    s.rig.PressKey(Key::End);
    s.rig.Settle(1);
    EXPECT_EQ(QuadsOf(canvas, selection), 0);
    EXPECT_EQ(QuadsOf(canvas, caret), 1);
    // Hidden for the second half of each blink.
    const double period = 1.0 / s.field.caretBlinkRate;
    // Six tenths of a period after the caret was last shown anew falls in the hidden half, with
    // room for the frame in between.
    s.rig.runtime.StepSeconds(period * 0.6);
    EXPECT_EQ(QuadsOf(canvas, caret), 0);
    s.rig.TypeText("d"); // an edit shows it at once
    EXPECT_EQ(QuadsOf(canvas, caret), 1);
    s.TapAway();
    EXPECT_EQ(QuadsOf(canvas, caret) + QuadsOf(canvas, selection), 0);
    // One caret object, made once, under the label.
    s.Focus();
    // The caret object from the first focus is used again, so the label still has a single child.
    s.rig.Settle();
    EXPECT_EQ(s.label.GetGameObject().ChildCount(), 1u);
}

// ---------------------------------------------------------------- lines and scrolling

using LineType = InputField::LineType;

// The label's layout as it is drawn.
std::shared_ptr<const TextLayout> LabelLayout(Scene& s) {
    // The scale of 1 fits the default rig, where one canvas unit is one pixel. The result can be
    // empty when there is no font, which the "no font" asserts look for.
    const ScreenRect& box = UiRig::Rect(s.label.GetGameObject()).screenRect;
    return s.label.Layout({box.width, box.height}, 1.0f);
}

// Words of "lorem" to be wider than the field many times over.
std::string Words(int count) {
    // Words(3) gives "w0 w1 w2". The numbers make the words differ, so a label cut at the wrong
    // place does not pass for the right one.
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i ? " w" : "w") + std::to_string(i);
    return text;
}

// What any scrolled view must hold: the label shows an unbroken part of
// the shown text, the caret is inside it, and a one-line label fits its box.
void ExpectCaretInView(Scene& s, const std::u32string& shown, const std::string& where) {
    // Decoded so that sizes and offsets count characters, as the caret position and LabelStart()
    // do.
    const std::u32string part = Utf8::Decode(s.label.text);
    const auto start = static_cast<std::size_t>(s.field.LabelStart());
    // Must hold before the substr below, which throws if start lies past the end. A failed assert
    // leaves only this helper; the calling test goes on.
    ASSERT_LE(start + part.size(), shown.size()) << where;
    EXPECT_EQ(shown.substr(start, part.size()), part) << where;
    const auto caret = static_cast<std::size_t>(s.field.CaretPosition());
    EXPECT_GE(caret, start) << where;
    EXPECT_LE(caret, start + part.size()) << where;
    // LabelCaret() is the same caret counted from the label's first character: caret 50 with start
    // 30 is 20.
    EXPECT_EQ(static_cast<std::size_t>(s.field.LabelCaret()), caret - start) << where;
    if (!s.field.IsMultiLine()) {
        auto layout = LabelLayout(s);
        ASSERT_TRUE(layout) << "no font";
        EXPECT_LE(layout->Size().x, UiRig::Rect(s.label.GetGameObject()).screenRect.width) << where;
    }
}

struct ScrollCase {
    const char* name;
    InputContentType type;
    LineType lineType;
};

class InputFieldScrolls : public testing::TestWithParam<ScrollCase> {};

// Typing a text far longer than the box, then walking the caret back to the
// start and to the end again: the caret never leaves the label.
TEST_P(InputFieldScrolls, KeepsTheCaretInView) {
    const ScrollCase& c = GetParam();
    Scene s;
    s.field.contentType = c.type;
    s.field.lineType = c.lineType;
    s.rig.Settle();
    s.Focus();
    // A Pin field drops letters, so it gets digits. Words(40) is 149 characters long.
    const std::string text = c.type == InputContentType::Pin ? std::string(60, '7') : Words(40);
    // Nine characters per call, so the view has to follow the caret step by step: 149 characters
    // take 17 calls, the last with 5.
    for (std::size_t i = 0; i < text.size(); i += 9)
        s.rig.TypeText(text.substr(i, 9));
    s.rig.Settle(1);
    ASSERT_EQ(s.field.GetText(), text); // the text itself is whole
    // A masked field shows stars, so a one-line label is compared with the display text and not
    // with the text itself.
    const std::u32string shown =
        s.field.IsMultiLine() ? Utf8::Decode(text) : Utf8::Decode(s.field.DisplayText());
    EXPECT_GT(s.field.LabelStart(), 0) << "scrolled to the end";
    // The label holds only the part in view; a label with the whole text would run out of its box.
    EXPECT_LT(Utf8::Decode(s.label.text).size(), shown.size());
    ExpectCaretInView(s, shown, "after typing");
    const Key back = s.field.IsMultiLine() ? Key::Up : Key::Left;
    // The limit of 400 keeps a stuck caret from looping for good; the check after the loop then
    // fails. One step per character needs at most 149 presses.
    for (int i = 0; s.field.CaretPosition() > 0 && i < 400; ++i) {
        s.rig.PressKey(back);
        ExpectCaretInView(s, shown, "back " + std::to_string(i));
    }
    EXPECT_EQ(s.field.CaretPosition(), 0);
    EXPECT_EQ(s.field.LabelStart(), 0);
    // Down on the last line goes to the end of the text, so the loop can reach the full length in
    // a multi-line field too.
    const Key forward = s.field.IsMultiLine() ? Key::Down : Key::Right;
    for (int i = 0; s.field.CaretPosition() < static_cast<int>(shown.size()) && i < 400; ++i) {
        s.rig.PressKey(forward);
        ExpectCaretInView(s, shown, "forward " + std::to_string(i));
    }
    EXPECT_EQ(s.field.CaretPosition(), static_cast<int>(shown.size()));
    // Out of focus it shows from the start.
    s.TapAway();
    s.rig.Settle(1);
    EXPECT_EQ(s.field.LabelStart(), 0);
    EXPECT_EQ(shown.substr(0, Utf8::Decode(s.label.text).size()), Utf8::Decode(s.label.text));
}

INSTANTIATE_TEST_SUITE_P(Cases, InputFieldScrolls,
                         testing::Values(ScrollCase{"one_line", Std, LineType::SingleLine},
                                         ScrollCase{"masked_password", InputContentType::Password,
                                                    LineType::SingleLine},
                                         // Masked fields stay one line whatever their line type.
                                         ScrollCase{"masked_pin_multi", InputContentType::Pin,
                                                    LineType::MultiLineNewline},
                                         ScrollCase{"multi_line", Std, LineType::MultiLineSubmit}),
                         [](const auto& p) { return std::string(p.param.name); });

// The search for anything but a star must find nothing in the scrolled label, while GetText()
// still returns the words.
TEST(InputField, MaskedFieldScrollsStarsOnly) {
    Scene s;
    s.field.SetContentType(InputContentType::Password);
    s.Focus();
    s.rig.TypeText(Words(30));
    s.rig.Settle(1);
    EXPECT_GT(s.field.LabelStart(), 0);
    EXPECT_EQ(s.label.text.find_first_not_of('*'), std::string::npos);
    EXPECT_EQ(s.field.GetText(), Words(30));
    EXPECT_FALSE(s.field.IsMultiLine());
}

TEST(InputField, MultiLineWrapsAndShowsTheCaretsLines) {
    Scene s;
    s.field.lineType = LineType::MultiLineSubmit;
    // Stops the blinking, so the caret count further down does not depend on the moment of
    // drawing.
    s.field.caretBlinkRate = 0;
    s.field.SetText(Words(30));
    s.rig.Settle();
    EXPECT_EQ(s.label.horizontalOverflow, Text::HorizontalOverflow::Wrap);
    auto layout = LabelLayout(s);
    ASSERT_TRUE(layout) << "no font";
    // A 100-unit box holds two lines of the 40-unit text.
    ASSERT_EQ(layout->Lines().size(), 2u);
    EXPECT_EQ(s.field.LabelStart(), 0);
    // Only the beginning is compared, since where the second line ends depends on the font.
    EXPECT_TRUE(Words(30).starts_with(s.label.text));

    s.Focus();
    s.rig.PressKey(Key::End);
    s.rig.Settle(1);
    // Scrolling gave the label another text, so the earlier layout no longer fits and must be
    // fetched again.
    layout = LabelLayout(s);
    ASSERT_EQ(layout->Lines().size(), 2u);
    EXPECT_TRUE(Words(30).ends_with(s.label.text)) << "the last two lines";
    // The caret is drawn on the label's second line, at its end.
    DrawList list;
    s.canvas.GetComponent<Canvas>()->Draw(list);
    const ScreenRect& box = UiRig::Rect(s.label.GetGameObject()).screenRect;
    int carets = 0;
    for (const auto& cmd : list.Commands())
        if (cmd.type == DrawList::Type::Quad && cmd.colour == s.field.caretColor) {
            ++carets;
            EXPECT_EQ(cmd.rect.y, box.y + layout->Lines()[1].top);
            // The caret has a width and stands centred on its gap, so its middle is compared with
            // the end of the line, with a pixel to spare.
            EXPECT_NEAR(cmd.rect.x + cmd.rect.width / 2, box.x + layout->Lines()[1].width, 1);
        }
    EXPECT_EQ(carets, 1);
    // The line type back to one line stops the wrapping.
    s.field.lineType = LineType::SingleLine;
    s.rig.Settle(1);
    EXPECT_EQ(s.label.horizontalOverflow, Text::HorizontalOverflow::Overflow);
    EXPECT_EQ(LabelLayout(s)->Lines().size(), 1u);
}

// Each line with selected text gets a quad of its own: two for the whole text, one when the
// selection stays within the second line.
TEST(InputField, SelectionOverLinesDrawsABandOnEach) {
    Scene s;
    s.field.lineType = LineType::MultiLineNewline;
    s.field.SetText("one\ntwo");
    s.Focus(); // selects all
    s.rig.Settle(1);
    EXPECT_EQ(QuadsOf(*s.canvas.GetComponent<Canvas>(), s.field.selectionColor), 2);
    s.rig.PressKey(Key::End);
    s.rig.Input().PressKey(Key::Shift);
    // Shift is held on the input, so this step back from the end keeps the anchor at 7 and moves
    // the caret to 6.
    s.rig.PressKey(Key::Left); // "o" of the second line only
    s.rig.Input().ReleaseKey(Key::Shift);
    s.rig.Settle(1);
    EXPECT_EQ(QuadsOf(*s.canvas.GetComponent<Canvas>(), s.field.selectionColor), 1);
}

// One row per line type. Each says whether Return keeps the focus, and how typed and pasted line
// breaks end up in the text.
struct ReturnCase {
    const char* name;
    LineType lineType;
    bool staysFocused;
    std::string text;  // after "ab", Return, "c"
    std::string paste; // the field's text after pasting "x\r\ny\rz" over it
};

class InputFieldReturn : public testing::TestWithParam<ReturnCase> {};

TEST_P(InputFieldReturn, EndsTheEditOrStartsALine) {
    const ReturnCase& c = GetParam();
    Scene s;
    s.field.lineType = c.lineType;
    s.Focus();
    s.rig.TypeText("ab");
    s.rig.PressKey(Key::Return);
    EXPECT_EQ(s.field.IsFocused(), c.staysFocused);
    EXPECT_EQ(s.ends.size(), c.staysFocused ? 0u : 1u);
    // Focusing again selects "ab", and "c" would replace it. End puts the caret behind it, so the
    // text becomes "abc".
    if (!c.staysFocused)
        s.Focus(), s.rig.PressKey(Key::End);
    s.rig.TypeText("c");
    EXPECT_EQ(s.field.GetText(), c.text);
    // The pasted text has both kinds of break. Where Return starts a line, "\r\n" and the lone
    // "\r" each become one "\n"; the other two line types drop them and keep "xyz".
    s.field.TypeReplacing("x\r\ny\rz");
    EXPECT_EQ(s.field.GetText(), c.paste);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InputFieldReturn,
    testing::Values(ReturnCase{"single_line", LineType::SingleLine, false, "abc", "xyz"},
                    ReturnCase{"multi_line_submit", LineType::MultiLineSubmit, false, "abc", "xyz"},
                    ReturnCase{"multi_line_newline", LineType::MultiLineNewline, true, "ab\nc",
                               "x\ny\nz"}),
    [](const auto& p) { return std::string(p.param.name); });

// The lines start at 0, 5 and 8, and the text ends at 12. Down from 2 keeps the x and gives 5 + 2
// = 7; Left makes it 6, and Down gives 8 + 1 = 9.
TEST(InputField, UpAndDownMoveBetweenLinesAtTheSameX) {
    Scene s;
    s.field.lineType = LineType::MultiLineNewline;
    s.field.SetText("abcd\nab\nabcd");
    s.Focus();
    s.rig.PressKey(Key::Home);
    s.rig.PressKey(Key::Right);
    s.rig.PressKey(Key::Right); // ab|cd
    s.rig.PressKey(Key::Down);
    EXPECT_EQ(s.field.CaretPosition(), 7); // ab| on the short line
    s.rig.PressKey(Key::Left);
    s.rig.PressKey(Key::Down);
    EXPECT_EQ(s.field.CaretPosition(), 9); // a|bcd on the third line
    s.rig.PressKey(Key::Down);
    EXPECT_EQ(s.field.CaretPosition(), 12); // past the last line: the end
    s.rig.Input().PressKey(Key::Shift);
    // From 12, after four letters, the caret lands on a line of two and stops at its end, 7, while
    // Shift keeps the anchor at 12.
    s.rig.PressKey(Key::Up);
    s.rig.Input().ReleaseKey(Key::Shift);
    EXPECT_EQ(s.field.SelectionAnchor(), 12);
    EXPECT_EQ(s.field.CaretPosition(), 7); // the short line holds the caret at its end
    // The x is taken from where the caret stands now, after two letters, and not from the four it
    // came from, so it goes to 2 and not to 4.
    s.rig.PressKey(Key::Up);
    EXPECT_EQ(s.field.CaretPosition(), 2);
    s.rig.PressKey(Key::Up);
    EXPECT_EQ(s.field.CaretPosition(), 0); // above the first line: the start
}

TEST(InputField, PressPutsTheCaretOnThePressedLine) {
    Scene s;
    s.field.lineType = LineType::MultiLineSubmit;
    s.field.SetText(Words(30));
    s.rig.Settle();
    s.Focus();
    s.rig.PressKey(Key::End); // scrolled to the last two lines
    s.rig.Settle(1);
    // The label's glyph indices begin at 0 with its own first character, so start is added to get
    // a position in the whole text.
    const int start = s.field.LabelStart();
    ASSERT_GT(start, 0);
    auto layout = LabelLayout(s);
    ASSERT_EQ(layout->Lines().size(), 2u);
    const ScreenRect& box = UiRig::Rect(s.label.GetGameObject()).screenRect;
    // Names the target by line and by glyph within that line, so that the pixels come from the
    // layout and do not depend on the font.
    struct Press {
        std::uint32_t line;
        std::uint32_t glyph; // the press lands just right of its left edge
    };
    for (const Press p : {Press{0, 2}, Press{1, 0}, Press{1, 3}}) {
        // Glyphs of all lines lie in one list and firstGlyph says where a line begins in it, so
        // {1, 3} is the fourth glyph of the second line.
        const TextLine& line = layout->Lines()[p.line];
        const LaidGlyph& g = layout->Glyphs()[line.firstGlyph + p.glyph];
        s.rig.Tap({box.x + g.pen.x + 1, box.y + (line.top + line.bottom) / 2});
        EXPECT_EQ(s.field.CaretPosition(), start + static_cast<int>(g.index))
            << "line " << p.line << " glyph " << p.glyph;
        // The layout fetched before the loop serves all three presses, which holds only as long as
        // none of them scrolls.
        EXPECT_EQ(s.field.LabelStart(), start) << "a press in view scrolls nothing";
    }
}

// The same as above for one line scrolled sideways: the fourth gap in the label is position start
// + 4 in the text. Without start the caret would jump to 4, far out of view.
TEST(InputField, PressOnAScrolledLineCountsFromItsStart) {
    Scene s;
    s.field.SetText(Words(30));
    s.rig.Settle();
    s.Focus();
    s.rig.PressKey(Key::End);
    s.rig.Settle(1);
    const int start = s.field.LabelStart();
    ASSERT_GT(start, 0);
    const ScreenRect& box = UiRig::Rect(s.label.GetGameObject()).screenRect;
    const float x = InputCaret::CaretX(s.label, box, 1.0f, 4);
    s.rig.Tap({box.x + x + 1, box.y + box.height / 2});
    EXPECT_EQ(s.field.CaretPosition(), start + 4);
}

} // namespace
