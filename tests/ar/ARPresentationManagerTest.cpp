// The single-screen player: the first asset 7 s longer, the next for its
// duration, then the main scene; it presents once.

#include <gtest/gtest.h>

#include "ar/ArRig.h"

namespace ArTests {
namespace {

using Brindle::Framework::Data::AssetType;
using Brindle::Framework::Data::Product;
using Brindle::Framework::Data::ProductAsset;

class SingleScreen : public TestSupport::RigTest<ArRig> {
protected:
    // Makes one image asset per duration, with ids from 1 upwards: {5, 3} gives asset 1 for 5 s
    // and asset 2 for 3 s. An empty list gives a product without assets.
    void SetProduct(std::vector<int> durations) {
        Product product;
        product.title = "Tea";
        std::vector<ProductAsset> assets;
        for (std::size_t i = 0; i < durations.size(); ++i) {
            ProductAsset asset;
            asset.id = static_cast<int>(i) + 1;
            asset.type = AssetType::image;
            asset.duration = durations[i];
            SavedData::AssetImages[asset.id] = std::make_shared<Engine::Texture2D>(
                2, 2, Engine::Texture2D::Level(16, std::uint8_t{90}));
            assets.push_back(asset);
        }
        product.productAssets = std::move(assets);
        SavedData::Product = product;
    }
    // Virtual seconds until the player's index moves past `index`.
    double SecondsOn(ARPresentationManager& player, int index) {
        const double from = runtime.GetTime().Now();
        // A scene change ends the wait too, since the last asset leads to the menu. At the limit
        // of 2000 frames the result is about 33 s, which fails the caller's check.
        StepUntil([&] { return player.m_Index > index || !scenePosts.empty(); }, 2000);
        return runtime.GetTime().Now() - from;
    }
};

TEST_F(SingleScreen, ShowsTheFirstAssetSevenSecondsLongerThenReturnsToTheMenu) {
    SetProduct({5, 3});
    ARPresentationManager& player = BuildSingleScreen();
    player.SetupPresentation();
    EXPECT_EQ(Live(player.m_Title).GetText(), "Tea");
    // 5 s plus the extra 7 make 12; the second asset gets its plain 3 s.
    EXPECT_NEAR(SecondsOn(player, 0), 12.0, 1.5 / 60);
    EXPECT_TRUE(scenePosts.empty());
    EXPECT_NEAR(SecondsOn(player, 1), 3.0, 1.5 / 60);
    EXPECT_EQ(scenePosts, std::vector<std::string>{"Main-New"});
}

TEST_F(SingleScreen, ASecondStartDoesNothing) {
    SetProduct({1});
    ARPresentationManager& player = BuildSingleScreen();
    player.SetupPresentation();
    runtime.StepFrames(60);
    player.SetupPresentation();
    EXPECT_EQ(player.m_Index, 0);
    // The single asset lasts 1 + 7 = 8 s. One second has passed before the second call, so these 8
    // s carry the test beyond its end. Comparing the whole list shows that the menu was asked for
    // once.
    runtime.StepFrames(8 * 60);
    EXPECT_EQ(scenePosts, std::vector<std::string>{"Main-New"});
    EXPECT_EQ(player.m_Index, 1);
}

TEST_F(SingleScreen, AProductWithoutAssetsReturnsToTheMenuAtOnce) {
    SetProduct({});
    BuildSingleScreen().SetupPresentation();
    // No frame is stepped, so the post must come from within the call itself.
    EXPECT_EQ(scenePosts, std::vector<std::string>{"Main-New"});
}

} // namespace
} // namespace ArTests
