/*
 * Gives a device a made-up sys/ and proc/ tree in a scratch folder and checks the battery level
 * and network answer it reads from there, and how it opens links. WriteSupplies fills the tree and
 * At points the options at it with a cache time of zero, so the device built next sees the files
 * as they are. The cache test sets a real cache time and moves a clock by hand. The last test
 * hands the device to a runtime and relies on the runtime's steps to reap the opener.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "OpenerScripts.h"
#include "platform/device/SystemDevice.h"
#include "support/RuntimeRig.h"
#include "support/ScratchFolder.h"

using Platform::Device;
using Platform::SystemDevice;

namespace {

using Attributes = std::map<std::string, std::string>;

// One supply of /sys/class/power_supply: its name and attribute files.
struct Supply {
    std::string name;
    Attributes attributes;
};

// The folder is made even for an empty list, so "no supplies" differs from "no sys/ at all", which
// is tested apart. A second call overwrites the attributes it names, which the cache test uses to
// change the charge.
void WriteSupplies(const TestSupport::ScratchFolder& scratch, const std::vector<Supply>& supplies) {
    std::filesystem::create_directories(scratch.Path() / "sys/class/power_supply");
    for (const Supply& supply : supplies)
        for (const auto& [name, value] : supply.attributes)
            scratch.Write("sys/class/power_supply/" + supply.name + "/" + name, value + "\n");
}

SystemDevice::Options At(const std::filesystem::path& root) {
    SystemDevice::Options options;
    options.root = root;
    options.cacheSeconds = 0.0;
    return options;
}

const Supply kMains{"AC", {{"type", "Mains"}, {"online", "1"}}};

TEST(SystemDeviceTest, BatteryLevelComesFromTheMachinesOwnBatteries) {
    struct Case {
        const char* name;
        std::vector<Supply> supplies;
        // A fraction from 0 to 1, or -1 when no battery of the machine gives a usable charge.
        float level;
    };
    // Energy weighs the batteries: 100% of 20000000 and 0% of 60000000 is 20 of 80, or 0.25, where
    // a plain mean would give 0.5. Without capacity the level is now over full, so 15000000 of
    // 60000000 is 0.25 and 3000000 of 4000000 is 0.75. A capacity of 150 is held at 1.0, and a
    // full energy of 0 gives -1 instead of a division by zero.
    const std::vector<Case> cases{
        {"one battery", {{"BAT0", {{"type", "Battery"}, {"capacity", "57"}}}}, 0.57f},
        {"none", {}, -1.0f},
        {"mains only", {kMains}, -1.0f},
        {"mains and a full battery",
         {kMains, {"BAT0", {{"type", "Battery"}, {"status", "Full"}, {"capacity", "100"}}}},
         1.0f},
        {"a mouse's battery is not the machine's",
         {{"hidpp_battery_0", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "30"}}}},
         -1.0f},
        {"beside a mouse's",
         {{"hidpp_battery_0", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "5"}}},
          {"BAT0", {{"type", "Battery"}, {"scope", "System"}, {"capacity", "80"}}}},
         0.8f},
        {"an empty battery bay",
         {{"BAT1", {{"type", "Battery"}, {"present", "0"}, {"capacity", "0"}}},
          {"BAT0", {{"type", "Battery"}, {"present", "1"}, {"capacity", "40"}}}},
         0.4f},
        {"two batteries weigh by their energy",
         {{"BAT0", {{"type", "Battery"}, {"capacity", "100"}, {"energy_full", "20000000"}}},
          {"BAT1", {{"type", "Battery"}, {"capacity", "0"}, {"energy_full", "60000000"}}}},
         0.25f},
        {"two batteries without energy count alike",
         {{"BAT0", {{"type", "Battery"}, {"capacity", "100"}}},
          {"BAT1", {{"type", "Battery"}, {"capacity", "0"}}}},
         0.5f},
        {"energy without capacity",
         {{"BAT0", {{"type", "Battery"}, {"energy_now", "15000000"}, {"energy_full", "60000000"}}}},
         0.25f},
        {"charge without capacity",
         {{"BAT0", {{"type", "Battery"}, {"charge_now", "3000000"}, {"charge_full", "4000000"}}}},
         0.75f},
        {"over full", {{"BAT0", {{"type", "Battery"}, {"capacity", "150"}}}}, 1.0f},
        {"unreadable capacity", {{"BAT0", {{"type", "Battery"}, {"capacity", "lots"}}}}, -1.0f},
        {"no charge at all", {{"BAT0", {{"type", "Battery"}, {"energy_full", "0"}}}}, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, or BAT0 from one case would still be there in the next.
        TestSupport::ScratchFolder root;
        WriteSupplies(root, c.supplies);
        SystemDevice device(nullptr, At(root.Path()));
        EXPECT_FLOAT_EQ(device.BatteryLevel(), c.level);
    }
    TestSupport::ScratchFolder bare; // no sys/ at all
    EXPECT_EQ(SystemDevice(nullptr, At(bare.Path())).BatteryLevel(), -1.0f);
}

TEST(SystemDeviceTest, AnswersAreKeptForTheCacheTimeAndComeFromTheRoot) {
    TestSupport::ScratchFolder root;
    WriteSupplies(root, {{"BAT0", {{"type", "Battery"}, {"capacity", "90"}}}});
    // Destination and mask are both zero, which makes this row the default route through wwan0.
    root.Write("proc/net/route", "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\n"
                                 "wwan0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\n");
    root.Write("sys/class/net/wwan0/operstate", "up\n");
    root.Write("sys/class/net/wwan0/uevent", "DEVTYPE=wwan\n");
    double now = 0.0;
    auto options = At(root.Path());
    // Replaces the zero that At has set; otherwise each question would read the files again.
    options.cacheSeconds = 2.0;
    options.clock = [&now] { return now; };
    SystemDevice device(nullptr, options);

    EXPECT_FLOAT_EQ(device.BatteryLevel(), 0.9f);
    EXPECT_EQ(device.Reachability(), Platform::NetworkReachability::ReachableViaCarrierDataNetwork);
    WriteSupplies(root, {{"BAT0", {{"type", "Battery"}, {"capacity", "20"}}}});
    root.Write("sys/class/net/wwan0/operstate", "down\n");
    // The first answers were taken at 0, so at 1.5 they are younger than 2 seconds and the changed
    // files must not show yet. At 2.0 the age equals the cache time, and that already counts as
    // expired.
    now = 1.5;
    EXPECT_FLOAT_EQ(device.BatteryLevel(), 0.9f);
    EXPECT_EQ(device.Reachability(), Platform::NetworkReachability::ReachableViaCarrierDataNetwork);
    now = 2.0;
    EXPECT_FLOAT_EQ(device.BatteryLevel(), 0.2f);
    EXPECT_EQ(device.Reachability(), Platform::NetworkReachability::NotReachable);
}

// Registered as the Device service, the device is polled by the runtime, so
// an opener that ended does not stay behind as a zombie.
TEST(SystemDeviceTest, TheRuntimePollsTheDeviceSoEndedOpenersAreReaped) {
    TestSupport::RuntimeRig rig;
    TestSupport::ScratchFolder scratch;
    auto options = At(scratch.Path());
    options.opener.program = DeviceTests::WriteRecorder(scratch).string();
    // The services own the device from here on; the plain pointer is good only while they keep it.
    auto* device = rig.runtime.Services().Set<Device>(
        std::make_unique<SystemDevice>(&rig.runtime.GetLog(), options));

    ASSERT_TRUE(device->OpenURL("https://example.com/shop?id=3&x=%20"));
    // The opener must have ended before the rig steps, so that the steps are what removes the
    // zombie. NoChildLeft itself never reaps.
    ASSERT_TRUE(DeviceTests::WaitFor(DeviceTests::ZombieWaiting));
    EXPECT_TRUE(rig.StepUntil(DeviceTests::NoChildLeft, 1'000'000));
    // No wait is needed for the file: the script has exited, so its rename is done.
    EXPECT_EQ(DeviceTests::ReadFile(scratch.Path() / "opened.txt"),
              "1\nhttps://example.com/shop?id=3&x=%20");

    EXPECT_FALSE(device->OpenURL("file:///etc/passwd"));
    EXPECT_TRUE(rig.log->Contains("Links: refused a link with the scheme 'file'"));
}

} // namespace
