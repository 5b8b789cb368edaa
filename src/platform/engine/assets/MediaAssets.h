#pragma once

namespace Engine {

class Assets;

// Registers the loaders of the assets read from picture and sound files
// (TextureAsset, AudioClipAsset). Registering twice is harmless.
void RegisterMediaAssets(Assets& assets);

} // namespace Engine
