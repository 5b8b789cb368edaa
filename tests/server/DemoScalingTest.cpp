#include "server/TestBackEnd.h"

#include "core/CommandLine.h"
#include "core/DemoSeeder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

namespace ServerTests {
namespace {

using Json = nlohmann::ordered_json;
using Brindle::Server::CommandLine;
using Brindle::Server::DemoSeeder;

// A seeder on the test server's store, and stand-ins for the catalogue's
// marker pictures (each file its own bytes), so that no media script runs.
class DemoScalingTest : public ::testing::Test {
protected:
    DemoSeeder::Summary Seed(int productCount) {
        const auto summary =
            seeder.Seed(backEnd.config.demoCatalogue, backEnd.clock.NowSeconds(), productCount);
        for (const auto& marker : CatalogueMarkers()) {
            const auto file = std::filesystem::path(backEnd.config.mediaDir) / marker;
            std::filesystem::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary | std::ios::trunc) << "picture of " << marker;
        }
        EXPECT_TRUE(seeder.MakeMarkerCopies(summary.markerCopies, backEnd.config.mediaDir));
        return summary;
    }

    std::vector<std::string> CatalogueMarkers() const {
        std::ifstream in(backEnd.config.demoCatalogue, std::ios::binary);
        const Json catalogue = Json::parse(in);
        std::vector<std::string> markers;
        for (const auto& product : catalogue["products"]) {
            markers.push_back(product["image"].get<std::string>());
        }
        return markers;
    }

    Json List(const std::string& culture) {
        return TestBackEnd::ParseJson(backEnd.Get("//api/v2/products/" + culture, Session()));
    }

    // The bytes a product's marker URL answers.
    std::string Marker(const Json& item) {
        const std::string url = item["image"].get<std::string>();
        const auto answer = backEnd.Get(url.substr(url.find("/media/")));
        EXPECT_TRUE(HasStatus(answer, 200)) << url;
        return answer ? answer->body : std::string{};
    }

    const std::string& Session() {
        if (m_Access.empty()) {
            m_Access = backEnd.SignIn("demo", "Demo2024").access;
        }
        return m_Access;
    }

    TestBackEnd backEnd;
    Brindle::Server::ServerLog log{[](const std::string&) {}};
    Brindle::Server::PasswordHasher hasher{Brindle::Server::PasswordHasher::MinimumCost()};
    DemoSeeder seeder{*backEnd.store, hasher, log};

private:
    std::string m_Access;
};

TEST_F(DemoScalingTest, WithoutACountTheCatalogueIsSeededAsItIs) {
    const auto summary = Seed(0);
    const auto markers = CatalogueMarkers();
    EXPECT_EQ(summary.products, static_cast<int>(markers.size()));
    EXPECT_TRUE(summary.markerCopies.empty());
    const Json list = List("en-GB");
    ASSERT_EQ(list.size(), markers.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_NE(list[i]["image"].get<std::string>().find("/media/" + markers[i]),
                  std::string::npos)
            << list[i]["image"];
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(backEnd.config.mediaDir) /
                                         "markers" / "copies"));
}

class DemoScalingCountTest : public DemoScalingTest, public ::testing::WithParamInterface<int> {};

