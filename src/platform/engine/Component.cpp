/*
 * Forwards most calls to the owning game object or the runtime, and decides when the activation
 * hooks run. Changes to the enabled flag pass through RefreshActivation, which compares the wanted
 * state with what was last delivered, so repeated calls do not repeat a hook.
 */
#include "platform/engine/Component.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"

namespace Engine {

Transform& Component::GetTransform() const {
    return m_GameObject->GetTransform();
}

Runtime& Component::GetRuntime() const {
    return m_GameObject->GetRuntime();
}

const std::string& Component::Name() const {
    return m_GameObject->Name();
}

void Component::SetName(std::string name) {
    m_GameObject->SetName(std::move(name));
}

void Component::SetEnabled(bool enabled) {
    if (m_Enabled == enabled)
        return;
    m_Enabled = enabled;
    RefreshActivation();
}

bool Component::IsActiveAndEnabled() const {
    return m_Enabled && m_EnableDelivered && !m_Dying && m_GameObject->ActiveInHierarchy();
}

void Component::RefreshActivation() {
    if (m_Dying || !m_GameObject)
        return;
    bool active = m_GameObject->ActiveInHierarchy();
    if (!active) {
        if (m_EnableDelivered) {
            // Cleared before the hook runs, so a nested refresh from OnDisable does not deliver it
            // twice. m_Enabled is left alone, which lets OnEnable run again on reactivation.
            m_EnableDelivered = false;
            StopAllRoutines();
            OnDisable();
        }
        return;
    }
    // Tested before m_Enabled: a disabled component on an active object still gets Awake, but not
    // OnEnable.
    if (!m_Awoken) {
        m_Awoken = true;
        Awake();
        // Awake may have deactivated, disabled or destroyed this component.
        if (m_Dying || !m_GameObject->ActiveInHierarchy())
            return;
    }
    if (m_Enabled && !m_EnableDelivered) {
        m_EnableDelivered = true;
        OnEnable();
        // OnEnable may have disabled the component again, which clears the flag; Start is then not
        // queued until a later enable.
        if (!m_Started && m_EnableDelivered)
            GetRuntime().QueueStart(*this);
    } else if (!m_Enabled && m_EnableDelivered) {
        m_EnableDelivered = false;
        StopAllRoutines();
        OnDisable();
    }
}

RoutineHandle Component::StartRoutine(Routine routine) {
    return GetRuntime().StartRoutine(*this, std::move(routine));
}

void Component::StopRoutine(const RoutineHandle& handle) {
    GetRuntime().StopRoutine(*this, handle);
}

void Component::StopAllRoutines() {
    GetRuntime().StopAllRoutines(*this);
}

DelayedCallId Component::Invoke(std::function<void()> call, double seconds) {
    // The reference to this component ties the call to its lifetime.
    return GetRuntime().Invoke(std::move(call), seconds, Ref<Object>(this));
}

void Component::CancelInvoke(DelayedCallId id) {
    GetRuntime().CancelInvoke(id);
}

void Component::CancelAllInvokes() {
    GetRuntime().CancelAllInvokes(*this);
}

} // namespace Engine
