#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/json/Json.h"

namespace BrindleFuzz {

// Reads the text into a fresh record and never crashes or hangs on any text.
template <class T> bool ReadOnly(std::string_view text, T& record, Platform::JsonReadMode mode) {
    return static_cast<bool>(Platform::Json::Read(text, record, mode));
}

// Reads the text into a fresh record; a record that was read must write to text
// that reads back to the same record (same text on a second write). Only for
// records whose written keys are the keys read: a declared JSON name replaces
// the member name when reading, while the writer uses member names.
template <class T> void ReadAndRoundTrip(std::string_view text, Platform::JsonReadMode mode) {
    T record{};
    if (!ReadOnly(text, record, mode))
        return;
    const std::string written = Platform::Json::Write(record);
    T again{};
    if (!Platform::Json::Read(written, again, mode))
        std::abort();
    if (Platform::Json::Write(again) != written)
        std::abort();
}

} // namespace BrindleFuzz
