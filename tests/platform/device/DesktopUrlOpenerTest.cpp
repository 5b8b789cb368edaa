/*
 * Runs a link opener against small shell scripts and, where it is installed, the real xdg-open,
 * then checks what reached the program, what was logged and whether a child process is left. A
 * test puts its program in the fixture's scratch folder, names it in the options and opens a link;
 * the recording script leaves opened.txt beside itself for the test to read. Ended openers are
 * collected by Poll or by the destructor, so tests that poll just once for an ended opener first
 * wait until it is a zombie. The child checks look at the whole process, so no test may leave a
 * child of its own behind.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "OpenerScripts.h"
#include "platform/device/DesktopUrlOpener.h"
#include "platform/engine/Log.h"
#include "support/ChildProcess.h"
#include "support/ScratchFolder.h"

using DeviceTests::NoChildLeft;
using DeviceTests::ReadFile;
using DeviceTests::WaitFor;
using DeviceTests::ZombieWaiting;
using Platform::DesktopUrlOpener;

namespace {

// Holds '?', '&', ',' and percent escapes, which a shell would act on or a decoder would change,
// so an exact match shows the link was neither split nor rewritten.
constexpr const char* kMapLink =
    "https://www.google.com/maps/search/?api=1&query=37.975500,23.734800&q=Caf%C3%A9%20Ermou";

class DesktopUrlOpenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        log.AddSink(capture);
        // The script is written for each test because others call it as record.sh beside
        // themselves.
        recorder = DeviceTests::WriteRecorder(scratch);
    }

    // The real xdg-open in a desktop of the scratch folder's own: its
    // mimeapps.list names a handler for tel and https links whose program is
    // the recorder. DISPLAY makes xdg-open's generic mode ask the desktop's
    // handlers; nothing ever connects to it.
    DesktopUrlOpener::Options RealOpener() {
        const auto root = scratch.Path();
        // The %u field takes a single URL, so the recorder must count one argument.
        scratch.Write("data/applications/brindle-record.desktop",
                      "[Desktop Entry]\nType=Application\nName=Record\nExec=" + recorder.string() +
                          " %u\n");
        scratch.Write("config/mimeapps.list", "[Default Applications]\n"
                                              "x-scheme-handler/tel=brindle-record.desktop\n"
                                              "x-scheme-handler/https=brindle-record.desktop\n");
        std::filesystem::create_directories(root / "home");
        DesktopUrlOpener::Options options;
        // The "none" folder is never created, so the machine's own handlers cannot answer instead
        // of the two files written above.
        options.environment = std::vector<std::string>{
            "PATH=/usr/bin:/bin",
            "HOME=" + (root / "home").string(),
            "XDG_DATA_HOME=" + (root / "data").string(),
            "XDG_CONFIG_HOME=" + (root / "config").string(),
            "XDG_DATA_DIRS=" + (root / "none").string(),
            "XDG_CONFIG_DIRS=" + (root / "none").string(),
            "DISPLAY=:97",
        };
        return options;
    }

    DesktopUrlOpener::Options Program(const std::filesystem::path& program) {
        DesktopUrlOpener::Options options;
        options.program = program.string();
        return options;
    }

    // The result of the wait is not needed: after a timeout the file is missing, ReadFile gives
    // nullopt and the caller's comparison fails. Since the recorder renames a finished file into
    // place, one that exists is complete.
    std::optional<std::string> WaitForRecord() {
        const auto file = scratch.Path() / "opened.txt";
        WaitFor([&file] { return std::filesystem::exists(file); });
        return ReadFile(file);
    }

    TestSupport::ScratchFolder scratch{"brindle-opener"};
    Engine::Log log;
    std::shared_ptr<Engine::CaptureLogSink> capture{std::make_shared<Engine::CaptureLogSink>()};
    std::filesystem::path recorder;
};

TEST_F(DesktopUrlOpenerTest, TheDesktopsHandlerGetsTheExactLinkAsOneArgument) {
    if (TestSupport::ChildProcess::Find("xdg-open").empty())
        GTEST_SKIP() << "xdg-open (xdg-utils) is not installed";
    DesktopUrlOpener opener(&log, RealOpener());
    // Spaces in a phone number and a map link's query characters arrive as
    // they were given, in one argument.
    for (const std::string link : {"tel://+30 210 1234567", kMapLink}) {
        SCOPED_TRACE(link);
        // Without this the second link would find the first one's record and be compared with old
        // text.
        std::filesystem::remove(scratch.Path() / "opened.txt");
        ASSERT_TRUE(opener.Open(link));
        EXPECT_EQ(WaitForRecord(), "1\n" + link);
        // The record appears before the opener has exited, so one poll could come too early;
        // polling repeats until the opener is gone.
        EXPECT_TRUE(WaitFor([&opener] {
            opener.Poll();
            return opener.Running() == 0;
        }));
    }
    EXPECT_TRUE(NoChildLeft());
    EXPECT_EQ(capture->Count(Engine::LogLevel::Warning), 0u);
}

TEST_F(DesktopUrlOpenerTest, OnlyLinksTheAppOpensAreHandedOver) {
    struct Case {
        std::string link;
        std::string refusal; // empty: handed over
    };
    // Schemes match in any letter case and are named in lower case. The \x7f byte is DEL and
    // \xc2\x85 is the UTF-8 form of a control character above ASCII. The explicit length 22 keeps
    // the zero byte and the x after the 20 characters of the address; a plain literal would end
    // before them. The last link is 20 bytes over the limit.
    const std::vector<Case> cases{
        {"tel://+30 210 1234567", ""},
        {kMapLink, ""},
        {"HTTP://example.com/a?b=c", ""},
        {"https://play.google.com/store/apps/details?id=com.brindle.app", ""},
        {"file:///etc/passwd", "a link with the scheme 'file'"},
        {"javascript:alert(1)", "a link with the scheme 'javascript'"},
        {"JavaScript:alert(1)", "a link with the scheme 'javascript'"},
        {"mailto:shop@example.com", "a link with the scheme 'mailto'"},
        {"-x", "a link starting with '-'"},
        {"--help", "a link starting with '-'"},
        {"", "an empty link"},
        {"tel:", "an empty 'tel' link"},
        {"/etc/passwd", "a link without a scheme"},
        {"example.com/a", "a link without a scheme"},
        {"://example.com", "a link without a scheme"},
        {"ht tp://example.com", "a link without a scheme"},
        {"https://example.com/\n--x", "a 'https' link holding control characters"},
        {"tel:+30\t210", "a 'tel' link holding control characters"},
        {"https://example.com/\x7f", "a 'https' link holding control characters"},
        {"https://example.com/\xc2\x85", "a 'https' link holding control characters"},
        {std::string("https://example.com/\0x", 22), "a 'https' link holding control characters"},
        {"https://example.com/" + std::string(DesktopUrlOpener::kMaxLinkLength, 'a'),
         "a link longer than 8192 bytes"},
    };
    // The recorder itself is the opener: anything started would be seen.
    DesktopUrlOpener opener(&log, Program(recorder));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(DesktopUrlOpener::Refusal(c.link), c.refusal);
        // Accepted links are judged by Refusal alone and never opened, which lets the end of the
        // test demand that no record exists at all.
        if (c.refusal.empty())
            continue;
        // Clearing keeps an earlier case with the same refusal text from satisfying this one.
        capture->Clear();
        EXPECT_FALSE(opener.Open(c.link));
        EXPECT_TRUE(capture->Contains("Links: refused " + c.refusal));
        EXPECT_EQ(opener.Running(), 0u);
        EXPECT_TRUE(NoChildLeft());
    }
    EXPECT_FALSE(std::filesystem::exists(scratch.Path() / "opened.txt"));
}

TEST_F(DesktopUrlOpenerTest, AMissingOpenerIsALogLineNotAStart) {
    // One full path and one bare name, so both ways of naming a program have to fail before a
    // child is started.
    for (const std::string& program :
         {(scratch.Path() / "no-such-opener").string(), std::string("brindle-no-such-opener")}) {
        SCOPED_TRACE(program);
        capture->Clear();
        DesktopUrlOpener opener(&log, Program(program));
        EXPECT_FALSE(opener.Open("https://example.com/"));
        EXPECT_TRUE(capture->Contains("Links: no program '" + program + "'"));
        EXPECT_EQ(opener.Running(), 0u);
    }
    // A file that is there but cannot be run counts as missing too.
    const auto plain = scratch.Write("plain.txt", "not a program");
    // This file comes from Write and not WriteScript, so it misses the chmod to 0700 that the
    // scripts get.
    DesktopUrlOpener opener(&log, Program(plain));
    EXPECT_FALSE(opener.Open("https://example.com/"));
    EXPECT_TRUE(NoChildLeft());
}

TEST_F(DesktopUrlOpenerTest, AnOpenerThatFailsIsNamedInTheLogWhenReaped) {
    const auto failing = DeviceTests::WriteScript(scratch, "fail.sh", "exit 4\n");
    DesktopUrlOpener opener(&log, Program(failing));
    ASSERT_TRUE(opener.Open("tel://+30 210 1234567"));
    // Only one Poll follows, so the script must have ended by then. ZombieWaiting looks without
    // reaping, which leaves the exit status for Poll to collect.
    ASSERT_TRUE(WaitFor(ZombieWaiting));
    opener.Poll();
    EXPECT_EQ(opener.Running(), 0u);
    EXPECT_TRUE(capture->Contains("failed on a 'tel' link (exit status 4)"));
    // The number itself is not repeated in the log.
    EXPECT_FALSE(capture->Contains("210"));
}

TEST_F(DesktopUrlOpenerTest, PollReapsEndedOpenersWithoutWaiting) {
    // Opening a fifo for reading blocks until someone opens it for writing, so the script hangs
    // here until the test lets it go, with no timing involved.
    const auto slow = DeviceTests::WriteScript(scratch, "slow.sh",
                                               "read -r go < \"$(dirname \"$0\")/go\"\n"
                                               "exec \"$(dirname \"$0\")/record.sh\" \"$1\"\n");
    // The fifo must exist before the opener starts, or the script's read would fail at once and it
    // would run on.
    ASSERT_EQ(::mkfifo((scratch.Path() / "go").c_str(), 0600), 0);
    DesktopUrlOpener opener(&log, Program(slow));
    ASSERT_TRUE(opener.Open("https://example.com/"));
    // Still running: a poll returns at once and keeps it.
    opener.Poll();
    EXPECT_EQ(opener.Running(), 1u);
    scratch.Write("go", "go\n");
    EXPECT_EQ(WaitForRecord(), "1\nhttps://example.com/");
    // The record is written while the script still runs, so its end needs a wait of its own before
    // the single Poll.
    ASSERT_TRUE(WaitFor(ZombieWaiting));
    opener.Poll();
    EXPECT_EQ(opener.Running(), 0u);
    EXPECT_TRUE(NoChildLeft());
}

TEST_F(DesktopUrlOpenerTest, TheDestructorReapsWhatEndsInTimeAndLeavesTheRest) {
    {
        auto options = Program(DeviceTests::WriteScript(
            scratch, "late.sh", "sleep 0.2\nexec \"$(dirname \"$0\")/record.sh\" \"$1\"\n"));
        // The script needs about 0.2 seconds and the limit is 20, so the destructor meets a
        // running opener and has time to wait for it.
        options.finishSeconds = 20.0;
        DesktopUrlOpener opener(&log, options);
        ASSERT_TRUE(opener.Open("https://example.com/late"));
    }
    // Waited for, not killed: the link still arrived, and nothing is left.
    EXPECT_EQ(ReadFile(scratch.Path() / "opened.txt"), "1\nhttps://example.com/late");
    EXPECT_TRUE(NoChildLeft());

    const auto pidFile = scratch.Path() / "stuck.pid";
    // The shell writes its own process id, and exec keeps that id for sleep, so the file names the
    // very child the opener started.
    auto options = Program(DeviceTests::WriteScript(
        scratch, "stuck.sh", "echo $$ > \"$(dirname \"$0\")/stuck.pid\"\nexec sleep 60\n"));
    options.finishSeconds = 0.1;
    auto opener = std::make_unique<DesktopUrlOpener>(&log, options);
    ASSERT_TRUE(opener->Open("https://example.com/stuck"));
    // The redirection creates the file empty before echo fills it; the closing newline shows that
    // the number is whole.
    ASSERT_TRUE(WaitFor([&pidFile] { return ReadFile(pidFile).value_or("").ends_with("\n"); }));
    opener.reset(); // returns although the opener runs on
    EXPECT_TRUE(capture->Contains("1 opener(s) still running are left to the system"));
    const pid_t stuck = std::stoi(*ReadFile(pidFile));
    // Signal 0 delivers nothing and only asks whether the process exists. The opener object is
    // gone by now, so the test ends and reaps the child itself.
    EXPECT_EQ(::kill(stuck, 0), 0);
    ::kill(stuck, SIGKILL);
    ::waitpid(stuck, nullptr, 0);
}

} // namespace
