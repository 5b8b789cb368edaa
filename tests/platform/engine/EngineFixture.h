#pragma once

#include <memory>
#include <string>

#include "platform/engine/Probe.h"
#include "support/RuntimeRig.h"

namespace EngineTests {

// The runtime rig with the engine tests' probes registered; the probes write
// to `journal`.
class EngineFixture : public TestSupport::RigTest<TestSupport::RuntimeRig> {
protected:
    EngineFixture() : journal(*runtime.Services().Set(std::make_unique<Journal>())) {
        runtime.Types().RegisterComponent<Probe>("EngineTests.Probe");
        runtime.Types().RegisterComponent<Witness>("EngineTests.Witness");
    }

    // A new root (or child) object carrying one probe.
    Probe& MakeProbe(const std::string& name, Engine::GameObject* parent = nullptr) {
        return *runtime.CreateGameObject(name, parent).AddComponent<Probe>();
    }

    Journal& journal;
};

} // namespace EngineTests
