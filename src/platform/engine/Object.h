#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Engine {

class FieldVisitor;

using InstanceId = std::uint64_t;

// The slot weak handles point at: it outlives the object and reads null once
// the object is destroyed, so a handle never dangles.
struct ObjectSlot {
    class Object* object{nullptr};
};

// Common base of game objects, components and assets.
class Object {
public:
    Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    const std::string& Name() const { return m_Name; }
    virtual void SetName(std::string name) { m_Name = std::move(name); }

    InstanceId GetInstanceID() const { return m_InstanceId; }

    // False once the object has been destroyed (after its deferred destroy ran).
    bool IsAlive() const { return m_Slot->object != nullptr; }

    // The registered type name (qualified, dot-separated) or a demangled name.
    virtual std::string TypeName() const;

    // Fields authored in scene files and copied by Instantiate.
    virtual void VisitFields(FieldVisitor&) {}

    const std::shared_ptr<ObjectSlot>& Slot() const { return m_Slot; }

protected:
    // Called by the owner right before the object is deleted; handles read empty
    // from here on.
    void MarkDestroyed() { m_Slot->object = nullptr; }

private:
    std::string m_Name;
    InstanceId m_InstanceId{0};
    std::shared_ptr<ObjectSlot> m_Slot;
};

} // namespace Engine
