/*
 * Runs the beacon scanner against a simulated radio on the runtime's own clock and checks its scan
 * cycle, its table of heard devices, its reaction to a radio that fails, and how a single scanner
 * holds the shared instance. A typical test installs a replay with UseRadio, places a scanner,
 * calls Init and steps frames, then reads the scanner's state and the radio's record of scan
 * starts and stops. The order matters: Init looks for the radio service, and without one the
 * scanner stays idle. Time is stepped, not waited for, so periods of many seconds can be checked
 * against exact bounds.
 */
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "beacons/BluetoothManager.h"
#include "platform/ble/SimulatedBle.h"
#include "platform/driver/TargetResolver.h"
#include "support/RuntimeRig.h"

using Brindle::Framework::Beacons::BluetoothManager;
using Platform::BleRadio;
using Platform::BleReplay;
using Platform::SimulatedBle;
using TestSupport::Live;

namespace {

// The longest a period may overrun in ExpectCycle, about 16.7 ms. It has to agree with the step
// the runtime takes per frame, or the upper bound there is wrong.
constexpr double kFrame = 1.0 / 60.0;

BleReplay::Device Beacon(std::string address, std::string name, double from = 0.0) {
    BleReplay::Device device;
    device.address = std::move(address);
    device.name = std::move(name);
    device.rssi = -70;
    device.data = {0x4c, 0x00, 0x02, 0x15};
    device.from = from;
    return device;
}

BleReplay Hearing(std::vector<BleReplay::Device> devices) {
    BleReplay replay;
    replay.devices = std::move(devices);
    return replay;
}

// A headless runtime whose radio service is a simulated one on the
// runtime's own clock, as the app sets it up for --ble-sim.
class Scanner : public TestSupport::RigTest<TestSupport::RuntimeRig> {
protected:
    SimulatedBle& UseRadio(BleReplay replay) {
        // The clock function is kept by the radio after this call returns. Capturing `rt` by
        // reference binds to the fixture's runtime, not to the local name, so it stays valid for
        // as long as the runtime lives.
        Engine::Runtime& rt = runtime;
        BleRadio* radio = runtime.Services().Set<BleRadio>(std::make_unique<SimulatedBle>(
            [&rt] { return rt.GetTime().UnscaledNow(); }, std::move(replay), &runtime.GetLog()));
        // The services own the radio from here on. The downcast holds because the object was
        // created as a SimulatedBle in the statement above.
        return static_cast<SimulatedBle&>(*radio);
    }

    BluetoothManager& PlaceScanner(float delay = 0.5f, float length = 10.0f) {
        return Make<BluetoothManager>("Beacons", [&](BluetoothManager& scanner) {
            scanner.m_StartScanDelay = delay;
            scanner.m_StartScanTimeout = length;
        });
    }

    double Now() { return runtime.GetTime().UnscaledNow(); }

    using Table = BluetoothManager::DeviceTable;
};

// The scan cycle as the radio saw it, from Init on: the first scan starts
// after one pause, then scans and pauses alternate. A step of the cycle falls
// on the first frame at which its time has run out, so each period may run up
// to a frame long.
void ExpectCycle(const SimulatedBle& radio, double init, double pause, double scan) {
    const auto& starts = radio.ScanStarts();
    const auto& stops = radio.ScanStops();
    ASSERT_FALSE(starts.empty());
    // The record begins with a start and alternates, so there are as many stops as starts, or one
    // fewer while the last scan is still running. The loop below relies on this when it reads
    // starts[i] for every stop.
    ASSERT_TRUE(stops.size() == starts.size() || stops.size() + 1 == starts.size());
    // The extra millisecond on both sides absorbs rounding in the summed frame times. A pause of
    // 0.5 s, for example, passes between 0.499 s and about 0.518 s.
    auto expectPeriod = [](double from, double to, double length, const char* what, std::size_t i) {
        EXPECT_GE(to - from, length - 1e-3) << what << " " << i;
        EXPECT_LE(to - from, length + kFrame + 1e-3) << what << " " << i;
    };
    // The answer to Init comes at the next frame's poll, whose Update counts.
    expectPeriod(init, starts[0], pause, "first pause", 0);
    // With three starts and two stops this measures scan, pause, scan, pause; the third scan has
    // no end yet and is left out.
    for (std::size_t i = 0; i < stops.size(); ++i) {
        expectPeriod(starts[i], stops[i], scan, "scan", i);
        if (i + 1 < starts.size())
            expectPeriod(stops[i], starts[i + 1], pause, "pause", i);
    }
}

} // namespace

