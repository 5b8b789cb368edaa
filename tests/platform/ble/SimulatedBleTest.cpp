/*
 * Tests the simulated Bluetooth LE radio, which plays a BleReplay's devices against a clock the
 * test controls. The fixture's radio reads the time from `now`, and both the answer to Initialise
 * and the device reports come out of Poll(), so a test sets `now`, polls, and then looks at
 * `heard` and `errors`. The usual order is MakeRadio, Initialise, Scan, Poll; a scan asked for
 * before initialising is refused. The last test uses a whole runtime instead, whose frame steps do
 * the polling.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ble/SimulatedBle.h"
#include "platform/engine/Log.h"
#include "support/RuntimeRig.h"

using Platform::BleAdvertisement;
using Platform::BleRadio;
using Platform::BleReplay;
using Platform::BleScanOptions;
using Platform::SimulatedBle;

namespace {

// `from` is the clock time from which the device can be heard; the signal strength and the two
// data bytes are fixed, so tests can expect them unchanged in a report.
BleReplay::Device Beacon(std::string address, std::string name, double from) {
    BleReplay::Device device;
    device.address = std::move(address);
    device.name = std::move(name);
    device.rssi = -60;
    device.data = {0x4c, 0x00};
    device.from = from;
    return device;
}

// A simulated radio on a hand-set clock, with what it reported.
class SimulatedBleTest : public testing::Test {
protected:
    SimulatedBleTest() { log.AddSink(lines); }

    // The clock callback reads the fixture's `now` at each call, so assigning `now` moves the
    // radio's time without rebuilding it. A second call in one test replaces the radio and with it
    // all its state.
    void MakeRadio(BleReplay replay) {
        radio = std::make_unique<SimulatedBle>([this] { return now; }, std::move(replay), &log);
    }
    void MakeRadio(std::vector<BleReplay::Device> devices) {
        BleReplay replay;
        replay.devices = std::move(devices);
        MakeRadio(std::move(replay));
    }

    // Initialises at once; false with the error kept when it fails.
    bool Initialise() {
        // The callback writes to this local by reference, which works because the answer comes
        // from the poll below, before the function returns.
        bool ready = false;
        radio->Initialise(
            true, false, [&ready] { ready = true; },
            [this](std::string text) { errors.push_back(std::move(text)); });
        radio->Poll();
        return ready;
    }

    // The empty list means no filter by service. Reports are appended to `heard`, which is not
    // emptied between scans, so tests compare the running total.
    void Scan(BleScanOptions options = Everything()) {
        radio->StartScan({}, options, [this](BleAdvertisement a) { heard.push_back(a); });
    }
    static BleScanOptions Everything() {
        BleScanOptions options;
        options.rssiOnly = true;
        options.clearPeripheralList = true;
        return options;
    }

    std::vector<std::string> HeardAddresses() const {
        std::vector<std::string> addresses;
        for (const auto& a : heard)
            addresses.push_back(a.address);
        return addresses;
    }

    // `now` and `log` are declared before `radio` and so outlive it; the radio reads one through
    // its callback and holds a pointer to the other.
    double now{0.0};
    Engine::Log log;
    std::shared_ptr<Engine::CaptureLogSink> lines{std::make_shared<Engine::CaptureLogSink>()};
    std::unique_ptr<SimulatedBle> radio;
    std::vector<std::string> errors;
    std::vector<BleAdvertisement> heard;
};

using Addresses = std::vector<std::string>;

} // namespace

TEST_F(SimulatedBleTest, ASwitchedOffRadioFailsUntilTheAppAsksForBluetooth) {
    BleReplay replay;
    replay.switchedOff = true;
    MakeRadio(std::move(replay));

    bool ready = false;
    radio->Initialise(
        true, false, [&ready] { ready = true; },
        [this](std::string text) { errors.push_back(std::move(text)); });
    EXPECT_TRUE(errors.empty()) << "the answer waits for the next poll";
    radio->Poll();
    EXPECT_FALSE(ready);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Bluetooth LE Not Enabled"), std::string::npos) << errors[0];

    // One request is enough to switch the radio on: the same Initialise that failed above now
    // succeeds, and the error count stays at 1.
    radio->RequestEnable();
    EXPECT_EQ(radio->EnableRequests(), 1);
    EXPECT_TRUE(Initialise());
    EXPECT_EQ(errors.size(), 1u);
}

// An error set in the replay comes back on each attempt, with or without RequestEnable. Asking for
// the second role as well fails too, but with a text that does not mention disabled Bluetooth, so
// the two causes can be told apart.
TEST_F(SimulatedBleTest, OnlyTheCentralRoleAndTheReplaysOwnErrorFail) {
    BleReplay replay;
    replay.initialiseError = "adapter busy";
    MakeRadio(std::move(replay));
    EXPECT_FALSE(Initialise());
    radio->RequestEnable();
    EXPECT_FALSE(Initialise()) << "switching on does not cure another failure";
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "adapter busy");

    errors.clear();
    // The vector type is spelled out because a bare {} would fit both MakeRadio overloads.
    MakeRadio(std::vector<BleReplay::Device>{});
    radio->Initialise(
        true, true, [] {}, [this](std::string text) { errors.push_back(text); });
    radio->Poll();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].find("Bluetooth LE Not Enabled"), std::string::npos);
}

// A is due at 0.0 and B at 2.0. Two polls at 0.0 report A once, 1.999 adds nothing, and 2.0 itself
// already counts for B.
TEST_F(SimulatedBleTest, EachDeviceIsHeardOncePerScanFromItsTimeOn) {
    MakeRadio({Beacon("A", "Shop 1", 0.0), Beacon("B", "Shop 2", 2.0)});
    ASSERT_TRUE(Initialise());

    Scan();
    EXPECT_TRUE(heard.empty()) << "reports come from the poll";
    radio->Poll();
    radio->Poll();
    EXPECT_EQ(HeardAddresses(), (Addresses{"A"}));
    EXPECT_EQ(heard[0].name, "Shop 1");
    EXPECT_EQ(heard[0].rssi, -60);
    EXPECT_EQ(heard[0].data, (std::vector<std::uint8_t>{0x4c, 0x00}));

    now = 1.999;
    radio->Poll();
    EXPECT_EQ(HeardAddresses(), (Addresses{"A"}));
    now = 2.0;
    radio->Poll();
    radio->Poll();
    EXPECT_EQ(HeardAddresses(), (Addresses{"A", "B"}));

    radio->StopScan();
    now = 3.0;
    radio->Poll();
    EXPECT_EQ(heard.size(), 2u) << "nothing is heard between scans";

    // `from` is measured on the radio's clock, not from the start of the scan: at 3.0 both devices
    // are already due, so the first poll hears both. Counted from the scan's start, B would have
    // to wait until 5.0.
    Scan();
    radio->Poll();
    radio->Poll();
    EXPECT_EQ(HeardAddresses(), (Addresses{"A", "B", "A", "B"})) << "a new scan hears them again";
    EXPECT_EQ(radio->ScanStarts(), (std::vector<double>{0.0, 3.0}));
    EXPECT_EQ(radio->ScanStops(), (std::vector<double>{2.0}));
    EXPECT_TRUE(lines->Contains("BLE: scan started"));
}

TEST_F(SimulatedBleTest, TheScanOptionsDecideWhatIsReported) {
    MakeRadio({Beacon("A", "Shop 1", 0.0)});
    ASSERT_TRUE(Initialise());

    Scan();
    radio->Poll();
    radio->StopScan();
    // A was reported in the scan before. With the list kept it is not new, so `heard` stays at 1.
    BleScanOptions keepList = Everything();
    keepList.clearPeripheralList = false;
    Scan(keepList);
    radio->Poll();
    EXPECT_EQ(heard.size(), 1u) << "a peripheral already listed stays quiet";

    // This scan clears the list again, so A is reported, but for another record type the
    // advertisement comes without data. It also starts with the previous scan still running: a new
    // StartScan needs no StopScan first.
    BleScanOptions otherRecord = Everything();
    otherRecord.recordType = 0x09;
    Scan(otherRecord);
    radio->Poll();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_TRUE(heard[1].data.empty()) << "the replay holds manufacturer data only";

    // The list is cleared here too, so only the service filter can be what keeps A quiet.
    radio->StartScan({"0000feaa-0000-1000-8000-00805f9b34fb"}, Everything(),
                     [this](BleAdvertisement a) { heard.push_back(a); });
    radio->Poll();
    EXPECT_EQ(heard.size(), 2u) << "the replay's devices advertise no services";
}

// A refused scan leaves no trace but its log line: it is not counted as a start, and it does not
// begin by itself once the radio is initialised.
TEST_F(SimulatedBleTest, NothingIsHeardWithoutAScanOrBeforeInitialising) {
    MakeRadio({Beacon("A", "Shop 1", 0.0)});
    Scan();
    radio->Poll();
    EXPECT_TRUE(radio->ScanStarts().empty());
    EXPECT_TRUE(lines->Contains("BLE: scan refused"));

    ASSERT_TRUE(Initialise());
    radio->Poll();
    EXPECT_TRUE(heard.empty());
}

// Both devices are due in the same poll. The handler stops the scan while that poll is still going
// through them, so B must not be reported after A.
TEST_F(SimulatedBleTest, AReportHandlerMayStopTheScan) {
    MakeRadio({Beacon("A", "Shop 1", 0.0), Beacon("B", "Shop 2", 0.0)});
    ASSERT_TRUE(Initialise());
    radio->StartScan({}, Everything(), [this](BleAdvertisement a) {
        heard.push_back(a);
        radio->StopScan();
    });
    radio->Poll();
    EXPECT_EQ(HeardAddresses(), (Addresses{"A"}));
}

TEST_F(SimulatedBleTest, WritesThePluginLogWithAPrefix) {
    MakeRadio(std::vector<BleReplay::Device>{});
    radio->WriteLog("Start");
    EXPECT_TRUE(lines->Contains("BLE: Start"));

    SimulatedBle quiet([] { return 0.0; }, BleReplay{});
    quiet.WriteLog("Start"); // no log: nothing to write to, and no crash
}

// Set as the radio service, the simulated radio is polled by the frame loop.
TEST(SimulatedBleService, TheRuntimePollsItAsTheRadioService) {
    // The service registry takes ownership of the radio and returns a plain pointer for the test
    // to use. Its clock is the runtime's unscaled time, and no Poll() is called here:
    // rig.runtime.Step() has to do it.
    TestSupport::RuntimeRig rig;
    BleReplay replay;
    replay.devices.push_back(Beacon("A", "Shop 1", 0.5));
    Engine::Runtime& runtime = rig.runtime;
    BleRadio* radio = runtime.Services().Set<BleRadio>(
        std::make_unique<SimulatedBle>([&runtime] { return runtime.GetTime().UnscaledNow(); },
                                       std::move(replay), &runtime.GetLog()));

    bool ready = false;
    std::vector<double> heardAt;
    radio->Initialise(true, false, [&ready] { ready = true; }, {});
    rig.runtime.Step();
    ASSERT_TRUE(ready);
    radio->StartScan({}, BleScanOptions{true, true, BleScanOptions::ManufacturerSpecificData},
                     [&](BleAdvertisement) { heardAt.push_back(runtime.GetTime().UnscaledNow()); });
    // A becomes due at 0.5 but is reported by the first frame at or after that time, up to one
    // 60th of a second late, about 0.517. The near check allows that on both sides and the second
    // check rules out the early one.
    rig.runtime.StepSeconds(1.0);
    ASSERT_EQ(heardAt.size(), 1u);
    EXPECT_NEAR(heardAt[0], 0.5, 1.0 / 60.0);
    EXPECT_GE(heardAt[0], 0.5);
    EXPECT_TRUE(rig.log->Contains("BLE: heard A"));
}
