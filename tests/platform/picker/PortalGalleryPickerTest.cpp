#include "platform/picker/PortalGalleryPicker.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/Log.h"
#include "platform/picker/PickerEvents.h"
#include "platform/picker/PortalStandIn.h"
#include "support/PrivateBus.h"
#include "support/PumpPoller.h"
#include "support/ScratchFolder.h"
#include "support/TestPictures.h"

using PickerTests::PickerEvents;
using PickerTests::ReadLines;
using PickerTests::WriteBytes;
using Platform::PortalGalleryPicker;
using TestSupport::TestPictures;

namespace {

// The picker against the portal stand-in on a private session bus: the
// picker's own bus connection, the stand-in's real D-Bus calls and signals.
class PortalPickerTest : public testing::Test {
protected:
    void SetUp() override {
        if (!bus->Running())
            GTEST_SKIP() << bus->Problem();
        // The picker opens "the session bus": this test's, never the machine's.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus->Address().c_str(), 1);
        log.AddSink(capture);
    }

    void StartPortal() {
        portal = std::make_unique<PickerTests::PortalStandIn>(folder.Path(), bus->Address());
        ASSERT_TRUE(portal->WaitUntilReady()) << portal->Log();
    }
    // What the stand-in does with the next call.
    void Answer(const std::string& lines) const { files.Answer(lines); }

    PortalGalleryPicker& Make(PortalGalleryPicker::Options options = {}) {
        events.reset();
        made = std::make_unique<PortalGalleryPicker>(std::move(options), &log);
        events = std::make_unique<PickerEvents>(*made);
        return *made;
    }
    // Polls until the request has ended and its answer was raised.
    bool Settle() {
        return TestSupport::PumpUntil(*made, [this] { return !made->Busy(); });
    }
    bool PumpUntilOpen() {
        return TestSupport::PumpUntil(*made, [this] { return made->DialogOpen(); });
    }
    // For what happens outside the picker, once it is gone.
    static bool WaitUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done();
    }
    std::filesystem::path Picture(const std::string& relative,
                                  const std::vector<std::uint8_t>& bytes) const {
        return WriteBytes(folder.Path() / "Pictures" / relative, bytes);
    }

    std::filesystem::path Record() const { return files.Record(); }

    TestSupport::ScratchFolder folder{"brindle-portal"};
    std::unique_ptr<TestSupport::PrivateBus> bus{
        std::make_unique<TestSupport::PrivateBus>(folder.Path())};
    PickerTests::PortalStandInFiles files{folder.Path()};
    std::unique_ptr<PickerTests::PortalStandIn> portal;
    Engine::Log log;
    std::shared_ptr<Engine::CaptureLogSink> capture{std::make_shared<Engine::CaptureLogSink>()};
    std::unique_ptr<PortalGalleryPicker> made;
    std::unique_ptr<PickerEvents> events;
};

struct PickedCase {
    const char* name;
    const char* file; // under the pictures folder; the stand-in makes the URI with GLib
    bool jpeg;
};

void PrintTo(const PickedCase& c, std::ostream* out) {
    *out << c.name;
}

class PortalPicked : public PortalPickerTest, public testing::WithParamInterface<PickedCase> {};

TEST_P(PortalPicked, DeliversTheDecodedPictureAndTheLocalPathOfTheUri) {
    const PickedCase& c = GetParam();
    const auto file = Picture(c.file, c.jpeg ? TestPictures::QuadrantsJpeg(48, 32)
                                             : TestPictures::QuadrantsPng(48, 32));
    StartPortal();
    Answer("answer=picked\npath=" + file.string() + "\n");
    PortalGalleryPicker& picker = Make();

    picker.PickImage();
    EXPECT_EQ(events->Count(), 0u) << "raised inside the call";
    EXPECT_TRUE(picker.Busy()) << "headless frames must wait for the portal";
    ASSERT_TRUE(Settle());

    ASSERT_EQ(events->picked.size(), 1u) << capture->Contains("Gallery picker");
    EXPECT_TRUE(events->failures.empty());
    EXPECT_TRUE(events->choices.empty()) << "the portal shows its own list";
    const auto& picked = events->picked[0];
    EXPECT_EQ(picked.path, file.string());
    ASSERT_TRUE(picked.texture);
    EXPECT_EQ(picked.texture->Width(), 48);
    EXPECT_EQ(picked.texture->Height(), 32);
    EXPECT_NEAR(picked.texture->GetPixel(2, 2).r, 255, 8) << "top row first";
    EXPECT_NEAR(picked.texture->GetPixel(45, 29).g, 255, 8);
    EXPECT_TRUE(capture->Contains(file.string()));
}

