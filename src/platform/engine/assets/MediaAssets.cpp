/*
 * Gathers the texture and audio clip loader registrations into one call, so a caller needs no
 * asset headers.
 */
#include "platform/engine/assets/MediaAssets.h"

#include "platform/engine/Assets.h"
#include "platform/engine/assets/AudioClipAsset.h"
#include "platform/engine/assets/TextureAsset.h"

namespace Engine {

void RegisterMediaAssets(Assets& assets) {
    TextureAsset::RegisterLoader(assets);
    AudioClipAsset::RegisterLoader(assets);
}

} // namespace Engine
