#pragma once

#include <string>
#include <vector>

#include "platform/engine/LeafFieldVisitor.h"

namespace TestSupport {

// The names of the reference fields of a component that hold nothing, for
// the scene tests that check every authored reference is assigned.
class EmptyReferences : public Engine::AnyFieldVisitor<EmptyReferences> {
public:
    template <class T> void VisitAny(Engine::FieldName, T&) {}
    void VisitAny(Engine::FieldName name, Engine::ReferenceAccess& reference) {
        if (!reference.Get())
            empty.emplace_back(name.name);
    }
    std::vector<std::string> empty;
};

} // namespace TestSupport
