#pragma once

#include <algorithm>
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

    void Add(Handler handler) { m_Handlers.push_back(std::move(handler)); }
    bool Remove(const Handler& handler) {
        auto it = std::find(m_Handlers.rbegin(), m_Handlers.rend(), handler);
        if (it == m_Handlers.rend())
            return false;
        m_Handlers.erase(std::next(it).base());
        return true;
    }
    bool Contains(const Handler& handler) const {
        return std::find(m_Handlers.begin(), m_Handlers.end(), handler) != m_Handlers.end();
    }
    void Clear() { m_Handlers.clear(); }
    bool Empty() const { return m_Handlers.empty(); }
    std::size_t Count() const { return m_Handlers.size(); }

    Event& operator+=(Handler handler) {
        Add(std::move(handler));
        return *this;
    }
    Event& operator-=(const Handler& handler) {
        Remove(handler);
        return *this;
    }

    void Invoke(Args... args) const {
        auto snapshot = m_Handlers;
        for (const auto& handler : snapshot)
            handler(args...);
    }
    void operator()(Args... args) const { Invoke(args...); }

private:
    std::vector<Handler> m_Handlers;
};

} // namespace Engine
