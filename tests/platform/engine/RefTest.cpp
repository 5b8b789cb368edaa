/*
 * Checks that an Engine::Ref reads empty once its object is destroyed, compares by the object it
 * names and does not pass to a later object. Tests destroy an object, step the runtime so that the
 * destruction takes effect, and then read handles made earlier.
 */
#include <gtest/gtest.h>

#include "platform/engine/EngineFixture.h"

namespace EngineTests {
namespace {

using Refs = EngineFixture;

TEST_F(Refs, ReadEmptyOnceTheObjectIsDestroyed) {
    auto& probe = MakeProbe("A");
    Engine::Ref<Probe> toProbe(probe);
    // Made from another Ref and not from the probe, so this also covers conversion from a derived
    // to a base type.
    Engine::Ref<Engine::Component> toBase(toProbe);
    Engine::Ref<Engine::GameObject> toObject(probe.GetGameObject());
    Engine::Ref<Engine::Transform> toTransform(probe.GetTransform());
    Engine::Ref<Probe> copy = toProbe;

    EXPECT_EQ(toProbe.Get(), &probe);
    EXPECT_EQ(toBase.Get(), &probe);
    EXPECT_TRUE(toProbe == copy);
    EXPECT_TRUE(toProbe == &probe);

    Engine::Destroy(probe.GetGameObject());
    runtime.Step();
    for (bool alive :
         {static_cast<bool>(toProbe), static_cast<bool>(toBase), static_cast<bool>(toObject),
          static_cast<bool>(toTransform), static_cast<bool>(copy)})
        EXPECT_FALSE(alive);
    EXPECT_TRUE(toProbe == nullptr);
    // Calling the operator by name returns the null pointer without following it.
    EXPECT_EQ(toProbe.operator->(), nullptr);
}

TEST_F(Refs, CompareByTheObjectTheyName) {
    auto& a = MakeProbe("A");
    auto& b = MakeProbe("B");
    Engine::Ref<Probe> empty;
    EXPECT_FALSE(Engine::Ref<Probe>(a) == Engine::Ref<Probe>(b));
    EXPECT_TRUE(Engine::Ref<Probe>(a) == Engine::Ref<Probe>(&a));
    EXPECT_TRUE(empty == Engine::Ref<Probe>(nullptr));
    EXPECT_FALSE(empty);
    Engine::Ref<Probe> reset(a);
    reset.Reset();
    EXPECT_TRUE(reset == empty);
}

// A handle made long ago never reaches a newer object, even one that ends up
// at the same address.
TEST_F(Refs, NeverReachANewerObject) {
    // Many rounds give the allocator a chance to reuse an address, where a bare pointer would
    // wrongly match the new object.
    for (int i = 0; i < 50; ++i) {
        auto& probe = MakeProbe("A");
        Engine::Ref<Probe> old(probe);
        Engine::Destroy(probe.GetGameObject());
        runtime.Step();
        auto& next = MakeProbe("A");
        EXPECT_FALSE(old);
        EXPECT_NE(old.Get(), &next);
        Engine::Destroy(next.GetGameObject());
        runtime.Step();
    }
}

} // namespace
} // namespace EngineTests
