/*
 * Checks the static picture maps of SavedData, keyed by an id written in decimal. AddImage only
 * notes an address and an empty entry, PopulateProductImages requests what is missing and reports
 * once all of it is settled, and AddShopImage starts its download itself. Pictures arrive only
 * while the rig steps the request queue, so tests act, step, and then compare the maps with the
 * requests the local server recorded.
 */
#include "data/SavedData.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/engine/Texture2D.h"
#include "support/RestRig.h"
#include "support/TestHttpServer.h"
#include "support/TestPictures.h"

using Brindle::Framework::Data::SavedData;
using TestSupport::RestRig;
using TestSupport::ScriptedResponse;
using TestSupport::TestHttpServer;

namespace {

class SavedDataTest : public testing::Test {
protected:
    // The data is static and outlives the fixture, so it is cleared before the test as well as
    // after it.
    void SetUp() override {
        SavedData::Reset();
        // The pictures are 4, 8 and 12 pixels wide, so a texture's width tells which marker it
        // came from.
        for (int i = 1; i <= 3; ++i)
            server.Route("/marker" + std::to_string(i) + ".png",
                         ScriptedResponse::Bytes(TestSupport::TestPictures::QuadrantsPng(4 * i, 4),
                                                 "image/png"));
    }
    void TearDown() override { SavedData::Reset(); }

    std::string Marker(int i) const { return server.Url("/marker" + std::to_string(i) + ".png"); }

    // Lets the queue run until it has nothing left to do.
    void Settle() {
        rig.StepUntil([&] {
            return rig.manager->Queue()->QueuedCalls() == 0 &&
                   !rig.manager->Queue()->CurrentRequest();
        });
        // The condition is never met, so this uses up its whole limit of 5 and gives a late
        // callback or a surplus request the chance to show.
        rig.StepUntil([] { return false; }, 5);
    }

