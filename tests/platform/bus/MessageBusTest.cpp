/*
 * Tests the message bus, on which handlers are registered under an integer id and a payload type,
 * and a post calls those that match both, newest first, before it returns. Handlers append a line
 * to a shared Calls list, so a test can compare who ran and in what order. The first tests cover
 * matching, order, duplicates and removal; the middle ones change the bus from inside a running
 * post; the last ones use engine components, which the bus holds weakly, and a bus without
 * observers.
 */
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/bus/MessageBus.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

using Platform::MessageBus;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The tests need these ids only to differ from one another.
constexpr int ChangeScene = 10;
constexpr int ChangeSceneEnded = 12;
constexpr int MenuMain = 50;
constexpr int MenuLogin = 56;

// What the handlers saw, in order.
using Calls = std::vector<std::string>;

// A plain observer: not an engine object, so it is held by pointer.
struct Listener {
    // Borrowed from the test. Listeners share one list, which makes the order between them
    // visible.
    Calls* calls;
    std::string name;
    void OnMenu() { calls->push_back(name + " menu"); }
    void OnOther() { calls->push_back(name + " other"); }
    // The const reference does not make a payload type of its own: a posted std::string arrives
    // here.
    void OnScene(const std::string& scene) { calls->push_back(name + " scene " + scene); }
    void OnFlag(bool flag) { calls->push_back(name + " flag " + (flag ? "true" : "false")); }
};

// An engine component as observer: held weakly.
class Panel final : public Engine::Component {
public:
    // The engine creates the component, so the test sets this afterwards; it must be set before
    // the first post that reaches OnMenu.
    Calls* calls{nullptr};
    void OnMenu() { calls->push_back(Name() + " menu"); }
};

// One listener has handlers for no payload, a bool and a string, so a wrong match would show as an
// extra or a different line. MenuLogin carries two handlers, and each post must pick just one of
// them.
TEST(MessageBus, DeliversOnlyToHandlersOfThePostsIdAndPayloadType) {
    MessageBus bus;
    Calls calls;
    Listener a{&calls, "a"};
    bus.AddObserver(MenuLogin, &a, &Listener::OnMenu);
    bus.AddObserver(MenuLogin, &a, &Listener::OnFlag);
    bus.AddObserver(ChangeScene, &a, &Listener::OnScene);
    bus.AddObserver(MenuMain, &a, &Listener::OnOther);

    struct Case {
        const char* name;
        std::function<void()> post;
        Calls expected;
    };
    // A string literal could convert to bool as well, so its case pins down that it arrives as a
    // std::string. The int 42 is not converted to suit the string handler; it reaches nobody.
    const Case cases[] = {
        {"bool post skips the handler without payload",
         [&] { bus.Post(MenuLogin, true); },
         {"a flag true"}},
        {"post without payload skips the bool handler", [&] { bus.Post(MenuLogin); }, {"a menu"}},
        {"string literal posts as a string",
         [&] { bus.Post(ChangeScene, "Main-New"); },
         {"a scene Main-New"}},
        {"std::string post", [&] { bus.Post(ChangeScene, std::string("AR")); }, {"a scene AR"}},
        {"payload of a type nobody observes", [&] { bus.Post(ChangeScene, 42); }, {}},
        {"id nobody observes", [&] { bus.Post(ChangeSceneEnded, false); }, {}},
        {"other id without payload", [&] { bus.Post(MenuMain); }, {"a other"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one bus and one list, so each starts from an empty list.
        calls.clear();
        c.post();
        EXPECT_EQ(calls, c.expected);
    }
}

// Registered as a, b, lambda, c and called as c, lambda, b, a: the kind of handler makes no
// difference to its place.
TEST(MessageBus, CallsTheNewestHandlerFirst) {
    MessageBus bus;
    Calls calls;
    Listener a{&calls, "a"}, b{&calls, "b"}, c{&calls, "c"};
    bus.AddObserver(MenuMain, &a, &Listener::OnMenu);
    bus.AddObserver(MenuMain, &b, &Listener::OnMenu);
    bus.AddObserver(MenuMain, [&calls] { calls.push_back("lambda"); });
    bus.AddObserver(MenuMain, &c, &Listener::OnMenu);
    bus.Post(MenuMain);
    EXPECT_THAT(calls, ElementsAre("c menu", "lambda", "b menu", "a menu"));
}

TEST(MessageBus, AddsAHandlerOncePerTargetAndMethod) {
    MessageBus bus;
    Calls calls;
    Listener a{&calls, "a"}, b{&calls, "b"};
    // A lambda has no target and method to compare, so its identity is that of the Handler made
    // from it. Copies of this object are equal; a second Handler from the same lambda text is a
    // different one.
    MessageBus::Handler lambda([&calls] { calls.push_back("lambda"); });
    bus.AddObserver(MenuMain, &a, &Listener::OnMenu);
    bus.AddObserver(MenuMain, &a, &Listener::OnMenu);  // same target and method
    bus.AddObserver(MenuMain, &a, &Listener::OnOther); // same target, other method
    bus.AddObserver(MenuMain, &b, &Listener::OnMenu);  // other target
    bus.AddObserver(MenuMain, lambda);
    bus.AddObserver(MenuMain, lambda); // a copy of the same delegate
    bus.AddObserver(MenuMain, [&calls] { calls.push_back("lambda"); }); // a new one
    bus.AddObserver(MenuLogin, &a, &Listener::OnMenu);                  // other id
    // Seven of the adds are for MenuMain and two of them are repeats, which leaves a's two
    // methods, b's one and the two lambdas. The add for MenuLogin counts under its own id.
    EXPECT_EQ(bus.ObserverCount(MenuMain), 5u);
    bus.Post(MenuMain);
    EXPECT_EQ(calls.size(), 5u);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "a menu"), 1);
}

