/*
 * Keeps a catalogue of component types and of static field visitors, and looks both up by name.
 * Names pass through Dotted on the way in and on lookup, so "::" and "." spellings meet at one
 * key. m_Types owns the entries, while the three component maps hold plain pointers into them, so
 * Add must fill all four together. Create and NameOf build on FindComponent.
 */
#include "platform/engine/TypeRegistry.h"

#include <algorithm>

#include "platform/engine/Component.h"

namespace Engine {

namespace {
// Turns each "::" pair into one '.', so "A::B" becomes "A.B". The extra ++i skips the second
// colon; a lone ':' is copied unchanged.
std::string Dotted(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
            out += '.';
            ++i;
        } else {
            out += name[i];
        }
    }
    return out;
}
} // namespace

// The qualified name decides what counts as a duplicate: a second registration under the same name
// leaves the first entry and its factory in place.
void TypeRegistry::Add(std::string qualifiedName, std::type_index type, Factory factory) {
    qualifiedName = Dotted(qualifiedName);
    if (m_ByQualified.contains(qualifiedName))
        return; // registering twice is harmless
    auto entry = std::make_unique<ComponentType>();
    entry->qualifiedName = qualifiedName;
    entry->shortName = ShortTypeName(qualifiedName);
    entry->type = type;
    entry->factory = std::move(factory);
    // The entry sits on the heap, so this pointer stays valid when m_Types reallocates or takes
    // over ownership.
    const ComponentType* raw = entry.get();
    m_Types.push_back(std::move(entry));
    m_ByQualified[raw->qualifiedName] = raw;
    m_ByShort[raw->shortName].push_back(raw);
    // emplace keeps an existing entry, so a type registered under two names is reported by NameOf
    // under the first.
    m_ByType.emplace(type, raw);
}

const TypeRegistry::ComponentType* TypeRegistry::FindComponent(std::string_view name,
                                                               std::string* error) const {
    std::string key = Dotted(name);
    if (auto it = m_ByQualified.find(key); it != m_ByQualified.end())
        return it->second;
    // Short names are tried only after the qualified lookup fails, so an exact qualified name wins
    // over a short one.
    if (auto it = m_ByShort.find(key); it != m_ByShort.end()) {
        if (it->second.size() == 1)
            return it->second.front();
        if (error) {
            *error = "ambiguous component type '" + key + "' (";
            for (std::size_t i = 0; i < it->second.size(); ++i)
                *error += (i ? ", " : "") + it->second[i]->qualifiedName;
            *error += "): use the qualified name";
        }
        return nullptr;
    }
    if (error)
        *error = "unknown component type '" + key + "'";
    return nullptr;
}

const TypeRegistry::ComponentType* TypeRegistry::FindComponent(std::type_index type) const {
    auto it = m_ByType.find(type);
    return it == m_ByType.end() ? nullptr : it->second;
}

std::string TypeRegistry::NameOf(std::type_index type) const {
    if (const auto* found = FindComponent(type))
        return found->qualifiedName;
    return TypeNameOf(type.name());
}

// Yields null for an unknown or ambiguous name; callers who need the reason must use FindComponent
// with an error string.
std::unique_ptr<Component> TypeRegistry::Create(std::string_view name) const {
    const auto* type = FindComponent(name);
    return type ? type->factory() : nullptr;
}

std::vector<const TypeRegistry::ComponentType*> TypeRegistry::ComponentTypes() const {
    std::vector<const ComponentType*> all;
    for (const auto& t : m_Types)
        all.push_back(t.get());
    return all;
}

// Registering a class again replaces its visitor, unlike Add, which keeps the first.
void TypeRegistry::RegisterStatics(std::string className, StaticFields visit) {
    m_Statics[Dotted(className)] = std::move(visit);
}

const TypeRegistry::StaticFields* TypeRegistry::FindStatics(std::string_view className) const {
    std::string key = Dotted(className);
    if (auto it = m_Statics.find(key); it != m_Statics.end())
        return &it->second;
    // Also by short name, when it is unique.
    const StaticFields* match = nullptr;
    // A second match makes the short name ambiguous, so the scan gives up with null instead of
    // picking one.
    for (const auto& [name, visit] : m_Statics) {
        if (ShortTypeName(name) == key) {
            if (match)
                return nullptr;
            match = &visit;
        }
    }
    return match;
}

std::vector<std::string> TypeRegistry::StaticClasses() const {
    std::vector<std::string> names;
    for (const auto& [name, visit] : m_Statics)
        names.push_back(name);
    return names;
}

} // namespace Engine
