#pragma once

// The editing state of an input: text as code points, a caret and a
// selection, edited by typed text and keys. Pure, so an input field's
// behaviour is testable without a window. Positions count code points.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/engine/Input.h"
#include "platform/engine/ui/InputContentType.h"

namespace Engine::UI {

class TextEditBuffer {
public:
    InputContentType contentType{InputContentType::Standard};
    int characterLimit{0}; // 0: no limit
    // Keeps line feeds (typed, pasted or set; CR LF and CR become LF); other
    // control codes are always dropped.
    bool multiLine{false};

    // Replaces the text (invalid UTF-8 repaired); the caret goes to the end.
    void SetText(std::string_view utf8);
    std::string Text() const;
    const std::u32string& CodePoints() const { return m_Text; }

    // What the widget shows: the text, or one '*' per character when masked.
    std::string DisplayText() const;
    bool Masked() const;

    std::size_t Caret() const { return m_Caret; }
    std::size_t SelectionStart() const { return std::min(m_Caret, m_Anchor); }
    std::size_t SelectionEnd() const { return std::max(m_Caret, m_Anchor); }
    bool HasSelection() const { return m_Caret != m_Anchor; }
    void SetCaret(std::size_t position, bool extendSelection = false);
    void SelectAll();

    // Types text at the caret, replacing the selection; characters the content
    // type refuses and those beyond the limit are dropped. Returns true when
    // the text changed.
    bool Type(std::string_view utf8);
    // Applies an editing key (Backspace, Delete, Left, Right, Home, End);
    // shift extends the selection. Returns true when the text changed.
    bool ApplyKey(Key key, bool shift = false);

    // Whether the content type accepts character c typed at position pos of text.
    static bool Accepts(InputContentType type, const std::u32string& text, std::size_t pos,
                        char32_t c);

private:
    void DeleteSelection();
    // Line ends as LF when they are kept; the control codes dropped.
    std::u32string Clean(std::u32string text) const;

    std::u32string m_Text;
    std::size_t m_Caret{0};
    std::size_t m_Anchor{0};
};

} // namespace Engine::UI
