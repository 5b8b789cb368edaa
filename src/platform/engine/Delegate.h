#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>

#include "platform/engine/Object.h"
#include "platform/engine/Ref.h"

namespace Engine {

// What makes two delegates "the same handler": the target and the method, or,
// for a lambda, the identity it was given when first wrapped (copies share it).
struct DelegateIdentity {
    const void* target{nullptr};
    InstanceId targetId{0}; // engine objects: addresses can be reused, ids cannot
    std::type_index methodType{typeid(void)};
    std::array<unsigned char, 16> method{};
    std::uint64_t lambdaId{0};

    friend bool operator==(const DelegateIdentity&, const DelegateIdentity&) = default;
};

std::uint64_t NextDelegateId();

template <class Signature> class Delegate;

// A callable with identity. A handler bound to an engine object holds it weakly
// and does nothing (returning a default value) once the object is destroyed.
template <class R, class... Args> class Delegate<R(Args...)> {
public:
    Delegate() = default;

    // A method of an engine object (component, game object, asset), held
    // weakly. A method of a plain object is held by pointer: its owner must
    // remove the handler before the object goes away. The method's parameters
    // need only accept the arguments (a `const std::string&` method binds to a
    // Delegate<void(std::string)>).
    template <class T, class M>
    requires(std::is_member_function_pointer_v<M>&& std::is_invocable_r_v<R, M, T*, Args...>)
        Delegate(T* target, M method) {
        if constexpr (std::is_base_of_v<Object, T>) {
            Ref<T> handle(target);
            m_Call = [handle, method](Args... args) -> R {
                if (T* object = handle.Get())
                    return (object->*method)(std::forward<Args>(args)...);
                if constexpr (!std::is_void_v<R>)
                    return R{};
            };
            m_Alive = [handle] { return static_cast<bool>(handle); };
            SetMethodIdentity(nullptr, method);
            m_Identity.targetId = target ? target->GetInstanceID() : 0;
        } else {
            m_Call = [target, method](Args... args) -> R {
                return (target->*method)(std::forward<Args>(args)...);
            };
            SetMethodIdentity(target, method);
        }
    }

    // A lambda or function: a fresh identity, shared by copies of this delegate.
    template <class F>
    requires(std::is_invocable_r_v<R, F&, Args...> && !std::is_same_v<std::decay_t<F>, Delegate>)
        Delegate(F function)
        : m_Call(std::move(function)) {
        m_Identity.lambdaId = NextDelegateId();
    }

    R operator()(Args... args) const {
        if (!m_Call) {
            if constexpr (!std::is_void_v<R>)
                return R{};
            else
                return;
        }
        return m_Call(std::forward<Args>(args)...);
    }

    explicit operator bool() const { return static_cast<bool>(m_Call); }
    // False once a bound engine object has been destroyed.
    bool TargetAlive() const { return m_Call && (!m_Alive || m_Alive()); }
    const DelegateIdentity& Identity() const { return m_Identity; }

    friend bool operator==(const Delegate& a, const Delegate& b) {
        return a.m_Identity == b.m_Identity;
    }

private:
    template <class M> void SetMethodIdentity(const void* target, M method) {
        static_assert(sizeof(M) <= 16, "method pointer too large for delegate identity");
        m_Identity.target = target;
        m_Identity.methodType = std::type_index(typeid(M));
        std::memcpy(m_Identity.method.data(), &method, sizeof(M));
    }

    std::function<R(Args...)> m_Call;
    std::function<bool()> m_Alive;
    DelegateIdentity m_Identity;
};

template <class T, class R, class... Args>
Delegate<R(std::remove_cvref_t<Args>...)> Bind(T* target, R (T::*method)(Args...)) {
    return Delegate<R(std::remove_cvref_t<Args>...)>(target, method);
}

} // namespace Engine
