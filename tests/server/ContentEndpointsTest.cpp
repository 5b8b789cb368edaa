#include "server/TestBackEnd.h"

#include "core/DemoSeeder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace ServerTests {
namespace {

using Brindle::Server::Store;
using Json = TestBackEnd::Json;

const char* const kGreekName = "\xCE\xA4\xCF\x85\xCF\x81\xCE\xAF"; // "Τυρί"

// Two shops and two products: one translated, one in English only.
void SeedCatalogue(Store& store) {
    Store::Shop shop;
    shop.id = 3;
    shop.picture = "shops/three.jpg";
    shop.beaconId = "C4:7C:8D:6A:12:03";
    shop.mapUrl = "https://maps.example/?q=3";
    shop.phone = "+302105550103";
    shop.latitude = "37.9";
    shop.longitude = "23.7";
    shop.texts["en-GB"] = {"Corner Deli", "Fresh bread", "Main St 1", "08-20", "Delicatessen"};
    shop.texts["el-GR"] = {"\xCE\x93\xCF\x89\xCE\xBD\xCE\xAF\xCE\xB1", "", "", "", ""};
    store.UpsertShop(shop);
    Store::Shop second;
    second.id = 4;
    second.texts["en-GB"] = {"Harbour Shop", "", "", "", ""};
    store.UpsertShop(second);

    Store::Product cheese;
    cheese.id = 11;
    cheese.discount = 15;
    cheese.markerWidth = 12;
    cheese.presentationTemplate = 3;
    cheese.marker = "markers/cheese.jpg";
    cheese.cover = "covers/cheese.jpg";
    cheese.creatorImage = "creators/cheese.jpg";
    cheese.shopIds = {3, 4};
    cheese.texts["en-GB"] = {"Cheese",   "Aged",   "Cheese story",      "From the hills",
                             "Dairy Co", "Makers", "info@dairy.example"};
    cheese.texts["el-GR"] = {kGreekName, "", "", "", "", "", ""};
    Store::Asset picture;
    picture.id = 101;
    picture.type = 0;
    picture.url = "presentations/cheese-1.jpg";
    picture.duration = 5;
    picture.audio = "sounds/cheese-1.mp3";
    Store::Asset video;
    video.id = 102;
    video.type = 1;
    video.url = "presentations/cheese-2.mp4";
    video.duration = 8;
    cheese.assets = {picture, video};
    store.UpsertProduct(cheese);

    Store::Product olives;
    olives.id = 12;
    olives.marker = "markers/olives.jpg";
    olives.texts["en-GB"] = {"Olives", "", "", "", "", "", ""};
    store.UpsertProduct(olives);
}

class ContentEndpointsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SeedCatalogue(*backEnd.store);
        session = backEnd.SignedInUser();
    }

    Json GetJson(const std::string& path) {
        const auto answer = backEnd.Get(path, session.access);
        EXPECT_TRUE(HasStatus(answer, 200));
        if (answer) {
            EXPECT_EQ(answer->get_header_value("Content-Type").rfind("application/json", 0), 0u);
        }
        return TestBackEnd::ParseJson(answer);
    }

    std::string MediaUrl(const std::string& name) const {
        return "http://127.0.0.1:" + std::to_string(backEnd.port) + "/media/" + name;
    }

    TestBackEnd backEnd;
    TestBackEnd::Tokens session;
};

TEST_F(ContentEndpointsTest, ProductListHasTheAppsKeysAndMediaUrls) {
    Json list = GetJson("//api/v2/products/en-GB");
    ASSERT_TRUE(list.is_array());
    ASSERT_EQ(list.size(), 2u);
    Json& cheese = list[0];
    std::vector<std::string> keys;
    for (const auto& [key, value] : cheese.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"productId", "name", "discount", "image", "cover",
                                              "info", "storeIds", "MarkerWidth"}));
    EXPECT_EQ(cheese["productId"], 11);
    EXPECT_EQ(cheese["name"], "Cheese");
    EXPECT_EQ(cheese["discount"], 15);
    EXPECT_EQ(cheese["image"], MediaUrl("markers/cheese.jpg"));
    EXPECT_EQ(cheese["cover"], MediaUrl("covers/cheese.jpg"));
    EXPECT_EQ(cheese["storeIds"], Json::array({3, 4}));
    EXPECT_EQ(cheese["MarkerWidth"], 12);
    EXPECT_EQ(list[1]["storeIds"], Json::array());
}

