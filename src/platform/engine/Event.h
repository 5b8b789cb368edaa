#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/engine/Delegate.h"

namespace Engine {

template <class Signature> class Event;

// A multicast callback: handlers run in the order they were added. Adding the
// same handler twice runs it twice; Remove takes off the most recent equal one.
// Handlers added or removed during Invoke take effect from the next Invoke.
template <class... Args> class Event<void(Args...)> {
public:
    using Handler = Delegate<void(Args...)>;

    void Add(Handler handler) { Writable().push_back(std::move(handler)); }
    bool Remove(const Handler& handler) {
        if (!Contains(handler))
            return false;
        auto& handlers = Writable();
        auto it = std::find(handlers.rbegin(), handlers.rend(), handler);
        handlers.erase(std::next(it).base());
        return true;
    }
    bool Contains(const Handler& handler) const {
        return m_Handlers &&
               std::find(m_Handlers->begin(), m_Handlers->end(), handler) != m_Handlers->end();
    }
    void Clear() { m_Handlers.reset(); }
    bool Empty() const { return Count() == 0; }
    std::size_t Count() const { return m_Handlers ? m_Handlers->size() : 0; }

    Event& operator+=(Handler handler) {
        Add(std::move(handler));
        return *this;
    }
    Event& operator-=(const Handler& handler) {
        Remove(handler);
        return *this;
    }

    // Runs the handlers of the list as it stands when the call starts: an
    // invocation holds that list, and a change made meanwhile writes a copy,
    // so an event raised every frame costs no allocation.
    void Invoke(Args... args) const {
        const std::shared_ptr<const std::vector<Handler>> snapshot = m_Handlers;
        if (!snapshot)
            return;
        for (const auto& handler : *snapshot)
            handler(args...);
    }
    void operator()(Args... args) const { Invoke(args...); }

private:
    // The list to change: copied first while an invocation (or a copy of
    // this event) still reads it.
    std::vector<Handler>& Writable() {
        if (!m_Handlers)
            m_Handlers = std::make_shared<std::vector<Handler>>();
        else if (m_Handlers.use_count() > 1)
            m_Handlers = std::make_shared<std::vector<Handler>>(*m_Handlers);
        return *m_Handlers;
    }

    std::shared_ptr<std::vector<Handler>> m_Handlers;
};

} // namespace Engine
