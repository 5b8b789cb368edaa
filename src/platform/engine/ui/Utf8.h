#pragma once

// UTF-8 helpers for the widgets. Text from the outside (the back end, files,
// typed input) may hold broken sequences; every widget shows them as U+FFFD and
// never reads past the end of the bytes.

#include <string>
#include <string_view>

namespace Engine::UI {

class Utf8 {
public:
    static constexpr char32_t Replacement = 0xFFFD;

    // True when the bytes are well-formed UTF-8 (no overlong forms, no
    // surrogates, nothing above U+10FFFF).
    static bool IsValid(std::string_view bytes);

    // Decodes the bytes; each maximal ill-formed subpart becomes one U+FFFD.
    static std::u32string Decode(std::string_view bytes);

    // Encodes code points; surrogates and values above U+10FFFF become U+FFFD.
    static std::string Encode(std::u32string_view codePoints);
    static void Append(std::string& out, char32_t codePoint);

    // The bytes with every ill-formed subpart replaced, so that the result is valid.
    static std::string Sanitize(std::string_view bytes);

    // Number of code points after decoding.
    static std::size_t Length(std::string_view bytes);

    // Decodes one code point at offset, advancing it past the sequence (or past
    // the maximal ill-formed subpart, giving U+FFFD). Offset must be below size.
    static char32_t Next(std::string_view bytes, std::size_t& offset);
};

} // namespace Engine::UI
