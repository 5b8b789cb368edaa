/*
 * Runs the BlueZ radio against a mock BlueZ on a private bus, so that no real adapter is needed.
 * The fixture owns the mock, a log whose entries can be searched, the radio and the list of
 * reports it has heard. A test changes the mock, polls the radio until the change has arrived,
 * then compares the reports, the log or the mock's own properties. Reports come out of Poll, so
 * checks on them follow a Hears or a Drain. The usual order is adapter, Connect, InitialiseOrStop,
 * Scan.
 */
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ble/BluezBle.h"
#include "platform/ble/BluezMock.h"
#include "platform/engine/Log.h"
#include "support/PrivateBus.h"
#include "support/PumpPoller.h"
#include "support/ScratchFolder.h"

using BleTests::BluezMock;
using Platform::BleAdvertisement;
using Platform::BleScanOptions;
using Platform::BluezBle;
using TestSupport::PumpUntil;

namespace {

using Clock = std::chrono::steady_clock;
using Reports = std::vector<std::string>;

const std::string kAdapter = "org.bluez.Adapter1";
const std::string kShop1 = "C4:7C:8D:6A:12:01";
const std::string kShop2 = "C4:7C:8D:6A:12:02";

// A report as one line, so that a list of them compares and prints plainly.
std::string Text(const BleAdvertisement& report) {
    // Without data the line ends in the space after the RSSI, which is why many expected lines
    // below carry a trailing space.
    std::string data;
    for (std::uint8_t byte : report.data) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", byte);
        data += hex;
    }
    return report.address + " '" + report.name + "' " + std::to_string(report.rssi) + " " + data;
}

// With rssiOnly every advertisement is reported, without it only the first sighting of a device.
// clearPeripheralList forgets the devices already reported, so that they count as new.
BleScanOptions Options(bool rssiOnly, bool clearPeripheralList) {
    BleScanOptions options;
    options.rssiOnly = rssiOnly;
    options.clearPeripheralList = clearPeripheralList;
    return options;
}

// As the beacon scanner asks.
BleScanOptions Everything() {
    return Options(true, true);
}

// A BlueZ of the test's own with one adapter, and the radio on it.
class BluezBleTest : public testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from this function only, so a derived SetUp has to ask IsSkipped
        // before it touches the mock.
        if (!bluez.Running())
            GTEST_SKIP() << bluez.Problem();
        log.AddSink(lines);
    }

    std::string Lines() const {
        std::string text;
        for (const auto& entry : lines->Entries())
            text += entry.message + "\n";
        return text;
    }

    // Returns a reference, so it cannot go on without a radio. An ASSERT does not compile in a
    // function that returns a value, hence the recorded failure with both logs and then the abort.
    BluezBle& Connect() {
        radio = BluezBle::Connect(&log);
        if (!radio) {
            ADD_FAILURE() << "no radio on the mock's bus:\n" << Lines() << bluez.Log();
            std::abort();
        }
        return *radio;
    }

    // The error text of an initialisation, empty when it succeeded. Checks
    // that the answer comes from Poll, not from inside the call.
    std::optional<std::string> Initialise(bool asPeripheral = false) {
        // Three outcomes are kept apart: no value means no answer within 10 s, an empty text means
        // success, and any other text is the error.
        std::optional<std::string> outcome;
        radio->Initialise(
            true, asPeripheral, [&outcome] { outcome = ""; },
            [&outcome](std::string error) { outcome = std::move(error); });
        EXPECT_FALSE(outcome) << "answered inside Initialise";
        EXPECT_TRUE(PumpUntil(
            *radio, [&] { return outcome.has_value(); }, 10.0));
        return outcome;
    }

    // An ASSERT here would leave only this helper and let the test go on uninitialised, so a
    // failure prints the log and ends the process.
    void InitialiseOrStop() {
        const auto error = Initialise();
        if (!error || !error->empty()) {
            ADD_FAILURE() << "initialise: " << error.value_or("no answer") << "\n" << Lines();
            std::abort();
        }
    }

    // Reports pile up in heard from one scan to the next until a test clears it. They arrive in a
    // later Poll, not inside this call.
    void Scan(BleScanOptions options = Everything(), std::vector<std::string> uuids = {}) {
        radio->StartScan(std::move(uuids), options,
                         [this](BleAdvertisement report) { heard.push_back(Text(report)); });
    }

    // Counts from the last clear and is content with more than asked, so a test of an exact list
    // compares the whole of heard as well.
    bool Hears(std::size_t count) {
        return PumpUntil(
            *radio, [&] { return heard.size() >= count; }, 10.0);
    }

    // Reads everything BlueZ has said so far: every call to the mock returns
    // after the signals it made, and these are read once the bus is quiet.
    void Drain() {
        // Each round polls, then waits 0.1 s for more. A quiet wait ends the loop, and the
        // deadline ends it on a bus that never falls silent. The poll after the loop reads what
        // the last wait announced if the deadline had passed by then.
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        do
            radio->Poll();
        while (radio->WaitForActivity(0.1) && Clock::now() < deadline);
        radio->Poll();
    }

    // Asks the mock rather than the radio, which shows whether discovery really reached BlueZ.
    // Needs adapter to be set.
    bool MockDiscovering() { return bluez.Get(adapter, kAdapter, "Discovering").get<bool>(); }

    // Members are destroyed from the last to the first: the radio goes before the log it was given
    // and before the bus it talks to, and the scratch folder outlasts the mock that works in it.
    TestSupport::ScratchFolder scratch{"brindle-bluez"};
    BluezMock bluez{scratch.Path()};
    std::string adapter;
    Engine::Log log;
    std::shared_ptr<Engine::CaptureLogSink> lines{std::make_shared<Engine::CaptureLogSink>()};
    std::unique_ptr<BluezBle> radio;
    Reports heard;
};

