/*
 * Maps text to upper or lower case through ICU and reads the device's culture from the
 * environment. ToUpper and ToLower differ only in the ICU function they hand to MapIn, which finds
 * the culture's map and passes both on to Map. When there is no map or ICU fails, the caller gets
 * the repaired text with its case unchanged.
 */
#include "platform/engine/ui/TextCase.h"

#include <cstdlib>

#include <unicode/ucasemap.h>

#include "platform/engine/Runtime.h"
#include "platform/engine/ui/CaseMaps.h"
#include "platform/engine/ui/Utf8.h"

namespace Engine::UI {

namespace {

using MapFunction = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

std::string Map(std::string_view text, const UCaseMap* map, MapFunction function) {
    const std::string input = Utf8::Sanitize(text);
    if (!map)
        return input;
    // Mapping can lengthen text (the two bytes of U+0149 become three in upper case), hence the
    // spare 16. On overflow ICU returns the length it needs, and the second attempt gets exactly
    // that.
    std::string out(input.size() + 16, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = function(map, out.data(), static_cast<int32_t>(out.size()),
                                        input.data(), static_cast<int32_t>(input.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.assign(static_cast<std::size_t>(length), '\0');
            continue;
        }
        // A result that fills the buffer exactly has no room for a closing zero; ICU only warns
        // about that, and U_FAILURE lets warnings through.
        if (U_FAILURE(status))
            return input;
        out.resize(static_cast<std::size_t>(length));
        return out;
    }
    return input;
}

// Inside a runtime the culture's map is kept by the runtime (lookups happen
// per label and per key); outside one it is opened for the call.
std::string MapIn(std::string_view text, std::string_view culture, MapFunction function) {
    if (Runtime* runtime = Runtime::Current())
        return Map(text, CaseMaps::Of(*runtime).For(culture), function);
    CaseMaps::Owned map = CaseMaps::Open(culture);
    return Map(text, map.get(), function);
}

} // namespace

std::string TextCase::ToUpper(std::string_view text, std::string_view culture) {
    return MapIn(text, culture, &ucasemap_utf8ToUpper);
}

std::string TextCase::ToLower(std::string_view text, std::string_view culture) {
    return MapIn(text, culture, &ucasemap_utf8ToLower);
}

std::string TextCase::DeviceCulture() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value)
            continue;
        std::string culture(value);
        // el_GR.UTF-8 is cut at the dot to el_GR, and the loop below makes it el-GR.
        culture = culture.substr(0, culture.find_first_of(".@"));
        // Ends the search without trying later variables: LC_ALL=C gives en-US even when LANG
        // names a culture.
        if (culture == "C" || culture == "POSIX")
            break;
        for (char& c : culture)
            if (c == '_')
                c = '-';
        return culture;
    }
    return "en-US";
}

} // namespace Engine::UI
