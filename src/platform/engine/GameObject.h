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

    template <class T> T* GetComponent() const {
        for (const auto& c : m_Components)
            if (!c->IsDestroyRequested())
                if (auto* typed = dynamic_cast<T*>(c.get()))
                    return typed;
        return nullptr;
    }
    template <class T> std::vector<T*> GetComponents() const {
        std::vector<T*> found;
        for (const auto& c : m_Components)
            if (!c->IsDestroyRequested())
                if (auto* typed = dynamic_cast<T*>(c.get()))
                    found.push_back(typed);
        return found;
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
};

template <class T> T* Component::GetComponent() const {
    return m_GameObject->GetComponent<T>();
}

} // namespace Engine
