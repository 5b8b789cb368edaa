#pragma once

#include <cstdint>
#include <map>

#include "platform/nrbf/NrbfTypes.h"

namespace Platform::Nrbf {

// A decoded stream: every object by its id and the root the header names.
// Every reference in it names an object of the document (the decoder checks
// that before handing one out).
class Document {
public:
    Document(std::int32_t rootId, std::map<std::int32_t, Object> objects)
        : m_RootId(rootId), m_Objects(std::move(objects)) {}

    std::int32_t RootId() const { return m_RootId; }
    const std::map<std::int32_t, Object>& Objects() const { return m_Objects; }

    // The object of that id; none when there is none.
    const Object* Find(std::int32_t id) const;
    const Object* Root() const { return Find(m_RootId); }
    // The object a value refers to; none for a value that is not a reference.
    const Object* Resolve(const Value& value) const;

    template <class T> const T* Find(std::int32_t id) const {
        const Object* object = Find(id);
        return object ? std::get_if<T>(object) : nullptr;
    }
    template <class T> const T* Resolve(const Value& value) const {
        const Object* object = Resolve(value);
        return object ? std::get_if<T>(object) : nullptr;
    }

private:
    std::int32_t m_RootId;
    std::map<std::int32_t, Object> m_Objects;
};

} // namespace Platform::Nrbf
