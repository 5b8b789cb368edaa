#include "platform/picker/SystemGalleryPicker.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/Log.h"
#include "platform/picker/FileGalleryPicker.h"
#include "platform/picker/PickerEvents.h"
#include "platform/picker/PortalGalleryPicker.h"
#include "platform/picker/PortalStandIn.h"
#include "platform/picker/ZenityGalleryPicker.h"
#include "support/ChildProcess.h"
#include "support/PrivateBus.h"
#include "support/PumpPoller.h"
#include "support/ScratchFolder.h"
#include "support/TestPictures.h"

using Platform::SystemGalleryPicker;
using Kind = Platform::SystemGalleryPicker::Kind;

namespace {

struct Desktop {
    const char* name;
    bool portal;         // the portal stand-in runs on the session bus
    bool sessionBus;     // there is a session bus at all
    // An empty string counts as unset: the lookup given to the picker returns an empty string for
    // a name it lacks too.
    const char* x11;     // DISPLAY
    const char* wayland; // WAYLAND_DISPLAY
    bool zenity;         // the dialog program exists
    bool pickFile;       // --pick-file
    Kind expected;
};

// GoogleTest calls this for the parameter in its messages; without it a failing row would be shown
// as raw bytes.
void PrintTo(const Desktop& c, std::ostream* out) {
    *out << c.name;
}

class ChooserTest : public testing::TestWithParam<Desktop> {
protected:
    void SetUp() override { log.AddSink(capture); }

    TestSupport::ScratchFolder folder{"brindle-chooser"};
    Engine::Log log;
    std::shared_ptr<Engine::CaptureLogSink> capture{std::make_shared<Engine::CaptureLogSink>()};
};

TEST_P(ChooserTest, PicksWhatTheDesktopOffers) {
    const Desktop& c = GetParam();
    std::unique_ptr<TestSupport::PrivateBus> bus;
    std::unique_ptr<PickerTests::PortalStandIn> portal;
    if (c.sessionBus) {
        bus = std::make_unique<TestSupport::PrivateBus>(folder.Path());
        ASSERT_TRUE(bus->Running()) << bus->Problem();
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus->Address().c_str(), 1);
    } else {
        // Names a socket that nobody creates, so connecting fails. With the variable merely unset,
        // a D-Bus library can fall back to the real user's bus.
        const auto absent = "unix:path=" + (folder.Path() / "no-bus.socket").string();
        ::setenv("DBUS_SESSION_BUS_ADDRESS", absent.c_str(), 1);
    }
    if (c.portal) {
        portal = std::make_unique<PickerTests::PortalStandIn>(folder.Path(), bus->Address());
        ASSERT_TRUE(portal->WaitUntilReady()) << portal->Log();
    }
    // Written for every row; whether the desktop "has" the dialog is decided below by the path put
    // in the options.
    const auto dialog = folder.Write("bin/zenity", "#!/bin/sh\nexit 1\n");
    std::filesystem::permissions(dialog, std::filesystem::perms::owner_all);

    SystemGalleryPicker::Options options;
    // A full path in either case, so a zenity installed on the machine cannot change the outcome.
    options.zenityProgram = c.zenity ? dialog : folder.Path() / "bin/no-zenity";
    options.picturesFolder = folder.Path() / "Pictures";
    if (c.pickFile)
        options.pickFile = folder.Path() / "photo.png";
    const std::map<std::string, std::string> environment{{"DISPLAY", c.x11},
                                                         {"WAYLAND_DISPLAY", c.wayland}};
    // Captures the map by reference, so this lookup is good only within the test body, where both
    // calls are made.
    options.environment = [&environment](std::string_view name) {
        auto found = environment.find(std::string(name));
        return found == environment.end() ? std::string{} : found->second;
    };

    EXPECT_EQ(SystemGalleryPicker::Which(options, &log), c.expected);
    // Make gets the options and not the kind found above, so the casts below also check that the
    // two calls agree.
    auto picker = SystemGalleryPicker::Make(options, &log);
    ASSERT_TRUE(picker);
    switch (c.expected) {
    case Kind::Portal:
        EXPECT_TRUE(dynamic_cast<Platform::PortalGalleryPicker*>(picker.get()));
        break;
    case Kind::Zenity: {
        auto* zenity = dynamic_cast<Platform::ZenityGalleryPicker*>(picker.get());
        ASSERT_TRUE(zenity);
        // The right class is not enough: the program and folder from the options must have reached
        // it.
        EXPECT_EQ(zenity->GetOptions().program, dialog);
        EXPECT_EQ(zenity->GetOptions().picturesFolder, options.picturesFolder);
        break;
    }
    case Kind::Files: {
        auto* files = dynamic_cast<Platform::FileGalleryPicker*>(picker.get());
        ASSERT_TRUE(files);
        // In rows without a picked file both sides hold the unset value, so this also shows that
        // none is made up.
        EXPECT_EQ(files->GetOptions().pickFile, options.pickFile);
        EXPECT_EQ(files->GetOptions().picturesFolder, options.picturesFolder);
        break;
    }
    }
    EXPECT_TRUE(capture->Contains("Gallery picker: ")) << "the choice is logged";
}

