/*
 * Finds ICU case maps by culture with a linear search, opening a missing one on demand and owning
 * it through a pointer that closes it.
 */
#include "platform/engine/ui/CaseMaps.h"

#include <unicode/ucasemap.h>

#include "platform/engine/Runtime.h"

namespace Engine::UI {

CaseMaps::CaseMaps() = default;
CaseMaps::~CaseMaps() = default;

void CaseMaps::Closer::operator()(UCaseMap* map) const {
    ucasemap_close(map);
}

CaseMaps::Owned CaseMaps::Open(std::string_view culture) {
    std::string locale(culture);
    // ICU locale names use underscores, so "el-GR" is opened as "el_GR".
    for (char& c : locale)
        if (c == '-')
            c = '_';
    UErrorCode status = U_ZERO_ERROR;
    Owned map(ucasemap_open(locale.c_str(), 0, &status));
    if (U_FAILURE(status))
        return nullptr;
    return map;
}

const UCaseMap* CaseMaps::For(std::string_view culture) {
    for (const Entry& entry : m_Entries)
        if (entry.culture == culture)
            return entry.map.get();
    // A culture ICU refuses is remembered too, so it is not asked again.
    m_Entries.push_back(Entry{std::string(culture), Open(culture)});
    // The pointer stays valid as the list grows: entries may move, but the map they own does not.
    return m_Entries.back().map.get();
}

CaseMaps& CaseMaps::Of(Runtime& runtime) {
    return runtime.Services().GetOrAdd<CaseMaps>();
}

} // namespace Engine::UI
