/*
 * Exercises asset loading, scene references to assets, relative path checking and text resources
 * against real files in a temporary folder. The fixture creates that folder, points both the asset
 * and resource roots at it, and registers the JSON asset and component types before a test body
 * runs. Tests then write files, load them through the runtime, and check results, error texts and
 * log entries. Scene loads finish only as frames are stepped, so those tests step the runtime
 * before reading the outcome.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/Asset.h"
#include "platform/engine/Assets.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Resources.h"

using ::testing::HasSubstr;

namespace EngineTests {
namespace {

// A settings-like asset read from a JSON object of its fields.
class Palette final : public Engine::Asset {
public:
    std::string m_Title;
    glm::vec4 m_Colour{0.0f};
    // The names given here are the JSON keys: a key not visited is reported as an unknown field,
    // and a value of the wrong kind fails the load. The colour is read from an array of four
    // numbers.
    void VisitFields(Engine::FieldVisitor& v) override {
        Engine::Field(v, "m_Title", m_Title);
        Engine::Field(v, "m_Colour", m_Colour);
    }
};

// The fixture registers no loader for this type, which lets a test reach both the missing loader
// error and the clash with a path already loaded as Palette.
class OtherAsset final : public Engine::Asset {};

// A component that refers to an asset by its path.
class Painter final : public Engine::Component {
public:
    Engine::Ref<Palette> m_Palette;
    void VisitFields(Engine::FieldVisitor& v) override { Engine::Field(v, "m_Palette", m_Palette); }
};

class AssetLoading : public EngineFixture {
protected:
    AssetLoading() {
        // The process id and test name keep tests that run at the same time in separate processes
        // from sharing a folder.
        root = std::filesystem::temp_directory_path() /
               ("brindle-assets-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Must come before the first Write, since opening an output stream does not create missing
        // directories.
        std::filesystem::create_directories(root / "palettes");
        runtime.GetAssets().SetRoot(root);
        runtime.GetResources().SetRoot(root);
        runtime.GetAssets().RegisterJsonAsset<Palette>();
        runtime.Types().RegisterComponent<Painter>("EngineTests.Painter");
        Write("palettes/warm.json", R"({"m_Title": "Warm", "m_Colour": [1, 0.5, 0, 1]})");
    }
    ~AssetLoading() override {
        std::error_code ec;
        // The error_code overload reports failure without throwing a filesystem error, which
        // matters in a destructor.
        std::filesystem::remove_all(root, ec);
    }
    void Write(const std::string& relative, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is flushed before a
        // following load reads it. An existing file is replaced, and binary mode keeps newlines
        // unchanged.
        std::ofstream(root / relative, std::ios::binary) << text;
    }

    std::filesystem::path root;
};

TEST_F(AssetLoading, ReadsJsonAssetsOnceAndKeepsThem) {
    std::string error;
    auto* palette = runtime.GetAssets().Load<Palette>("palettes/warm.json", &error);
    ASSERT_NE(palette, nullptr) << error;
    EXPECT_EQ(palette->m_Title, "Warm");
    EXPECT_EQ(palette->m_Colour, glm::vec4(1.0f, 0.5f, 0.0f, 1.0f));
    EXPECT_EQ(palette->Path(), "palettes/warm.json");
    EXPECT_EQ(palette->Name(), "warm");
    // Changing the file after the first load shows that the second Load returns the same object
    // without depending on the new contents.
    Write("palettes/warm.json", R"({"m_Title": "Changed"})");
    EXPECT_EQ(runtime.GetAssets().Load<Palette>("palettes/warm.json"), palette); // cached
}

TEST_F(AssetLoading, FailuresSayWhatAndWhere) {
    // The newline after the first field puts the mismatched bracket on the second line, which the
    // expected message names.
    Write("palettes/broken.json", "{\"m_Title\": \"x\",\n \"m_Colour\": [1, 2}");
    Write("palettes/wrong.json", R"({"m_Title": 5})");
    Write("palettes/extra.json", R"({"m_Tilte": "x"})");
    // Loads this path as Palette first, so that the later request for it as OtherAsset meets an
    // entry of a different type.
    ASSERT_NE(runtime.GetAssets().Load<Palette>("palettes/warm.json"), nullptr);
    struct Case {
        const char* path;
        bool other; // loaded as OtherAsset
        std::string message;
    };
    const std::string dir = (root / "palettes").string();
    const Case cases[] = {
        {"palettes/missing.json", false, dir + "/missing.json: cannot be read"},
        {"palettes/broken.json", false,
         dir + "/broken.json: not valid JSON: parse error at line 2"},
        {"palettes/wrong.json", false, dir + "/wrong.json: /m_Title: expected a string"},
        {"palettes/extra.json", false, dir + "/extra.json: /m_Tilte: unknown field 'm_Tilte'"},
        {"../outside.json", false, "not a safe relative path"},
        {"/etc/passwd", false, "not a safe relative path"},
        {"palettes/warm.json", true, "already loaded as another type"},
        {"palettes/other.json", true, "no loader for this asset type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        // A base class pointer lets both Load instantiations share the checks below.
        Engine::Asset* asset = nullptr;
        if (c.other)
            asset = runtime.GetAssets().Load<OtherAsset>(c.path, &error);
        else
            asset = runtime.GetAssets().Load<Palette>(c.path, &error);
        EXPECT_EQ(asset, nullptr);
        EXPECT_THAT(error, HasSubstr(c.message));
        EXPECT_TRUE(log->Contains("Cannot load asset '" + std::string(c.path) + "'"));
    }
}

TEST_F(AssetLoading, ARemappedPathReadsAnotherFileFromThenOn) {
    auto outside = root / "elsewhere.json";
    std::ofstream(outside) << R"({"m_Title": "Remapped"})";
    // Loading before the remap puts the original in the cache, so the test also proves that Remap
    // overrides an already loaded entry.
    ASSERT_NE(runtime.GetAssets().Load<Palette>("palettes/warm.json"), nullptr);
    runtime.GetAssets().Remap("palettes/warm.json", outside);
    auto* palette = runtime.GetAssets().Load<Palette>("palettes/warm.json");
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->m_Title, "Remapped");
}

TEST_F(AssetLoading, SceneFilesReferToAssetsByPath) {
    auto op = runtime.LoadSceneFromText("Art", R"({"objects": [{"name": "Easel", "components": [
        {"type": "EngineTests.Painter", "fields": {"m_Palette": "palettes/warm.json"}}]}]})");
    // The operation's result is read only after these frames have run.
    runtime.StepFrames(2);
    ASSERT_TRUE(op->Succeeded()) << op->Error();
    auto* painter = runtime.FindObjectOfType<Painter>();
    ASSERT_NE(painter, nullptr);
    ASSERT_TRUE(painter->m_Palette);
    EXPECT_EQ(painter->m_Palette->m_Title, "Warm");

    auto broken =
        runtime.LoadSceneFromText("Art2", R"({"objects": [{"name": "Easel", "components": [
        {"type": "EngineTests.Painter", "fields": {"m_Palette": "palettes/none.json"}}]}]})");
    runtime.StepFrames(2);
    EXPECT_FALSE(broken->Succeeded());
    // The error starts with the scene name and the JSON position of the field, then carries the
    // asset loader's own message.
    EXPECT_THAT(broken->Error(), HasSubstr("Art2: /objects/0/components/0/fields/m_Palette: "));
    EXPECT_THAT(broken->Error(), HasSubstr("none.json: cannot be read"));
    // A failed load leaves the earlier scene active.
    EXPECT_EQ(runtime.ActiveSceneName(), "Art");
}

TEST(SafeRelativePath, AcceptsOnlyPathsThatStayInsideTheirFolder) {
    struct Case {
        const char* path;
        bool safe;
    };
    // A component that is exactly ".." is refused wherever it stands, even in "a/..", which would
    // not climb above the root, whereas "..a" is an ordinary name. Backslashes are refused in any
    // position shown.
    const Case cases[] = {
        {"a.json", true},
        {"dir/a.json", true},
        {"a/./b", true},
        {"..a", true},
        {"", false},
        {"/abs", false},
        {"..", false},
        {"../a", false},
        {"a/../../b", false},
        {"a/..", false},
        {"\\\\server\\x", false},
        {"a\\b", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Engine::IsSafeRelativePath(c.path), c.safe);
    }
    // The explicit length of 3 keeps the embedded null character in the view; built from a plain C
    // string, it would end after "a" and the case would test nothing.
    EXPECT_FALSE(Engine::IsSafeRelativePath(std::string_view("a\0b", 3)));
}

TEST_F(AssetLoading, TextResourcesAreReadByRelativePathWithAWarningWhenMissing) {
    Write("palettes/notes.txt", "line one\n");
    auto& resources = runtime.GetResources();
    EXPECT_EQ(resources.LoadText("palettes/notes.txt"), "line one\n");
    EXPECT_TRUE(resources.Exists("palettes/notes.txt"));
    // A directory does not count as a resource, although it exists on disk.
    EXPECT_FALSE(resources.Exists("palettes"));
    EXPECT_EQ(resources.LoadText("palettes/absent.txt"), std::nullopt);
    EXPECT_TRUE(log->Contains("Resource 'palettes/absent.txt' not found"));
    // A refused path gives the same empty result as a missing file, so only the log message tells
    // the two apart.
    EXPECT_EQ(resources.LoadText("../secret"), std::nullopt);
    EXPECT_TRUE(log->Contains("Resource path '../secret' is not allowed"));
}

} // namespace
} // namespace EngineTests
