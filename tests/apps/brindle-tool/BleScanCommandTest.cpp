/*
 * Runs the ble-scan command against a mock BlueZ with one adapter and one beacon. The in-process
 * tests read its string streams, and one test starts the built program with the mock's bus address
 * in its environment. Both ways must print the same JSON line for the beacon. Refused calls are
 * tested outside the fixture, as they need no bus.
 */
#include "BleScanCommand.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ble/BluezMock.h" // tests/platform/ble
#include "support/ChildProcess.h"
#include "support/PrivateBus.h"
#include "support/ScratchFolder.h"

using BleTests::BluezMock;
using BrindleTool::BleScanCommand;
using ::testing::HasSubstr;

namespace {

// The data field is the company number 0x004c with its low byte first, 4c00, followed by the
// payload bytes 02 and 15 that SetUp gives the beacon.
const std::string kShopLine =
    R"({"address":"C4:7C:8D:6A:12:01","name":"Shop 1","rssi":-79,"data":"4c000215"})";

// A BlueZ with one adapter and one beacon it hears, carrying manufacturer data.
class BleScanCommandTest : public testing::Test {
protected:
    void SetUp() override {
        // Where the mock cannot run, the tests are skipped with its reason instead of failing.
        // GTEST_SKIP also returns from SetUp, so nothing below touches a bus that is not there.
        if (!bluez.Running())
            GTEST_SKIP() << bluez.Problem();
        adapter = bluez.AddAdapter("hci0");
        const std::string shop = bluez.AddDevice(adapter, "C4:7C:8D:6A:12:01", "Shop 1");
        bluez.Set(shop, "org.bluez.Device1", "ManufacturerData",
                  BluezMock::ManufacturerData(0x004c, {0x02, 0x15}));
    }
    int Run(const std::vector<std::string>& arguments) {
        output.str("");
        errors.str("");
        return BleScanCommand::Run(arguments, output, errors);
    }

    // Must stay above bluez, which is built from this folder's path. Members are destroyed in
    // reverse, so the folder outlives the mock.
    TestSupport::ScratchFolder scratch{"brindle-ble-scan"};
    BluezMock bluez{scratch.Path()};
    std::string adapter;
    std::ostringstream output;
    std::ostringstream errors;
};

} // namespace

TEST_F(BleScanCommandTest, PrintsALinePerAdvertisementHeard) {
    EXPECT_EQ(Run({"--seconds", "0.3"}), 0) << errors.str();
    EXPECT_EQ(output.str(), kShopLine + "\n");
    EXPECT_EQ(errors.str(), "");
    EXPECT_FALSE(bluez.Get(adapter, "org.bluez.Adapter1", "Discovering").get<bool>())
        << "discovery is stopped before the tool ends";
}

TEST_F(BleScanCommandTest, TheBuiltToolScansTheBusOfDbusSystemBusAddress) {
    TestSupport::ChildProcess tool(
        {std::string(BRINDLE_BINARY_DIR) + "/apps/brindle-tool/brindle-tool", "ble-scan",
         "--seconds", "0.3"},
        scratch.Path() / "tool.log", {{"DBUS_SYSTEM_BUS_ADDRESS", bluez.Address()}});
    EXPECT_EQ(tool.WaitForExit(20.0), 0) << tool.Log();
    EXPECT_EQ(tool.Log(), kShopLine + "\n");
}

TEST_F(BleScanCommandTest, WithoutARadioToScanItSaysWhyAndFails) {
    // The adapter is still there but switched off, which gives another message than the missing
    // service further down.
    bluez.Set(adapter, "org.bluez.Adapter1", "Powered", sdbus::Variant(false));
    EXPECT_EQ(Run({"--seconds", "0.3"}), 1);
    EXPECT_EQ(output.str(), "");
    EXPECT_THAT(errors.str(), HasSubstr("Bluetooth LE Not Enabled"));

    bluez.StopBlueZ();
    // No arguments at all is a valid call: it gets as far as the bus and returns 1, not the 2 of a
    // usage error.
    EXPECT_EQ(Run({}), 1);
    EXPECT_THAT(errors.str(), HasSubstr("BlueZ does not answer on the system bus"));
}

TEST(BleScanCommand, ACallOutsideTheUsageIsRefusedBeforeAnyScan) {
    // Being a number is not enough: 0, -2, 1e9 and nan are refused as durations. 2s fails for the
    // text after its digits, and the last call for an argument left over.
    const std::vector<std::vector<std::string>> calls = {
        {"--seconds"},       {"--seconds", "soon"}, {"--seconds", "0"},
        {"--seconds", "-2"}, {"--seconds", "1e9"},  {"--seconds", "nan"},
        {"--seconds", "2s"}, {"--verbose"},         {"--seconds", "1", "extra"}};
    for (const auto& call : calls) {
        SCOPED_TRACE(testing::PrintToString(call));
        std::ostringstream output;
        std::ostringstream errors;
        EXPECT_EQ(BleScanCommand::Run(call, output, errors), 2);
        EXPECT_EQ(output.str(), "");
        EXPECT_THAT(errors.str(), HasSubstr("Usage:"));
    }
}
