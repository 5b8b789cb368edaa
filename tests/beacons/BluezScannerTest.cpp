#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "beacons/BluetoothManager.h"
#include "platform/ble/BluezBle.h"
#include "platform/ble/BluezMock.h" // tests/platform/ble
#include "support/RuntimeRig.h"
#include "support/ScratchFolder.h"

using BleTests::BluezMock;
using Brindle::Framework::Beacons::BluetoothManager;
using Platform::BleRadio;
using Platform::BluezBle;

namespace {

const std::string kAdapter = "org.bluez.Adapter1";

// The scanner on the BlueZ radio, BlueZ being a mock on the test's own bus:
// frames step in virtual time while the radio's D-Bus peer answers in real
// time (a frame waits for the radio while it is busy, as headless runs do).
class BluezScanner : public TestSupport::RigTest<TestSupport::RuntimeRig> {
protected:
    void SetUp() override {
        if (!bluez.Running())
            GTEST_SKIP() << bluez.Problem();
        adapter = bluez.AddAdapter("hci0");
    }

    BluezBle& UseRadio() {
        auto connected = BluezBle::Connect(&runtime.GetLog());
        if (!connected) {
            ADD_FAILURE() << "no radio on the mock's bus";
            std::abort();
        }
        return static_cast<BluezBle&>(*runtime.Services().Set<BleRadio>(std::move(connected)));
    }

    BluetoothManager& PlaceScanner() {
        return Make<BluetoothManager>("Beacons", [](BluetoothManager& scanner) {
            scanner.m_StartScanDelay = 0.5f;
            scanner.m_StartScanTimeout = 3.0f;
        });
    }

    bool Powered() { return bluez.Get(adapter, kAdapter, "Powered").get<bool>(); }

    using Table = BluetoothManager::DeviceTable;

    TestSupport::ScratchFolder scratch{"brindle-bluez-scanner"};
    BluezMock bluez{scratch.Path()};
    std::string adapter;
};

} // namespace

TEST_F(BluezScanner, ABeaconThatAppearsDuringAScanIsRecorded) {
    BluezBle& radio = UseRadio();
    BluetoothManager& scanner = PlaceScanner();
    scanner.Init();
    ASSERT_TRUE(StepUntil([&] { return radio.Discovering(); }));
    EXPECT_TRUE(scanner.IsScanning);
    EXPECT_TRUE(scanner.ScannedDevices().empty());

    const std::string shop = bluez.AddDevice(adapter, "C4:7C:8D:6A:12:01", "Shop 1");
    ASSERT_TRUE(StepUntil([&] { return !scanner.ScannedDevices().empty(); }));
    EXPECT_EQ(scanner.ScannedDevices(), (Table{{"C4:7C:8D:6A:12:01", "Shop 1"}}));

    // Heard again under a new name in a later scan: the same entry, renamed.
    const double firstScanEnds = runtime.GetTime().UnscaledNow() + 3.0;
    ASSERT_TRUE(StepUntil([&] { return runtime.GetTime().UnscaledNow() > firstScanEnds; }));
    bluez.Announce(shop, {{"Name", sdbus::Variant(std::string("Shop 1 (moved)"))}});
    ASSERT_TRUE(StepUntil([&] { return scanner.ScannedDevices()[0].second != "Shop 1"; }));
    EXPECT_EQ(scanner.ScannedDevices(), (Table{{"C4:7C:8D:6A:12:01", "Shop 1 (moved)"}}));
}

TEST_F(BluezScanner, ASwitchedOffAdapterIsSwitchedOnAndTheNextSignInScans) {
    bluez.Set(adapter, kAdapter, "Powered", sdbus::Variant(false));
    BluezBle& radio = UseRadio();
    BluetoothManager& scanner = PlaceScanner();
    scanner.Init();
    ASSERT_TRUE(StepUntil([&] { return Powered(); }));
    EXPECT_FALSE(scanner.IsScanning);
    EXPECT_TRUE(log->Contains("Bluetooth LE Not Enabled"));
    runtime.StepSeconds(2.0);
    EXPECT_FALSE(radio.Scanning()) << "no retry by itself";

    scanner.Init(); // the next sign-in
    EXPECT_TRUE(StepUntil([&] { return radio.Discovering(); }));
    EXPECT_TRUE(scanner.IsScanning);
}
