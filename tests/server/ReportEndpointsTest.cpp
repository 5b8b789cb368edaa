/*
 * Drives the endpoints through which a signed-in user reports things: picture stories, game
 * achievements, analytics events and discount codes. Each test sends HTTP requests to an
 * in-process back end with the access token from SetUp, then reads the store directly to see what
 * was kept. Refused requests are checked twice, by their status and by the store or the points
 * total being unchanged. The story tests also look at the upload folder, since a picture lives
 * there as a file and the store holds only its name and details.
 */
#include "server/TestBackEnd.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

namespace ServerTests {
namespace {

using Brindle::Server::Store;
using Json = TestBackEnd::Json;

const std::string kBoundary = "brindle-test-boundary-0123";
const std::string kMultipart = "multipart/form-data; boundary=" + kBoundary;

// The app's story body: one part with a file name and no field name.
std::string StoryBody(const std::string& bytes, const std::string& filename = "photo.jpg") {
    // Each delimiter line is "--" plus the boundary, and the last one has a further "--" at its
    // end. The CRLF before the closing delimiter belongs to the delimiter, so the picture is
    // exactly the bytes given.
    return "--" + kBoundary + "\r\nContent-Disposition: form-data; filename=\"" + filename +
           "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n--" + kBoundary +
           "--\r\n";
}

// Binary mode and a stream copy keep CRLF pairs and zero bytes as they are, so the result can be
// compared byte for byte with what was uploaded.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class ReportEndpointsTest : public ::testing::Test {
protected:
    // A cap of 64 KiB (65536 bytes) lets the size test cross the limit with small bodies.
    ReportEndpointsTest()
        : backEnd([](Brindle::Server::ServerConfig& c) { c.maxStoryBytes = 64 * 1024; }) {}

    void SetUp() override {
        // Only products 5 and 6 exist, so tests use ids such as 99 and 77 to get a 404.
        for (const std::int64_t id : {5, 6}) {
            Store::Product product;
            product.id = id;
            backEnd.store->UpsertProduct(product);
        }
        Store::Shop shop;
        shop.id = 2;
        // Stored in upper case on purpose: the discount test sends the same beacon in lower case
        // and expects this shop to be found.
        shop.beaconId = "C4:7C:8D:6A:12:02";
        backEnd.store->UpsertShop(shop);
        session = backEnd.SignedInUser("alice");
        accountId = backEnd.store->FindAccountByUsername("alice")->id;
    }

    // The query is sent as given, so callers must percent-encode the caption themselves. The
    // content type can be replaced to send a header that does not fit the body.
    httplib::Result PostStory(const std::string& query, const std::string& body,
                              const std::string& contentType = kMultipart) {
        return backEnd.PostRaw("/api/v2/gamification/product/story/create?" + query, body,
                               contentType, session.access);
    }

