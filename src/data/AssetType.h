#pragma once

#include "platform/engine/Field.h"

namespace Brindle::Framework::Data {

// What a presentation asset's url holds; nothing is downloaded for a model.
enum class AssetType : std::int32_t { image = 0, video = 1, model = 2 };

} // namespace Brindle::Framework::Data

template <> struct Engine::EnumInfo<Brindle::Framework::Data::AssetType> {
    static constexpr EnumEntry entries[] = {{"image", 0}, {"video", 1}, {"model", 2}};
};