TEST_P(DemoScalingCountTest, ListAnswersEveryProductWithItsOwnIdNamesAndMarker) {
    const int count = GetParam();
    const auto summary = Seed(count);
    const std::size_t catalogueSize = CatalogueMarkers().size();
    EXPECT_EQ(summary.products, count);
    EXPECT_EQ(summary.markerCopies.size(), count - catalogueSize);

    const Json english = List("en-GB");
    const Json greek = List("el-GR");
    ASSERT_EQ(english.size(), static_cast<std::size_t>(count));
    ASSERT_EQ(greek.size(), english.size());
    std::set<int> ids;
    std::set<std::string> markers;
    for (std::size_t i = 0; i < english.size(); ++i) {
        ids.insert(english[i]["productId"].get<int>());
        markers.insert(english[i]["image"].get<std::string>());
    }
    EXPECT_EQ(ids.size(), english.size()) << "every product has its own id";
    EXPECT_EQ(markers.size(), english.size()) << "every product has its own marker URL";

    // A copy: its number after the name in both cultures, its source's
    // picture under its own URL, its own asset ids.
    for (const std::size_t i : {catalogueSize, english.size() - 1}) {
        const int id = english[i]["productId"].get<int>();
        const Json& source = english[(i - catalogueSize) % catalogueSize];
        const std::string suffix = " #" + std::to_string(id);
        EXPECT_EQ(english[i]["name"], source["name"].get<std::string>() + suffix);
        const std::string greekName = greek[i]["name"].get<std::string>();
        EXPECT_EQ(greekName,
                  greek[(i - catalogueSize) % catalogueSize]["name"].get<std::string>() + suffix);
        EXPECT_NE(greekName, english[i]["name"]);
        EXPECT_EQ(english[i]["storeIds"], source["storeIds"]);
        EXPECT_EQ(Marker(english[i]), Marker(source));
        const Json product = TestBackEnd::ParseJson(
            backEnd.Get("//api/v2/product/" + std::to_string(id) + "/en-GB", Session()));
        ASSERT_FALSE(product["productAssets"].empty()) << id;
        EXPECT_EQ(product["productAssets"][0]["id"].get<std::int64_t>(), id * 100 + 1);
    }
    // The catalogue's own products keep their presentations.
    const Json first = TestBackEnd::ParseJson(backEnd.Get(
        "//api/v2/product/" + std::to_string(english[0]["productId"].get<int>()) + "/en-GB",
        Session()));
    EXPECT_EQ(first["productAssets"][0]["id"].get<std::int64_t>(),
              english[0]["productId"].get<std::int64_t>() * 100 + 1);
}

INSTANTIATE_TEST_SUITE_P(Counts, DemoScalingCountTest, ::testing::Values(15, 100, 1000));

TEST_F(DemoScalingTest, SeedingAgainKeepsTheCountAndMendsAMarkerCopy) {
    const auto summary = Seed(40);
    const auto copy = std::filesystem::path(backEnd.config.mediaDir) / summary.markerCopies[3].copy;
    const auto source =
        std::filesystem::path(backEnd.config.mediaDir) / summary.markerCopies[3].source;
    // Replaced by another file: the next start puts the source's picture back.
    std::filesystem::remove(copy);
    std::ofstream(copy, std::ios::binary) << "something else";
    EXPECT_EQ(Seed(40).products, 40);
    EXPECT_TRUE(std::filesystem::equivalent(copy, source));
    EXPECT_EQ(List("en-GB").size(), 40u);
}

TEST_F(DemoScalingTest, ACountBelowTheCatalogueIsRefusedBeforeAnythingIsWritten) {
    EXPECT_THROW(seeder.Seed(backEnd.config.demoCatalogue, 0, 3), std::runtime_error);
    EXPECT_TRUE(backEnd.store->ListProducts().empty());
    EXPECT_TRUE(backEnd.store->ListShops().empty());
}

TEST_F(DemoScalingTest, MissingSourceMarkerIsReported) {
    const auto summary = seeder.Seed(backEnd.config.demoCatalogue, backEnd.clock.NowSeconds(), 20);
    std::vector<std::string> lines;
    Brindle::Server::ServerLog capture([&](const std::string& line) { lines.push_back(line); });
    DemoSeeder reporting(*backEnd.store, hasher, capture);
    EXPECT_FALSE(reporting.MakeMarkerCopies(summary.markerCopies, backEnd.config.mediaDir));
    std::ostringstream all;
    for (const auto& line : lines) {
        all << line << "\n";
    }
    EXPECT_NE(all.str().find("6 of 6 copied products have no marker file"), std::string::npos)
        << all.str();
}

TEST(DemoScalingCommandLineTest, CountGoesWithTheDemoAndIsAWholeNumberInRange) {
    const auto parsed = CommandLine::Parse({"--demo", "--demo-products", "1000"});
    EXPECT_TRUE(parsed.error.empty()) << parsed.error;
    EXPECT_EQ(parsed.config.demoProducts, 1000);
    EXPECT_EQ(CommandLine::Parse({"--demo"}).config.demoProducts, 0);
    const std::vector<std::vector<std::string>> refused{
        {"--demo-products", "100"},           {"--demo", "--demo-products", "0"},
        {"--demo", "--demo-products", "-5"},  {"--demo", "--demo-products", "many"},
        {"--demo", "--demo-products", "1e3"}, {"--demo", "--demo-products", "100001"},
        {"--demo", "--demo-products"}};
    for (const auto& arguments : refused) {
        EXPECT_FALSE(CommandLine::Parse(arguments).error.empty()) << arguments.back();
    }
}

} // namespace
} // namespace ServerTests