INSTANTIATE_TEST_SUITE_P(Files, PortalPicked,
                         testing::Values(PickedCase{"Png", "shelf photo.png", false},
                                         // Escaped as %CE%A6..., %25 and %23 in the URI.
                                         PickedCase{"JpegInAGreekFolderWithPercentAndHash",
                                                    "Φωτογραφίες/ελιά 100% #1.jpg", true}),
                         [](const testing::TestParamInfo<PickedCase>& c) {
                             return std::string(c.param.name);
                         });

TEST_F(PortalPickerTest, AsksForOnePictureWithTheFiltersTheDecoderReads) {
    StartPortal();
    PortalGalleryPicker::Options options;
    options.picturesFolder = folder.Path() / "Pictures";
    PortalGalleryPicker& picker = Make(options);
    picker.PickImage();
    ASSERT_TRUE(Settle());

    const std::string filter = "Photos (JPEG, PNG)|mime:image/jpeg|mime:image/png|glob:*.jpg|"
                               "glob:*.jpeg|glob:*.png|glob:*.JPG|glob:*.JPEG|glob:*.PNG";
    EXPECT_EQ(ReadLines(Record()), (std::vector<std::string>{
                                       "call",
                                       "parent_window=",
                                       "title=Choose a photo",
                                       "current_filter=" + filter,
                                       "current_folder=" + options.picturesFolder.string(),
                                       "filter=" + filter,
                                       "handle_token=brindle_1",
                                       "modal=true",
                                       "multiple=false",
                                   }));
}

TEST_F(PortalPickerTest, ANonPictureFailsNamingTheFileOnly) {
    const auto file = folder.Write("Documents/notes.txt", "milk, eggs\n");
    StartPortal();
    Answer("answer=picked\npath=" + file.string() + "\n");
    Make().PickImage();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(events->picked.empty());
    EXPECT_EQ(events->failures, std::vector<std::string>{
                                    "\"notes.txt\" is not a picture: choose a JPEG or PNG photo."});
    EXPECT_TRUE(capture->Contains(file.string())) << "the log has the full path";
}

struct RemoteCase {
    const char* name;
    const char* uri;
    const char* message;
};

void PrintTo(const RemoteCase& c, std::ostream* out) {
    *out << c.name;
}

class PortalRemote : public PortalPickerTest, public testing::WithParamInterface<RemoteCase> {};

TEST_P(PortalRemote, IsRefusedWithASentenceAndNothingIsRead) {
    StartPortal();
    Answer(std::string("answer=picked\nuri=") + GetParam().uri + "\n");
    Make().PickImage();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(events->picked.empty());
    EXPECT_EQ(events->failures, std::vector<std::string>{GetParam().message});
    EXPECT_FALSE(capture->Contains("ana:secret")) << "a URI's user and password stay out";
}

INSTANTIATE_TEST_SUITE_P(
    Uris, PortalRemote,
    testing::Values(
        RemoteCase{"Https", "https://example.org/photos/beach.jpg",
                   "\"beach.jpg\" is not on this computer: choose a photo from a local folder."},
        RemoteCase{"FileOnAnotherHost", "file://nas.local/share/photo%20one.png",
                   "\"photo one.png\" is not on this computer: choose a photo from a local "
                   "folder."},
        RemoteCase{"SftpWithPassword", "sftp://ana:secret@host/",
                   "The chosen file is not on this computer: choose a photo from a local "
                   "folder."}),
    [](const testing::TestParamInfo<RemoteCase>& c) { return std::string(c.param.name); });

TEST_F(PortalPickerTest, ADismissedDialogRaisesNothingAndTheNextPickWorks) {
    StartPortal();
    Answer("answer=cancelled\n");
    PortalGalleryPicker& picker = Make();
    picker.PickImage();
    ASSERT_TRUE(Settle());
    for (int i = 0; i < 5; ++i)
        picker.Poll();
    EXPECT_EQ(events->Count(), 0u);
    EXPECT_EQ(capture->Count(Engine::LogLevel::Warning), 0u);

    const auto file = Picture("a.png", TestPictures::QuadrantsPng(8, 8));
    Answer("answer=picked\npath=" + file.string() + "\n");
    picker.PickImage();
    ASSERT_TRUE(Settle());
    ASSERT_EQ(events->picked.size(), 1u);
    EXPECT_EQ(events->picked[0].path, file.string());
}

TEST_F(PortalPickerTest, AnAnswerOnAnotherPathThanTheTokensIsStillTaken) {
    const auto file = Picture("a.png", TestPictures::QuadrantsPng(8, 8));
    StartPortal();
    Answer("answer=picked\nhandle=elsewhere\npath=" + file.string() + "\n");
    Make().PickImage();
    ASSERT_TRUE(Settle());
    ASSERT_EQ(events->picked.size(), 1u);
    EXPECT_EQ(events->picked[0].path, file.string());
}

