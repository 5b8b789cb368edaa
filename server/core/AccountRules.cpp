/*
 * Checks the text of account fields and gathers messages by field for the answer. The checks
 * decode UTF-8 into code points first and refuse malformed text, then look at the characters.
 * Lengths are counted in UTF-16 units, not bytes or code points.
 */
#include "core/AccountRules.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <vector>

namespace Brindle::Server {

namespace {

// Code points of well-formed UTF-8; false for malformed text.
bool Decode(std::string_view text, std::vector<UChar32>& out) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c = 0;
        // U8_NEXT moves i past the sequence itself and sets c below zero when it is malformed.
        U8_NEXT(bytes, i, length, c);
        if (c < 0) {
            return false;
        }
        out.push_back(c);
    }
    return true;
}

bool IsSpace(UChar32 c) {
    // The regular-expression class \s of the app's rule.
    if ((c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85) {
        return true;
    }
    const auto type = u_charType(c);
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

bool HasControl(const std::vector<UChar32>& points) {
    for (const UChar32 c : points) {
        if (u_charType(c) == U_CONTROL_CHAR) {
            return true;
        }
    }
    return false;
}

} // namespace

std::size_t AccountRules::Utf16Length(std::string_view text) {
    std::vector<UChar32> points;
    if (!Decode(text, points)) {
        // As the largest size_t, npos also fails every "at most" comparison.
        return std::string_view::npos;
    }
    std::size_t units = 0;
    for (const UChar32 c : points) {
        // Characters above U+FFFF need a surrogate pair: U+1F600 counts 2, U+00E9 counts 1.
        units += c > 0xffff ? 2 : 1;
    }
    return units;
}

bool AccountRules::ValidPassword(std::string_view password) {
    std::vector<UChar32> points;
    if (!Decode(password, points)) {
        return false;
    }
    // Characters skipped in the loop below still count towards the length.
    const std::size_t length = Utf16Length(password);
    bool upper = false;
    bool digit = false;
    for (const UChar32 c : points) {
        // The app classifies UTF-16 units one by one, so only the basic plane counts.
        if (c > 0xffff) {
            continue;
        }
        upper = upper || u_charType(c) == U_UPPERCASE_LETTER;
        digit = digit || u_charType(c) == U_DECIMAL_DIGIT_NUMBER;
    }
    return upper && digit && length >= 6 && length <= kMaxPassword;
}

bool AccountRules::ValidEmail(std::string_view email) {
    std::vector<UChar32> points;
    if (!Decode(email, points) || Utf16Length(email) > kMaxEmail) {
        return false;
    }
    std::size_t at = std::string_view::npos;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (IsSpace(points[i])) {
            return false;
        }
        if (points[i] == '@') {
            if (at != std::string_view::npos) {
                return false;
            }
            at = i;
        }
    }
    // There must be an at sign with something before it.
    if (at == std::string_view::npos || at == 0) {
        return false;
    }
    // After the at sign: one or more characters, a dot, one or more characters.
    for (std::size_t i = at + 2; i + 1 < points.size(); ++i) {
        if (points[i] == '.') {
            return true;
        }
    }
    return false;
}

bool AccountRules::ValidUsername(std::string_view username) {
    std::vector<UChar32> points;
    if (!Decode(username, points) || points.empty() || HasControl(points)) {
        return false;
    }
    return Utf16Length(username) <= kMaxUsername;
}

bool AccountRules::ValidName(std::string_view name) {
    std::vector<UChar32> points;
    // Unlike a user name, a name may be empty.
    if (!Decode(name, points) || HasControl(points)) {
        return false;
    }
    return Utf16Length(name) <= kMaxName;
}

void AccountRules::Errors::Add(const std::string& field, const std::string& message) {
    // The first message for a field creates its list; later ones are appended in order.
    m_ModelState[field].push_back(message);
}

nlohmann::ordered_json AccountRules::Errors::Body(const std::string& message) const {
    return {{"message", message}, {"modelState", m_ModelState}};
}

} // namespace Brindle::Server
