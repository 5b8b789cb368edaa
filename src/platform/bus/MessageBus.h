#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/engine/Delegate.h"

namespace Platform {

// The handler type for a payload type, picked by specialisation: a
// conditional_t would have to name Delegate<void(void)>.
template <class T> struct MessageBusHandler { using Type = Engine::Delegate<void(T)>; };
template <> struct MessageBusHandler<void> { using Type = Engine::Delegate<void()>; };

// Publish/subscribe keyed by integer message ids, one observer table per
// payload type:
//  - a handler added for id N with payload type T receives only posts of N
//    carrying a T; a handler without payload only posts without payload;
//  - AddObserver adds a handler unless an equal one (same target and method,
//    or the same lambda delegate) is already registered for that id and type;
//  - RemoveObserver removes the equal handler; a component removes with a
//    freshly made handler of the same method;
//  - Post calls the handlers synchronously, before it returns, from the most
//    recently added to the first. A post without observers does nothing.
// A handler may post again (the inner post runs inside the outer one) or add
// and remove handlers; a post delivers to the handlers registered when it
// began, skipping any removed meanwhile. String literals post as std::string.
class MessageBus {
public:
    using Handler = Engine::Delegate<void()>;
    template <class T> using PayloadHandler = Engine::Delegate<void(T)>;

    void AddObserver(int id, Handler handler) { Add<void>(id, std::move(handler)); }
    template <class T> void AddObserver(int id, PayloadHandler<T> handler) {
        Add<T>(id, std::move(handler));
    }
    // Method shorthands: AddObserver(id, this, &Panel::OnMenu).
    template <class C> void AddObserver(int id, C* target, void (C::*method)()) {
        AddObserver(id, Handler(target, method));
    }
    template <class C, class T> void AddObserver(int id, C* target, void (C::*method)(T)) {
        using P = std::remove_cvref_t<T>;
        AddObserver<P>(id, PayloadHandler<P>(target, method));
    }
    template <class C> void RemoveObserver(int id, C* target, void (C::*method)()) {
        RemoveObserver(id, Handler(target, method));
    }
    template <class C, class T> void RemoveObserver(int id, C* target, void (C::*method)(T)) {
        using P = std::remove_cvref_t<T>;
        RemoveObserver<P>(id, PayloadHandler<P>(target, method));
    }

    void RemoveObserver(int id, const Handler& handler) { Remove<void>(id, handler); }
    template <class T> void RemoveObserver(int id, const PayloadHandler<T>& handler) {
        Remove<T>(id, handler);
    }

    void Post(int id) {
        Deliver<void>(id, [](const Handler& h) { h(); });
    }
    template <class T> void Post(int id, T payload) {
        using P = std::decay_t<T>;
        if constexpr (std::is_convertible_v<P, const char*>) {
            Post<std::string>(id, std::string(payload));
        } else {
            Deliver<P>(id, [&payload](const PayloadHandler<P>& h) { h(payload); });
        }
    }

    // Handlers registered for id with payload type T (void: without payload).
    template <class T = void> std::size_t ObserverCount(int id) const {
        auto it = m_Tables.find(Key(id, typeid(T)));
        return it == m_Tables.end() ? 0 : it->second.size();
    }
    // Removes every handler; a post under way skips those it has not reached.
    void Clear() {
        for (auto& [key, table] : m_Tables)
            for (auto& entry : table)
                *entry.removed = true;
        m_Tables.clear();
    }

private:
    using TableKey = std::pair<int, std::type_index>;
    struct Entry {
        Engine::DelegateIdentity identity;
        std::shared_ptr<void> handler; // Handler or PayloadHandler<T>
        std::shared_ptr<bool> removed;
    };

    static TableKey Key(int id, const std::type_info& type) { return {id, std::type_index(type)}; }

    template <class T> using HandlerOf = typename MessageBusHandler<T>::Type;

    template <class T> void Add(int id, HandlerOf<T> handler) {
        auto& table = m_Tables[Key(id, typeid(T))];
        auto identity = handler.Identity();
        for (const auto& e : table)
            if (e.identity == identity)
                return;
        table.push_back(Entry{identity, std::make_shared<HandlerOf<T>>(std::move(handler)),
                              std::make_shared<bool>(false)});
    }

    template <class T> void Remove(int id, const HandlerOf<T>& handler) {
        auto it = m_Tables.find(Key(id, typeid(T)));
        if (it == m_Tables.end())
            return;
        auto& table = it->second;
        auto found = std::find_if(table.begin(), table.end(),
                                  [&](const Entry& e) { return e.identity == handler.Identity(); });
        if (found == table.end())
            return;
        *found->removed = true;
        table.erase(found);
        if (table.empty())
            m_Tables.erase(it);
    }

    template <class T, class Call> void Deliver(int id, const Call& call) {
        auto it = m_Tables.find(Key(id, typeid(T)));
        if (it == m_Tables.end())
            return;
        std::vector<Entry> snapshot = it->second; // handlers may change the table
        for (auto e = snapshot.rbegin(); e != snapshot.rend(); ++e) {
            if (*e->removed)
                continue;
            call(*static_cast<const HandlerOf<T>*>(e->handler.get()));
        }
    }

    std::map<TableKey, std::vector<Entry>> m_Tables;
};

} // namespace Platform