struct TroubleCase {
    const char* name;
    const char* answer; // the stand-in's answer; null: no portal at all
    const char* logged; // part of the warning expected
};

void PrintTo(const TroubleCase& c, std::ostream* out) {
    *out << c.name;
}

class PortalTrouble : public PortalPickerTest, public testing::WithParamInterface<TroubleCase> {};

TEST_P(PortalTrouble, GivesALogLineRaisesNothingAndEnds) {
    const TroubleCase& c = GetParam();
    if (c.answer) {
        StartPortal();
        Answer(std::string("answer=") + c.answer + "\npath=/nothing.png\n");
    }
    PortalGalleryPicker::Options options;
    options.replyTimeout = std::chrono::milliseconds(300);
    PortalGalleryPicker& picker = Make(options);
    picker.PickImage();
    ASSERT_TRUE(Settle()) << "every wait on the portal is bounded";
    EXPECT_EQ(events->Count(), 0u);
    EXPECT_TRUE(capture->Contains(c.logged)) << c.logged;
    EXPECT_EQ(capture->Count(Engine::LogLevel::Warning), 1u) << "one line per failed pick";
}

INSTANTIATE_TEST_SUITE_P(
    Portals, PortalTrouble,
    testing::Values(TroubleCase{"NoPortal", nullptr, "the file chooser portal did not open"},
                    TroubleCase{"NeverAnswers", "hang", "the file chooser portal did not open"},
                    TroubleCase{"GoesAwayWithTheDialogOpen", "vanish",
                                "went away before answering"},
                    TroubleCase{"EndsOtherwise", "ended", "ended without a choice (response 2)"},
                    TroubleCase{"UrisNotAList", "bad-uris", "answer is unusable"},
                    TroubleCase{"ResponseOfAnotherShape", "bad-response", "answer is unusable"}),
    [](const testing::TestParamInfo<TroubleCase>& c) { return std::string(c.param.name); });

TEST_F(PortalPickerTest, APortalStartedAfterAFailedPickServesTheNext) {
    PortalGalleryPicker& picker = Make();
    picker.PickImage();
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(capture->Contains("did not open"));

    const auto file = Picture("a.png", TestPictures::QuadrantsPng(8, 8));
    StartPortal();
    Answer("answer=picked\npath=" + file.string() + "\n");
    picker.PickImage();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(events->picked.size(), 1u);
}

// A dialog left open must not outlive its picker, nor a newer request.
TEST_F(PortalPickerTest, PickingAgainOrGoingAwayClosesTheOpenDialog) {
    StartPortal();
    Answer("answer=wait\n");
    PortalGalleryPicker& picker = Make();
    picker.PickImage();
    ASSERT_TRUE(PumpUntilOpen());
    picker.PickImage();
    ASSERT_TRUE(TestSupport::PumpUntil(picker, [&] {
        const auto lines = ReadLines(Record());
        return std::count(lines.begin(), lines.end(), "call") == 2;
    }));
    const auto closedFirst = [&](const std::string& token) {
        const auto lines = ReadLines(Record());
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.starts_with("closed ") && line.ends_with("/" + token);
        });
    };
    EXPECT_TRUE(closedFirst("brindle_1"));
    EXPECT_FALSE(closedFirst("brindle_2"));

    events.reset();
    made.reset();
    EXPECT_TRUE(WaitUntil([&] { return closedFirst("brindle_2"); }))
        << "the picker's last dialog is closed as the picker goes";
}

TEST_F(PortalPickerTest, TheSessionBusGoingAwayIsALogLine) {
    StartPortal();
    Answer("answer=wait\n");
    PortalGalleryPicker& picker = Make();
    picker.PickImage();
    ASSERT_TRUE(PumpUntilOpen());
    portal.reset();
    bus.reset();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(events->Count(), 0u);
    EXPECT_TRUE(capture->Contains("lost the session bus") ||
                capture->Contains("went away before answering"));
    picker.PickImage(); // no bus to reach now
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(capture->Contains("cannot reach the session bus"));
}

TEST_F(PortalPickerTest, TheDesktopNeedsNoPermissionAndTheAppsListIsNotUsed) {
    PortalGalleryPicker& picker = Make();
    EXPECT_TRUE(picker.HasUserAuthorizedPermission(Platform::GalleryPicker::StoragePermission));
    picker.RequestUserPermission(Platform::GalleryPicker::StoragePermission);
    picker.Choose((folder.Path() / "a.png").string());
    picker.CancelChoice();
    for (int i = 0; i < 3; ++i)
        picker.Poll();
    EXPECT_EQ(events->Count(), 0u);
    EXPECT_FALSE(picker.Busy());
}

} // namespace
