#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"

namespace EngineTests {

// What the probes of one runtime saw, in order, as "<object>.<hook>". Kept as
// a runtime service so that probes built by the scene loader find it too.
struct Journal {
    std::vector<std::string> lines;

    void Add(std::string line) { lines.push_back(std::move(line)); }
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
    // Lines that start with `prefix` (one object's hooks), in order.
    std::vector<std::string> Of(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const auto& line : lines)
            if (line.rfind(prefix, 0) == 0)
                found.push_back(line);
        return found;
    }
    // Position of the first line equal to `line`, or -1.
    int IndexOf(const std::string& line) const {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i] == line)
                return static_cast<int>(i);
        return -1;
    }
};

// A component that writes every hook to the journal and lets a test run code
// from inside any hook. Its fields cover the kinds scene files and
// Instantiate carry.
class Probe : public Engine::Component {
public:
    std::string m_Tag;
    int m_Number{0};
    float m_Speed{0.0f};
    std::vector<int> m_Numbers;
    Engine::Ref<Engine::GameObject> m_Object;
    Engine::Ref<Probe> m_Peer;
    Engine::Ref<Engine::Transform> m_Placement;

    std::function<void(Probe&)> onAwake;
    std::function<void(Probe&)> onStart;
    std::function<void(Probe&)> onUpdate;
    std::function<void(Probe&)> onLateUpdate;
    std::function<void(Probe&)> onDisable;
    std::function<void(Probe&)> onDestroy;
    int updates{0};

    void VisitFields(Engine::FieldVisitor& v) override {
        Engine::Field(v, "m_Tag", m_Tag);
        Engine::Field(v, "m_Number", m_Number);
        Engine::Field(v, "m_Speed", m_Speed);
        Engine::Field(v, "m_Numbers", m_Numbers);
        Engine::Field(v, "m_Object", m_Object);
        Engine::Field(v, "m_Peer", m_Peer);
        Engine::Field(v, "m_Placement", m_Placement);
    }

    void Awake() override { Hook("Awake", onAwake); }
    void OnEnable() override { Record("OnEnable"); }
    void Start() override { Hook("Start", onStart); }
    void Update() override {
        ++updates;
        Hook("Update", onUpdate);
    }
    void LateUpdate() override { Hook("LateUpdate", onLateUpdate); }
    void OnDisable() override { Hook("OnDisable", onDisable); }
    void OnDestroy() override { Hook("OnDestroy", onDestroy); }

    void Record(const std::string& what) {
        if (auto* journal = GetRuntime().Services().Get<Journal>())
            journal->Add(Name() + "." + what);
    }

private:
    void Hook(const char* name, const std::function<void(Probe&)>& extra) {
        Record(name);
        if (extra)
            extra(*this);
    }
};

// A probe whose Awake writes what its references point at, to show that they
// are set before any hook of its scene or copy runs.
class Witness final : public Probe {
public:
    void Awake() override {
        Record("Awake peer=" + (m_Peer ? m_Peer->m_Tag : std::string("none")) +
               " object=" + (m_Object ? m_Object->Name() : std::string("none")));
    }
};

} // namespace EngineTests
