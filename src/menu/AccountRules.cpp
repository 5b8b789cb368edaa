#include "menu/AccountRules.h"

#include <unicode/uchar.h>

#include "platform/engine/ui/Utf8.h"

namespace Brindle::Framework::UI {

namespace {

using Engine::UI::Utf8;

// A code point outside the basic plane is two code units, neither of which is
// a letter or digit of its own.
bool InBasicPlane(char32_t c) {
    return c <= 0xFFFF;
}

// The regular-expression class \s: the ASCII spaces, NEL and every separator.
bool IsSpace(char32_t c) {
    if (c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0x85)
        return true;
    const auto type = u_charType(static_cast<UChar32>(c));
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

} // namespace

std::size_t AccountRules::Utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t offset = 0; offset < text.size();)
        units += InBasicPlane(Utf8::Next(text, offset)) ? 1 : 2;
    return units;
}

bool AccountRules::ValidPassword(std::string_view password) {
    bool upper = false;
    bool digit = false;
    std::size_t units = 0;
    for (std::size_t offset = 0; offset < password.size();) {
        const char32_t c = Utf8::Next(password, offset);
        if (!InBasicPlane(c)) {
            units += 2;
            continue;
        }
        ++units;
        const auto type = u_charType(static_cast<UChar32>(c));
        upper = upper || type == U_UPPERCASE_LETTER;
        digit = digit || type == U_DECIMAL_DIGIT_NUMBER;
    }
    return upper && digit && units >= MinimumPasswordLength;
}

bool AccountRules::ValidConfirmPassword(std::string_view confirm, std::string_view password,
                                        bool emptyAllowed) {
    if (confirm.empty() && !emptyAllowed)
        return false;
    return confirm == password;
}

bool AccountRules::ValidUsername(std::string_view username) {
    return !username.empty();
}

bool AccountRules::ValidEmail(std::string_view email, Clock now, std::chrono::milliseconds limit) {
    constexpr std::size_t kNone = std::string_view::npos;
    constexpr std::size_t kClockEvery = 1024;
    const auto deadline = now() + limit;
    std::size_t at = kNone;  // code-unit index of the at sign
    std::size_t dot = kNone; // the first dot at least two units after it
    std::size_t units = 0;
    for (std::size_t offset = 0, seen = 1; offset < email.size(); ++seen) {
        if (seen % kClockEvery == 0 && now() > deadline)
            return false;
        const char32_t c = Utf8::Next(email, offset);
        if (IsSpace(c))
            return false;
        if (c == '@') {
            if (at != kNone)
                return false;
            at = units;
        } else if (c == '.' && at != kNone && dot == kNone && units >= at + 2) {
            dot = units;
        }
        units += InBasicPlane(c) ? 1 : 2;
    }
    // Something before the at sign, and a dot with something on both sides
    // after it; the first such dot is the one most likely to have a tail.
    return at != kNone && at > 0 && dot != kNone && dot + 1 < units;
}

} // namespace Brindle::Framework::UI