struct CultureCase {
    const char* culture;
    const char* cheeseName;
};

class ProductCultureTest : public ContentEndpointsTest,
                           public ::testing::WithParamInterface<CultureCase> {};

TEST_P(ProductCultureTest, NamesInTheCultureWithEnglishFallback) {
    Json list = GetJson(std::string("//api/v2/products/") + GetParam().culture);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["name"], GetParam().cheeseName);
    // The untranslated product answers in English whatever the culture.
    EXPECT_EQ(list[1]["name"], "Olives");
    Json product = GetJson(std::string("//api/v2/product/11/") + GetParam().culture);
    EXPECT_EQ(product["title"],
              std::string(GetParam().cheeseName) == kGreekName ? "" : "Cheese story");
}

INSTANTIATE_TEST_SUITE_P(
    Cultures, ProductCultureTest,
    ::testing::Values(CultureCase{"en-GB", "Cheese"}, CultureCase{"el-GR", kGreekName},
                      CultureCase{"el", kGreekName}, CultureCase{"EL-gr", kGreekName},
                      CultureCase{"de-DE", "Cheese"}, CultureCase{"", "Cheese"}));

TEST_F(ContentEndpointsTest, OneProductCarriesItsPresentation) {
    Json product = GetJson("//api/v2/product/11/en-GB");
    ASSERT_TRUE(product.is_object());
    EXPECT_EQ(product["id"], 11);
    EXPECT_EQ(product["title"], "Cheese story");
    EXPECT_EQ(product["description"], "From the hills");
    EXPECT_EQ(product["creatorName"], "Dairy Co");
    EXPECT_EQ(product["creatorDescription"], "Makers");
    EXPECT_EQ(product["cretorContactInfo"], "info@dairy.example");
    EXPECT_EQ(product["creatorImage"], MediaUrl("creators/cheese.jpg"));
    EXPECT_EQ(product["presentationTemplate"], 3);
    EXPECT_EQ(product["markerWidth"], 12);
    Json& assets = product["productAssets"];
    ASSERT_EQ(assets.size(), 2u);
    EXPECT_EQ(assets[0]["id"], 101);
    EXPECT_EQ(assets[0]["type"], 0);
    EXPECT_EQ(assets[0]["url"], MediaUrl("presentations/cheese-1.jpg"));
    EXPECT_EQ(assets[0]["duration"], 5);
    EXPECT_EQ(assets[0]["hasAudio"], true);
    EXPECT_EQ(assets[0]["audioPath"], MediaUrl("sounds/cheese-1.mp3"));
    EXPECT_EQ(assets[1]["type"], 1);
    EXPECT_EQ(assets[1]["hasAudio"], false);
}

TEST_F(ContentEndpointsTest, UnknownOrMalformedProductIdAnswers404) {
    for (const char* id : {"99", "abc", "-11", "11x", "99999999999999999999"}) {
        const auto answer =
            backEnd.Get(std::string("//api/v2/product/") + id + "/en-GB", session.access);
        ASSERT_TRUE(HasStatus(answer, 404)) << id;
        Json body = TestBackEnd::ParseJson(answer);
        EXPECT_EQ(body.value("Code", 0), 404);
        EXPECT_FALSE(body.value("Message", "").empty());
    }
}

