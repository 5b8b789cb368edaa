#include "server/ServerProcess.h"
#include "server/TestBackEnd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace ServerTests {
namespace {

using Json = nlohmann::ordered_json;

Json ReadJson(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Json::parse(in, nullptr, false);
}

// What the first bytes of a medium say it is.
std::string Kind(const std::string& bytes) {
    if (bytes.rfind("\xFF\xD8\xFF", 0) == 0) {
        return "jpeg";
    }
    if (bytes.rfind("\x89PNG\r\n\x1A\n", 0) == 0) {
        return "png";
    }
    if (bytes.size() > 12 && bytes.compare(4, 4, "ftyp") == 0) {
        return "mp4";
    }
    if (bytes.rfind("ID3", 0) == 0 ||
        (bytes.size() > 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
         (static_cast<unsigned char>(bytes[1]) & 0xE0) == 0xE0)) {
        return "mp3";
    }
    return "unknown";
}

// The demo catalogue as a user meets it: a fresh data folder, media generated
// with the Debian tools, then a second start that reuses everything.
TEST(ServerDemoTest, FreshDemoGeneratesItsMediaAndTheSecondStartReusesThem) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("brindle-server-demo-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto settingsFile = dir / "AppSettings.json";
    const std::vector<std::string> arguments{"--db",
                                             (dir / "server.db").string(),
                                             "--listen",
                                             "127.0.0.1:0",
                                             "--media-dir",
                                             (dir / "media").string(),
                                             "--outbox",
                                             (dir / "outbox").string(),
                                             "--demo",
                                             "--write-app-settings",
                                             settingsFile.string()};
    const Json catalogue =
        ReadJson(std::filesystem::path(BRINDLE_SOURCE_DIR) / "server/demo/catalogue.json");
    ASSERT_TRUE(catalogue.is_object());
    const Json account = catalogue["accounts"][0];

    // The media script runs one job per core unless told; the test suite runs beside it.
    ::setenv("BRINDLE_JOBS", "4", 0);
    ServerProcess first(arguments, dir / "first.log");
    ASSERT_TRUE(first.WaitForFile(settingsFile, 300)) << first.Log();
    const Json settings = ReadJson(settingsFile);
    httplib::Client http(settings.value("RestHost", ""));
    http.set_read_timeout(30, 0);
    const std::string form =
        "grant_type=password&username=" +
        httplib::detail::encode_query_param(account.value("username", "")) +
        "&password=" + httplib::detail::encode_query_param(account.value("password", "")) +
        "&client_id=" + settings.value("ApiKey", "") +
        "&client_secret=" + httplib::detail::encode_query_param(settings.value("SecretAppID", ""));
    const auto token = http.Post("/oauth/v2/token", form, "application/x-www-form-urlencoded");
    ASSERT_TRUE(HasStatus(token, 200));
    const httplib::Headers bearer{
        {"Authorization", "Bearer " + TestBackEnd::ParseJson(token).value("access_token", "")}};
    const auto fetch = [&](const std::string& url) {
        const auto path = url.substr(url.find("/media/"));
        const auto answer = http.Get(path);
        EXPECT_TRUE(HasStatus(answer, 200)) << url;
        return answer ? Kind(answer->body) : std::string("none");
    };

    Json products = TestBackEnd::ParseJson(http.Get("//api/v2/products/el-GR", bearer));
    ASSERT_GE(products.size(), 12u);
    int videos = 0;
    int sounds = 0;
    for (Json& item : products) {
        EXPECT_EQ(fetch(item.value("image", "")), "jpeg") << item.value("image", "");
        EXPECT_NE(fetch(item.value("cover", "")), "unknown") << item.value("cover", "");
        const auto id = std::to_string(item.value("productId", 0));
        Json product =
            TestBackEnd::ParseJson(http.Get("//api/v2/product/" + id + "/el-GR", bearer));
        for (Json& asset : product["productAssets"]) {
            const int type = asset.value("type", -1);
            if (type == 0) {
                EXPECT_NE(fetch(asset.value("url", "")), "unknown") << asset.value("url", "");
            } else if (type == 1) {
                EXPECT_EQ(fetch(asset.value("url", "")), "mp4") << asset.value("url", "");
                ++videos;
            }
            if (asset.value("hasAudio", false)) {
                EXPECT_EQ(fetch(asset.value("audioPath", "")), "mp3")
                    << asset.value("audioPath", "");
                ++sounds;
            }
        }
    }
    EXPECT_GE(videos, 2);
    EXPECT_GE(sounds, 2);
    EXPECT_EQ(first.Stop(), 0);
    EXPECT_NE(first.Log().find("generating"), std::string::npos) << first.Log();

    std::filesystem::remove(settingsFile);
    ServerProcess second(arguments, dir / "second.log");
    ASSERT_TRUE(second.WaitForFile(settingsFile, 60)) << second.Log();
    EXPECT_EQ(second.Stop(), 0);
    EXPECT_EQ(second.Log().find("generating"), std::string::npos) << second.Log();
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace ServerTests