// Five handlers go in. Removing a's OnMenu and the lambda leaves b's OnMenu and a's OnOther,
// called newest first, and the scene handler.
TEST(MessageBus, RemovesTheEqualHandlerOnly) {
    MessageBus bus;
    Calls calls;
    Listener a{&calls, "a"}, b{&calls, "b"};
    MessageBus::Handler lambda([&calls] { calls.push_back("lambda"); });
    bus.AddObserver(MenuMain, &a, &Listener::OnMenu);
    bus.AddObserver(MenuMain, &a, &Listener::OnOther);
    bus.AddObserver(MenuMain, &b, &Listener::OnMenu);
    bus.AddObserver(MenuMain, lambda);
    bus.AddObserver<std::string>(ChangeScene,
                                 MessageBus::PayloadHandler<std::string>(&a, &Listener::OnScene));

    bus.RemoveObserver(MenuMain, MessageBus::Handler(&a, &Listener::OnMenu)); // freshly made
    bus.RemoveObserver(MenuMain, lambda);
    bus.RemoveObserver(MenuMain, MessageBus::Handler([] {})); // never added: nothing happens
    bus.RemoveObserver(MenuLogin, &b, &Listener::OnMenu);     // other id: nothing happens
    // Handlers with and without payload are kept apart even under one id, so this call cannot
    // touch the string handler registered there.
    bus.RemoveObserver(ChangeScene, &a, &Listener::OnMenu);   // no payload-less table there
    bus.Post(MenuMain);
    bus.Post(ChangeScene, "x");
    EXPECT_THAT(calls, ElementsAre("b menu", "a other", "a scene x"));

    // The handler was added as a ready-made PayloadHandler and is removed by target and method;
    // both forms compare equal.
    bus.RemoveObserver(ChangeScene, &a, &Listener::OnScene);
    calls.clear();
    bus.Post(ChangeScene, "y");
    EXPECT_THAT(calls, IsEmpty());
    EXPECT_EQ(bus.ObserverCount<std::string>(ChangeScene), 0u);
}

// A post made inside a handler runs to its end before that handler goes on, so "second" passes
// through both handlers between "change first" and "change first done". The test on "first" ends
// the recursion after one level.
TEST(MessageBus, NestedPostsRunInsideTheOuterOne) {
    MessageBus bus;
    Calls calls;
    bus.AddObserver<std::string>(ChangeScene, [&](std::string scene) {
        calls.push_back("change " + scene);
        if (scene == "first")
            bus.Post(ChangeScene, "second");
        calls.push_back("change " + scene + " done");
    });
    bus.AddObserver<std::string>(
        ChangeScene, [&](std::string scene) { calls.push_back("newest sees " + scene); });
    bus.Post(ChangeScene, "first");
    EXPECT_THAT(calls, ElementsAre("newest sees first", "change first", "newest sees second",
                                   "change second", "change second done", "change first done"));
}

