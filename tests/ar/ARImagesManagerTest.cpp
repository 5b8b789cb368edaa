// The scanner against a loopback back end: the marker database built after
// its 2-second wait, one product fetched per visit with all of its media,
// the hand-over to the template's player, the creator panel, and the way
// back to scanning when something cannot be loaded.

#include <gtest/gtest.h>

#include "ar/ArRig.h"

namespace ArTests {
namespace {

// Helpers shared by the scanner tests. Routes and saved markers are set up first, then the scene
// is built and stepped, since the scanner starts its requests from what it sees during a step.
class Scanner : public TestSupport::RigTest<ArRig> {
protected:
    // The scene started (its first frame ran) with product 7's packaging in view.
    void ScanProduct(int id = 7) {
        // One frame runs before the packaging comes into view. The picture's name is the product
        // id as text, and that id decides which product path is requested.
        BuildScene();
        runtime.Step();
        session->inView = {SimulatedImageSession::Picture(std::to_string(id), {0, 0, 0.5f})};
    }
    // A standing answer for the product's path, used for every request that no queued answer takes
    // first.
    void ServeProduct(const std::string& record, int id = 7) {
        server.Route(ProductPath(id), ScriptedResponse::Text(record, 200, "application/json"));
    }
};

TEST_F(Scanner, AddsTheMarkersThatArrivedWithinTwoSecondsSizedByTheirSummaries) {
    // The summary's 20 becomes a width of 0.2 m. A size of 0 and a missing summary both end as
    // width 0, and such markers are still added.
    AddMarker(7, 20);
    AddMarker(8, 0);
    SavedData::ProductImages["9"] = SavedData::ProductImages["7"]; // no summary
    // Has a summary but no picture yet. The picture is put in after the database was built, so it
    // must not turn up there.
    AddMarker(10, 15, false);
    BuildScene();
    // At 60 frames a second 115 frames fall just short of the 2-second wait, and the 10 after them
    // pass it.
    runtime.StepFrames(115); // 1.9 s
    EXPECT_EQ(session->database.Count(), 0);
    runtime.StepFrames(10);
    ASSERT_EQ(session->database.Count(), 3);
    SavedData::ProductImages["10"] = SavedData::ProductImages["7"]; // too late for this visit
    const std::vector<std::pair<std::string, float>> expected = {
        {"7", 0.2f}, {"8", 0.0f}, {"9", 0.0f}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(session->database.entries[i].name, expected[i].first);
        EXPECT_FLOAT_EQ(session->database.entries[i].widthInMetres, expected[i].second);
    }
    // Two more seconds, long enough for a second round of the wait. The count stays at 3, so the
    // database is built once a visit.
    runtime.StepFrames(120);
    EXPECT_EQ(session->database.Count(), 3);
    EXPECT_TRUE(log->Contains("Added image to database 7,4x4"));
}

TEST_F(Scanner, FetchesTheFirstProductOnceAndIgnoresEveryLaterRecognition) {
    RoutePicture("/m/a.png");
    ServeProduct(ProductJson(7, 1, {AssetJson(1, 0, 5, "/m/a.png")}));
    // Product 8 could be fetched as well, so the zero requests counted below mean it was ignored
    // and not that it failed.
    ServeProduct(ProductJson(8, 2, {AssetJson(2, 0, 5, "/m/a.png")}), 8);
    ScanProduct();
    // One step after the packaging comes into view the request is under way: the overlay is up and
    // the scan hint gone.
    runtime.Step();
    EXPECT_TRUE(scanner->GettingProduct);
    EXPECT_TRUE(OverlayShown());
    EXPECT_FALSE(IsShown(scanner->m_ScanUI));
    ASSERT_TRUE(StepUntil([this] { return scanner->GotProduct; }));
    // Product 7 stays in view beside the new picture, so this covers both a repeated and a second
    // recognition.
    session->inView.push_back(SimulatedImageSession::Picture("8", {0.3f, 0, 0.5f}));
    ASSERT_TRUE(Settle());
    // Gives a late request the time to show up before they are counted.
    runtime.StepFrames(30);
    EXPECT_EQ(RequestsTo(ProductPath(7)), 1u);
    EXPECT_EQ(RequestsTo(ProductPath(8)), 0u);
    EXPECT_EQ(SavedData::Product->id, 7);
    EXPECT_EQ(PlayersOn(), std::vector<int>{1});
    EXPECT_TRUE(log->Contains("MARKER SCANNED 7"));
    EXPECT_TRUE(log->Contains("Downloaded Product 7 with Template 1"));
    EXPECT_NE(DebugText().find("Detected: 7"), std::string::npos);
    EXPECT_NE(DebugText().find("Downloaded productTea"), std::string::npos);
}

// Two pictures (the first with sound) and a video: four downloads, however
// the record orders them; the player comes on with the last.
class ScannerOrder : public Scanner, public testing::WithParamInterface<std::vector<int>> {};

// The order of the assets in the record is the parameter, and the outcome has to be the same for
// each.
TEST_P(ScannerOrder, SwitchesThePlayerOnWithTheLastOfFourDownloads) {
    if (!RouteVideo("/m/v.mp4"))
        GTEST_SKIP() << "the ffmpeg program (with libx264) is needed to make the test video";
    RoutePicture("/m/a.png");
    RoutePicture("/m/b.png", 4, 8);
    RouteSound("/m/a.mp3");
    const std::vector<std::string> assets = {AssetJson(1, 0, 5, "/m/a.png", "/m/a.mp3"),
                                             AssetJson(2, 0, 5, "/m/b.png"),
                                             AssetJson(3, 1, 5, "/m/v.mp4")};
    std::vector<std::string> ordered;
    for (int i : GetParam())
        ordered.push_back(assets[static_cast<std::size_t>(i)]);
    ServeProduct(ProductJson(7, 3, ordered));
    ScanProduct();
    // Stops one download short. Whichever file is still on its way, the overlay must stay and no
    // player may come on.
    ASSERT_TRUE(StepUntil([this] { return scanner->DownloadedAssets == 3; }));
    EXPECT_TRUE(PlayersOn().empty());
    EXPECT_TRUE(OverlayShown());
    ASSERT_TRUE(StepUntil([this] { return scanner->DownloadedAssets == 4; }));
    EXPECT_EQ(PlayersOn(), std::vector<int>{3});
    EXPECT_FALSE(OverlayShown());
    // The four downloads end up as two pictures, one sound and one video, kept apart by kind.
    EXPECT_EQ(SavedData::AssetImages.size(), 2u);
    EXPECT_EQ(SavedData::AssetAudios.size(), 1u);
    ASSERT_EQ(SavedData::AssetVideos.count(3), 1u);
    // The video is kept as a file named after the asset's id, 3, and not after the v.mp4 it was
    // fetched as.
    EXPECT_EQ(std::filesystem::path(SavedData::AssetVideos[3]).filename(), "Video3.mp4");
}

// The numbers are places in the assets list above: as written, reversed, and with the picture that
// has the sound last.
INSTANTIATE_TEST_SUITE_P(Orders, ScannerOrder,
                         testing::Values(std::vector<int>{0, 1, 2}, std::vector<int>{2, 1, 0},
                                         std::vector<int>{1, 2, 0}));

class ScannerTemplate : public Scanner, public testing::WithParamInterface<int> {};

// 0 and 6 are the nearest values outside the range. The media is still downloaded, and the overlay
// must go even though there is no player to hand over to.
TEST_P(ScannerTemplate, OutsideOneToFiveHidesTheOverlayAndSwitchesNoPlayerOn) {
    RoutePicture("/m/a.png");
    ServeProduct(ProductJson(7, GetParam(), {AssetJson(1, 0, 5, "/m/a.png")}));
    ScanProduct();
    ASSERT_TRUE(StepUntil([this] { return scanner->DownloadedAssets == 1; }));
    EXPECT_FALSE(OverlayShown());
    EXPECT_TRUE(PlayersOn().empty());
}

INSTANTIATE_TEST_SUITE_P(Templates, ScannerTemplate, testing::Values(0, 6));

TEST_F(Scanner, FillsTheInfoPanelAtOnceWithoutACreatorPicture) {
    // The record names no creator picture, so the panel has nothing to wait for and its button
    // works as soon as the product is there.
    server.Route(ProductPath(7),
                 ScriptedResponse::Text(ProductJson(7, 1, {AssetJson(1, 2, 5, "/m/model")})));
    ScanProduct();
    ASSERT_TRUE(StepUntil([this] { return scanner->GotProduct; }));
    EXPECT_EQ(Live(scanner->m_InfoName).GetText(), "Ana");
    EXPECT_EQ(Live(scanner->m_InfoDescription).GetText(), "Grower\nana@example.com");
    EXPECT_FALSE(Live(scanner->m_InfoImage).sprite.has_value());
    EXPECT_FALSE(IsShown(scanner->m_InfoImage)); // no empty picture over the frame
    EXPECT_TRUE(Live(scanner->m_InfoButton).IsInteractable());
    Live(scanner->m_InfoButton).Press();
    EXPECT_TRUE(IsShown(scanner->m_InfoPanel));
    Live(scanner->m_CloseInfoButton).Press();
    EXPECT_FALSE(IsShown(scanner->m_InfoPanel));
}

TEST_F(Scanner, ShowsTheCreatorPictureInItsProportionsOnceItArrives) {
    RoutePicture("/m/creator.png", 8, 4);
    ServeProduct(ProductJson(7, 1, {AssetJson(1, 2, 5, "/m/model")}, server.Url("/m/creator.png")));
    ScanProduct();
    // The product or its picture is still loading here, and the info button stays off until the
    // picture has arrived.
    runtime.StepFrames(2);
    EXPECT_FALSE(Live(scanner->m_InfoButton).IsInteractable());
    ASSERT_TRUE(StepUntil([this] { return Live(scanner->m_InfoButton).IsInteractable(); }));
    const auto& sprite = Live(scanner->m_InfoImage).sprite;
    ASSERT_TRUE(sprite && sprite->texture);
    EXPECT_EQ(sprite->texture.Get()->Width(), 8);
    EXPECT_TRUE(IsShown(scanner->m_InfoImage));
    // The picture is 8 by 4, so the frame's ratio has to become 2.
    EXPECT_FLOAT_EQ(Live(scanner->m_InfoImageAspectRatio).aspectRatio, 2.0f);
}

TEST_F(Scanner, ReturnButtonAsksForTheMainScene) {
    BuildScene();
    runtime.Step();
    Live(scanner->m_ReturnButton).Press();
    // The scene change is seen as a name posted to scenePosts.
    EXPECT_EQ(scenePosts, std::vector<std::string>{"Main-New"});
}

// --- where the scan would leave the user stranded ---

// Without a camera nothing can be recognised: a message, whose close goes
// back to the menu, instead of a hint that waits for ever.
TEST_F(Scanner, WithoutACameraSaysSoAndGoesBack) {
    // Set before the scene is built, so the scanner finds the camera stopped from its first frame.
    session->status = Platform::ArSessionStatus::Stopped;
    BuildScene();
    runtime.StepSeconds(2.1); // the database's wait
    EXPECT_EQ(PopUpText(), "There is no camera.");
    EXPECT_FALSE(IsShown(scanner->m_ScanUI));
    EXPECT_EQ(session->database.Count(), 0);
    // The message alone must not leave the scene. The post comes when the user closes it.
    EXPECT_TRUE(scenePosts.empty());
    ClosePopUp();
    EXPECT_EQ(scenePosts, std::vector<std::string>{"Main-New"});
}

// A model asset downloads nothing and is not waited for; its sound is.
TEST_F(Scanner, HandsOverWithoutWaitingForAModelAsset) {
    RouteSound("/m/a.mp3");
    ServeProduct(ProductJson(7, 2, {AssetJson(1, 2, 5, "/m/model", "/m/a.mp3")}));
    ScanProduct();
    ASSERT_TRUE(StepUntil([this] { return !PlayersOn().empty(); }));
    EXPECT_EQ(PlayersOn(), std::vector<int>{2});
    EXPECT_EQ(RequestsTo("/m/model"), 0u);
    // The one download counted is the sound. If the model were counted as something to wait for,
    // the player would not come on.
    EXPECT_EQ(scanner->DownloadedAssets, 1);
}

// Two pictures and two sounds make four arrivals, but the sounds share an address and are stored
// as one clip. Counting stored clips would stop at three and leave the player waiting.
TEST_F(Scanner, CountsEachArrivalOfASharedSoundAndKeepsOneClip) {
    RoutePicture("/m/a.png");
    RouteSound("/m/a.mp3");
    ServeProduct(ProductJson(
        7, 4,
        {AssetJson(1, 0, 5, "/m/a.png", "/m/a.mp3"), AssetJson(2, 0, 5, "/m/a.png", "/m/a.mp3")}));
    ScanProduct();
    ASSERT_TRUE(StepUntil([this] { return !PlayersOn().empty(); }));
    EXPECT_EQ(scanner->DownloadedAssets, 4);
    EXPECT_EQ(RequestsTo("/m/a.mp3"), 2u);
    EXPECT_EQ(SavedData::AssetAudios.size(), 1u);
}

// One way for a scan to fail, with the message it must show. With both flags false the product
// loads and it is the media download that fails.
struct Stranding {
    const char* name;
    bool productFails;
    bool noAssets;
    const char* text;

