#pragma once

#include <memory>
#include <type_traits>
#include <typeinfo>

#include "platform/engine/Field.h"
#include "platform/engine/Object.h"
#include "platform/engine/TypeName.h"

namespace Engine {

class Asset;
class GameObject;

// A weak handle to an engine object: reads empty once the object is destroyed.
// Asynchronous callbacks capture one of these instead of a raw `this`.
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : m_Slot(object ? object->Slot() : nullptr) {}
    Ref(T& object) : m_Slot(object.Slot()) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
        : m_Slot(other.Get() ? other.Get()->Slot() : nullptr) {}

    T* Get() const {
        if (!m_Slot || !m_Slot->object)
            return nullptr;
        return static_cast<T*>(m_Slot->object);
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }

    void Reset() { m_Slot.reset(); }

    // Two handles are equal when they name the same object (or are both empty
    // or dead).
    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }

private:
    std::shared_ptr<ObjectSlot> m_Slot;
};

// ReferenceAccess with the extras the scene loader needs: the C++ target type and
// whether the target is an asset (named by asset path) or a scene object
// (named by object path).
class TypedReferenceAccess : public ReferenceAccess {
public:
    virtual const std::type_info& TargetTypeInfo() const = 0;
    virtual bool IsAsset() const = 0;
    // True when the target type is GameObject itself rather than a component.
    virtual bool IsGameObject() const = 0;
};

template <class T> struct FieldTraits<Ref<T>> {
    struct Access final : TypedReferenceAccess {
        Ref<T>& ref;
        std::string name{TypeNameOf(typeid(T))};
        explicit Access(Ref<T>& r) : ref(r) {}
        std::string_view TargetType() const override { return name; }
        Object* Get() const override { return ref.Get(); }
        bool Set(Object* object) override {
            if (!object) {
                ref.Reset();
                return true;
            }
            auto* typed = dynamic_cast<T*>(object);
            if (!typed)
                return false;
            ref = Ref<T>(typed);
            return true;
        }
        const std::type_info& TargetTypeInfo() const override { return typeid(T); }
        bool IsAsset() const override { return std::is_base_of_v<Asset, T>; }
        bool IsGameObject() const override { return std::is_same_v<T, GameObject>; }
    };
    static void Visit(FieldVisitor& visitor, FieldName name, Ref<T>& value) {
        Access access(value);
        visitor.Visit(name, access);
    }
};

} // namespace Engine