// The rows give the order of preference. A picked file beats a running portal; a portal wins even
// without a display; the dialog needs its program and one of the two display variables; the file
// picker takes the rest. NoPortalWayland has only "wayland-0" set and still gets Zenity, while
// NoDisplay has the program but both variables empty and gets Files.
INSTANTIATE_TEST_SUITE_P(
    Desktops, ChooserTest,
    testing::Values(
        Desktop{"PortalRuns", true, true, ":0", "", true, false, Kind::Portal},
        Desktop{"PortalWithoutADisplay", true, true, "", "", false, false, Kind::Portal},
        Desktop{"PickFileBeatsThePortal", true, true, ":0", "", true, true, Kind::Files},
        Desktop{"NoPortalX11", false, true, ":0", "", true, false, Kind::Zenity},
        Desktop{"NoPortalWayland", false, true, "", "wayland-0", true, false, Kind::Zenity},
        Desktop{"NoSessionBus", false, false, ":0", "", true, false, Kind::Zenity},
        Desktop{"NoDisplay", false, true, "", "", true, false, Kind::Files},
        Desktop{"NoZenity", false, true, ":0", "", false, false, Kind::Files},
        Desktop{"NothingAtAll", false, false, "", "", false, false, Kind::Files}),
    [](const testing::TestParamInfo<Desktop>& c) { return std::string(c.param.name); });

// A bus that takes the connection but never speaks (a frozen daemon) must
// not hold up the app's start: the question is given up after its bound.
TEST(SilentBusTest, CountsAsNoPortalWithinTheProbeTimeout) {
    TestSupport::ScratchFolder folder{"brindle-silent-bus"};
    const auto socketPath = folder.Path() / "bus.socket";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a small fixed array. The strict comparison leaves room for the terminating zero
    // that strcpy writes.
    ASSERT_LT(socketPath.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The kernel completes a connect to a listening socket without an accept, so the client gets
    // its connection and then waits for a reply.
    ASSERT_EQ(::listen(listener, 8), 0); // connections wait in the backlog, unanswered
    const std::string bus = "unix:path=" + socketPath.string();
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
    Engine::Log log;
    auto capture = std::make_shared<Engine::CaptureLogSink>();
    log.AddSink(capture);

    SystemGalleryPicker::Options options;
    options.probeTimeout = std::chrono::milliseconds(300);
    // No display either, so once the portal is ruled out the answer must be Files, whether or not
    // the machine has zenity.
    options.environment = [](std::string_view) { return std::string{}; };
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SystemGalleryPicker::Which(options, &log), Kind::Files);
    // Ten times the 300 ms bound: a slow machine still passes, a probe that ignores the bound does
    // not.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(capture->Contains("did not say within 300 ms")) << "a warning says why";
    ::close(listener);
}

// Most desktops start the portal on its first call. A bus of the test's own
// that can start the stand-in, as a desktop's session bus starts the portal:
// choosing must not start it, picking must.
TEST(ActivatablePortalTest, IsChosenWithoutBeingStartedAndStartsOnThePick) {
    TestSupport::ScratchFolder folder{"brindle-activation"};
    // Only the paths and the command; unlike PortalStandIn this starts no process, which is left
    // to the bus.
    const PickerTests::PortalStandInFiles portal{folder.Path()};
    std::string exec;
    // The bus splits the Exec line into words again, so no word may itself contain a space.
    for (const std::string& word : portal.Command())
        exec += (exec.empty() ? "" : " ") + word;
    folder.Write("services/org.freedesktop.portal.Desktop.service",
                 "[D-BUS Service]\nName=org.freedesktop.portal.Desktop\nExec=" + exec + "\n");
    const auto socket = folder.Path() / "bus.socket";
    // The private bus's policy, with a service folder.
    folder.Write("bus.conf", "<busconfig><type>session</type><listen>unix:path=" + socket.string() +
                                 "</listen><auth>EXTERNAL</auth><servicedir>" +
                                 (folder.Path() / "services").string() +
                                 "</servicedir><policy context=\"default\"><allow "
                                 "send_destination=\"*\" eavesdrop=\"true\"/><allow "
                                 "eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>");
    const std::string address = "unix:path=" + socket.string();
    // With --nofork the daemon stays this child process, so it ends with the object and its
    // messages land in bus.log.
    TestSupport::ChildProcess daemon(
        {"dbus-daemon", "--config-file=" + (folder.Path() / "bus.conf").string(), "--nofork",
         "--nopidfile"},
        folder.Path() / "bus.log", {{"DBUS_SESSION_BUS_ADDRESS", address}});
    ASSERT_TRUE(daemon.WaitForFile(socket, 10.0)) << daemon.Log();
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    Engine::Log log;
    auto capture = std::make_shared<Engine::CaptureLogSink>();
    log.AddSink(capture);

    SystemGalleryPicker::Options options;
    options.environment = [](std::string_view) { return std::string{}; };
    EXPECT_EQ(SystemGalleryPicker::Which(options, &log), Kind::Portal);
    EXPECT_EQ(daemon.Log().find("Activating"), std::string::npos) << daemon.Log();
    EXPECT_FALSE(std::filesystem::exists(portal.Ready()));

    const auto photo = PickerTests::WriteBytes(folder.Path() / "a photo.jpg",
                                               TestSupport::TestPictures::QuadrantsJpeg(8, 8));
    portal.Answer("answer=picked\npath=" + photo.string() + "\n");
    auto picker = SystemGalleryPicker::Make(Kind::Portal, options, &log);
    PickerTests::PickerEvents events(*picker);
    picker->PickImage();
    ASSERT_TRUE(TestSupport::PumpUntil(
        *picker, [&] { return events.Count() > 0; }, 20.0))
        << daemon.Log();
    ASSERT_EQ(events.picked.size(), 1u);
    EXPECT_EQ(events.picked[0].path, photo.string());
    // Also shows that the earlier check looked for the right word, as the daemon does log it once
    // it starts the service.
    EXPECT_NE(daemon.Log().find("Activating"), std::string::npos) << daemon.Log();
}

} // namespace
