#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

namespace Engine {

class Runtime;
class Transform;
class RectTransform;

// A node of the scene graph: name, active flag, layer, parent and children, and
// its components (the first is always its Transform or RectTransform). Created
// through Runtime::CreateGameObject or Instantiate; the parent owns its
// children and the runtime owns the roots.
class GameObject final : public Object {
public:
    GameObject(Runtime& runtime, std::string name);
    ~GameObject() override;

    Runtime& GetRuntime() const { return *m_Runtime; }
    Transform& GetTransform() const;

    bool ActiveSelf() const { return m_ActiveSelf; }
    bool ActiveInHierarchy() const;
    // Propagates to the children: their components see OnEnable/OnDisable as
    // their activeInHierarchy changes.
    void SetActive(bool active);

    int Layer() const { return m_Layer; }
    void SetLayer(int layer) { m_Layer = layer; }

    GameObject* Parent() const { return m_Parent; }
    std::size_t ChildCount() const { return m_Children.size(); }
    GameObject* Child(std::size_t index) const;
    const std::vector<std::unique_ptr<GameObject>>& Children() const { return m_Children; }
    // Moves this object (with its subtree) under `parent`, or to the scene roots
    // when parent is null. With worldPositionStays the world placement is kept.
    void SetParent(GameObject* parent, bool worldPositionStays = true);
    // A child by name, or a descendant by "a/b/c".
    GameObject* Find(std::string_view relativePath) const;
    // "/root/child/name" from the scene root.
    std::string Path() const;
    int SiblingIndex() const;
    void SetSiblingIndex(int index);

    // Survives scene changes (set by DontDestroyOnLoad on the root).
    bool SurvivesSceneChange() const;
    int SceneHandle() const { return m_Parent ? m_Parent->SceneHandle() : m_Scene; }

    template <class T> T* AddComponent() {
        auto component = std::make_unique<T>();
        T* raw = component.get();
        Attach(std::move(component));
        return raw;
    }
    // Replaces the Transform by a RectTransform (UI objects), keeping its
    // placement; does nothing if it has one already.
    RectTransform& UseRectTransform();
    // A registered component type by short or qualified name; null if unknown.
    Component* AddComponent(std::string_view typeName);

    // Lookups are answered from a per-object table keyed by the asked type,
    // filled by one dynamic_cast scan and forgotten whenever the component
    // list changes (a component added, destroy requested or removed), so a
    // base class still finds its derived components.
    template <class T> T* GetComponent() const {
        const std::vector<void*>& found = Lookup<T>();
        return found.empty() ? nullptr : static_cast<T*>(found.front());
    }
    template <class T> std::vector<T*> GetComponents() const {
        std::vector<T*> typed;
        for (void* c : Lookup<T>())
            typed.push_back(static_cast<T*>(c));
        return typed;
    }
    // Calls visit(T&) for each component GetComponents<T> would list, without
    // building a list. The table is asked again at each step, since visit may
    // look up other types (growing it) or change the components (clearing it).
    template <class T, class F> void VisitComponents(F&& visit) const {
        for (std::size_t i = 0;; ++i) {
            const std::vector<void*>& found = Lookup<T>();
            if (i >= found.size())
                return;
            visit(*static_cast<T*>(found[i]));
        }
    }
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
        if (includeInactive || ActiveInHierarchy())
            if (auto* own = GetComponent<T>())
                return own;
        for (const auto& child : m_Children)
            if (auto* found = child->GetComponentInChildren<T>(includeInactive))
                return found;
        return nullptr;
    }
    template <class T> T* GetComponentInParent() const {
        for (const GameObject* o = this; o; o = o->m_Parent)
            if (auto* found = o->GetComponent<T>())
                return found;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return m_Components; }

    // Destroy was called on it or on one of its parents: lookups skip it from
    // then on, although it lives until the end of the frame.
    bool IsDestroyRequested() const;
    // Being built (scene load, Instantiate): no hooks run until it is placed.
    bool IsStaged() const;

private:
    friend class Runtime;
    friend class SceneLoader;

    void Attach(std::unique_ptr<Component> component);
    // The component list changed: cached lookups are stale.
    void ForgetLookups() { m_Lookups.clear(); }

    // One address per C++ type, the key of the lookup table.
    template <class T> static const void* TypeKey() {
        static constexpr char key = 0;
        return &key;
    }
    struct TypedLookup {
        const void* type;
        std::vector<void*> components; // each a T*, in component order
    };
    template <class T> const std::vector<void*>& Lookup() const {
        const void* type = TypeKey<T>();
        for (const TypedLookup& entry : m_Lookups)
            if (entry.type == type)
                return entry.components;
        TypedLookup entry{type, {}};
        for (const auto& c : m_Components)
            if (!c->IsDestroyRequested())
                if (auto* typed = dynamic_cast<T*>(c.get()))
                    entry.components.push_back(typed);
        m_Lookups.push_back(std::move(entry));
        return m_Lookups.back().components;
    }
    void RefreshActivation();
    void ForEachComponent(const std::function<void(Component&)>& visit);

    Runtime* m_Runtime;
    bool m_ActiveSelf{true};
    int m_Layer{0};
    int m_Scene{0};
    bool m_DestroyRequested{false};
    // While a scene is being built, lifecycle hooks wait until all of it exists.
    bool m_Staged{false};
    GameObject* m_Parent{nullptr};
    std::vector<std::unique_ptr<GameObject>> m_Children;
    std::vector<std::unique_ptr<Component>> m_Components;
    mutable std::vector<TypedLookup> m_Lookups;
};

template <class T> T* Component::GetComponent() const {
    return m_GameObject->GetComponent<T>();
}

} // namespace Engine