TEST_F(ContentEndpointsTest, ShopListLocalisedWithBeaconsLinksAndPhones) {
    Json shops = GetJson("//api/v2/shops/el-GR");
    ASSERT_EQ(shops.size(), 2u);
    Json& shop = shops[0];
    EXPECT_EQ(shop["shopId"], 3);
    EXPECT_EQ(shop["name"], "\xCE\x93\xCF\x89\xCE\xBD\xCE\xAF\xCE\xB1");
    EXPECT_EQ(shop["beaconId"], "C4:7C:8D:6A:12:03");
    EXPECT_EQ(shop["googleMapUrl"], "https://maps.example/?q=3");
    EXPECT_EQ(shop["phone"], "+302105550103");
    EXPECT_EQ(shop["url"], MediaUrl("shops/three.jpg"));
    EXPECT_EQ(shop["longtitude"], "23.7");
    EXPECT_EQ(shop["latitude"], "37.9");
    for (const char* key : {"description", "address", "workingHours", "category"}) {
        EXPECT_TRUE(shop.contains(key)) << key;
    }
    EXPECT_EQ(GetJson("//api/v2/shops/en-GB")[0]["name"], "Corner Deli");
    EXPECT_EQ(shops[1]["name"], "Harbour Shop");
}

TEST_F(ContentEndpointsTest, DoubleSlashAfterTheHostIsTheSinglePath) {
    for (const char* path : {"/api/v2/products/en-GB", "/api/v2/shops/el-GR",
                             "/api/v2/product/11/en-GB", "/api/v2/account/info/en-GB"}) {
        const auto single = backEnd.Get(path, session.access);
        const auto twice = backEnd.Get(std::string("/") + path, session.access);
        ASSERT_TRUE(HasStatus(single, 200)) << path;
        ASSERT_TRUE(HasStatus(twice, 200)) << path;
        EXPECT_EQ(single->body, twice->body) << path;
        // Three slashes are no path of this API.
        EXPECT_TRUE(HasStatus(backEnd.Get(std::string("//") + path, session.access), 404)) << path;
    }
}

TEST_F(ContentEndpointsTest, CatalogueChangesShowInTheNextAnswer) {
    EXPECT_EQ(GetJson("//api/v2/products/en-GB")[1]["name"], "Olives");
    EXPECT_EQ(GetJson("//api/v2/product/12/en-GB")["productAssets"].size(), 0u);
    EXPECT_EQ(GetJson("//api/v2/shops/en-GB")[1]["name"], "Harbour Shop");
    auto olives = *backEnd.store->FindProduct(12);
    olives.texts["en-GB"].name = "Green Olives";
    olives.assets.push_back(Store::Asset{});
    olives.assets.back().id = 120;
    backEnd.store->UpsertProduct(olives);
    Store::Shop shop = backEnd.store->ListShops()[1];
    shop.texts["en-GB"].name = "Harbour Market";
    backEnd.store->UpsertShop(shop);
    EXPECT_EQ(GetJson("//api/v2/products/en-GB")[1]["name"], "Green Olives");
    EXPECT_EQ(GetJson("//api/v2/product/12/en-GB")["productAssets"].size(), 1u);
    EXPECT_EQ(GetJson("//api/v2/shops/en-GB")[1]["name"], "Harbour Market");
}

// Answers are kept in memory: a change made by another server process on the
// same database shows once the server reads the change marks again, within
// the poll interval of its own clock, never later.
TEST_F(ContentEndpointsTest, AnotherProcesssChangeShowsWithinThePoll) {
    EXPECT_EQ(GetJson("//api/v2/products/en-GB")[1]["name"], "Olives");
    EXPECT_EQ(GetJson("//api/v2/product/12/el-GR")["title"], "");
    EXPECT_EQ(GetJson("//api/v2/shops/en-GB")[1]["name"], "Harbour Shop");
    const auto other = backEnd.OpenAnotherStore();
    auto olives = *other->FindProduct(12);
    olives.texts["en-GB"].name = "Green Olives";
    olives.texts["el-GR"].title = kGreekName;
    other->UpsertProduct(olives);
    Store::Shop shop = other->ListShops()[1];
    shop.texts["en-GB"].name = "Harbour Market";
    other->UpsertShop(shop);

    EXPECT_EQ(GetJson("//api/v2/products/en-GB")[1]["name"], "Olives");
    EXPECT_EQ(GetJson("//api/v2/shops/en-GB")[1]["name"], "Harbour Shop");
    backEnd.clock.AdvanceSeconds(1);
    EXPECT_EQ(GetJson("//api/v2/products/en-GB")[1]["name"], "Green Olives");
    EXPECT_EQ(GetJson("//api/v2/product/12/el-GR")["title"], kGreekName);
    EXPECT_EQ(GetJson("//api/v2/shops/en-GB")[1]["name"], "Harbour Market");
}

