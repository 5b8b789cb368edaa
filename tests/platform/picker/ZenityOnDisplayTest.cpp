#include "platform/picker/ZenityGalleryPicker.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/Log.h"
#include "platform/picker/PickerEvents.h"
#include "support/ChildProcess.h"
#include "support/PrivateBus.h"
#include "support/PumpPoller.h"
#include "support/ScratchFolder.h"
#include "support/TestPictures.h"

using Platform::ZenityGalleryPicker;
using TestSupport::ChildProcess;

namespace {

// The real zenity dialog on a virtual display of the test's own, answered by
// xdotool as a user would answer it: the location field (Ctrl+L), a path,
// Return; or Escape.
class ZenityOnDisplayTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* program : {"Xvfb", "xdotool", "zenity"})
            if (ChildProcess::Find(program).empty())
                GTEST_SKIP() << program << " is not installed (scripts/install-deps.sh)";
        // The first free display; Xvfb writes its number once it accepts clients.
        xvfb = std::make_unique<ChildProcess>(
            std::vector<std::string>{"Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0",
                                     "1024x768x24"},
            folder.Path() / "xvfb.log");
        const std::string display = WaitForDisplay();
        if (display.empty())
            GTEST_SKIP() << "Xvfb did not start: " << xvfb->Log();
        ASSERT_TRUE(bus.Running()) << bus.Problem();
        // The dialog and xdotool see only the test's display, bus and home:
        // GTK keeps its recent files and settings there.
        const auto home = folder.Path() / "home";
        std::filesystem::create_directories(home);
        environment = {{"DISPLAY", display},
                       {"DBUS_SESSION_BUS_ADDRESS", bus.Address()},
                       {"HOME", home.string()},
                       {"XDG_CONFIG_HOME", (home / ".config").string()},
                       {"XDG_DATA_HOME", (home / ".local/share").string()},
                       {"XDG_CACHE_HOME", (home / ".cache").string()},
                       {"NO_AT_BRIDGE", "1"},
                       {"GIO_USE_VFS", "local"},
                       {"GSETTINGS_BACKEND", "memory"},
                       {"GDK_BACKEND", "x11"}};
        for (const auto& [name, value] : environment)
            ::setenv(name.c_str(), value.c_str(), 1);
        log.AddSink(capture);
        ZenityGalleryPicker::Options options;
        options.picturesFolder = folder.Path() / "Pictures";
        picker = std::make_unique<ZenityGalleryPicker>(std::move(options), &log);
        events = std::make_unique<PickerTests::PickerEvents>(*picker);
    }

    std::string WaitForDisplay() const {
        xvfb->WaitForFile(folder.Path() / "xvfb.log", 20.0);
        for (int i = 0; i < 2000 && xvfb->Running(); ++i) {
            std::istringstream lines(xvfb->Log());
            for (std::string line; std::getline(lines, line);)
                if (!line.empty() && std::all_of(line.begin(), line.end(), [](char c) {
                        return std::isdigit(static_cast<unsigned char>(c));
                    }))
                    return ":" + line;
            xvfb->WaitForExit(0.01);
        }
        return {};
    }

    // Does what a user would do in the dialog's window once it shows, with
    // xdotool in a process of its own; the picker is polled meanwhile, as
    // the app's frames poll it. True when xdotool did it.
    bool Act(std::vector<std::string> actions) {
        std::vector<std::string> command{
            "xdotool",     "search", "--sync", "--name", "^Choose a photo$",
            "windowfocus", "--sync", "sleep",  "0.3"};
        command.insert(command.end(), actions.begin(), actions.end());
        user = std::make_unique<ChildProcess>(command, folder.Path() / "xdotool.log", environment);
        return TestSupport::PumpUntil(
                   *picker, [this] { return !user->Running(); }, 30.0) &&
               user->Stop() == 0;
    }
    bool PumpUntilClosed() {
        return TestSupport::PumpUntil(
            *picker, [this] { return !picker->Busy(); }, 30.0);
    }

    TestSupport::ScratchFolder folder{"brindle-zenity-display"};
    TestSupport::PrivateBus bus{folder.Path()};
    std::unique_ptr<ChildProcess> xvfb;
    std::map<std::string, std::string> environment;
    Engine::Log log;
    std::shared_ptr<Engine::CaptureLogSink> capture{std::make_shared<Engine::CaptureLogSink>()};
    std::unique_ptr<ZenityGalleryPicker> picker;
    std::unique_ptr<PickerTests::PickerEvents> events;
    std::unique_ptr<ChildProcess> user;
};

TEST_F(ZenityOnDisplayTest, APathTypedIntoTheDialogIsPicked) {
    const auto photo = PickerTests::WriteBytes(folder.Path() / "Pictures" / "shelf photo.png",
                                               TestSupport::TestPictures::QuadrantsPng(40, 30));
    picker->PickImage();
    ASSERT_TRUE(picker->Busy()) << capture->Contains("Gallery picker");
    // xdotool's "type" takes the rest of its line as text: Return is a second call.
    ASSERT_TRUE(Act({"key", "ctrl+l", "sleep", "0.3", "type", "--delay", "10", photo.string()}))
        << user->Log();
    ASSERT_TRUE(Act({"key", "Return"})) << user->Log();
    ASSERT_TRUE(PumpUntilClosed());
    ASSERT_EQ(events->picked.size(), 1u) << user->Log();
    EXPECT_EQ(events->picked[0].path, photo.string());
    EXPECT_EQ(events->picked[0].texture->Width(), 40);
    EXPECT_EQ(events->picked[0].texture->Height(), 30);
    EXPECT_TRUE(events->failures.empty());
}

TEST_F(ZenityOnDisplayTest, EscapeDismissesTheDialogAndRaisesNothing) {
    picker->PickImage();
    ASSERT_TRUE(Act({"key", "Escape"})) << user->Log();
    ASSERT_TRUE(PumpUntilClosed());
    EXPECT_EQ(events->Count(), 0u);
    EXPECT_TRUE(capture->Contains("closed without a choice"));
}

} // namespace
