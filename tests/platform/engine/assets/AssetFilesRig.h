#pragma once

// A headless runtime whose assets are read from a scratch resources folder,
// with the picture and sound loaders registered, and files written there at
// test time.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/engine/Assets.h"
#include "platform/engine/assets/MediaAssets.h"
#include "support/RuntimeRig.h"
#include "support/ScratchFolder.h"
#include "support/TestPictures.h"
#include "support/TestSounds.h"

namespace AssetTests {

class AssetFilesRig : public TestSupport::RuntimeRig {
public:
    AssetFilesRig() {
        runtime.GetAssets().SetRoot(folder.Path());
        Engine::RegisterMediaAssets(runtime.GetAssets());
    }

    Engine::Assets& Assets() { return runtime.GetAssets(); }

    std::string WriteResource(const std::string& assetPath, const std::string& bytes) const {
        folder.Write(assetPath, bytes);
        return assetPath;
    }
    // A PNG of four coloured quadrants (see TestPictures::Quadrants).
    std::string WritePicture(const std::string& assetPath, int width = 8, int height = 4) const {
        const auto png = TestSupport::TestPictures::QuadrantsPng(width, height);
        return WriteResource(assetPath, std::string(png.begin(), png.end()));
    }
    std::string WriteTone(const std::string& assetPath, double seconds) const {
        return WriteResource(assetPath, TestSupport::TestSounds::Tone(seconds));
    }

    // An asset the test needs; a missing one ends the test binary loudly.
    template <class T> T& Load(const std::string& assetPath) {
        T* asset = Assets().Load<T>(assetPath);
        if (!asset) {
            ADD_FAILURE() << "the asset '" << assetPath << "' the test needs cannot be loaded";
            std::abort();
        }
        return *asset;
    }

    TestSupport::ScratchFolder folder{"brindle-assets"};
};

} // namespace AssetTests
