#pragma once

#include <cstddef>
#include <vector>

#include "platform/engine/Delegate.h"
#include "platform/engine/Event.h"
#include "platform/engine/Field.h"
#include "platform/engine/ui/SceneCall.h"

namespace Engine::UI {

template <class Signature> class UIEvent;

// A widget's notification (a button's click, a field's change). Listeners
// have identity: RemoveListener takes off the most recent equal one, so a
// panel that wires (this, &Panel::OnLogin) can unwire exactly that.
// Listeners added or removed while it runs take effect from the next Invoke.
// Beside the listeners code adds, a scene file can wire calls (`calls`),
// which run after them; RemoveAllListeners leaves those, as they are data.
template <class... Args> class UIEvent<void(Args...)> {
public:
    using Listener = Delegate<void(Args...)>;

    void AddListener(Listener listener) { m_Listeners.Add(std::move(listener)); }
    bool RemoveListener(const Listener& listener) { return m_Listeners.Remove(listener); }
    void RemoveAllListeners() { m_Listeners.Clear(); }
    bool HasListener(const Listener& listener) const { return m_Listeners.Contains(listener); }
    std::size_t ListenerCount() const { return m_Listeners.Count(); }

    void Invoke(Args... args) const {
        m_Listeners.Invoke(args...);
        SceneCall::InvokeAll(calls);
    }

    std::vector<SceneCall> calls;

    void VisitFields(FieldVisitor& v) { Field(v, "calls", calls); }

private:
    Event<void(Args...)> m_Listeners;
};

} // namespace Engine::UI