// The same with the adapter there from the start.
class BluezScan : public BluezBleTest {
protected:
    void SetUp() override {
        BluezBleTest::SetUp();
        if (IsSkipped())
            return;
        adapter = bluez.AddAdapter("hci0");
    }
};

} // namespace

TEST(BluezBleConnect, GivesARadioOnlyWhereBlueZAnswers) {
    TestSupport::ScratchFolder scratch{"brindle-bluez-connect"};
    std::filesystem::create_directories(scratch.Path() / "empty");
    std::filesystem::create_directories(scratch.Path() / "bluez");
    struct Case {
        const char* name;
        std::function<std::string()> bus; // the system bus address to use
        bool radio;
    };
    // Held outside the loop so that a bus stays up while Connect talks to it. Each lambda starts
    // its own bus only when its case comes round.
    std::unique_ptr<TestSupport::PrivateBus> empty;
    std::unique_ptr<BluezMock> bluez;
    const Case cases[] = {
        {"no daemon at the address",
         [&] { return "unix:path=" + (scratch.Path() / "nothing.socket").string(); }, false},
        {"a bus without BlueZ",
         [&] {
             empty = std::make_unique<TestSupport::PrivateBus>(scratch.Path() / "empty");
             return empty->Running() ? empty->Address() : "";
         },
         false},
        {"a bus with BlueZ",
         [&] {
             bluez = std::make_unique<BluezMock>(scratch.Path() / "bluez");
             return bluez->Running() ? bluez->Address() : "";
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty address means that the private bus or the mock could not start here, which
        // skips the test rather than failing it.
        const std::string address = c.bus();
        if (address.empty())
            GTEST_SKIP() << "no private bus or BlueZ mock: " << (bluez ? bluez->Problem() : "");
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
        // Connect is given no address: it finds the bus through the environment variable just set.
        Engine::Log log;
        auto lines = std::make_shared<Engine::CaptureLogSink>();
        log.AddSink(lines);
        const auto start = Clock::now();
        auto radio = BluezBle::Connect(&log);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(2)) << "bounded";
        EXPECT_EQ(radio != nullptr, c.radio);
        if (!c.radio) {
            EXPECT_TRUE(lines->Contains("BlueZ")) << "the log says why";
        }
    }
}

TEST_F(BluezBleTest, InitialiseSaysWhyTheRadioCannotScanUntilItCan) {
    Connect();
    // This fixture adds no adapter by itself, so the mock lists none yet. The radio is connected
    // once, and each later Initialise must see what has changed in BlueZ since.
    EXPECT_EQ(Initialise(), "no Bluetooth adapter: BlueZ lists none");

    adapter = bluez.AddAdapter("hci0");
    bluez.Set(adapter, kAdapter, "Powered", sdbus::Variant(false));
    const auto off = Initialise();
    ASSERT_TRUE(off);
    EXPECT_NE(off->find("Bluetooth LE Not Enabled"), std::string::npos) << *off;
    // A failed initialise must not leave an adapter chosen.
    EXPECT_TRUE(radio->AdapterPath().empty());

    bluez.Set(adapter, kAdapter, "Powered", sdbus::Variant(true));
    EXPECT_EQ(Initialise(/*asPeripheral*/ true), "the BlueZ radio takes the central role only");
    EXPECT_EQ(Initialise(), "");
    EXPECT_EQ(radio->AdapterPath(), "/org/bluez/hci0");
    EXPECT_TRUE(lines->Contains("BLE: initialised as central on the adapter hci0"));
}

TEST_F(BluezScan, RequestEnableSwitchesTheAdapterOnForTheNextInitialise) {
    bluez.Set(adapter, kAdapter, "Powered", sdbus::Variant(false));
    Connect();
    // No answer becomes an empty text, which lacks the phrase and so fails here too.
    ASSERT_NE(Initialise().value_or("").find("Bluetooth LE Not Enabled"), std::string::npos);

    // The request takes effect while the radio is pumped, so the test watches the mock's property
    // until it turns true and only then initialises again.
    radio->RequestEnable();
    EXPECT_TRUE(PumpUntil(
        *radio, [&] { return bluez.Get(adapter, kAdapter, "Powered").get<bool>(); }, 10.0))
        << Lines();
    EXPECT_EQ(Initialise(), "");
}

TEST_F(BluezScan, ReportsDevicesOfItsAdapterAsBlueZHearsThem) {
    Connect();
    InitialiseOrStop();
    Scan();
    ASSERT_TRUE(PumpUntil(
        *radio, [&] { return radio->Discovering(); }, 10.0))
        << Lines();
    EXPECT_TRUE(MockDiscovering());
    const auto filter = bluez.Get(adapter, kAdapter, "DiscoveryFilter")
                            .get<std::map<std::string, sdbus::Variant>>();
    EXPECT_EQ(filter.at("Transport").get<std::string>(), "le");
    // DuplicateData asks BlueZ to pass on repeated advertisements too, so that a device sending
    // the same data again is still heard.
    EXPECT_TRUE(filter.at("DuplicateData").get<bool>());
    EXPECT_FALSE(filter.contains("UUIDs"));

    const std::string shop = bluez.AddDevice(adapter, kShop1, "Shop 1");
    ASSERT_TRUE(Hears(1));
    // The reported data starts with the company id, low byte first: 0x004c followed by 02 15 aa
    // becomes 4c000215aa.
    bluez.Announce(shop,
                   {{"RSSI", sdbus::Variant(std::int16_t{-61})},
                    {"ManufacturerData", BluezMock::ManufacturerData(0x004c, {0x02, 0x15, 0xaa})}});
    ASSERT_TRUE(Hears(2));
    // Neither is an advertisement of this adapter's: a connection state, and
    // a device of another adapter.
    bluez.Announce(shop, {{"Connected", sdbus::Variant(true)}});
    bluez.AddDevice(bluez.AddAdapter("hci1"), kShop2, "Elsewhere");
    // A change of name alone is reported, filled in with the RSSI and data last heard. It also
    // closes the sequence: had either of the two events before it been reported, the list would
    // hold more than three lines.
    bluez.Announce(shop, {{"Name", sdbus::Variant(std::string("Shop 1 (new)"))}});
    ASSERT_TRUE(Hears(3));
    Drain();
    EXPECT_EQ(heard, (Reports{kShop1 + " 'Shop 1' -79 ", kShop1 + " 'Shop 1' -61 4c000215aa",
                              kShop1 + " 'Shop 1 (new)' -61 4c000215aa"}));
}

TEST_F(BluezScan, AScanStartsWithWhatBlueZHearsAndNotWithWhatItMerelyKnows) {
    bluez.AddDevice(adapter, kShop1, "Shop 1");
    const std::string cached = bluez.AddUnheardDevice(adapter, kShop2, "Shop 2");
    Connect();
    InitialiseOrStop();
    Scan();
    // Hears(1) could return before a wrong second report arrived, so the absence of one is checked
    // after a Drain.
    Drain();
    EXPECT_EQ(heard, (Reports{kShop1 + " 'Shop 1' -79 "}));

    // Heard at last.
    bluez.AddProperty(cached, "org.bluez.Device1", "RSSI", sdbus::Variant(std::int16_t{-70}));
    bluez.Announce(cached, {{"RSSI", sdbus::Variant(std::int16_t{-70})}});
    ASSERT_TRUE(Hears(2));
    // BlueZ drops the first's RSSI as it stops hearing it: the next scan does
    // not start with it.
    bluez.Announce(adapter + "/dev_C4_7C_8D_6A_12_01", {}, {"RSSI"});
    // The dropped RSSI must be read before the scan restarts, since a scan opens with the devices
    // that have an RSSI at that moment.
    Drain();
    radio->StopScan();
    heard.clear();
    Scan();
    Drain();
    EXPECT_EQ(heard, (Reports{kShop2 + " 'Shop 2' -70 "}));
}

TEST_F(BluezScan, ThePeripheralListFollowsTheScanOptions) {
    const std::string first = bluez.AddDevice(adapter, kShop1, "Shop 1");
    Connect();
    InitialiseOrStop();
    auto advertise = [&](const std::string& device, std::int16_t rssi) {
        bluez.Announce(device, {{"RSSI", sdbus::Variant(rssi)}});
    };

    // First sightings only, of a fresh list.
    Scan(Options(/*rssiOnly*/ false, /*clear*/ true));
    // The scan opened with this device at -79, so it is no longer new and -50 adds no line.
    advertise(first, -50);
    Drain();
    EXPECT_EQ(heard, (Reports{kShop1 + " 'Shop 1' -79 "}));

    // Every advertisement, but the list kept: the known one stays quiet.
    radio->StopScan();
    heard.clear();
    Scan(Options(true, false));
    advertise(first, -51);
    const std::string second = bluez.AddDevice(adapter, kShop2, "Shop 2");
    advertise(second, -52);
    Drain();
    EXPECT_EQ(heard, (Reports{kShop2 + " 'Shop 2' -79 ", kShop2 + " 'Shop 2' -52 "}));

    // A cleared list hears both again.
    radio->StopScan();
    heard.clear();
    Scan(Options(true, true));
    Drain();
    // The -51 was not reported when it came, yet the new scan opens with it: values are kept
    // current even for a device that stays quiet.
    EXPECT_EQ(heard, (Reports{kShop1 + " 'Shop 1' -51 ", kShop2 + " 'Shop 2' -52 "}));
}

TEST_F(BluezScan, ADeviceThatGoesAwayIsForgotten) {
    const std::string gone = bluez.AddDevice(adapter, kShop1, "Shop 1");
    bluez.AddDevice(adapter, kShop2, "Shop 2");
    Connect();
    InitialiseOrStop();
    Scan(Options(/*rssiOnly*/ false, /*clear*/ true));
    ASSERT_TRUE(Hears(2));

    bluez.RemoveDevice(gone);
    // The removal has to be read before the next scan, which could otherwise open with the device
    // still held.
    Drain();
    radio->StopScan();
    heard.clear();
    Scan(Options(false, true));
    Drain();
    EXPECT_EQ(heard, (Reports{kShop2 + " 'Shop 2' -79 "})) << "not held any more";

    // Back again: a first sighting once more, list or no list.
    Scan(Options(false, false));
    // Scan has only queued its reports so far, so this drops the line of the scan before and
    // nothing new. Shop 2 is on the kept list and stays quiet.
    heard.clear();
    bluez.AddDevice(adapter, kShop1, "Shop 1");
    Drain();
    EXPECT_EQ(heard, (Reports{kShop1 + " 'Shop 1' -79 "}));
}

TEST_F(BluezScan, AServiceFilterGoesToBlueZAndHoldsBackOtherDevices) {
    const std::string battery = bluez.AddDevice(adapter, kShop1, "Battery");
    bluez.Set(battery, "org.bluez.Device1", "UUIDs",
              sdbus::Variant(std::vector<std::string>{"0000180f-0000-1000-8000-00805f9b34fb"}));
    bluez.AddDevice(adapter, kShop2, "Other");
    Connect();
    InitialiseOrStop();
    // The short form stands for the full UUID set above: 180F is the last four digits of its first
    // group, and letter case does not count.
    Scan(Everything(), {"180F"});
    ASSERT_TRUE(PumpUntil(
        *radio, [&] { return radio->Discovering(); }, 10.0))
        << Lines();
    Drain();
    EXPECT_EQ(heard, (Reports{kShop1 + " 'Battery' -79 "}));
    const auto filter = bluez.Get(adapter, kAdapter, "DiscoveryFilter")
                            .get<std::map<std::string, sdbus::Variant>>();
    // BlueZ receives the filter as the caller wrote it, not expanded to the full form.
    EXPECT_EQ(filter.at("UUIDs").get<std::vector<std::string>>(), std::vector<std::string>{"180F"});
}

TEST_F(BluezScan, StopScanEndsReportsAndDiscovery) {
    const std::string shop = bluez.AddDevice(adapter, kShop1, "Shop 1");
    Connect();
    InitialiseOrStop();
    // Stopped before the poll that would deliver the reports it queued.
    Scan();
    radio->StopScan();
    Drain();
    EXPECT_TRUE(heard.empty());

    // The same scan left running does report, so the silence above came from StopScan.
    Scan();
    ASSERT_TRUE(Hears(1));
    ASSERT_TRUE(PumpUntil(
        *radio, [&] { return radio->Discovering(); }, 10.0));
    radio->StopScan();
    EXPECT_TRUE(PumpUntil(
        *radio, [&] { return !radio->Discovering(); }, 10.0));
    // The radio's own flag has just dropped; the mock's property shows that BlueZ was told as
    // well.
    EXPECT_FALSE(MockDiscovering());
    bluez.Announce(shop, {{"RSSI", sdbus::Variant(std::int16_t{-40})}});
    Drain();
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_FALSE(radio->Busy());
}

TEST_F(BluezScan, AScanOutlastsTheAdapterBeingSwitchedOffAndOn) {
    Connect();
    InitialiseOrStop();
    Scan();
    ASSERT_TRUE(PumpUntil(
        *radio, [&] { return radio->Discovering(); }, 10.0))
        << Lines();

    bluez.Set(adapter, kAdapter, "Powered", sdbus::Variant(false));
    // Only discovery ends here. No StopScan was called, so once the power is back the radio must
    // start discovery again without another Scan.
    EXPECT_TRUE(PumpUntil(
        *radio, [&] { return !radio->Discovering(); }, 10.0));
    EXPECT_TRUE(lines->Contains("BLE: the adapter hci0 was switched off"));
    bluez.Set(adapter, kAdapter, "Powered", sdbus::Variant(true));
    EXPECT_TRUE(PumpUntil(
        *radio, [&] { return radio->Discovering(); }, 10.0))
        << Lines();
    bluez.AddDevice(adapter, kShop1, "Shop 1");
    EXPECT_TRUE(Hears(1));
}

TEST_F(BluezScan, BlueZLeavingMidScanIsLoggedAndTheRadioCarriesOn) {
    bluez.AddDevice(adapter, kShop1, "Shop 1");
    Connect();
    InitialiseOrStop();
    Scan();
    ASSERT_TRUE(Hears(1));

    // BlueZ goes but its bus stays, unlike StopBus in the next test, so the radio loses its
    // adapter and keeps its connection.
    bluez.StopBlueZ();
    EXPECT_TRUE(PumpUntil(
        *radio, [&] { return lines->Contains("BlueZ left the system bus"); }, 10.0))
        << Lines();
    EXPECT_TRUE(radio->AdapterPath().empty());
    EXPECT_TRUE(radio->Connected()) << "the bus itself is still there";
    const auto error = Initialise();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->rfind("BlueZ did not answer: ", 0), 0u) << *error;
    // Stopping a scan after BlueZ has gone must still work and bring no late report.
    radio->StopScan();
    Drain();
    EXPECT_EQ(heard.size(), 1u);
}

