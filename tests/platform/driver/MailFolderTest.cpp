/*
 * Pins down how a code and whole lines are found in the text of a mail, and which file of a folder
 * counts as the newest mail. The text checks hand over one string, headers first, while the folder
 * checks write real files into a temporary directory. File times are set by hand there, so the
 * expected order does not hang on how fast the test runs.
 */
#include "platform/driver/MailFolder.h"

#include <chrono>
#include <fstream>

#include <gtest/gtest.h>

using Platform::MailFolder;

namespace {

namespace fs = std::filesystem;

// The empty line at the end closes the headers, so whatever a test appends is the body. The 123456
// in the subject must not be taken for a code.
constexpr const char* kHeaders = "From: Brindle <no-reply@brindle.invalid>\r\n"
                                 "To: <demo@example.com>\r\n"
                                 "Subject: Your code 123456\r\n"
                                 "Date: Mon, 01 Jan 2024 10:00:00 +0000\r\n\r\n";

struct CodeCase {
    std::string body;
    std::optional<std::string> code;
};

class MailFolderCode : public testing::TestWithParam<CodeCase> {};

TEST_P(MailFolderCode, TakesTheFirstCodeLineOfTheBody) {
    EXPECT_EQ(MailFolder::CodeIn(kHeaders + GetParam().body), GetParam().code) << GetParam().body;
}

// In the first case 4242 stands inside a sentence, so 482913 wins. Four digits (1234) and ten are
// accepted, three and eleven are not. Leading zeros survive, as in 007100.
INSTANTIATE_TEST_SUITE_P(
    Bodies, MailFolderCode,
    testing::Values(
        CodeCase{"Hello demo,\r\n\r\nYour code for 4242 is:\r\n\r\n482913\r\n\r\nBye.\r\n",
                 "482913"},
        CodeCase{"Code:\n  007100 \t\n", "007100"}, CodeCase{"1234\r\n5678\r\n", "1234"},
        CodeCase{"1234567890\r\n", "1234567890"},
        // Not a code: too short, too long, not all digits, inside a sentence.
        CodeCase{"123\r\n", std::nullopt}, CodeCase{"12345678901\r\n", std::nullopt},
        CodeCase{"12 34\r\n", std::nullopt}, CodeCase{"48291x\r\n", std::nullopt},
        CodeCase{"Your code is 482913.\r\n", std::nullopt}, CodeCase{"", std::nullopt}));

// No empty line ends the headers here, so 482913 is still a header line.
TEST(MailFolder, HeadersAloneHoldNoCode) {
    EXPECT_EQ(MailFolder::CodeIn("Subject: x\r\n482913\r\n"), std::nullopt);
}

TEST(MailFolder, FindsWholeLinesHeadersIncluded) {
    const std::string mail = std::string(kHeaders) + "The user name is:\r\n\r\n  maria \r\n";
    EXPECT_TRUE(MailFolder::HasLine(mail, "maria"));
    // Blanks at the ends do not count on either side.
    EXPECT_TRUE(MailFolder::HasLine(mail, " maria"));
    EXPECT_TRUE(MailFolder::HasLine(mail, "Subject: Your code 123456"));
    EXPECT_FALSE(MailFolder::HasLine(mail, "mari"));
    EXPECT_FALSE(MailFolder::HasLine(mail, "demo@example.com"));
}

class MailFolderFiles : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("brindle-mail-" + std::to_string(testing::UnitTest::GetInstance()->random_seed()) +
               "-" + testing::UnitTest::GetInstance()->current_test_info()->name());
        // An aborted run may have left files behind.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    void Write(const std::string& name, int secondsAgo) {
        std::ofstream(dir / name) << kHeaders << name << "\r\n";
        // The stream above closes with its statement, so no late write changes this time.
        fs::last_write_time(dir / name,
                            fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
    }

    fs::path dir;
};

TEST_F(MailFolderFiles, NewestIsTheLatestWrittenThenTheLastByName) {
    EXPECT_FALSE(MailFolder(dir / "absent").Newest());
    EXPECT_FALSE(MailFolder(dir).Newest());
    Write("b.eml", 30);
    Write("c.eml", 60);
    EXPECT_EQ(MailFolder(dir).Newest(), dir / "b.eml");
    Write("a.eml", 10);
    EXPECT_EQ(MailFolder(dir).Newest(), dir / "a.eml");
    // A hidden file is one being written; a folder is no mail.
    Write(".d.tmp", 0);
    fs::create_directory(dir / "e");
    EXPECT_EQ(MailFolder(dir).Newest(), dir / "a.eml");
    // An equal time leaves the choice to the name.
    const auto when = fs::last_write_time(dir / "a.eml");
    Write("z.eml", 0);
    fs::last_write_time(dir / "z.eml", when);
    EXPECT_EQ(MailFolder(dir).Newest(), dir / "z.eml");
}

} // namespace
