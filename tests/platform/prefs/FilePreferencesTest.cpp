/*
 * Checks a preferences store kept as one JSON object in a file, mostly by writing through one
 * FilePreferences and reading through a new one on the same path, as a restart would. The setters
 * save at once, so a test needs no closing step before it looks at the file. Each test has its own
 * folder and a captured log, which lets it check the warnings along with the values. The cases go
 * from plain round trips to damaged files, two stores saving at the same time and a place that
 * cannot be written; the last one holds the in-memory store to the same rules.
 */
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/engine/Log.h"
#include "platform/prefs/FilePreferences.h"
#include "platform/prefs/MemoryPreferences.h"

using Platform::FilePreferences;
using ::testing::HasSubstr;

namespace {

// A file that is missing or cannot be opened reads as an empty string, which the test with two
// writers relies on. Binary mode keeps the bytes as they are for exact comparison.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

class FilePreferencesTest : public ::testing::Test {
protected:
    FilePreferencesTest() {
        // The process id and the test's name keep parallel runs apart. A folder left by an earlier
        // run with the same id is cleared first.
        directory = std::filesystem::temp_directory_path() /
                    ("brindle-prefs-" + std::to_string(::getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(directory);
        std::filesystem::create_directories(directory);
        file = directory / "prefs.json";
        log.AddSink(capture);
    }
    ~FilePreferencesTest() override {
        // The form with an error code does not throw for a failed removal; an exception leaving a
        // destructor would end the whole test program.
        std::error_code ec;
        std::filesystem::remove_all(directory, ec);
    }

    std::filesystem::path directory;
    std::filesystem::path file;
    Engine::Log log;
    std::shared_ptr<Engine::CaptureLogSink> capture{std::make_shared<Engine::CaptureLogSink>()};
};

TEST_F(FilePreferencesTest, KeepsStringsAndIntegersAcrossRestarts) {
    {
        FilePreferences prefs(file, &log);
        prefs.SetString("locale", "el-GR");
        prefs.SetString("Username", "zoë \"quoted\" \\ name");
        prefs.SetInt("Autologin", 1);
        // The smallest 32-bit int. It is written as a subtraction because 2147483648 alone does
        // not fit an int.
        prefs.SetInt("Negative", -2147483647 - 1);
        prefs.SetString("Empty", "");
    }
    FilePreferences again(file, &log);
    EXPECT_EQ(again.GetString("locale"), "el-GR");
    EXPECT_EQ(again.GetString("Username"), "zoë \"quoted\" \\ name");
    EXPECT_EQ(again.GetInt("Autologin"), 1);
    EXPECT_EQ(again.GetInt("Negative"), -2147483647 - 1);
    // A stored empty text is a value: the key exists and the default is not used.
    EXPECT_TRUE(again.HasKey("Empty"));
    EXPECT_EQ(again.GetString("Empty", "default"), "");
    // The first store started without a file, so this also shows that a first start is not warned
    // about.
    EXPECT_EQ(capture->Count(Engine::LogLevel::Warning), 0u);
}

TEST_F(FilePreferencesTest, ReadsTheOtherKindOrAMissingKeyAsTheDefault) {
    FilePreferences prefs(file, &log);
    // Text made of digits stays text: GetInt does not convert it and gives the default.
    prefs.SetString("text", "12");
    prefs.SetInt("number", 12);
    EXPECT_EQ(prefs.GetInt("text", -1), -1);
    EXPECT_EQ(prefs.GetString("number", "none"), "none");
    EXPECT_EQ(prefs.GetString("missing", "none"), "none");
    EXPECT_EQ(prefs.GetInt("missing", 5), 5);
    EXPECT_FALSE(prefs.HasKey("missing"));
    prefs.SetInt("text", 3); // a key changes kind when set again
    EXPECT_EQ(prefs.GetInt("text"), 3);
}

TEST_F(FilePreferencesTest, DeletesOneKeyOrAll) {
    {
        FilePreferences prefs(file, &log);
        prefs.SetString("locale", "en-GB");
        prefs.SetString("Username", "ann");
        prefs.SetInt("Autologin", 1);
        prefs.DeleteKey("Username");
        // Deleting a key that is not there must do no harm to the others.
        prefs.DeleteKey("never there");
    }
    {
        FilePreferences prefs(file, &log);
        EXPECT_FALSE(prefs.HasKey("Username"));
        EXPECT_TRUE(prefs.HasKey("locale"));
        EXPECT_EQ(prefs.GetInt("Autologin"), 1);
        prefs.DeleteAll();
    }
    FilePreferences prefs(file, &log);
    EXPECT_TRUE(prefs.Values().empty());
    // Clearing leaves a file holding an empty object, which the next start reads as a sound store.
    EXPECT_EQ(nlohmann::json::parse(ReadFile(file)), nlohmann::json::object());
}

// The file is replaced, never rewritten in place: a reader holding the old
// file (here a hard link to it) still sees complete old contents, and no
// temporary file is left behind.
TEST_F(FilePreferencesTest, ReplacesTheFileAtomically) {
    FilePreferences prefs(file, &log);
    prefs.SetString("locale", "en-GB");
    auto before = directory / "before.json";
    // The link keeps the old file's inode in use. That also stops the file system from giving the
    // same number to the new file, which would spoil the comparison below.
    std::filesystem::create_hard_link(file, before);
    struct stat oldStat {};
    ASSERT_EQ(::stat(file.c_str(), &oldStat), 0);

    prefs.SetString("locale", "el-GR");
    struct stat newStat {};
    ASSERT_EQ(::stat(file.c_str(), &newStat), 0);
    // A different inode under the same name means a new file took its place; writing in place
    // would have kept the number and changed before.json too.
    EXPECT_NE(oldStat.st_ino, newStat.st_ino);
    EXPECT_EQ(nlohmann::json::parse(ReadFile(before))["locale"], "en-GB");
    EXPECT_EQ(nlohmann::json::parse(ReadFile(file))["locale"], "el-GR");
    EXPECT_EQ((newStat.st_mode & 0777), 0600u); // preferences are private

    for (const auto& entry : std::filesystem::directory_iterator(directory))
        EXPECT_THAT(entry.path().filename().string(), ::testing::Not(HasSubstr(".tmp")));
}

TEST_F(FilePreferencesTest, CreatesItsFolderAndStartsEmptyWithoutAFile) {
    auto nested = directory / "a" / "b" / "prefs.json";
    FilePreferences prefs(nested, &log);
    EXPECT_TRUE(prefs.Values().empty());
    // Opening a store only reads. The folders and the file appear with the first value set.
    EXPECT_FALSE(std::filesystem::exists(nested));
    prefs.SetInt("Autologin", 0);
    EXPECT_TRUE(std::filesystem::exists(nested));
    EXPECT_EQ(capture->Count(Engine::LogLevel::Warning), 0u);
}

// A damaged file gives a clear warning and an empty store; the damaged file
// is kept aside, and the next change writes a sound file again.
TEST_F(FilePreferencesTest, ACorruptFileGivesAnEmptyStoreAndAWarning) {
    struct Case {
        const char* name;
        std::string text;
        const char* problem;
    };
    // One bad value empties the whole store, not just its key. The numbers lie outside a 32-bit
    // int and would turn into believable values if cut down: 4294967296 to 0, 18446744073709551615
    // to -1 and -2147483649 to 2147483647. The binary text gives its length, as it starts with a
    // zero byte and would otherwise be an empty string.
    const Case cases[] = {
        {"empty file", "", "is not a JSON object"},
        {"truncated", R"({"locale": "en-)", "is not a JSON object"},
        {"not JSON", "locale=en-GB", "is not a JSON object"},
        {"binary", std::string("\x00\xff\xfe\x01{", 5), "is not a JSON object"},
        {"array", R"(["locale", "en-GB"])", "is not a JSON object"},
        {"nested object", R"({"locale": {"x": 1}})", "neither text nor an integer (key 'locale')"},
        {"fraction", R"({"Autologin": 1.5})", "neither text nor an integer"},
        {"bool", R"({"Autologin": true})", "neither text nor an integer"},
        {"null", R"({"Autologin": null})", "neither text nor an integer"},
        {"too large", R"({"Autologin": 4294967296})", "neither text nor an integer"},
        {"huge unsigned", R"({"Autologin": 18446744073709551615})", "neither text nor an integer"},
        {"too small", R"({"Autologin": -2147483649})", "neither text nor an integer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        capture->Clear();
        // Removes the copy kept by the previous row, so the check below can only find this row's.
        std::filesystem::remove(file.string() + ".corrupt");
        WriteFile(file, c.text);
        {
            FilePreferences prefs(file, &log);
            EXPECT_TRUE(prefs.Values().empty());
            // No row contains -7, so getting it back means the default was used.
            EXPECT_EQ(prefs.GetInt("Autologin", -7), -7);
            auto lines = capture->Entries();
            // Exactly one line for each damaged file; stopping here on a mismatch also protects
            // the reads of lines[0].
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].level, Engine::LogLevel::Warning);
            EXPECT_THAT(lines[0].message, HasSubstr(file.string()));
            EXPECT_THAT(lines[0].message, HasSubstr(c.problem));
            EXPECT_THAT(lines[0].message, HasSubstr("starting with empty preferences"));
            // Checked before the next save, and byte for byte: the user's damaged data is kept
            // unchanged.
            EXPECT_EQ(ReadFile(file.string() + ".corrupt"), c.text);
            prefs.SetString("locale", "en-GB");
        }
        FilePreferences reopened(file, &log);
        EXPECT_EQ(reopened.GetString("locale"), "en-GB");
        EXPECT_EQ(reopened.Values().size(), 1u);
    }
}

// Two apps on one data folder: each save replaces the file whole, never a mix
// of both, and the last save of one of them is what stays.
TEST_F(FilePreferencesTest, TwoStoresSavingTheSameFileNeverTearIt) {
    constexpr int kSaves = 150;
    const std::size_t kPayload = 64 * 1024; // large enough to be written in pieces
    std::atomic<int> running{2};
    std::atomic<int> failedSaves{0};
    // Each thread has a store of its own, so the two meet only in the file and in the shared log.
    // The payload is filled with the owner's letter, which later tells whose save it was.
    auto writer = [&](const std::string& owner) {
        FilePreferences prefs(file, &log);
        for (int i = 0; i < kSaves; ++i) {
            // Set straight into the map would not save; each Set saves once.
            prefs.SetString("payload", std::string(kPayload, owner[0]) + std::to_string(i));
            prefs.SetString("owner", owner);
            // The setters' outcome is not visible here, so an explicit Save tells whether writing
            // works.
            if (!prefs.Save())
                ++failedSaves;
        }
        --running;
    };
    std::vector<std::string> torn;
    std::thread a(writer, "A");
    std::thread b(writer, "B");
    // Read the file as a starting app would, while both write.
    int reads = 0;
    // The second condition makes sure that at least one real read is checked, even if both writers
    // finish before the first one.
    while (running > 0 || reads == 0) {
        const std::string text = ReadFile(file);
        if (text.empty())
            continue; // not written yet
        ++reads;
        // With false as the last argument a parse error gives a discarded value instead of an
        // exception; is_object is then false and the read counts as torn.
        const auto json = nlohmann::json::parse(text, nullptr, false);
        // A complete payload is longer than kPayload because the round's number follows the
        // letters. The owner is not required, as the first save is made before it is set.
        const bool whole = json.is_object() && json.contains("payload") &&
                           json["payload"].is_string() &&
                           json["payload"].get<std::string>().size() > kPayload;
        // Three samples of at most 80 characters keep a failure message readable.
        if (!whole && torn.size() < 3)
            torn.push_back(text.substr(0, 80));
    }
    // Both threads are joined before the first ASSERT: returning early with a thread still
    // joinable would end the program.
    a.join();
    b.join();
    EXPECT_TRUE(torn.empty()) << torn.size()
                              << " torn reads, first: " << (torn.empty() ? "" : torn.front());
    EXPECT_EQ(failedSaves.load(), 0);
    EXPECT_FALSE(capture->Contains("Cannot write preferences file"));

    const auto last = nlohmann::json::parse(ReadFile(file), nullptr, false);
    ASSERT_TRUE(last.is_object());
    const std::string owner = last.value("owner", "");
    ASSERT_TRUE(owner == "A" || owner == "B") << owner;
    // For owner A this is 65536 times "A" followed by "149", the number of the last round. A mix
    // of the two stores, or an older save left in place, would not match.
    EXPECT_EQ(last.value("payload", ""),
              std::string(kPayload, owner[0]) + std::to_string(kSaves - 1));
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        EXPECT_THAT(entry.path().filename().string(), ::testing::Not(HasSubstr(".tmp")));
    FilePreferences reopened(file, &log);
    EXPECT_EQ(reopened.GetString("owner"), owner);
}

TEST_F(FilePreferencesTest, AnUnwritableLocationIsReportedNotFatal) {
    // A plain file where a folder is needed blocks every user, root included, whom permission bits
    // would not stop.
    auto blocker = directory / "blocker";
    WriteFile(blocker, "a file where a folder should be");
    FilePreferences prefs(blocker / "prefs.json", &log);
    prefs.SetString("locale", "en-GB");
    EXPECT_FALSE(prefs.Save());
    EXPECT_EQ(prefs.GetString("locale"), "en-GB"); // still served from memory
    EXPECT_TRUE(capture->Contains("Cannot write preferences file"));
}

TEST_F(FilePreferencesTest, TextThatIsNotUtf8DoesNotMakeTheStoreUnwritable) {
    {
        FilePreferences prefs(file, &log);
        // The byte 0xff cannot occur in UTF-8, and the JSON library by default throws when asked
        // to write such text. One bad value must not keep the others from being saved; only the
        // key is checked afterwards, not what became of its text.
        prefs.SetString("Username", "bad \xff byte");
        prefs.SetInt("Autologin", 1);
        EXPECT_TRUE(prefs.Save());
    }
    FilePreferences again(file, &log);
    EXPECT_EQ(again.GetInt("Autologin"), 1);
    EXPECT_TRUE(again.HasKey("Username"));
}

// The rules shared with the file store: the other kind reads as the default and deleted keys are
// gone. Save reports success although no file was ever named.
TEST(MemoryPreferences, HoldsValuesWithTheSameRules) {
    Platform::MemoryPreferences prefs;
    prefs.SetString("locale", "en-GB");
    prefs.SetInt("Autologin", 1);
    EXPECT_EQ(prefs.GetString("locale"), "en-GB");
    EXPECT_EQ(prefs.GetInt("locale", 9), 9);
    prefs.DeleteKey("locale");
    EXPECT_FALSE(prefs.HasKey("locale"));
    prefs.DeleteAll();
    EXPECT_FALSE(prefs.HasKey("Autologin"));
    EXPECT_TRUE(prefs.Save());
}

} // namespace
