#pragma once

// The bottom layer of the test rigs: a headless runtime at 60 frames per
// virtual second whose log is captured (and kept off the console). The layers
// above add what their tests need: UiRig (screen, event system, pointer),
// ToolkitRig (bus, the UI toolkit's types, resources), ShellRig (the app's
// resources and scenes, the shell's types), RestRig (the back-end client).
// RigTest<Rig> makes any of them a GoogleTest fixture.

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace TestSupport {

class RuntimeRig {
public:
    RuntimeRig() {
        runtime.SetHeadless(true);
        runtime.GetLog().ClearSinks();
        runtime.GetLog().AddSink(log);
        runtime.GetTime().SetFixedDelta(1.0f / 60.0f);
    }

    Engine::GameObject& Create(const std::string& name, Engine::GameObject* parent = nullptr) {
        return runtime.CreateGameObject(name, parent);
    }

    // Creates an inactive object with T, lets `configure` set its fields as a
    // scene file would, then activates it (Awake runs then).
    template <class T, class F>
    T& Make(const std::string& name, F configure, Engine::GameObject* parent = nullptr) {
        Engine::GameObject& object = runtime.CreateGameObject(name, parent);
        object.SetActive(false);
        T* component = object.AddComponent<T>();
        configure(*component);
        object.SetActive(true);
        return *component;
    }
    template <class T> T& Make(const std::string& name) {
        return Make<T>(name, [](T&) {});
    }

    // Steps frames until done() holds; false after maxFrames, or after
    // maxSeconds of real time for rigs whose frames wait on the network.
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 2000,
                   double maxSeconds = 20.0) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
        for (int i = 0; i < maxFrames && !done(); ++i) {
            if (std::chrono::steady_clock::now() > deadline)
                break;
            runtime.Step();
            ++steppedFrames;
        }
        return done();
    }

    Engine::Runtime runtime;
    std::shared_ptr<Engine::CaptureLogSink> log{std::make_shared<Engine::CaptureLogSink>()};
    long steppedFrames{0};
};

// Any rig as a fixture: `class PopUps : public TestSupport::RigTest<ToolkitRig> {};`
template <class Rig> class RigTest : public testing::Test, public Rig {};

// An object the test needs; a missing one ends the test binary loudly.
template <class T> T& Live(const Engine::Ref<T>& ref) {
    T* object = ref.Get();
    if (!object) {
        ADD_FAILURE() << "an object the test needs is gone";
        std::abort();
    }
    return *object;
}

} // namespace TestSupport
