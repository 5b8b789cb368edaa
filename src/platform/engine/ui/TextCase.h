#pragma once

// Culture-aware case mapping (full Unicode rules through ICU): Greek upper case
// drops the accents as Greek typography does, German sharp s becomes SS,
// Turkish dotted i keeps its dot. Invalid UTF-8 is mapped as U+FFFD.

#include <string>
#include <string_view>

namespace Engine::UI {

class TextCase {
public:
    // culture is a code such as "en-GB" or "el-GR"; empty means the root rules.
    static std::string ToUpper(std::string_view text, std::string_view culture);
    static std::string ToLower(std::string_view text, std::string_view culture);

    // The device's culture as the platform reports it (LC_ALL, LC_MESSAGES or
    // LANG, as "el-GR"), or "en-US" when none is set.
    static std::string DeviceCulture();
};

} // namespace Engine::UI
