/*
 * Tests the container that owns one service per type, and how the runtime polls services and other
 * objects. Small types that write their name to a list when destroyed make lifetimes visible, so
 * the order of destruction can be compared directly. A counting poller then shows how many frames
 * reached it, once as a service owned by the runtime and once as a local registered by hand.
 */
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/EngineFixture.h"
#include "platform/engine/PlatformPoller.h"
#include "platform/engine/Services.h"

using ::testing::ElementsAre;

namespace EngineTests {
namespace {

// Writes its name to a shared list on destruction. The list must be set beforehand and must
// outlive the object, as the destructor uses the pointer unchecked.
struct Noted {
    std::vector<std::string>* gone{nullptr};
    std::string name;
    ~Noted() { gone->push_back(name); }
};
// Two separate types, because services are looked up by type and two of the same type would
// replace each other.
struct First : Noted {};
struct Second : Noted {};

// A service that is also a platform poller: the runtime polls it each frame
// while it is registered.
class CountingPoller final : public Engine::PlatformPoller {
public:
    int polls{0};
    void Poll() override { ++polls; }
    bool Busy() const override { return false; }
    bool WaitForActivity(double) override { return false; }
};

// Returns a pointer to the concrete type, not to Noted, so that Set files the service under First
// or Second.
template <class T> std::unique_ptr<T> Make(std::vector<std::string>& gone, std::string name) {
    auto service = std::make_unique<T>();
    service->gone = &gone;
    service->name = std::move(name);
    return service;
}

TEST(Services, ReplacingOrClearingDestroysServicesNewestFirst) {
    // Declared outside the block so that it still exists when the container's destructor makes the
    // services write to it.
    std::vector<std::string> gone;
    {
        Engine::Services services;
        services.Set(Make<First>(gone, "first"));
        services.Set(Make<Second>(gone, "second"));
        const First* first = services.Get<First>();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->name, "first");
        services.Set(Make<First>(gone, "first again"));
        EXPECT_THAT(gone, ElementsAre("first"));
        services.Remove<Second>();
        EXPECT_FALSE(services.Has<Second>());
        EXPECT_THAT(gone, ElementsAre("first", "second"));
        services.Set(Make<Second>(gone, "second again"));
        // Forgets the earlier removals, so the last check sees just what the container's own
        // destruction adds. "second again" was set last and therefore goes first.
        gone.clear();
    }
    EXPECT_THAT(gone, ElementsAre("second again", "first again"));
}

using RuntimeServices = EngineFixture;

TEST_F(RuntimeServices, PollersArePolledOncePerFrameWhileRegistered) {
    // The runtime owns the poller and this pointer merely observes it. It must not be used after
    // the Remove call below.
    auto* poller = runtime.Services().Set(std::make_unique<CountingPoller>());
    runtime.StepFrames(3);
    EXPECT_EQ(poller->polls, 3);
    CountingPoller standalone;
    runtime.AddPoller(standalone);
    runtime.AddPoller(standalone); // once only
    runtime.StepFrames(2);
    EXPECT_EQ(standalone.polls, 2);
    // The local poller belongs to the test while the runtime outlives this function, so it has to
    // be unregistered before the scope ends.
    runtime.RemovePoller(standalone);
    runtime.Services().Remove<CountingPoller>(); // also stops its polling
    runtime.StepFrames(2);
    EXPECT_EQ(standalone.polls, 2);
}

} // namespace
} // namespace EngineTests
