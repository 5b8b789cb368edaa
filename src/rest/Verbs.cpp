/*
 * Finds a verb's name by scanning the enum table; a number outside it gives GET.
 */
#include "rest/Verbs.h"

namespace Vantor::Rest {

std::string_view VerbName(Verbs verb) {
    for (const auto& entry : Engine::EnumInfo<Verbs>::entries)
        if (entry.value == static_cast<std::int64_t>(verb))
            return entry.name;
    return "GET";
}

} // namespace Vantor::Rest