    // Must be declared before the rig, whose initializer asks the server for its address.
    TestHttpServer server;
    RestRig rig{server.Url("")};
};

TEST_F(SavedDataTest, StartsEmpty) {
    EXPECT_EQ(SavedData::MinigameCouponId, 0);
    EXPECT_EQ(SavedData::StoryCouponId, 0);
    EXPECT_FALSE(SavedData::MinigameImage);
    EXPECT_FALSE(SavedData::Product.has_value());
    EXPECT_TRUE(SavedData::ProductImages.empty());
    EXPECT_TRUE(SavedData::ShopImages.empty());
    EXPECT_TRUE(SavedData::ChosenShops.empty());
    EXPECT_TRUE(SavedData::CheckProductImages()) << "an empty map counts as complete";
}

TEST_F(SavedDataTest, AddImageKeepsTheFirstAddressUnderTheDecimalKey) {
    SavedData::AddImage(7, "http://first");
    SavedData::AddImage(7, "http://second");
    ASSERT_EQ(SavedData::ProductImages.size(), 1u);
    ASSERT_EQ(SavedData::ProductMarkers.size(), 1u);
    EXPECT_EQ(SavedData::ProductMarkers.at("7"), "http://first");
    // The key exists before its picture does. The null entry is what makes CheckProductImages
    // report the set as incomplete.
    EXPECT_TRUE(SavedData::ProductImages.contains("7"));
    EXPECT_FALSE(SavedData::ProductImages.at("7"));
    EXPECT_FALSE(SavedData::CheckProductImages());
}

TEST_F(SavedDataTest, NothingMissingCompletesAtOnceWithoutRequests) {
    int completions = 0;
    SavedData::PopulateProductImages([&] { ++completions; });
    // Nothing was stepped in between, so the completion ran inside the call.
    EXPECT_EQ(completions, 1);

    SavedData::AddImage(1, Marker(1));
    // Putting a texture in by hand makes the entry present, although its address is known and
    // could be fetched.
    SavedData::ProductImages["1"] = std::make_shared<Engine::Texture2D>(2, 2);
    SavedData::PopulateProductImages([&] { ++completions; });
    EXPECT_EQ(completions, 2);
    SavedData::PopulateProductImages(nullptr);
    Settle();
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(SavedDataTest, CompletesOnceWhenTheLastMissingPictureArrives) {
    // Added out of order, so that the request order checked below cannot simply be the order of
    // adding.
    for (int id : {3, 1, 2})
        SavedData::AddImage(id, Marker(id));
    int completions = 0;
    std::size_t presentAtCompletion = 0;
    SavedData::PopulateProductImages([&] {
        ++completions;
        // Counted inside the callback to show that all three pictures are already in the map when
        // completion is reported.
        for (const auto& [key, picture] : SavedData::ProductImages)
            presentAtCompletion += picture ? 1 : 0;
    });
    EXPECT_EQ(completions, 0) << "downloads answer later";
    ASSERT_TRUE(rig.StepUntil([&] { return completions > 0; }));
    // Goes on after the first completion, so that a second one would be noticed.
    Settle();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(presentAtCompletion, 3u);
    EXPECT_EQ(server.RequestCount(), 3u);
    // Requested in map order of the decimal keys.
    const auto requests = server.Requests();
    EXPECT_EQ(requests[0].path, "/marker1.png");
    EXPECT_EQ(requests[2].path, "/marker3.png");
    ASSERT_TRUE(SavedData::ProductImages.at("2"));
    EXPECT_EQ(SavedData::ProductImages.at("2")->Width(), 8);
    EXPECT_TRUE(SavedData::CheckProductImages());
}

TEST_F(SavedDataTest, AFailedPictureIsLoggedAndCountsAsSettled) {
    SavedData::AddImage(1, Marker(1));
    // No route exists for this path yet, so the download fails until one is added further down.
    SavedData::AddImage(9, server.Url("/missing.png"));
    int completions = 0;
    SavedData::PopulateProductImages([&] { ++completions; });
    ASSERT_TRUE(rig.StepUntil([&] { return completions > 0; }));
    Settle();
    EXPECT_EQ(completions, 1) << "the failure settles its request instead of holding the caller";
    EXPECT_TRUE(SavedData::ProductImages.at("1"));
    EXPECT_FALSE(SavedData::ProductImages.at("9"));
    EXPECT_FALSE(SavedData::CheckProductImages());
    EXPECT_TRUE(rig.log->Contains("Picture download failed"));

    // A later populate fetches only what is still missing.
    server.Route("/missing.png", ScriptedResponse::Bytes(
                                     TestSupport::TestPictures::QuadrantsJpeg(8, 8), "image/jpeg"));
    SavedData::PopulateProductImages([&] { ++completions; });
    ASSERT_TRUE(rig.StepUntil([&] { return completions == 2; }));
    // Two requests from the first round and one for id 9; the picture of id 1 is not fetched
    // again.
    EXPECT_EQ(server.RequestCount(), 3u);
    EXPECT_TRUE(SavedData::CheckProductImages());
}

TEST_F(SavedDataTest, AShopPictureIsDownloadedOnce) {
    SavedData::AddShopImage(4, Marker(2));
    // The entry made by the first call is still null here, yet it is enough to stop a second
    // download and to keep the first address.
    SavedData::AddShopImage(4, Marker(3));
    ASSERT_EQ(SavedData::ShopImages.size(), 1u);
    EXPECT_FALSE(SavedData::ShopImages.at("4"));
    ASSERT_TRUE(rig.StepUntil([] { return SavedData::ShopImages.at("4") != nullptr; }));
    Settle();
    EXPECT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(server.Requests()[0].path, "/marker2.png");
    EXPECT_EQ(SavedData::ShopImages.at("4")->Width(), 8);
    // Asked again now that the picture is present, which must not cause a request either.
    SavedData::AddShopImage(4, Marker(2));
    Settle();
    EXPECT_EQ(server.RequestCount(), 1u);
}

} // namespace