    TestBackEnd backEnd;
    TestBackEnd::Tokens session;
    std::int64_t accountId{0};
};

TEST_F(ReportEndpointsTest, StoryKeepsThePictureWithItsCaptionAndProduct) {
    // The bytes include CRLFs and a line starting with "--", so a parser that ends the part at
    // anything less than the full delimiter would cut the picture short and fail the comparison
    // below.
    std::string picture = "\xFF\xD8\xFF\xE0 not really a jpeg \r\n--not-the-boundary\r\n";
    picture += std::string(5000, '\x7f');
    // The caption as the app percent-encodes it: "Fish & chips #1 ok?".
    const auto answer = PostStory("productId=5&caption=Fish%20%26%20chips%20%231%20ok%3F",
                                  StoryBody(picture, "IMG_0042.JPG"));
    ASSERT_TRUE(HasStatus(answer, 200));
    const auto stories = backEnd.store->ListStories();
    ASSERT_EQ(stories.size(), 1u);
    EXPECT_EQ(stories[0].accountId, accountId);
    EXPECT_EQ(stories[0].productId, 5);
    EXPECT_EQ(stories[0].caption, "Fish & chips #1 ok?");
    EXPECT_EQ(stories[0].originalFilename, "IMG_0042.JPG");
    EXPECT_EQ(stories[0].size, static_cast<std::int64_t>(picture.size()));
    // storedFile is relative to the upload folder, so the two have to be joined to find the
    // picture.
    EXPECT_EQ(ReadFile(std::filesystem::path(backEnd.config.uploadDir) / stories[0].storedFile),
              picture);
}

TEST_F(ReportEndpointsTest, StoryFileNameCannotLeaveTheUploadFolder) {
    ASSERT_TRUE(
        HasStatus(PostStory("productId=5&caption=x", StoryBody("abc", "../../outside.jpg")), 200));
    // The upload is accepted rather than refused: "../../outside.jpg" is reduced to its last
    // component, "outside.jpg", for the recorded name.
    const auto stories = backEnd.store->ListStories();
    ASSERT_EQ(stories.size(), 1u);
    EXPECT_EQ(stories[0].originalFilename, "outside.jpg");
    // A path equal to its own filename() has no directory part, so joining it to the upload folder
    // cannot lead elsewhere.
    EXPECT_EQ(std::filesystem::path(stories[0].storedFile).filename().string(),
              stories[0].storedFile);
    EXPECT_FALSE(std::filesystem::exists(backEnd.dir / "outside.jpg"));
    EXPECT_FALSE(std::filesystem::exists(backEnd.dir.parent_path() / "outside.jpg"));
}

TEST_F(ReportEndpointsTest, StoryAtTheCapIsTakenAndAboveItRefused) {
    // The cap applies to the picture, not the whole body: a picture of exactly 65536 bytes passes
    // although its multipart framing makes the request longer, while 65537 bytes gets 413.
    const auto cap = static_cast<std::size_t>(backEnd.config.maxStoryBytes);
    EXPECT_TRUE(
        HasStatus(PostStory("productId=5&caption=max", StoryBody(std::string(cap, 'a'))), 200));
    EXPECT_TRUE(
        HasStatus(PostStory("productId=5&caption=big", StoryBody(std::string(cap + 1, 'a'))), 413));
    // A body far above the cap is cut off without being read whole.
    const auto huge = PostStory("productId=5&caption=huge", StoryBody(std::string(cap * 40, 'a')));
    // Checks that a response arrived at all before it is dereferenced. The body holds 40 * 65536 =
    // 2621440 picture bytes, and the client must still receive the 413 instead of just a broken
    // connection.
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->status, 413);
    // Only the story exactly at the cap was stored; neither refused one left a record.
    EXPECT_EQ(backEnd.store->ListStories().size(), 1u);
}

// One refused request. The name becomes part of the test's name, so it must be unique and made of
// letters and digits, as GoogleTest requires.
struct BadStoryCase {
    const char* name;
    std::string query;
    std::string body;
    std::string contentType;
    int status;
};

class BadStoryTest : public ReportEndpointsTest,
                     public ::testing::WithParamInterface<BadStoryCase> {};

TEST_P(BadStoryTest, IsRefusedAndNothingStored) {
    const auto answer = PostStory(GetParam().query, GetParam().body, GetParam().contentType);
    ASSERT_TRUE(HasStatus(answer, GetParam().status));
    const Json body = TestBackEnd::ParseJson(answer);
    // The JSON body repeats the HTTP status in "Code". The default of 0 makes a missing field fail
    // the comparison.
    EXPECT_EQ(body.value("Code", 0), GetParam().status);
    EXPECT_FALSE(body.value("Message", "").empty());
    EXPECT_TRUE(backEnd.store->ListStories().empty());
    // The folder may be absent or present but empty; either way no partly received picture has
    // been left behind.
    EXPECT_FALSE(std::filesystem::exists(backEnd.config.uploadDir) &&
                 !std::filesystem::is_empty(backEnd.config.uploadDir));
}

