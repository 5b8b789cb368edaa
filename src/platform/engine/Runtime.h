#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Assets.h"
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/PlatformPoller.h"
#include "platform/engine/Random.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Routine.h"
#include "platform/engine/SceneLoadOperation.h"
#include "platform/engine/Services.h"
#include "platform/engine/Time.h"
#include "platform/engine/TypeRegistry.h"

namespace Engine {

// One per run: the scene graph, time, input, log, type registry, assets,
// resources and services, and the frame loop. Frame order:
//   1. advance time
//   2. poll platform pollers (input, HTTP, camera, radio); headless frames wait
//      in real time, up to one frame's delta, while a poller is busy
//   3. scene loads progress (build, then replace the scene)
//   4. Start of components that became enabled since the last start stage
//   5. physics step(s) at the fixed step
//   6. Update
//   7. routines waiting for a frame, seconds, a condition or another routine;
//      then due delayed calls
//   8. LateUpdate
//   9. render (the FrameRenderer service, if any)
//  10. routines waiting for the end of the frame
//  11. deferred destroys; per-frame input flags are cleared
class Runtime {
public:
    Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;
    ~Runtime();

    // The runtime of this run (the first one alive), for code reached through a
    // static such as a bus helper; null when none exists.
    static Runtime* Current();

    Engine::Time& GetTime() { return m_Time; }
    Engine::Input& GetInput() { return m_Input; }
    Engine::Log& GetLog() { return m_Log; }
    Engine::TypeRegistry& Types() { return m_Types; }
    Engine::Services& Services() { return m_Services; }
    Engine::Assets& GetAssets() { return m_Assets; }
    Engine::Resources& GetResources() { return m_Resources; }
    Engine::Random& GetRandom() { return m_Random; }

    const std::filesystem::path& PersistentDataPath() const { return m_DataPath; }
    void SetPersistentDataPath(std::filesystem::path path) { m_DataPath = std::move(path); }

    // Headless runs use virtual time: Step() advances by Time::FixedDelta().
    bool Headless() const { return m_Headless; }
    void SetHeadless(bool headless) { m_Headless = headless; }

    // The app asks to end (the back key): the program's frame loop stops
    // after the frame and shuts down as on a window close.
    void Quit() { m_QuitRequested = true; }
    bool QuitRequested() const { return m_QuitRequested; }

    // --- the frame loop ---
    // One frame of Time::FixedDelta() (virtual time).
    void Step();
    // One frame of the given length (a windowed run passes real time).
    void Step(float deltaSeconds);
    void StepFrames(int frames);
    // Frames of the fixed delta until `seconds` of unscaled time have passed.
    void StepSeconds(double seconds);
    bool InFrame() const { return m_InFrame; }

    void AddPoller(PlatformPoller& poller);
    void RemovePoller(PlatformPoller& poller);
    // Physics systems add a handler; it runs once per fixed step with the step.
    Event<void(float)>& PhysicsStep() { return m_PhysicsStep; }

    // --- objects ---
    GameObject& CreateGameObject(std::string name, GameObject* parent = nullptr);
    // Destroys a game object (with its subtree) or a component at the end of
    // the frame. Destroying twice is harmless.
    void Destroy(Object& object);
    // Deep-copies `original` and its subtree through their field lists; handles
    // that point inside the copied tree are remapped to the copies, others kept.
    GameObject& Instantiate(const GameObject& original, GameObject* parent = nullptr);
    // The object's root survives scene changes.
    void DontDestroyOnLoad(GameObject& object);

    const std::vector<std::unique_ptr<GameObject>>& Roots() const { return m_Roots; }
    // "/root/child/name" (a leading '/' is optional).
    GameObject* Find(std::string_view path) const;
    template <class T> T* FindObjectOfType(bool includeInactive = false) const {
        T* found = nullptr;
        ForEachObject([&](GameObject& o) {
            if (!found && !o.IsDestroyRequested() && (includeInactive || o.ActiveInHierarchy()))
                found = o.GetComponent<T>();
        });
        return found;
    }
    template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> found;
        ForEachObject([&](GameObject& o) {
            if (!o.IsDestroyRequested() && (includeInactive || o.ActiveInHierarchy()))
                for (T* c : o.GetComponents<T>())
                    found.push_back(c);
        });
        return found;
    }
    // Every object, parents before children, roots in order.
    void ForEachObject(const std::function<void(GameObject&)>& visit) const;

