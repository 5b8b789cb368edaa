/*
 * Tests the save-file command, which dumps a game record as one JSON line and writes a record from
 * such a line. Each test works on a file in its own scratch folder and compares exact text, so
 * field order and number formatting are part of what is checked. PlayerData reads and writes the
 * same file directly, which ties the command to the record's own format. Status 1 means bad
 * content or an unreadable file, 2 a call outside the usage.
 */
#include "SaveFileCommand.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "minigame/PlayerData.h"
#include "support/ScratchFolder.h"

using BrindleTool::SaveFileCommand;
using ::testing::HasSubstr;

namespace {

class SaveFileCommandTest : public ::testing::Test {
protected:
    // Clears what the previous call printed, as most tests here run the command several times.
    int Run(const std::vector<std::string>& arguments) {
        output.str("");
        errors.str("");
        return SaveFileCommand::Run(arguments, output, errors);
    }

    std::string File() const { return (folder.Path() / "gameData.sv").string(); }

    TestSupport::ScratchFolder folder{"brindle-save-file"};
    std::ostringstream output;
    std::ostringstream errors;
};

TEST_F(SaveFileCommandTest, DumpsARecordAsOneJsonLineInMemberOrder) {
    PlayerData record;
    record.highScore = 12;
    // 40.5 has an exact binary form, so the dump can be compared as text without rounding. The
    // score and the sound setting are left alone and show a new record's values.
    record.cash = 40.5f;
    record.unlockedSkinItems = {1, 3};
    record.selectedSkinID = 3;
    ASSERT_TRUE(record.WriteFile(File()));
    ASSERT_EQ(Run({"dump", File()}), 0) << errors.str();
    EXPECT_EQ(output.str(), "{\"score\":0,\"highScore\":12,\"cash\":40.5,\"unlockedSkinItems\":[1,"
                            "3],\"selectedSkinID\":3,\"soundSetting\":true}\n");
    EXPECT_EQ(errors.str(), "");
}

// Written, then dumped: the same line comes back, and the file reads as the
// game reads it.
TEST_F(SaveFileCommandTest, WritesWhatItDumps) {
    // The lines must be spelled just as dump prints them. They cover both ends of the 32-bit
    // range, an empty list, a repeated 7 that must not be merged, and 0.1, which has no exact
    // float form and still has to come back as 0.1.
    const std::vector<std::string> lines = {
        "{\"score\":-4,\"highScore\":2147483647,\"cash\":0.1,\"unlockedSkinItems\":[],"
        "\"selectedSkinID\":0,\"soundSetting\":false}",
        "{\"score\":0,\"highScore\":0,\"cash\":100,\"unlockedSkinItems\":[7,7,-2147483648],"
        "\"selectedSkinID\":7,\"soundSetting\":true}",
        "{\"score\":1,\"highScore\":2,\"cash\":-3.25e+20,\"unlockedSkinItems\":[0],"
        "\"selectedSkinID\":1,\"soundSetting\":true}",
    };
    for (const auto& line : lines) {
        ASSERT_EQ(Run({"write", File(), line}), 0) << errors.str();
        ASSERT_EQ(Run({"dump", File()}), 0) << errors.str();
        EXPECT_EQ(output.str(), line + "\n");
    }
    // The file now holds the third line, the last one written, so its cash is the value to expect.
    auto record = PlayerData::ReadFile(File());
    ASSERT_TRUE(record) << record.ErrorText();
    EXPECT_EQ(record.Value().cash, -3.25e20f);
}

TEST_F(SaveFileCommandTest, FieldsLeftOutKeepANewRecordsValues) {
    // Starts from a new record and not from zeros: cash comes out as 100 and the sound setting as
    // true.
    ASSERT_EQ(Run({"write", File(), "{\"highScore\":5}"}), 0) << errors.str();
    ASSERT_EQ(Run({"dump", File()}), 0);
    EXPECT_EQ(output.str(), "{\"score\":0,\"highScore\":5,\"cash\":100,\"unlockedSkinItems\":[],"
                            "\"selectedSkinID\":0,\"soundSetting\":true}\n");
}

TEST_F(SaveFileCommandTest, RefusesJsonThatIsNoRecordAndLeavesTheFile) {
    // Leaves a known score of 9 in the file. The dump at the end finds it again, so none of the
    // refused writes replaced the record.
    ASSERT_EQ(Run({"write", File(), "{\"score\":9}"}), 0);
    // 2147483648 is one above the largest 32-bit integer. Values are not converted either: 1 does
    // not pass for true, \"40\" not for a number, and one string spoils a whole list.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"not json", "is not a JSON object"},
        {"[1,2]", "is not a JSON object"},
        {"{\"scroe\":1}", "unknown field \"scroe\""},
        {"{\"score\":1.5}", "\"score\" must be a 32-bit integer"},
        {"{\"score\":2147483648}", "\"score\" must be a 32-bit integer"},
        {"{\"cash\":\"40\"}", "\"cash\" must be a number"},
        {"{\"soundSetting\":1}", "\"soundSetting\" must be true or false"},
        {"{\"unlockedSkinItems\":[1,\"2\"]}", "\"unlockedSkinItems\" must be a list"},
    };
    for (const auto& [json, error] : cases) {
        EXPECT_EQ(Run({"write", File(), json}), 1) << json;
        EXPECT_THAT(errors.str(), HasSubstr(error)) << json;
    }
    ASSERT_EQ(Run({"dump", File()}), 0);
    EXPECT_THAT(output.str(), HasSubstr("\"score\":9,"));
}

TEST_F(SaveFileCommandTest, ExitsWithOneAndAMessageForAFileItCannotRead) {
    const std::string damaged = (folder.Path() / "damaged.sv").string();
    // JSON is what the command takes as an argument, not what the file holds, so this text is
    // refused as a save file.
    std::ofstream(damaged, std::ios::binary) << "{\"score\":0}";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {(folder.Path() / "missing.sv").string(), "No such file or directory"},
        {damaged, "not a serialised object stream"},
    };
    for (const auto& [file, reason] : cases) {
        EXPECT_EQ(Run({"dump", file}), 1);
        EXPECT_EQ(output.str(), "");
        EXPECT_THAT(errors.str(), HasSubstr("cannot read the save file " + file + ": "));
        EXPECT_THAT(errors.str(), HasSubstr(reason));
    }
}

TEST_F(SaveFileCommandTest, ShowsTheUsageForCallsThatDoNotFit) {
    // The calls are no arguments, a dump without a file, a write without its JSON, an unknown verb
    // and one argument too many.
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {}, {"dump"}, {"write", File()}, {"show", File()}, {"dump", File(), "extra"}}) {
        EXPECT_EQ(Run(arguments), 2);
        EXPECT_THAT(errors.str(), HasSubstr("brindle-tool save-file dump FILE"));
    }
}

} // namespace