TEST(DemoCatalogueTest, SeedsTwelveOrMoreProductsInBothLanguages) {
    TestBackEnd backEnd;
    Brindle::Server::ServerLog log([](const std::string&) {});
    Brindle::Server::PasswordHasher hasher(Brindle::Server::PasswordHasher::MinimumCost());
    Brindle::Server::DemoSeeder seeder(*backEnd.store, hasher, log);
    const auto summary = seeder.Seed(backEnd.config.demoCatalogue, backEnd.clock.NowSeconds());
    EXPECT_GE(summary.products, 12);
    EXPECT_EQ(summary.shops, 5);
    EXPECT_GE(summary.accounts, 1);
    // Seeding again changes nothing and creates no account twice.
    EXPECT_EQ(seeder.Seed(backEnd.config.demoCatalogue, backEnd.clock.NowSeconds()).accounts, 0);

    const auto session = backEnd.SignIn("demo", "Demo2024");
    Json english = TestBackEnd::ParseJson(backEnd.Get("//api/v2/products/en-GB", session.access));
    Json greek = TestBackEnd::ParseJson(backEnd.Get("//api/v2/products/el-GR", session.access));
    ASSERT_EQ(english.size(), static_cast<std::size_t>(summary.products));
    ASSERT_EQ(greek.size(), english.size());
    std::set<std::string> markers;
    for (std::size_t i = 0; i < english.size(); ++i) {
        EXPECT_NE(english[i]["name"], greek[i]["name"]) << english[i]["name"];
        markers.insert(english[i]["image"].get<std::string>());
        const auto id = std::to_string(english[i]["productId"].get<int>());
        Json product = TestBackEnd::ParseJson(
            backEnd.Get("//api/v2/product/" + id + "/el-GR", session.access));
        ASSERT_TRUE(product.is_object()) << id;
        EXPECT_FALSE(product["productAssets"].empty()) << id;
        const int presentationTemplate = product["presentationTemplate"].get<int>();
        EXPECT_GE(presentationTemplate, 1) << id;
        EXPECT_LE(presentationTemplate, 5) << id;
    }
    EXPECT_EQ(markers.size(), english.size()) << "every product has its own marker";
    Json shops = TestBackEnd::ParseJson(backEnd.Get("//api/v2/shops/en-GB", session.access));
    ASSERT_EQ(shops.size(), 5u);
    for (Json& shop : shops) {
        EXPECT_FALSE(shop["beaconId"].get<std::string>().empty());
        EXPECT_FALSE(shop["phone"].get<std::string>().empty());
    }
}

TEST(DemoCatalogueTest, MalformedCatalogueWritesNothing) {
    TestBackEnd backEnd;
    Brindle::Server::ServerLog log([](const std::string&) {});
    Brindle::Server::PasswordHasher hasher(Brindle::Server::PasswordHasher::MinimumCost());
    Brindle::Server::DemoSeeder seeder(*backEnd.store, hasher, log);
    const auto file = backEnd.dir / "catalogue.json";
    for (const char* text :
         {"{\"shops\": [{\"shopId\": 1}], \"products\": [{\"productId\": 2, \"storeIds\": "
          "[\"one\"]}]}",
          "{\"shops\": [{\"shopId\": 1}], \"products\": [{\"productId\": 2, \"productAssets\": "
          "[{\"type\": \"hologram\"}]}]}",
          "{\"shops\": [", "[]", ""}) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        EXPECT_THROW(seeder.Seed(file, 0), std::runtime_error) << text;
        EXPECT_TRUE(backEnd.store->ListShops().empty()) << text;
        EXPECT_TRUE(backEnd.store->ListProducts().empty()) << text;
    }
    EXPECT_THROW(seeder.Seed(backEnd.dir / "missing.json", 0), std::runtime_error);
}

} // namespace
} // namespace ServerTests