// All cases but the first expect 400; UnknownProduct is well formed and gets 404. The quoted id
// decodes to "5' OR 1=1", which must not be read as 5. Truncated drops 20 of the 34 characters of
// the closing delimiter and its line breaks, leaving "\r\n--brindle-te", so the end of the picture
// is never marked. In CaptionNotUtf8, the bytes FF and FE cannot occur in UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Bodies, BadStoryTest,
    ::testing::Values(
        BadStoryCase{"UnknownProduct", "productId=99&caption=x", StoryBody("abc"), kMultipart, 404},
        BadStoryCase{"ProductNotANumber", "productId=5%27%20OR%201%3D1&caption=x", StoryBody("abc"),
                     kMultipart, 400},
        BadStoryCase{"NoProduct", "caption=x", StoryBody("abc"), kMultipart, 400},
        BadStoryCase{"EmptyPicture", "productId=5&caption=x", StoryBody(""), kMultipart, 400},
        BadStoryCase{"NotMultipart", "productId=5&caption=x", "abc", "application/octet-stream",
                     400},
        BadStoryCase{"NoBoundary", "productId=5&caption=x", StoryBody("abc"), "multipart/form-data",
                     400},
        BadStoryCase{"OtherBoundary", "productId=5&caption=x", StoryBody("abc"),
                     "multipart/form-data; boundary=something-else", 400},
        BadStoryCase{"Truncated", "productId=5&caption=x",
                     StoryBody("abcdef").substr(0, StoryBody("abcdef").size() - 20), kMultipart,
                     400},
        BadStoryCase{"NoClosingDelimiter", "productId=5&caption=x",
                     "--" + kBoundary +
                         "\r\nContent-Disposition: form-data; filename=\"a.jpg\"\r\n\r\nabc",
                     kMultipart, 400},
        BadStoryCase{"PartWithoutFileName", "productId=5&caption=x",
                     "--" + kBoundary +
                         "\r\nContent-Disposition: form-data; name=\"file\"\r\n\r\nabc\r\n--" +
                         kBoundary + "--\r\n",
                     kMultipart, 400},
        BadStoryCase{"TwoParts", "productId=5&caption=x",
                     "--" + kBoundary +
                         "\r\nContent-Disposition: form-data; filename=\"a.jpg\"\r\n\r\nabc\r\n--" +
                         kBoundary +
                         "\r\nContent-Disposition: form-data; filename=\"b.jpg\"\r\n\r\ndef\r\n--" +
                         kBoundary + "--\r\n",
                     kMultipart, 400},
        BadStoryCase{"UnterminatedQuote", "productId=5&caption=x",
                     "--" + kBoundary +
                         "\r\nContent-Disposition: form-data; filename=\"a.jpg\r\n\r\nabc\r\n--" +
                         kBoundary + "--\r\n",
                     kMultipart, 400},
        BadStoryCase{"CaptionNotUtf8", "productId=5&caption=%FF%FE", StoryBody("abc"), kMultipart,
                     400}),
    [](const ::testing::TestParamInfo<BadStoryCase>& c) { return std::string(c.param.name); });

TEST_F(ReportEndpointsTest, AchievementsAddPointsToTheAccount) {
    // Takes the values as text so that the same helper can send malformed numbers.
    const auto post = [&](const std::string& product, const std::string& points,
                          const std::string& time) {
        return backEnd.PostForm(
            "/api/v2/gamification/product/gameachievement/create",
            {{"ProductId", product}, {"PlayTime", time}, {"AchievementPoints", points}},
            session.access);
    };
    ASSERT_TRUE(HasStatus(post("5", "40", "75"), 200));
    ASSERT_TRUE(HasStatus(post("6", "2", "3"), 200));
    // Points accumulate across products: 40 for product 5 and 2 for product 6 give 42.
    EXPECT_EQ(backEnd.store->FindAccountById(accountId)->achievementPoints, 42);
    // Each row breaks one field: negative, non-numeric, too large for 32 bits or fractional
    // points, an empty time, and an empty product.
    for (const auto& [product, points, time] :
         std::vector<std::tuple<std::string, std::string, std::string>>{{"5", "-10", "3"},
                                                                        {"5", "ten", "3"},
                                                                        {"5", "10", ""},
                                                                        {"5", "99999999999", "3"},
                                                                        {"5", "1.5", "3"},
                                                                        {"", "10", "3"}}) {
        EXPECT_TRUE(HasStatus(post(product, points, time), 400)) << points << "/" << time;
    }
    // The form is valid here and only the product is unknown, hence 404 and not 400.
    EXPECT_TRUE(HasStatus(post("99", "10", "3"), 404));
    // Still 42, so none of the refused reports added or subtracted points.
    EXPECT_EQ(backEnd.store->FindAccountById(accountId)->achievementPoints, 42);
}

TEST_F(ReportEndpointsTest, AnalyticsEventsAreRecorded) {
    ASSERT_TRUE(HasStatus(backEnd.PostForm("/api/v2/analytics/log/create",
                                           {{"ProductId", "6"}, {"Action", "View.Product"}},
                                           session.access),
                          200));
    // Without an Action the event is refused, and the count of one below shows it was not
    // recorded.
    EXPECT_TRUE(HasStatus(
        backEnd.PostForm("/api/v2/analytics/log/create", {{"ProductId", "6"}}, session.access),
        400));
    const auto events = backEnd.store->ListEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].accountId, accountId);
    EXPECT_EQ(events[0].productId, 6);
    EXPECT_EQ(events[0].action, "View.Product");
}

