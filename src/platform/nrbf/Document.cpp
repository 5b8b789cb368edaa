/*
 * Looks up decoded objects by id, giving a null pointer for an absent id or a value that isn't a
 * reference.
 */
#include "platform/nrbf/Document.h"

namespace Platform::Nrbf {

const Object* Document::Find(std::int32_t id) const {
    auto found = m_Objects.find(id);
    return found == m_Objects.end() ? nullptr : &found->second;
}

const Object* Document::Resolve(const Value& value) const {
    const auto* reference = std::get_if<Reference>(&value);
    return reference ? Find(reference->id) : nullptr;
}

} // namespace Platform::Nrbf
