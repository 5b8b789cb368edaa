#pragma once

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

namespace NrbfTest {

// Bytes from hex pairs; spaces, line breaks and `'text'` runs (copied as
// they stand) may come between them, so a table of records reads as one.
inline std::string Bytes(std::string_view hex) {
    std::string out;
    for (std::size_t i = 0; i < hex.size();) {
        const char c = hex[i];
        if (c == '\'') {
            const auto end = hex.find('\'', i + 1);
            out.append(hex.substr(i + 1, end - i - 1));
            i = end + 1;
        } else if (std::isxdigit(static_cast<unsigned char>(c))) {
            out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
            i += 2;
        } else {
            ++i;
        }
    }
    return out;
}

// "0a 1b ..." for failure messages.
inline std::string Hex(std::string_view bytes) {
    std::string out;
    char pair[4];
    for (unsigned char c : bytes) {
        std::snprintf(pair, sizeof pair, "%02x ", c);
        out += pair;
    }
    return out;
}

} // namespace NrbfTest