TEST_F(ReportEndpointsTest, DiscountCodesAreUniqueAndRecordedWithTheShop) {
    std::set<std::string> codes;
    // The remainder of i by 4 picks the case: 1 sends the shop's beacon, 3 an unknown one, and 0
    // and 2 none. Odd i uses product 5 and even i product 6, so 40 rounds give 10 known, 10
    // unknown and 20 absent beacons.
    for (int i = 0; i < 40; ++i) {
        TestBackEnd::Form form{{"ProductId", i % 2 ? "5" : "6"}};
        if (i % 4 == 1) {
            form.emplace_back("BeaconId", "c4:7c:8d:6a:12:02");
        } else if (i % 4 == 3) {
            form.emplace_back("BeaconId", "00:00:00:00:00:00");
        }
        const auto answer = backEnd.PostForm("/api/v2/discount/create", form, session.access);
        ASSERT_TRUE(HasStatus(answer, 200));
        Json body = TestBackEnd::ParseJson(answer);
        EXPECT_EQ(body.value("productId", 0), i % 2 ? 5 : 6);
        const std::string code = body.value("couponCode", "");
        EXPECT_GE(code.size(), 8u);
        codes.insert(code);
    }
    // A set drops duplicates, so 40 entries mean that no code was issued twice.
    EXPECT_EQ(codes.size(), 40u);
    const auto discounts = backEnd.store->ListDiscounts();
    ASSERT_EQ(discounts.size(), 40u);
    for (std::size_t i = 0; i < discounts.size(); ++i) {
        EXPECT_EQ(discounts[i].accountId, accountId);
        EXPECT_TRUE(codes.count(discounts[i].code));
    }
    // Indexes 0, 1 and 3 stand for the requests with the same i, so these checks depend on
    // ListDiscounts() returning rows in the order they were created.
    EXPECT_EQ(discounts[0].beaconId, "");
    EXPECT_FALSE(discounts[0].shopId);
    // The beacon is kept in the lower case it was sent in, yet it matches the shop registered in
    // upper case.
    EXPECT_EQ(discounts[1].beaconId, "c4:7c:8d:6a:12:02");
    EXPECT_EQ(discounts[1].shopId, std::optional<std::int64_t>(2));
    // An unknown beacon does not refuse the discount: its id is recorded and the shop is left
    // empty.
    EXPECT_EQ(discounts[3].beaconId, "00:00:00:00:00:00");
    EXPECT_FALSE(discounts[3].shopId);
    EXPECT_TRUE(HasStatus(
        backEnd.PostForm("/api/v2/discount/create", {{"ProductId", "77"}}, session.access), 404));
}

TEST_F(ReportEndpointsTest, SqlLookingInputIsStoredAsText) {
    // The quote and bracket would end a value in a statement built by joining strings; the text
    // has to come back unchanged from each place it is sent to.
    const std::string sql = "x'); DROP TABLE accounts; --";
    ASSERT_TRUE(HasStatus(backEnd.PostForm("/api/v2/analytics/log/create",
                                           {{"ProductId", "5"}, {"Action", sql}}, session.access),
                          200));
    // Decodes to "'; DELETE FROM stories;--", the caption expected below.
    ASSERT_TRUE(HasStatus(
        PostStory("productId=5&caption=%27%3B%20DELETE%20FROM%20stories%3B--", StoryBody("abc")),
        200));
    ASSERT_TRUE(HasStatus(backEnd.PostForm("/api/v2/discount/create",
                                           {{"ProductId", "5"}, {"BeaconId", "' OR '1'='1"}},
                                           session.access),
                          200));
    backEnd.CreateAccount("Robert'); DROP TABLE accounts;--", "Secret1", "bobby@example.org");

    EXPECT_EQ(backEnd.store->ListEvents().at(0).action, sql);
    EXPECT_EQ(backEnd.store->ListStories().at(0).caption, "'; DELETE FROM stories;--");
    EXPECT_EQ(backEnd.store->ListDiscounts().at(0).beaconId, "' OR '1'='1");
    EXPECT_FALSE(backEnd.store->ListDiscounts().at(0).shopId);
    EXPECT_TRUE(backEnd.store->FindAccountByUsername("Robert'); DROP TABLE accounts;--"));
    // Finding alice as well shows that the accounts table and its earlier row survived.
    EXPECT_TRUE(backEnd.store->FindAccountByUsername("alice"));
    // Signs in under the odd name and reads it back over HTTP, which covers the lookup at sign-in
    // and the JSON answer besides the store.
    const auto summary = TestBackEnd::ParseJson(
        backEnd.Get("//api/v2/account/info/en-GB",
                    backEnd.SignIn("Robert'); DROP TABLE accounts;--", "Secret1").access));
    EXPECT_EQ(summary.value("username", ""), "Robert'); DROP TABLE accounts;--");
}

} // namespace
} // namespace ServerTests
