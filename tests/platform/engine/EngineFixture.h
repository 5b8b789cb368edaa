#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/engine/Log.h"
#include "platform/engine/Probe.h"
#include "platform/engine/Runtime.h"

namespace EngineTests {

// A headless runtime at 60 frames per virtual second whose log is captured
// (and kept off the console) and whose probes write to `journal`.
class EngineFixture : public ::testing::Test {
protected:
    EngineFixture() : journal(*runtime.Services().Set(std::make_unique<Journal>())) {
        runtime.GetLog().ClearSinks();
        runtime.GetLog().AddSink(log);
        runtime.Types().RegisterComponent<Probe>("EngineTests.Probe");
        runtime.Types().RegisterComponent<Witness>("EngineTests.Witness");
        runtime.GetTime().SetFixedDelta(1.0f / 60.0f);
    }

    // A new root (or child) object carrying one probe.
    Probe& MakeProbe(const std::string& name, Engine::GameObject* parent = nullptr) {
        return *runtime.CreateGameObject(name, parent).AddComponent<Probe>();
    }

    Engine::Runtime runtime;
    std::shared_ptr<Engine::CaptureLogSink> log{std::make_shared<Engine::CaptureLogSink>()};
    Journal& journal;
};

} // namespace EngineTests
