#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/Delegate.h"
#include "platform/engine/Object.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace Engine {

class GameObject;
class Runtime;
class Transform;

using DelayedCallId = std::uint64_t;

// Behaviour attached to a game object. The hooks run in this order:
//   Awake      when the component is created on an active object, or when its
//              object first becomes active in the hierarchy; once.
//   OnEnable   right after Awake, and whenever it becomes enabled and active again.
//   Start      at the start stage of the frame after it was created (or first
//              enabled), before its first Update; once.
//   Update     every frame while enabled and active, after Start.
//   LateUpdate every frame after all Updates and the frame's routines.
//   OnDisable  when disabled, deactivated, or about to be destroyed, if enabled.
//   OnDestroy  at the end of the frame in which Destroy was called (after
//              OnDisable), if Awake ran.
// Routines of a component stop when it is disabled, deactivated or destroyed;
// its delayed calls only when it is destroyed (or they are cancelled).
class Component : public Object {
public:
    GameObject& GetGameObject() const { return *m_GameObject; }
    Transform& GetTransform() const;
    Runtime& GetRuntime() const;

    bool Enabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    // Enabled, and its object active in the hierarchy.
    bool IsActiveAndEnabled() const;

    // The object's name.
    const std::string& Name() const;
    void SetName(std::string name) override;

    template <class T> T* GetComponent() const;

    // Starts a routine owned by this component: it runs at once up to its first
    // wait, then resumes at the frame stages its waits name. Refused (empty
    // handle, with a warning) while its object is inactive or being destroyed.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(const RoutineHandle& handle);
    void StopAllRoutines();

    // Calls `call` after `seconds` of scaled time (at the routine stage of a
    // later frame), unless cancelled or this component is destroyed first.
    DelayedCallId Invoke(std::function<void()> call, double seconds);
    void CancelInvoke(DelayedCallId id);
    void CancelAllInvokes();

    // --- lifecycle hooks (see the order above) ---
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // --- state the runtime keeps ---
    bool HasAwoken() const { return m_Awoken; }
    bool HasStarted() const { return m_Started; }
    bool IsDestroyRequested() const { return m_DestroyRequested; }

private:
    friend class GameObject;
    friend class Runtime;

    // Called when the component may have become active-and-enabled or stopped
    // being so; delivers Awake/OnEnable/OnDisable as needed.
    void RefreshActivation();

    GameObject* m_GameObject{nullptr};
    bool m_Enabled{true};
    bool m_Awoken{false};
    bool m_EnableDelivered{false};
    bool m_Started{false};
    bool m_StartQueued{false};
    bool m_DestroyRequested{false};
    bool m_Dying{false};
};

} // namespace Engine
