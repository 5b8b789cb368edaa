/*
 * Tests how raw device readings are sorted into battery and connection states. The fixture puts a
 * simulated device into the runtime's services, the tests set its level or reachability, and the
 * static classifiers are called directly or read through the type registry. Classification happens
 * at the moment of reading, so a changed reading shows up without stepping a frame.
 */
#include <gtest/gtest.h>

#include "platform/device/SimulatedDevice.h"
#include "platform/engine/SceneFieldWriter.h"
#include "support/ToolkitRig.h"
#include "ui/BatteryManager.h"
#include "ui/InternetConnectionManager.h"

using VantorTech::Utils::BatteryManager;
using VantorTech::Utils::InternetConnectionManager;

namespace {

class DeviceState : public TestSupport::RigTest<TestSupport::ToolkitRig> {
protected:
    // Ownership moves into the services, so the raw pointer is taken first and holds only while
    // the services keep this device.
    Platform::SimulatedDevice* Install() {
        auto simulated = std::make_unique<Platform::SimulatedDevice>();
        auto* raw = simulated.get();
        runtime.Services().Set<Platform::Device>(std::move(simulated));
        return raw;
    }

    // The base class is constructed before this member, so the runtime already exists when Install
    // runs.
    Platform::SimulatedDevice* device{Install()};
};

TEST_F(DeviceState, BatteryBandsLeaveBothEdgesFull) {
    struct Case {
        float level;
        BatteryManager::Status status;
    };
    // The bands are open at both edges: 0.31 to 0.749 is MEDIUM, but exactly 0.3 and exactly 0.75
    // fall through to FULL. A level of -1 counts as LOW.
    for (const Case& c :
         {Case{-1.0f, BatteryManager::Status::LOW}, Case{0.0f, BatteryManager::Status::LOW},
          Case{0.2f, BatteryManager::Status::LOW}, Case{0.3f, BatteryManager::Status::FULL},
          Case{0.31f, BatteryManager::Status::MEDIUM}, Case{0.5f, BatteryManager::Status::MEDIUM},
          Case{0.749f, BatteryManager::Status::MEDIUM}, Case{0.75f, BatteryManager::Status::FULL},
          Case{1.0f, BatteryManager::Status::FULL}}) {
        device->SetBatteryLevel(c.level);
        EXPECT_EQ(BatteryManager::GetBatteryState(), c.status) << c.level;
    }
}

TEST_F(DeviceState, ReachabilityMapsToTheConnectionKind) {
    using R = Platform::NetworkReachability;
    using S = InternetConnectionManager::Status;
    struct Case {
        R reachability;
        S status;
    };
    for (const Case& c :
         {Case{R::ReachableViaCarrierDataNetwork, S::Data},
          Case{R::ReachableViaLocalAreaNetwork, S::Wifi}, Case{R::NotReachable, S::N_A}}) {
        device->SetReachability(c.reachability);
        EXPECT_EQ(InternetConnectionManager::InternetConnectionState(), c.status);
    }
}

TEST_F(DeviceState, WithoutADeviceNothingIsKnown) {
    // The services held the owning pointer, so the fixture's device pointer is not touched after
    // this.
    runtime.Services().Remove<Platform::Device>();
    EXPECT_EQ(BatteryManager::GetBatteryState(), BatteryManager::Status::LOW);
    EXPECT_EQ(InternetConnectionManager::InternetConnectionState(),
              InternetConnectionManager::Status::N_A);
}

// What the driver reads as BatteryManager.GetBatteryState and friends.
TEST_F(DeviceState, TheClassifiersAreReadableAsStatics) {
    // An unknown class fails the expectation and yields empty JSON, so the test goes on without
    // following a null pointer.
    auto read = [this](const char* className) {
        const auto* statics = runtime.Types().FindStatics(className);
        EXPECT_NE(statics, nullptr) << className;
        return statics ? Engine::SceneFieldWriter().Write(*statics) : Engine::Json();
    };
    device->SetBatteryLevel(0.5f);
    device->SetReachability(Platform::NetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_EQ(read("BatteryManager")["GetBatteryState"], "MEDIUM");
    EXPECT_EQ(read("InternetConnectionManager")["InternetConnectionState"], "Data");
    device->SetBatteryLevel(0.1f);
    // The qualified name finds the same class as the short one, and the new level of 0.1 is seen
    // at once.
    EXPECT_EQ(read("VantorTech.Utils.BatteryManager")["GetBatteryState"], "LOW");
}

} // namespace
