#include "platform/engine/Object.h"

#include <atomic>

#include "platform/engine/TypeName.h"

namespace Engine {

namespace {
// Instance ids only need to be unique within a process; an atomic counter is
// not mutable state anyone can observe beyond that.
std::atomic<InstanceId> s_NextInstanceId{1};
} // namespace

Object::Object()
    : m_InstanceId(s_NextInstanceId.fetch_add(1)), m_Slot(std::make_shared<ObjectSlot>()) {
    m_Slot->object = this;
}

Object::~Object() {
    MarkDestroyed();
}

std::string Object::TypeName() const {
    return TypeNameOf(typeid(*this));
}

} // namespace Engine