TEST_F(Scanner, BeforeInitNothingIsScannedOrRecorded) {
    SimulatedBle& radio = UseRadio(Hearing({Beacon("C4:7C:8D:6A:12:01", "Shop 1")}));
    BluetoothManager& scanner = PlaceScanner();
    EXPECT_EQ(BluetoothManager::s_Instance.Get(), &scanner);

    // Longer than one default pause and scan together (0.5 + 10 s), so a cycle that began without
    // Init would show up in the record.
    runtime.StepSeconds(15.0);
    EXPECT_FALSE(scanner.IsScanning);
    EXPECT_TRUE(radio.ScanStarts().empty());
    EXPECT_TRUE(scanner.ScannedDevices().empty());
}

TEST_F(Scanner, ScansInPeriodsAfterAPauseWithTheLowPowerSettings) {
    SimulatedBle& radio = UseRadio(Hearing({}));
    BluetoothManager& scanner = PlaceScanner();
    runtime.StepFrames(6);
    // Taken after six frames, about 0.1 s, so that a pause counted from the start of the clock
    // instead of from Init would fall outside the tolerance.
    const double init = Now();
    scanner.Init();
    EXPECT_TRUE(log->Contains("BLE: Start"));

    // Counted from Init, scans start near 0.5, 11 and 21.5 s and stop near 10.5 and 21 s. The next
    // stop is due near 31.5 s, so at 25 s the third scan is running.
    runtime.StepSeconds(25.0);
    EXPECT_TRUE(scanner.IsScanning);
    EXPECT_EQ(radio.ScanStarts().size(), 3u);
    EXPECT_EQ(radio.ScanStops().size(), 2u);
    ExpectCycle(radio, init, 0.5, 10.0);

    EXPECT_EQ(radio.ScanMode(), Platform::BleScanMode::LowPower);
    EXPECT_EQ(radio.ConnectionPriority(), Platform::BleConnectionPriority::LowPower);
    EXPECT_TRUE(radio.ServiceFilter().empty());
    EXPECT_TRUE(radio.ScanOptions().rssiOnly);
    EXPECT_TRUE(radio.ScanOptions().clearPeripheralList);
    EXPECT_EQ(radio.ScanOptions().recordType, 255);
}

TEST_F(Scanner, TheCycleFollowsTheScannersOwnLengths) {
    SimulatedBle& radio = UseRadio(Hearing({}));
    BluetoothManager& scanner = PlaceScanner(/*delay*/ 1.0f, /*length*/ 2.0f);
    const double init = Now();
    scanner.Init();
    // Pauses of 1 s and scans of 2 s give starts near 1, 4 and 7 s and stops near 3 and 6 s. The
    // half second after the last start leaves room for the frames by which the steps run late.
    runtime.StepSeconds(7.5);
    EXPECT_EQ(radio.ScanStarts().size(), 3u);
    EXPECT_EQ(radio.ScanStops().size(), 2u);
    ExpectCycle(radio, init, 1.0, 2.0);
}

