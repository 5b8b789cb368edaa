/*
 * Defines a two-value enum and the engine's name table for it; a new enumerator needs a matching
 * entry there.
 */
#pragma once

#include "platform/engine/Field.h"

namespace Brindle::Framework::Data {

enum class PresentationTemplate : std::int32_t { template0 = 0, template1 = 1 };

} // namespace Brindle::Framework::Data

template <> struct Engine::EnumInfo<Brindle::Framework::Data::PresentationTemplate> {
    static constexpr EnumEntry entries[] = {{"template0", 0}, {"template1", 1}};
};
