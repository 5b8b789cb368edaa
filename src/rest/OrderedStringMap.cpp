/*
 * Keeps name and value pairs in a vector and searches it linearly, comparing names exactly, case
 * included.
 */
#include "rest/OrderedStringMap.h"

#include <algorithm>

namespace Vantor::Rest {

void OrderedStringMap::Set(std::string_view name, std::string_view value) {
    auto it = std::find_if(m_Entries.begin(), m_Entries.end(),
                           [&](const Entry& entry) { return entry.first == name; });
    if (it != m_Entries.end()) {
        it->second = value;
        return;
    }
    m_Entries.emplace_back(std::string(name), std::string(value));
}

// Returns null for an unknown name. The pointer must not be kept across Set, which can move the
// entries.
const std::string* OrderedStringMap::Find(std::string_view name) const {
    for (const auto& entry : m_Entries)
        if (entry.first == name)
            return &entry.second;
    return nullptr;
}

} // namespace Vantor::Rest
