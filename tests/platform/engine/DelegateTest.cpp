/*
 * Checks how delegates compare, what they do once their component is destroyed, and how an event
 * keeps its list of handlers. Event removal relies on delegate equality, so the identity rules in
 * the first test decide which handler a later -= takes out. Most cases need no runtime; only the
 * one bound to a component uses the fixture, because destruction completes when a frame is
 * stepped.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/Delegate.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Event.h"

using ::testing::ElementsAre;

namespace EngineTests {
namespace {

// Two methods of the same signature let a delegate differ by method alone; the doubled amount
// would also show in value if the wrong one were called.
struct Counter {
    int value{0};
    void Add(int amount) { value += amount; }
    void Twice(int amount) { value += 2 * amount; }
};

class Scorer final : public Engine::Component {
public:
    // Returns the length of the name, so a real call with "four" gives 4 and cannot be mistaken
    // for the default 0.
    int Score(const std::string& name) { return static_cast<int>(name.size()); }
};

using Delegates = EngineFixture;

TEST(Delegate, IdentityIsTargetAndMethodOrTheLambdaItWasMadeFrom) {
    Counter a, b;
    using D = Engine::Delegate<void(int)>;
    D lambda([](int) {});
    D copy = lambda;
    struct Case {
        const char* name;
        D left, right;
        bool equal;
    };
    // A lambda has no target or method to compare, so only copies of one delegate are equal; two
    // delegates made from separately written lambdas differ even when the bodies match.
    const Case cases[] = {
        {"same target and method", D(&a, &Counter::Add), D(&a, &Counter::Add), true},
        {"same target, other method", D(&a, &Counter::Add), D(&a, &Counter::Twice), false},
        {"other target, same method", D(&a, &Counter::Add), D(&b, &Counter::Add), false},
        {"a copy of a lambda delegate", lambda, copy, true},
        {"two lambdas alike", D([](int) {}), D([](int) {}), false},
        {"empty ones", D(), D(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.left == c.right, c.equal);
    }
}

TEST_F(Delegates, BoundToAComponentTheyGoQuietWhenItIsDestroyed) {
    auto& scorer = *runtime.CreateGameObject("S").AddComponent<Scorer>();
    auto score = Engine::Bind(&scorer, &Scorer::Score);
    EXPECT_EQ(score("four"), 4);
    EXPECT_TRUE(score.TargetAlive());
    EXPECT_TRUE(score == Engine::Bind(&scorer, &Scorer::Score));
    Engine::Destroy(scorer.GetGameObject());
    runtime.Step();
    EXPECT_FALSE(score.TargetAlive());
    EXPECT_EQ(score("four"), 0); // the default value, no call
}

TEST(Event, RunsHandlersInOrderAndRemovesTheNewestEqualOne) {
    Engine::Event<void(int)> event;
    std::vector<std::string> calls;
    Counter counter;
    // Kept in a variable because -= needs an equal delegate: one built afresh from the same lambda
    // text would match nothing.
    Engine::Delegate<void(int)> log(
        [&calls](int v) { calls.push_back("log " + std::to_string(v)); });
    event += log;
    event += Engine::Delegate<void(int)>(&counter, &Counter::Add);
    event += log; // twice: runs twice
    event.Invoke(1);
    EXPECT_THAT(calls, ElementsAre("log 1", "log 1"));
    EXPECT_EQ(counter.value, 1);

    // The list is log, Add, log; removing one log leaves two handlers. Once Add is gone too,
    // Invoke(2) logs a single line and counter stays at 1.
    event -= log;
    EXPECT_EQ(event.Count(), 2u);
    event -= Engine::Delegate<void(int)>(&counter, &Counter::Add);
    calls.clear();
    event.Invoke(2);
    EXPECT_THAT(calls, ElementsAre("log 2"));
    EXPECT_EQ(counter.value, 1);
}

TEST(Event, ChangesDuringAnInvokeTakeEffectFromTheNextOne) {
    Engine::Event<void()> event;
    std::vector<std::string> calls;
    Engine::Delegate<void()> late([&calls] { calls.push_back("late"); });
    // Adds a handler and then clears the list while the event is running. The running Invoke calls
    // neither the new handler nor fails on the emptied list, and since Clear came after Add,
    // nothing is left afterwards.
    Engine::Delegate<void()> adder([&] {
        calls.push_back("adder");
        event.Add(late);
        event.Clear();
    });
    event += adder;
    event.Invoke();
    EXPECT_THAT(calls, ElementsAre("adder"));
    EXPECT_TRUE(event.Empty());
}

TEST(Event, ACopyKeepsItsOwnHandlers) {
    Engine::Event<void()> event;
    int first = 0, second = 0;
    Engine::Delegate<void()> one([&first] { ++first; });
    Engine::Delegate<void()> two([&second] { ++second; });
    event += one;
    // The copy starts with one and gains two, while the original loses one. Each counter therefore
    // reaches 1 through the copy alone, and invoking the emptied original does nothing.
    Engine::Event<void()> copy = event;
    copy += two;
    event -= one;
    event.Invoke();
    copy.Invoke();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(event.Empty());
    EXPECT_EQ(copy.Count(), 2u);
}

} // namespace
} // namespace EngineTests
