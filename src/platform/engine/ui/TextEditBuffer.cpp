/*
 * Edits text held as code points, with a caret and an anchor whose span is the selection. Text
 * comes in through SetText or Type, which decode and clean it, and goes out as UTF-8. Caret and
 * anchor stay between 0 and the text's length: edits set them anew where needed and SetCaret
 * clamps. Type checks each character against the content type; SetText applies only the cleaning
 * and the limit.
 */
#include "platform/engine/ui/TextEditBuffer.h"

#include <algorithm>

#include "platform/engine/ui/Utf8.h"

namespace Engine::UI {

namespace {

bool IsAsciiDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}
bool IsAsciiLetter(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}
// Letters beyond ASCII (Greek, accented Latin) count as letters for names.
bool IsLetter(char32_t c) {
    // 0xD7 and 0xF7 are the multiplication and division signs, which sit among the accented Latin
    // letters. Everything else from 0xC0 up passes, so this is a wide test and not Unicode's
    // letter property.
    return IsAsciiLetter(c) || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}
bool IsControl(char32_t c) {
    // Line feed and carriage return count too, so Clean must look for them before it asks this.
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0);
}

} // namespace

// Type passes text and pos as they will be once the selection is gone, so a minus typed over a
// fully selected "-5" is accepted.
bool TextEditBuffer::Accepts(InputContentType type, const std::u32string& text, std::size_t pos,
                             char32_t c) {
    if (IsControl(c))
        return false; // no tabs or control codes (a multi-line buffer keeps its line feeds itself)
    switch (type) {
    case InputContentType::IntegerNumber:
        return IsAsciiDigit(c) ||
               (c == U'-' && pos == 0 && text.find(U'-') == std::u32string::npos);
    case InputContentType::DecimalNumber:
        // The point may stand anywhere but only once; the minus only in front.
        return IsAsciiDigit(c) ||
               (c == U'-' && pos == 0 && text.find(U'-') == std::u32string::npos) ||
               (c == U'.' && text.find(U'.') == std::u32string::npos);
    case InputContentType::Pin:
        return IsAsciiDigit(c);
    case InputContentType::Alphanumeric:
        return IsAsciiLetter(c) || IsAsciiDigit(c);
    case InputContentType::Name:
        return IsLetter(c) || c == U' ' || c == U'\'' || c == U'-';
    case InputContentType::EmailAddress:
        if (c == U'@')
            return text.find(U'@') == std::u32string::npos;
        return IsAsciiLetter(c) || IsAsciiDigit(c) ||
               std::u32string_view(U"!#$%&'*+-/=?^_`{|}~.").find(c) != std::u32string_view::npos;
    case InputContentType::Standard:
    case InputContentType::Autocorrected:
    case InputContentType::Password:
    case InputContentType::Custom:
        return true;
    }
    return true;
}

std::u32string TextEditBuffer::Clean(std::u32string text) const {
    if (!multiLine) {
        // Line ends go as well: pasting two lines joins them with nothing between.
        std::erase_if(text, IsControl);
        return text;
    }
    std::u32string kept;
    kept.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == U'\r') {
            kept.push_back(U'\n');
            // CR LF is one line end, so its LF is skipped; otherwise each would leave two line
            // feeds.
            if (i + 1 < text.size() && text[i + 1] == U'\n')
                ++i;
        } else if (text[i] == U'\n' || !IsControl(text[i])) {
            kept.push_back(text[i]);
        }
    }
    return kept;
}

void TextEditBuffer::SetText(std::string_view utf8) {
    m_Text = Clean(Utf8::Decode(utf8));
    if (characterLimit > 0 && m_Text.size() > static_cast<std::size_t>(characterLimit))
        m_Text.resize(static_cast<std::size_t>(characterLimit));
    m_Caret = m_Anchor = m_Text.size();
}

std::string TextEditBuffer::Text() const {
    return Utf8::Encode(m_Text);
}

bool TextEditBuffer::Masked() const {
    return contentType == InputContentType::Password || contentType == InputContentType::Pin;
}

std::string TextEditBuffer::DisplayText() const {
    // One mark per code point keeps caret positions valid in the masked text.
    if (Masked())
        return std::string(m_Text.size(), '*');
    return Text();
}

void TextEditBuffer::SetCaret(std::size_t position, bool extendSelection) {
    m_Caret = std::min(position, m_Text.size());
    if (!extendSelection)
        m_Anchor = m_Caret;
}

void TextEditBuffer::SelectAll() {
    m_Anchor = 0;
    m_Caret = m_Text.size();
}

void TextEditBuffer::DeleteSelection() {
    // Both ends of the selection derive from caret and anchor, so the start is saved before they
    // are overwritten.
    const std::size_t start = SelectionStart();
    m_Text.erase(start, SelectionEnd() - start);
    m_Caret = m_Anchor = start;
}

// Each character is judged against the text the earlier ones left: "1.2.3" typed into an empty
// decimal field gives "1.23". The result compares contents, so replacing a selection with the same
// characters returns false.
bool TextEditBuffer::Type(std::string_view utf8) {
    const std::u32string typed = Clean(Utf8::Decode(utf8));
    const std::u32string before = m_Text;
    for (char32_t c : typed) {
        // Checked before the selection goes, so a refused key keeps the selection.
        std::u32string probe = m_Text;
        probe.erase(SelectionStart(), SelectionEnd() - SelectionStart());
        // Accepts refuses control codes, so line feeds go round it. One gets this far only in a
        // multi-line buffer, as Clean drops it otherwise.
        if (c != U'\n' && !Accepts(contentType, probe, SelectionStart(), c))
            continue;
        // The selection does not count towards the limit: with limit 5, a full field and 2
        // characters selected, the probe holds 3, so two typed characters fit and a third is
        // dropped.
        if (characterLimit > 0 && probe.size() >= static_cast<std::size_t>(characterLimit))
            continue;
        if (HasSelection())
            DeleteSelection();
        m_Text.insert(m_Caret, 1, c);
        m_Anchor = ++m_Caret;
    }
    return m_Text != before;
}

bool TextEditBuffer::ApplyKey(Key key, bool shift) {
    switch (key) {
    case Key::Backspace:
        if (HasSelection()) {
            DeleteSelection();
            return true;
        }
        if (m_Caret == 0)
            return false;
        m_Text.erase(--m_Caret, 1);
        m_Anchor = m_Caret;
        return true;
    case Key::Delete:
        if (HasSelection()) {
            DeleteSelection();
            return true;
        }
        if (m_Caret >= m_Text.size())
            return false;
        m_Text.erase(m_Caret, 1);
        return true;
    case Key::Left:
        // A plain Left or Right with a selection collapses it to that side without a further step:
        // with 1 to 3 selected, Left goes to 1 and Right to 3.
        if (HasSelection() && !shift)
            SetCaret(SelectionStart());
        else
            SetCaret(m_Caret == 0 ? 0 : m_Caret - 1, shift);
        return false;
    case Key::Right:
        // Stepping past the end is left to SetCaret's clamp.
        if (HasSelection() && !shift)
            SetCaret(SelectionEnd());
        else
            SetCaret(m_Caret + 1, shift);
        return false;
    case Key::Home:
    // Up and Down go to the ends of the whole text, in a multi-line buffer too.
    case Key::Up:
        SetCaret(0, shift);
        return false;
    case Key::End:
    case Key::Down:
        SetCaret(m_Text.size(), shift);
        return false;
    default:
        return false;
    }
}

} // namespace Engine::UI
