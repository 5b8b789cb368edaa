/*
 * Runs the zenity picker against a shell script in place of the dialog and checks what it raises
 * and logs. Answer leaves the exit status and output beside the script and must come before
 * PickImage, which starts it; Make builds the picker together with the recorder of its events.
 * Events come out of polling and not out of the call itself, so tests poll until the picker is no
 * longer busy and then look at the recorder. The script's own argv and pid files show what was
 * started.
 */
#include "platform/picker/ZenityGalleryPicker.h"

#include <signal.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/Log.h"
#include "platform/picker/PickerEvents.h"
#include "support/PumpPoller.h"
#include "support/ScratchFolder.h"
#include "support/TestPictures.h"

using PickerTests::PickerEvents;
using PickerTests::ReadLines;
using PickerTests::WriteBytes;
using Platform::ZenityGalleryPicker;
using TestSupport::TestPictures;

namespace {

// The picker running a stand-in for the dialog program (a shell script that
// records its arguments and answers as told), copied into the scratch folder.
class ZenityPickerTest : public testing::Test {
protected:
    void SetUp() override {
        // copy_file does not create folders. Each test has its own copy because the script's
        // status, output, argv and pid files lie next to it.
        std::filesystem::create_directories(Dialog().parent_path());
        std::filesystem::copy_file(BRINDLE_SOURCE_DIR "/tests/platform/picker/zenity_standin.sh",
                                   Dialog());
        log.AddSink(capture);
    }

    // What the stand-in prints and how it ends ("hang": it waits to be killed).
    void Answer(const std::string& status, const std::string& output = {}) const {
        // Both files are rewritten on each call, so an answer without output also clears an
        // earlier one. The streams are temporaries and are closed before the next statement, so
        // the script finds complete files.
        std::ofstream(Dialog().parent_path() / "status") << status;
        std::ofstream(Dialog().parent_path() / "output", std::ios::binary) << output;
    }

    ZenityGalleryPicker& Make(std::filesystem::path program = {}) {
        ZenityGalleryPicker::Options options;
        options.program = program.empty() ? Dialog() : program;
        options.picturesFolder = Pictures();
        // The recorder is attached to the old picker, so it goes before the assignment below
        // destroys that picker.
        events.reset();
        made = std::make_unique<ZenityGalleryPicker>(std::move(options), &log);
        events = std::make_unique<PickerEvents>(*made);
        return *made;
    }
    // Polls until the dialog has ended and what it gave was raised.
    bool Settle() {
        // False if the helper's own time limit passes first, so a stuck dialog fails the test
        // instead of hanging it.
        return TestSupport::PumpUntil(*made, [this] { return !made->Busy(); });
    }

    std::filesystem::path Dialog() const { return folder.Path() / "dialog" / "zenity"; }
    std::filesystem::path Pictures() const { return folder.Path() / "Pictures"; }