    // --- scenes ---
    void SetSceneDirectory(std::filesystem::path directory) { m_SceneDir = std::move(directory); }
    const std::filesystem::path& SceneDirectory() const { return m_SceneDir; }
    // Loads <scene directory>/<name>.scene.json over the next frames.
    std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string name);
    // The same from text (tests, tools); `name` names the scene in errors.
    std::shared_ptr<SceneLoadOperation> LoadSceneFromText(std::string name, std::string text);
    // Builds and activates a scene at once; only between frames (start-up, tests).
    // Returns false (with the error logged) when the scene is broken.
    bool LoadSceneNow(std::string name, std::string* error = nullptr);
    const std::string& ActiveSceneName() const { return m_ActiveScene; }

    // --- routines and delayed calls (components use their own helpers) ---
    RoutineHandle StartRoutine(Component& owner, Routine routine);
    void StopRoutine(Component& owner, const RoutineHandle& handle);
    void StopAllRoutines(const Component& owner);
    DelayedCallId Invoke(std::function<void()> call, double seconds, Ref<Object> owner = {},
                         bool realtime = false);
    void CancelInvoke(DelayedCallId id);
    void CancelAllInvokes(const Object& owner);
    RoutineClock Clock() const;

    // --- used by GameObject and the scene loader ---
    void RegisterComponent(Component& component);
    void QueueStart(Component& component);
    void AdoptRoot(std::unique_ptr<GameObject> root, int index = -1);
    // A staged object: owned by the caller, no hooks run until it is placed.
    std::unique_ptr<GameObject> CreateStaged(std::string name);
    // Hangs a staged object under another staged one.
    static void AttachStaged(GameObject& parent, std::unique_ptr<GameObject> child);
    std::unique_ptr<GameObject> ReleaseRoot(GameObject& root);
    int ActiveSceneHandle() const { return m_SceneHandle; }
    static constexpr int SurvivorScene = -1;

private:
    struct RoutineEntry {
        const Component* owner;
        std::shared_ptr<RoutineRunner> runner;
    };
    struct DelayedCall {
        DelayedCallId id;
        std::function<void()> call;
        Ref<Object> owner;
        bool hasOwner;
        bool realtime;
        double due;
        long frame;
    };

    void PollStage(float delta);
    void SceneStage();
    void StartStage();
    void PhysicsStage();
    void UpdateStage();
    void RoutineStage(Engine::RoutineStage stage);
    void DelayedCallStage();
    void LateUpdateStage();
    void RenderStage();
    void DestroyStage();

    // Destroy was requested for it (or its object, or a parent).
    static bool Doomed(const Object& object);
    static bool Doomed(const Component& component);
    void ReportFailure(const RoutineRunner& runner, const Component& owner);

    bool BuildScene(SceneLoadOperation& op);
    void ActivateScene(SceneLoadOperation& op);
    void DestroyNow(GameObject& object);
    void DestroyComponentNow(Component& component);
    void TearDown(Component& component);

    Engine::Log m_Log;
    Engine::Time m_Time;
    Engine::Input m_Input;
    Engine::TypeRegistry m_Types;
    Engine::Random m_Random;
    Engine::Assets m_Assets{m_Log};
    Engine::Resources m_Resources{m_Log};
    std::filesystem::path m_DataPath{"."};
    std::filesystem::path m_SceneDir{"scenes"};
    bool m_Headless{true};
    bool m_QuitRequested{false};
    bool m_InFrame{false};
    double m_PhysicsAccumulator{0.0};

    std::vector<std::unique_ptr<GameObject>> m_Roots;
    std::vector<Component*> m_Components;
    std::vector<Ref<Component>> m_StartQueue;
    std::vector<Ref<Object>> m_DestroyQueue;
    std::vector<RoutineEntry> m_Routines;
    std::vector<DelayedCall> m_DelayedCalls;
    DelayedCallId m_NextCallId{1};
    std::vector<PlatformPoller*> m_Pollers;
    Event<void(float)> m_PhysicsStep;

    std::vector<std::shared_ptr<SceneLoadOperation>> m_SceneLoads;
    std::string m_ActiveScene;
    int m_SceneHandle{0};
    int m_NextSceneHandle{1};

    // Last so that services (which may hold handles) go before the objects.
    Engine::Services m_Services;
};

// Free helpers in the engine's usual spelling.
void Destroy(Object& object);
GameObject& Instantiate(const GameObject& original, GameObject* parent = nullptr);
void DontDestroyOnLoad(GameObject& object);

} // namespace Engine