// The remover was added last and so runs first. It removes a before a's turn, so a is skipped, and
// adds `late`, which this post does not call.
TEST(MessageBus, HandlersRemovedDuringAPostAreSkippedAndAddedOnesWaitForTheNext) {
    MessageBus bus;
    Calls calls;
    Listener a{&calls, "a"}, b{&calls, "b"}, late{&calls, "late"};
    bus.AddObserver(MenuMain, &a, &Listener::OnMenu);
    bus.AddObserver(MenuMain, &b, &Listener::OnMenu);
    bus.AddObserver(MenuMain, [&] {
        calls.push_back("remover");
        bus.RemoveObserver(MenuMain, &a, &Listener::OnMenu);
        bus.AddObserver(MenuMain, &late, &Listener::OnMenu);
    });
    bus.Post(MenuMain);
    EXPECT_THAT(calls, ElementsAre("remover", "b menu"));
    calls.clear();
    // Now `late` is the newest and runs first. The remover repeats both its steps without effect:
    // a is already gone and `late` is already registered.
    bus.Post(MenuMain);
    EXPECT_THAT(calls, ElementsAre("late menu", "remover", "b menu"));
}

TEST(MessageBus, AHandlerMayRemoveItselfAndBeAddedAgainLater) {
    MessageBus bus;
    Calls calls;
    // Declared before it is assigned because the lambda captures the variable itself and needs it,
    // when called, to name the handler to remove.
    MessageBus::Handler once;
    once = MessageBus::Handler([&] {
        calls.push_back("once");
        bus.RemoveObserver(MenuMain, once);
    });
    bus.AddObserver(MenuMain, once);
    bus.Post(MenuMain);
    bus.Post(MenuMain);
    EXPECT_THAT(calls, ElementsAre("once"));
    // Removal leaves the handler usable: added again, it runs once more and removes itself again,
    // which makes two lines from three posts.
    bus.AddObserver(MenuMain, once);
    bus.Post(MenuMain);
    EXPECT_THAT(calls, ElementsAre("once", "once"));
}

// The clearer is newer than a, so it empties the bus while a is still due in the same post. a must
// not be called.
TEST(MessageBus, ClearingDuringAPostStopsThatPost) {
    MessageBus bus;
    Calls calls;
    Listener a{&calls, "a"};
    bus.AddObserver(MenuMain, &a, &Listener::OnMenu);
    bus.AddObserver(MenuMain, [&] {
        calls.push_back("clearer");
        bus.Clear();
    });
    bus.Post(MenuMain);
    EXPECT_THAT(calls, ElementsAre("clearer"));
    EXPECT_EQ(bus.ObserverCount(MenuMain), 0u);
}

// The second add of `first` is dropped as a repeat, since one post gives only one "First menu".
// Panels of the same class with the same method still count as two observers.
TEST(MessageBus, ComponentsObserveWeaklyAndAreRemovedByAFreshHandler) {
    Engine::Runtime runtime;
    runtime.GetLog().ClearSinks();
    MessageBus bus;
    Calls calls;
    auto& first = *runtime.CreateGameObject("First").AddComponent<Panel>();
    auto& second = *runtime.CreateGameObject("Second").AddComponent<Panel>();
    first.calls = second.calls = &calls;
    bus.AddObserver(MenuMain, &first, &Panel::OnMenu);
    bus.AddObserver(MenuMain, &first, &Panel::OnMenu);
    bus.AddObserver(MenuMain, &second, &Panel::OnMenu); // same method, other component
    bus.Post(MenuMain);
    EXPECT_THAT(calls, ElementsAre("Second menu", "First menu"));

    // A destroyed observer that forgot to remove itself is skipped safely.
    Engine::Destroy(second.GetGameObject());
    // The step comes before the post, so a destruction that waits for the end of the frame has
    // taken effect by then.
    runtime.Step();
    calls.clear();
    bus.Post(MenuMain);
    EXPECT_THAT(calls, ElementsAre("First menu"));

    // The handler built here is a new object; it finds the stored one by component and method.
    bus.RemoveObserver(MenuMain, &first, &Panel::OnMenu);
    calls.clear();
    bus.Post(MenuMain);
    EXPECT_THAT(calls, IsEmpty());
}

// Covers each way of posting, with no payload, a bool and a string, on a bus where no id was ever
// registered. Posting adds no observer either.
TEST(MessageBus, APostWithoutObserversDoesNothing) {
    MessageBus bus;
    bus.Post(MenuMain);
    bus.Post(MenuLogin, true);
    bus.Post(ChangeScene, "Main-New");
    EXPECT_EQ(bus.ObserverCount(MenuMain), 0u);
}

} // namespace