    TestSupport::ScratchFolder folder{"brindle-zenity"};
    Engine::Log log;
    std::shared_ptr<Engine::CaptureLogSink> capture{std::make_shared<Engine::CaptureLogSink>()};
    // Members are destroyed in reverse: first the recorder, then the picker it listens to, then
    // the log the picker points to.
    std::unique_ptr<ZenityGalleryPicker> made;
    std::unique_ptr<PickerEvents> events;
};

TEST_F(ZenityPickerTest, StartsTheDialogForOnePictureInThePicturesFolder) {
    // Status 1 ends the dialog without a choice; this test is only about the arguments.
    Answer("1");
    ZenityGalleryPicker& picker = Make();
    picker.PickImage();
    ASSERT_TRUE(Settle());
    // The patterns are listed in both cases because glob matching is case-sensitive. The slash at
    // the end makes the dialog open the folder instead of preselecting an entry of that name.
    EXPECT_EQ(ReadLines(Dialog().parent_path() / "argv"),
              (std::vector<std::string>{
                  "--file-selection",
                  "--title=Choose a photo",
                  "--file-filter=Photos (JPEG, PNG) | *.jpg *.jpeg *.png *.JPG *.JPEG *.PNG",
                  "--filename=" + Pictures().string() + "/",
              }));
    EXPECT_EQ(picker.Arguments().front(), Dialog().string());
}

// One way for the dialog to end, and what must come of it. `file` is an index into the `printed`
// array of the test.
struct Outcome {
    const char* name;
    const char* status;
    int file;            // what the dialog prints: 0 a photo's path, 1 a text's, 2 nothing, 3 a
                         // relative path
    int picked;          // ImagePicked raised
    const char* failure; // the PickFailed sentence, if any
    const char* logged;  // part of a log line expected
};

void PrintTo(const Outcome& c, std::ostream* out) {
    *out << c.name;
}

class ZenityOutcome : public ZenityPickerTest, public testing::WithParamInterface<Outcome> {};

TEST_P(ZenityOutcome, IsReadFromTheExitStatusAndOutput) {
    const Outcome& c = GetParam();
    // Greek letters and spaces in the path show that it comes through byte for byte.
    const auto photo = WriteBytes(Pictures() / "Καλοκαίρι 2024" / "shelf photo.png",
                                  TestPictures::QuadrantsPng(24, 16));
    const auto text = folder.Write("Documents/notes.txt", "milk, eggs\n");
    // The order must match the numbers used in Outcome::file.
    const std::string printed[] = {photo.string() + "\n", text.string() + "\n", "",
                                   "shelf photo.png\n"};
    Answer(c.status, printed[c.file]);
    ZenityGalleryPicker& picker = Make();

    picker.PickImage();
    EXPECT_EQ(events->Count(), 0u) << "raised inside the call";
    ASSERT_TRUE(Settle());

    // Stops the test here on a mismatch, so picked[0] below exists when it is read.
    ASSERT_EQ(events->picked.size(), static_cast<std::size_t>(c.picked));
    if (c.picked) {
        EXPECT_EQ(events->picked[0].path, photo.string()) << "the path as the dialog gave it";
        EXPECT_EQ(events->picked[0].texture->Width(), 24);
        EXPECT_EQ(events->picked[0].texture->Height(), 16);
    }
    EXPECT_EQ(events->failures,
              c.failure ? std::vector<std::string>{c.failure} : std::vector<std::string>{});
    EXPECT_TRUE(events->choices.empty()) << "the dialog is the list";
    EXPECT_TRUE(capture->Contains(c.logged)) << c.logged;
}

// Status 0 means the output is read, 1 is a dismissal and 255 a failure. Only a chosen file that
// is not a picture gives the user a sentence; the dialog's own troubles go to the log. An empty
// output and a relative path are both refused as "not one file's path".
INSTANTIATE_TEST_SUITE_P(
    Dialogs, ZenityOutcome,
    testing::Values(
        Outcome{"Photo", "0", 0, 1, nullptr, "picked"},
        Outcome{"NotAPicture", "0", 1, 0,
                "\"notes.txt\" is not a picture: choose a JPEG or PNG photo.", "notes.txt"},
        Outcome{"Dismissed", "1", 2, 0, nullptr, "closed without a choice"},
        Outcome{"Failed", "255", 2, 0, nullptr, "the file dialog failed (exit status 255)"},
        Outcome{"NoPathPrinted", "0", 2, 0, nullptr, "not one file's path"},
        Outcome{"RelativePath", "0", 3, 0, nullptr, "not one file's path"}),
    [](const testing::TestParamInfo<Outcome>& c) { return std::string(c.param.name); });

TEST_F(ZenityPickerTest, WithoutTheProgramTheAppsOwnListIsOffered) {
    const auto photo = WriteBytes(Pictures() / "a.png", TestPictures::QuadrantsPng(8, 8));
    // A full path to nothing, so a zenity installed on the machine is not found instead.
    ZenityGalleryPicker& picker = Make(folder.Path() / "no-such-dialog");
    picker.PickImage();
    EXPECT_EQ(events->Count(), 0u) << "raised inside the call";
    picker.Poll();
    ASSERT_EQ(events->choices.size(), 1u);
    EXPECT_EQ(events->choices[0], std::vector<std::string>{photo.string()});
    EXPECT_TRUE(capture->Contains("is not installed"));

    // The choice is answered like a pick: the result is raised by the next Poll.
    picker.Choose(photo.string());
    picker.Poll();
    ASSERT_EQ(events->picked.size(), 1u);
    EXPECT_EQ(events->picked[0].path, photo.string());
}

TEST_F(ZenityPickerTest, AnOpenDialogIsKeptOnASecondPickAndEndedWithThePicker) {
    Answer("hang");
    ZenityGalleryPicker& picker = Make();
    picker.PickImage();
    const auto pidFile = Dialog().parent_path() / "pid";
    // Waits for a line and not just for the file, which can exist for a moment while still empty.
    ASSERT_TRUE(TestSupport::PumpUntil(picker, [&] { return !ReadLines(pidFile).empty(); }));
    const pid_t pid = std::stoi(ReadLines(pidFile).front());
    for (int i = 0; i < 3; ++i)
        picker.Poll();
    EXPECT_TRUE(picker.Busy());

    // A second dialog would write this file again, so its absence after more polling shows that
    // none was started.
    std::filesystem::remove(pidFile);
    picker.PickImage();
    EXPECT_TRUE(capture->Contains("already open"));
    for (int i = 0; i < 3; ++i)
        picker.Poll();
    EXPECT_FALSE(std::filesystem::exists(pidFile)) << "no second dialog";
    // Signal 0 sends nothing and only tests whether the process exists.
    ASSERT_EQ(::kill(pid, 0), 0) << "the dialog still runs";

    events.reset();
    made.reset();
    // A child that was killed but not waited for still counts as existing, so ESRCH proves that
    // the picker also reaped it.
    EXPECT_EQ(::kill(pid, 0), -1) << "ended and reaped with the picker";
    EXPECT_EQ(errno, ESRCH);
}

TEST_F(ZenityPickerTest, FindsABareProgramNameInPath) {
    const auto shell = ZenityGalleryPicker::FindProgram("sh");
    EXPECT_TRUE(shell.is_absolute()) << shell;
    EXPECT_EQ(shell.filename(), "sh");
    EXPECT_EQ(ZenityGalleryPicker::FindProgram(Dialog()), Dialog());
    EXPECT_TRUE(ZenityGalleryPicker::FindProgram("no-such-dialog-program").empty());
    // A folder exists and usually has execute bits too, so neither test alone would be enough to
    // reject it.
    EXPECT_TRUE(ZenityGalleryPicker::FindProgram(folder.Path()).empty()) << "a folder";
}

} // namespace
