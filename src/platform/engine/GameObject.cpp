/*
 * Builds and edits a tree of scene nodes in which each parent owns its children, while roots are
 * handed to and from the runtime. Scene handle and staging are read at the root and active state
 * is combined up the parent chain, so a move can change all three for a whole subtree. SetActive
 * and SetParent therefore end in RefreshActivation, which walks components first and children
 * after. Slot 0 of the component list holds the transform from construction on, and GetTransform
 * casts it without a check.
 */
#include "platform/engine/GameObject.h"

#include <algorithm>

#include "platform/engine/RectTransform.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"

namespace Engine {

GameObject::GameObject(Runtime& runtime, std::string name) : m_Runtime(&runtime) {
    SetName(std::move(name));
    // Every object has its placement first; a new object is staged until its
    // owner places it, so the Transform needs no lifecycle yet.
    auto transform = std::make_unique<Transform>();
    transform->m_GameObject = this;
    m_Components.push_back(std::move(transform));
}

GameObject::~GameObject() {
    // Children and components go first so their handles read empty before ours.
    m_Children.clear();
    // The table holds raw component pointers, so it is emptied before the components they point to
    // are freed.
    m_Lookups.clear();
    m_Components.clear();
    MarkDestroyed();
}

Transform& GameObject::GetTransform() const {
    return static_cast<Transform&>(*m_Components.front());
}

bool GameObject::ActiveInHierarchy() const {
    for (const GameObject* o = this; o; o = o->m_Parent) {
        if (!o->m_ActiveSelf)
            return false;
        // Only the root's staged flag counts here; while it is set, the whole subtree reads as
        // inactive whatever its own flags say.
        if (!o->m_Parent && o->m_Staged)
            return false;
    }
    return true;
}

void GameObject::SetActive(bool active) {
    if (m_ActiveSelf == active)
        return;
    m_ActiveSelf = active;
    RefreshActivation();
}

void GameObject::RefreshActivation() {
    // Index loops: hooks may add components or children while we walk.
    for (std::size_t i = 0; i < m_Components.size(); ++i)
        m_Components[i]->RefreshActivation();
    for (std::size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->RefreshActivation();
}

void GameObject::ForEachComponent(const std::function<void(Component&)>& visit) {
    // The size is read again at each step, so a component appended by visit is itself visited in
    // the same walk.
    for (std::size_t i = 0; i < m_Components.size(); ++i)
        visit(*m_Components[i]);
    for (std::size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->ForEachComponent(visit);
}

GameObject* GameObject::Child(std::size_t index) const {
    return index < m_Children.size() ? m_Children[index].get() : nullptr;
}

void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
    if (parent == m_Parent)
        return;
    // The walk starts at parent itself, so an object cannot be put under itself either.
    for (GameObject* p = parent; p; p = p->m_Parent) {
        if (p == this) {
            m_Runtime->GetLog().Error("Cannot parent '" + Name() + "' under its own descendant");
            return;
        }
    }
    // Placement, scene and staging all depend on the current parent, so they are read before any
    // link changes.
    glm::mat4 world = GetTransform().LocalToWorldMatrix();
    int scene = SceneHandle();
    bool staged = !m_Parent && m_Staged;

    std::unique_ptr<GameObject> self;
    if (m_Parent) {
        auto& siblings = m_Parent->m_Children;
        auto it = std::find_if(siblings.begin(), siblings.end(),
                               [this](const auto& c) { return c.get() == this; });
        // Ownership is taken out first, so the erase drops only an empty pointer and the object
        // survives.
        self = std::move(*it);
        siblings.erase(it);
    } else if (!staged) {
        self = m_Runtime->ReleaseRoot(*this);
    }
    // A staged root is not looked up among the runtime's roots: self stays null, and only its
    // links and flags change below, not a list of owners. Any other object that nobody released is
    // left as it was.
    if (!self && !staged)
        return;

    m_Parent = parent;
    if (parent) {
        m_Staged = false;
        if (self)
            parent->m_Children.push_back(std::move(self));
    } else {
        // This is the old root's scene; while an object has a parent its own m_Scene is not
        // consulted, so it may be out of date.
        m_Scene = scene;
        if (self)
            m_Runtime->AdoptRoot(std::move(self));
    }
    if (worldPositionStays)
        GetTransform().SetWorldMatrix(world);
    // The new ancestors may be inactive or staged, so activity is worked out again although no
    // flag of the subtree itself changed.
    RefreshActivation();
}

// Takes one part per turn: "a/b" gives "a" with "b" left, then "b" with nothing left. Empty parts
// are skipped, so "/a//b/" finds the same object, and an empty path returns this object. The first
// matching child is followed without backtracking: a second "a" is not tried when the first has no
// "b".
GameObject* GameObject::Find(std::string_view relativePath) const {
    const GameObject* current = this;
    while (!relativePath.empty() && current) {
        auto slash = relativePath.find('/');
        auto part = relativePath.substr(0, slash);
        relativePath =
            slash == std::string_view::npos ? std::string_view{} : relativePath.substr(slash + 1);
        if (part.empty())
            continue;
        const GameObject* next = nullptr;
        for (const auto& child : current->m_Children)
            if (child->Name() == part && !child->m_DestroyRequested) {
                next = child.get();
                break;
            }
        current = next;
    }
    return const_cast<GameObject*>(current);
}

std::string GameObject::Path() const {
    return (m_Parent ? m_Parent->Path() : std::string()) + "/" + Name();
}

int GameObject::SiblingIndex() const {
    const auto& siblings = m_Parent ? m_Parent->m_Children : m_Runtime->Roots();
    for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this)
            return static_cast<int>(i);
    return -1;
}

void GameObject::SetSiblingIndex(int index) {
    if (!m_Parent) {
        // A root is reordered by releasing it and adopting it again at the index; if the runtime
        // does not hand it over, nothing moves.
        auto self = m_Runtime->ReleaseRoot(*this);
        if (self)
            m_Runtime->AdoptRoot(std::move(self), index);
        return;
    }
    auto& siblings = m_Parent->m_Children;
    int from = SiblingIndex();
    if (from < 0)
        return;
    auto self = std::move(siblings[static_cast<std::size_t>(from)]);
    siblings.erase(siblings.begin() + from);
    // The index counts places after the removal: in A, B, C, moving A to 1 leaves B, C and gives
    // B, A, C. An index of 9 is clamped to 2, the end.
    index = std::clamp(index, 0, static_cast<int>(siblings.size()));
    siblings.insert(siblings.begin() + index, std::move(self));
}

bool GameObject::SurvivesSceneChange() const {
    return SceneHandle() == Runtime::SurvivorScene;
}

bool GameObject::IsDestroyRequested() const {
    for (const GameObject* o = this; o; o = o->m_Parent)
        if (o->m_DestroyRequested)
            return true;
    return false;
}

bool GameObject::IsStaged() const {
    return m_Parent ? m_Parent->IsStaged() : m_Staged;
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    Component& raw = *component;
    // Set first, so the component knows its owner before the runtime or a hook sees it.
    raw.m_GameObject = this;
    ForgetLookups();
    m_Components.push_back(std::move(component));
    if (IsStaged())
        return;
    m_Runtime->RegisterComponent(raw);
    raw.RefreshActivation();
}

Component* GameObject::AddComponent(std::string_view typeName) {
    auto component = m_Runtime->Types().Create(typeName);
    if (!component)
        return nullptr;
    Component* raw = component.get();
    Attach(std::move(component));
    return raw;
}

RectTransform& GameObject::UseRectTransform() {
    if (auto* existing = dynamic_cast<RectTransform*>(m_Components.front().get()))
        return *existing;
    auto rect = std::make_unique<RectTransform>();
    rect->m_GameObject = this;
    auto& old = static_cast<Transform&>(*m_Components.front());
    rect->localPosition = old.localPosition;
    rect->localRotation = old.localRotation;
    rect->localScale = old.localScale;
    RectTransform& result = *rect;
    ForgetLookups();
    // This destroys the old Transform, so its values are copied and the lookups dropped
    // beforehand. References taken earlier from GetTransform are dead afterwards.
    m_Components.front() = std::move(rect);
    return result;
}

} // namespace Engine
