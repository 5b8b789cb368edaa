/*
 * Compares culture names ignoring ASCII case and treating underscore as hyphen, so el_gr equals
 * EL-GR, and cuts a name at its first separator to get the language; a name without one is
 * returned whole.
 */
#include "core/Culture.h"

#include <algorithm>

namespace Brindle::Server {

bool Culture::SameName(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    const auto equal = [&](char x, char y) {
        const char lx = x == '_' ? '-' : lower(x);
        const char ly = y == '_' ? '-' : lower(y);
        return lx == ly;
    };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), equal);
}

std::string_view Culture::Language(std::string_view culture) {
    const auto cut = culture.find_first_of("-_");
    return cut == std::string_view::npos ? culture : culture.substr(0, cut);
}

} // namespace Brindle::Server
