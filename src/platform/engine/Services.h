#pragma once

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace Engine {

// A type-indexed locator for platform adapters: components reach the HTTP
// client, the message bus or the preference store through it.
class Services {
public:
    template <class T> T* Get() const {
        auto it = m_Entries.find(std::type_index(typeid(T)));
        return it == m_Entries.end() ? nullptr : static_cast<T*>(it->second.pointer);
    }
    template <class T> bool Has() const { return Get<T>() != nullptr; }

    // Replaces any service registered under T; the old one is destroyed.
    template <class T> T* Set(std::unique_ptr<T> service) {
        T* raw = service.get();
        Entry entry;
        entry.pointer = raw;
        entry.owner = std::shared_ptr<void>(std::move(service));
        Replace(std::type_index(typeid(T)), std::move(entry), raw ? AsPoller(raw) : nullptr);
        return raw;
    }
    // The service registered under T, made with its default constructor on
    // first use: for the engine's own per-runtime tables.
    template <class T> T& GetOrAdd() {
        if (T* found = Get<T>())
            return *found;
        return *Set(std::make_unique<T>());
    }
    template <class T> void Remove() { Replace(std::type_index(typeid(T)), Entry{}, nullptr); }

    // Called with (added, removed) poller when a service that is also a
    // PlatformPoller comes or goes, so the runtime polls it.
    using PollerHook = std::function<void(class PlatformPoller* added, PlatformPoller* removed)>;
    void SetPollerHook(PollerHook hook) { m_PollerHook = std::move(hook); }

    // Destroys every service, newest first.
    void Clear();
    ~Services() { Clear(); }

private:
    struct Entry {
        void* pointer{nullptr};
        std::shared_ptr<void> owner;
        PlatformPoller* poller{nullptr};
    };

    template <class T> static PlatformPoller* AsPoller(T* service) {
        if constexpr (std::is_polymorphic_v<T>)
            return dynamic_cast<PlatformPoller*>(service);
        else
            return nullptr;
    }

    void Replace(std::type_index type, Entry entry, PlatformPoller* poller);

    std::unordered_map<std::type_index, Entry> m_Entries;
    std::vector<std::type_index> m_Order;
    PollerHook m_PollerHook;
};

} // namespace Engine