TEST_F(Scanner, TheTableOnlyGrowsAndKeepsTheLatestName) {
    // B is listed twice under one address: the old name from the start, the new one from 3 s. C
    // begins at 1000 s, far beyond the time stepped here, and must not appear in the table.
    UseRadio(Hearing({Beacon("A", "Shop 1"), Beacon("B", "Old name"), Beacon("B", "New name", 3.0),
                      Beacon("C", "Far away", 1000.0)}));
    BluetoothManager& scanner = PlaceScanner();
    scanner.Init();

    runtime.StepSeconds(2.0);
    EXPECT_EQ(scanner.ScannedDevices(), (Table{{"A", "Shop 1"}, {"B", "Old name"}}));
    runtime.StepSeconds(20.0); // the rest of this scan and the whole next one
    EXPECT_EQ(scanner.ScannedDevices(), (Table{{"A", "Shop 1"}, {"B", "New name"}}));

    // Out of range of A: a new radio hears only B, from the next sign-in on.
    SimulatedBle& later = UseRadio(Hearing({Beacon("B", "Newest name")}));
    scanner.Init();
    runtime.StepSeconds(10.0);
    // The new pause ends near 0.5 s and its scan would last until 10.5 s, so ten seconds hold
    // exactly one start. A is absent from this radio's replay, yet its row has to survive the
    // second Init.
    ASSERT_EQ(later.ScanStarts().size(), 1u);
    EXPECT_EQ(scanner.ScannedDevices(), (Table{{"A", "Shop 1"}, {"B", "Newest name"}}));
}

TEST_F(Scanner, TheDriverReadsTheTableInFirstHeardOrder) {
    runtime.Types().RegisterComponent<BluetoothManager>();
    // Z is heard a second before A, so first-heard order and alphabetical order differ and a
    // sorted table would fail the text comparison below.
    UseRadio(Hearing({Beacon("Z", "Shop 26"), Beacon("A", "Shop 1", 1.0)}));
    BluetoothManager& scanner = PlaceScanner();
    scanner.Init();
    runtime.StepSeconds(3.0);

    Platform::TargetResolver resolver(runtime);
    // A path that does not parse is reported and gives an empty target, so the caller's fatal
    // check ends the test before an absent value is dereferenced.
    auto read = [&](const std::string& text) {
        std::string error;
        auto path = Platform::TargetPath::Parse(text, &error);
        EXPECT_TRUE(path) << error;
        return path ? resolver.Resolve(*path) : Platform::ResolvedTarget{};
    };
    auto table = read("BluetoothManager.ScannedDevices");
    ASSERT_EQ(table.status, Platform::ResolvedTarget::Status::Found) << table.message;
    EXPECT_EQ(table.count, 2u);
    ASSERT_TRUE(table.value);
    EXPECT_EQ(table.value->dump(), R"({"Z":"Shop 26","A":"Shop 1"})");
    auto name = read("BluetoothManager.ScannedDevices[A]");
    ASSERT_TRUE(name.value) << name.message;
    EXPECT_EQ(*name.value, "Shop 1");
    auto scanning = read("BluetoothManager.IsScanning");
    ASSERT_TRUE(scanning.value) << scanning.message;
    EXPECT_EQ(*scanning.value, true);

    // The table is read-only through the field list.
    Engine::SceneFieldReader sceneFile;
    Engine::Json fields = {{"ScannedDevices", {{"Q", "Injected"}}}};
    sceneFile.Read(
        fields, [&](Engine::FieldVisitor& v) { scanner.VisitFields(v); }, "", "");
    EXPECT_EQ(scanner.ScannedDevices(), (Table{{"Z", "Shop 26"}, {"A", "Shop 1"}}));
}

TEST_F(Scanner, ASwitchedOffRadioIsAskedToSwitchOnAndTheScannerStaysIdle) {
    BleReplay replay = Hearing({Beacon("A", "Shop 1")});
    replay.switchedOff = true;
    SimulatedBle& radio = UseRadio(std::move(replay));
    BluetoothManager& scanner = PlaceScanner();
    scanner.Init();
    runtime.StepSeconds(5.0);
    EXPECT_FALSE(scanner.IsScanning);
    EXPECT_EQ(radio.EnableRequests(), 1);
    EXPECT_TRUE(radio.ScanStarts().empty()) << "no retry by itself";
    EXPECT_TRUE(log->Contains("Bluetooth LE Not Enabled"));

    scanner.Init(); // the next sign-in
    runtime.StepSeconds(1.0);
    EXPECT_TRUE(scanner.IsScanning);
    EXPECT_EQ(radio.ScanStarts().size(), 1u);
    // Still one request: the radio came on after the first, so the second Init found it ready and
    // had nothing to ask for.
    EXPECT_EQ(radio.EnableRequests(), 1);
}

