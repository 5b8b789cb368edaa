/*
 * Converts between UTF-8 bytes and code points, replacing whatever is ill-formed. Validation,
 * decoding and counting are loops over Next, which moves the offset forward by at least one byte
 * per call, so they end on any input and agree on where sequences break. Encoding goes through
 * Append, which applies the same limits on the way out.
 */
#include "platform/engine/ui/Utf8.h"

namespace Engine::UI {

namespace {

// Plain char may be signed; without the cast, bytes from 0x80 up could be negative and fail the
// range tests. The index is not checked here, so callers compare it with the size first.
unsigned char Byte(std::string_view bytes, std::size_t i) {
    return static_cast<unsigned char>(bytes[i]);
}

bool IsContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

} // namespace

char32_t Utf8::Next(std::string_view bytes, std::size_t& offset) {
    const unsigned char lead = Byte(bytes, offset);
    if (lead < 0x80) {
        ++offset;
        return lead;
    }
    std::size_t length = 0;
    char32_t value = 0;
    // Allowed range of the second byte, which rules out overlong forms,
    // surrogates and values above U+10FFFF (the Unicode well-formedness table).
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 could only begin overlong two-byte forms, so they drop to the last branch with
    // stray continuation bytes and leads above F4.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        ++offset;
        return Replacement;
    }
    std::size_t i = offset + 1;
    for (std::size_t n = 1; n < length; ++n, ++i) {
        if (i >= bytes.size()) {
            offset = i;
            return Replacement;
        }
        const unsigned char b = Byte(bytes, i);
        const bool inRange = n == 1 ? (b >= low && b <= high) : IsContinuation(b);
        if (!inRange) {
            // The offending byte stays unread, as it may start a sequence of its own: E2 41 gives
            // U+FFFD, then 'A' on the next call.
            offset = i;
            return Replacement;
        }
        // Each continuation byte adds six bits: for E2 82 AC the value goes 0x2, 0x82, 0x20AC.
        value = (value << 6) | (b & 0x3F);
    }
    offset = i;
    return value;
}

bool Utf8::IsValid(std::string_view bytes) {
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        const std::size_t start = offset;
        // Three bytes alone do not prove a genuine U+FFFD: F0 90 80 cut short also consumes three,
        // hence the test on the lead byte.
        const char32_t c = Next(bytes, offset);
        // A genuine U+FFFD takes three bytes; a replacement stands for fewer or
        // for a lone bad byte.
        if (c == Replacement && !(offset - start == 3 && Byte(bytes, start) == 0xEF))
            return false;
    }
    return true;
}

std::u32string Utf8::Decode(std::string_view bytes) {
    std::u32string out;
    // Every code point takes at least one byte, so this is enough room for any input.
    out.reserve(bytes.size());
    std::size_t offset = 0;
    while (offset < bytes.size())
        out.push_back(Next(bytes, offset));
    return out;
}

void Utf8::Append(std::string& out, char32_t c) {
    // Replacing first keeps surrogates out of the three-byte branch and bounds the four-byte one.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        c = Replacement;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string Utf8::Encode(std::u32string_view codePoints) {
    std::string out;
    out.reserve(codePoints.size());
    for (char32_t c : codePoints)
        Append(out, c);
    return out;
}

std::string Utf8::Sanitize(std::string_view bytes) {
    if (IsValid(bytes))
        return std::string(bytes);
    // The result can be longer than the input: one bad byte becomes the three bytes of U+FFFD.
    return Encode(Decode(bytes));
}

std::size_t Utf8::Length(std::string_view bytes) {
    std::size_t count = 0;
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        Next(bytes, offset);
        ++count;
    }
    return count;
}

} // namespace Engine::UI
