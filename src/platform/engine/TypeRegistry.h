#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/engine/Field.h"
#include "platform/engine/TypeName.h"

namespace Engine {

class Component;

// Component types by short name ("AppEngine") and qualified name
// ("Vantor.Framework.AppEngine"; "::" is accepted for "."), with factories;
// and tables of static fields by class name, so that tools can read
// `SavedData.MinigameCouponId`.
class TypeRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;
    using StaticFields = std::function<void(FieldVisitor&)>;

    struct ComponentType {
        std::string qualifiedName;
        std::string shortName;
        std::type_index type{typeid(void)};
        Factory factory;
    };

    // Registers T under its C++ qualified name, or the given one.
    template <class T> void RegisterComponent(std::string qualifiedName = {}) {
        if (qualifiedName.empty())
            qualifiedName = TypeNameOf(typeid(T));
        Add(std::move(qualifiedName), std::type_index(typeid(T)),
            [] { return std::unique_ptr<Component>(std::make_unique<T>()); });
    }

    // Looks a type up by qualified or short name. A short name that two types
    // share resolves to neither; `error` then says so.
    const ComponentType* FindComponent(std::string_view name, std::string* error = nullptr) const;
    const ComponentType* FindComponent(std::type_index type) const;
    // The registered qualified name of a type, or its C++ name.
    std::string NameOf(std::type_index type) const;
    std::unique_ptr<Component> Create(std::string_view name) const;
    std::vector<const ComponentType*> ComponentTypes() const;

    // A class's static fields: visit(v) lists them with Engine::Field.
    void RegisterStatics(std::string className, StaticFields visit);
    const StaticFields* FindStatics(std::string_view className) const;
    std::vector<std::string> StaticClasses() const;

private:
    void Add(std::string qualifiedName, std::type_index type, Factory factory);

    std::vector<std::unique_ptr<ComponentType>> m_Types;
    std::unordered_map<std::string, const ComponentType*> m_ByQualified;
    std::unordered_map<std::string, std::vector<const ComponentType*>> m_ByShort;
    std::unordered_map<std::type_index, const ComponentType*> m_ByType;
    std::map<std::string, StaticFields, std::less<>> m_Statics;
};

} // namespace Engine