TEST_F(Scanner, AnyOtherFailureLeavesItIdleWithoutAskingForBluetooth) {
    BleReplay replay = Hearing({Beacon("A", "Shop 1")});
    // An error other than a switched-off radio. Asking the user to enable Bluetooth would not help
    // here, so the count of requests has to stay at zero.
    replay.initialiseError = "adapter busy";
    SimulatedBle& radio = UseRadio(std::move(replay));
    BluetoothManager& scanner = PlaceScanner();
    scanner.Init();
    runtime.StepSeconds(5.0);
    EXPECT_FALSE(scanner.IsScanning);
    EXPECT_EQ(radio.EnableRequests(), 0);
    EXPECT_TRUE(radio.ScanStarts().empty());
    EXPECT_TRUE(log->Contains("adapter busy"));
}

TEST_F(Scanner, WithoutARadioInitSaysSoAndStaysIdle) {
    BluetoothManager& scanner = PlaceScanner();
    scanner.Init();
    runtime.StepSeconds(2.0);
    EXPECT_FALSE(scanner.IsScanning);
    EXPECT_TRUE(log->Contains("BluetoothManager: no Bluetooth LE radio"));
}

TEST_F(Scanner, ASecondScannerRemovesItself) {
    UseRadio(Hearing({}));
    BluetoothManager& first = PlaceScanner();
    // Held through a Ref because the component removes itself: the Ref then tests false, where a
    // plain reference would dangle.
    Engine::Ref<BluetoothManager> second(Make<BluetoothManager>("More beacons"));
    runtime.Step();
    EXPECT_FALSE(second) << "the second scanner is gone";
    EXPECT_NE(runtime.Find("More beacons"), nullptr) << "only the component goes";
    EXPECT_EQ(BluetoothManager::s_Instance.Get(), &first);

    runtime.Destroy(first.GetGameObject());
    runtime.Step();
    // The shared instance must be empty before the next scanner is placed, or that one would take
    // itself for a duplicate and go.
    EXPECT_FALSE(BluetoothManager::s_Instance);
    BluetoothManager& next = PlaceScanner();
    EXPECT_EQ(BluetoothManager::s_Instance.Get(), &next) << "a later scene's scanner takes over";
}

TEST_F(Scanner, ADestroyedScannerIgnoresLateAnswersAndStopsItsScan) {
    SimulatedBle& radio = UseRadio(Hearing({Beacon("A", "Shop 1")}));
    Engine::Ref<BluetoothManager> scanner(PlaceScanner());
    // Init and destroy in one frame, after that frame's poll: the answer comes
    // at the next poll, when the scanner is gone.
    runtime.Invoke(
        [&] {
            Live(scanner).Init();
            runtime.Destroy(Live(scanner));
        },
        0.0);
    runtime.StepFrames(3);
    ASSERT_FALSE(scanner);
    // The scan mode has a value once a sign-in has been answered, as the low-power test shows.
    // Here it is still unset, so the late answer did not act on the destroyed scanner.
    EXPECT_FALSE(radio.ScanMode()) << "the answer reached no one";

    Engine::Ref<BluetoothManager> scanning(PlaceScanner());
    Live(scanning).Init();
    runtime.StepSeconds(2.0);
    // The pause of 0.5 s is over, so the scanner is destroyed in the middle of a scan. Without
    // this check the last expectation could pass on a scan that had never begun.
    ASSERT_TRUE(radio.Scanning());
    runtime.Destroy(Live(scanning));
    runtime.StepSeconds(1.0);
    EXPECT_FALSE(scanning);
    EXPECT_FALSE(radio.Scanning()) << "a scene change leaves no scan running";
}