    // Lets GoogleTest print the case by its name instead of the bytes of the struct.
    friend void PrintTo(const Stranding& s, std::ostream* out) { *out << s.name; }
};

class ScannerFailure : public Scanner, public testing::WithParamInterface<Stranding> {};

// The user gets a message; its close goes back to scanning, and the same
// packaging is fetched again.
TEST_P(ScannerFailure, PutsUpAMessageWhoseCloseResumesScanning) {
    const Stranding& c = GetParam();
    RoutePicture("/m/a.png");
    const std::string good = ProductJson(7, 5, {AssetJson(1, 0, 5, "/m/a.png")});
    // The queued answer serves the first request and the standing route from ServeProduct the next
    // one, so the first try fails and the second succeeds.
    if (c.productFails)
        server.Enqueue(ProductPath(7), ScriptedResponse::Text("{}", 500));
    else if (c.noAssets)
        server.Enqueue(ProductPath(7), ScriptedResponse::Text(ProductJson(7, 5, {})));
    else
        server.Enqueue(ProductPath(7), ScriptedResponse::Text(
                                           ProductJson(7, 5, {AssetJson(1, 0, 5, "/m/missing")})));
    server.Route("/m/missing", ScriptedResponse::Text("gone", 404));
    ServeProduct(good);
    ScanProduct();
    EXPECT_EQ(PopUpText(), c.text);
    EXPECT_FALSE(OverlayShown());
    EXPECT_TRUE(PlayersOn().empty());
    runtime.StepFrames(30); // still in view: nothing is fetched while the message is up
    EXPECT_EQ(RequestsTo(ProductPath(7)), 1u);

    // The state is checked before another step runs. The packaging is still in view, so the next
    // steps start the second fetch and fill these fields again.
    ClosePopUp();
    EXPECT_TRUE(IsShown(scanner->m_ScanUI));
    EXPECT_FALSE(scanner->GotProduct);
    EXPECT_EQ(scanner->DownloadedAssets, 0);
    EXPECT_FALSE(SavedData::Product.has_value());
    ASSERT_TRUE(StepUntil([this] { return !PlayersOn().empty(); }));
    EXPECT_EQ(RequestsTo(ProductPath(7)), 2u);
    EXPECT_EQ(PlayersOn(), std::vector<int>{5});
    // 1 and not more: nothing counted during the failed try is carried over.
    EXPECT_EQ(scanner->DownloadedAssets, 1);
}

// The last argument makes each case's name part of the test's name, where GoogleTest allows no
// spaces, so the names are written as one word.
INSTANTIATE_TEST_SUITE_P(
    Strandings, ScannerFailure,
    testing::Values(Stranding{"ProductRequest", true, false, "The product could not be loaded."},
                    Stranding{"NoAssets", false, true, "This product has no presentation."},
                    Stranding{"MediaDownload", false, false,
                              "The presentation could not be loaded."}),
    [](const testing::TestParamInfo<Stranding>& p) { return p.param.name; });

} // namespace
} // namespace ArTests