TEST_F(BluezScan, ALostBusConnectionIsLoggedOnceAndEndsTheRadio) {
    bluez.AddDevice(adapter, kShop1, "Shop 1");
    Connect();
    InitialiseOrStop();
    Scan();
    ASSERT_TRUE(Hears(1));

    bluez.StopBus();
    EXPECT_TRUE(PumpUntil(
        *radio, [&] { return !radio->Connected(); }, 10.0))
        << Lines();
    // Extra polls on the dead connection: the loss must not be logged again by any of them.
    for (int i = 0; i < 5; ++i)
        radio->Poll();
    EXPECT_EQ(lines->Count("the system bus connection is lost"), 1u) << Lines();
    EXPECT_FALSE(radio->Busy());
    // Even with no bus left, Initialise must answer from a later Poll, as the helper checks.
    EXPECT_EQ(Initialise(), "the system bus connection is lost");
    Scan();
    radio->Poll();
    EXPECT_EQ(heard.size(), 1u);
}

TEST(BluezBleOddPeer, AnOddAnswerOrNoneFailsTheInitialiseWithoutStallingAPoll) {
    struct Case {
        const char* name;
        // The field returns is the D-Bus signature of the answer, and code is the Python that the
        // mock runs for the call, where ret is the value sent back.
        const char* returns;
        const char* code;
        const char* error;
    };
    // The 30 s sleep outlasts the 10 s loop below, so the radio must give up on the call by
    // itself.
    const Case cases[] = {
        {"a list of another shape", "s", "ret = 'nonsense'",
         "BlueZ's list of objects is malformed"},
        {"no answer at all", "", "time.sleep(30)", "BlueZ did not answer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::ScratchFolder scratch{"brindle-bluez-odd"};
        BluezMock peer(scratch.Path(), BluezMock::Kind::Bare);
        if (!peer.Running())
            GTEST_SKIP() << peer.Problem();
        peer.AddMethod("/", "org.freedesktop.DBus.ObjectManager", "GetManagedObjects", "",
                       c.returns, c.code);
        auto radio = BluezBle::Connect();
        ASSERT_TRUE(radio);
        std::optional<std::string> error;
        radio->Initialise(
            true, false, [] { ADD_FAILURE() << "initialised"; },
            [&error](std::string text) { error = std::move(text); });
        // Only the time inside Poll is measured, not the waits between polls. A poll that blocked
        // until the sleeping peer answered would go far past the 250 ms allowed.
        Clock::duration longestPoll{};
        const auto start = Clock::now();
        while (!error && Clock::now() - start < std::chrono::seconds(10)) {
            const auto before = Clock::now();
            radio->Poll();
            longestPoll = std::max(longestPoll, Clock::now() - before);
            radio->WaitForActivity(0.05);
        }
        ASSERT_TRUE(error);
        EXPECT_EQ(error->rfind(c.error, 0), 0u) << *error;
        EXPECT_LT(longestPoll, std::chrono::milliseconds(250));
    }
}
