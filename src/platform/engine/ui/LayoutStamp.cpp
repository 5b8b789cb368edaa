#include "platform/engine/ui/LayoutStamp.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/ui/AspectRatioFitter.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/ContentSizeFitter.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/LayoutElement.h"
#include "platform/engine/ui/LayoutGroup.h"
#include "platform/engine/ui/LayoutKey.h"
#include "platform/engine/ui/UIFonts.h"

namespace Engine::UI {

namespace {

// What the layout reads a component as. The stamp sorts each component into
// these once, when it is taken; comparing later casts by the kinds it
// recorded, after checking that the same object of the same type still sits
// at the same place in the list.
enum Kind : std::uint32_t {
    kRect = 1u << 0,
    kCanvas = 1u << 1,
    kElement = 1u << 2,
    kGroup = 1u << 3,
    kContentFitter = 1u << 4,
    kAspectFitter = 1u << 5,
    kGraphic = 1u << 6,
};

bool Enabled(const Component* c) {
    return c && c->Enabled();
}

void AddRect(LayoutKey& key, const RectTransform& rt) {
    // Not the anchored position (see PositionOf) and not where the rectangle
    // lies: both only shift objects, and a pass places from the values.
    key.Add(rt.anchorMin).Add(rt.anchorMax).Add(rt.pivot).Add(rt.sizeDelta);
    key.Add(rt.screenRect.width).Add(rt.screenRect.height).Add(rt.canvasScale);
}

void AddElement(LayoutKey& key, const LayoutElement& e) {
    key.Add(e.ignoreLayout)
        .Add(e.minWidth)
        .Add(e.minHeight)
        .Add(e.preferredWidth)
        .Add(e.preferredHeight)
        .Add(e.flexibleWidth)
        .Add(e.flexibleHeight);
}

void AddGroup(LayoutKey& key, const LayoutGroup& g) {
    key.Add(g.padding.left).Add(g.padding.right).Add(g.padding.top).Add(g.padding.bottom);
    key.Add(g.spacing).Add(static_cast<std::int32_t>(g.childAlignment)).Add(g.Vertical());
    key.Add(g.childControlWidth).Add(g.childControlHeight);
    key.Add(g.childForceExpandWidth).Add(g.childForceExpandHeight);
}

void AddComponent(LayoutKey& key, const Component& c, std::uint32_t kinds) {
    key.Add(static_cast<const void*>(&c)).Add(c.IsDestroyRequested()).Add(c.Enabled());
    if (kinds & kRect)
        AddRect(key, static_cast<const RectTransform&>(c));
    if (kinds & kElement)
        AddElement(key, static_cast<const LayoutElement&>(c));
    if (kinds & kGroup)
        AddGroup(key, static_cast<const LayoutGroup&>(c));
    if (kinds & kContentFitter) {
        const auto& fitter = static_cast<const ContentSizeFitter&>(c);
        key.Add(static_cast<std::int32_t>(fitter.horizontalFit))
            .Add(static_cast<std::int32_t>(fitter.verticalFit));
    }
    if (kinds & kAspectFitter) {
        const auto& aspect = static_cast<const AspectRatioFitter&>(c);
        key.Add(static_cast<std::int32_t>(aspect.aspectMode)).Add(aspect.aspectRatio);
    }
    if ((kinds & kGraphic) && c.Enabled() && !c.IsDestroyRequested())
        key.Add(static_cast<const Graphic&>(c).HintsKey());
}

// A group's child that the group places (the pass overwrites its values).
bool DrivenBy(const GameObject& parent, const GameObject& child) {
    if (!Enabled(parent.GetComponent<LayoutGroup>()))
        return false;
    if (!child.ActiveSelf() || !child.GetComponent<RectTransform>())
        return false;
    auto* element = child.GetComponent<LayoutElement>();
    return !(Enabled(element) && element->ignoreLayout);
}

} // namespace

std::uint64_t LayoutStamp::CanvasKey(const Canvas& canvas) {
    LayoutKey key;
    key.Add(canvas.ScreenPixels()).Add(canvas.referenceResolution).Add(canvas.matchWidthOrHeight);
    // Looked up, not installed: the first text to measure installs the fonts,
    // which then reads as a change and lays the canvas out again.
    const auto* fonts = canvas.GetRuntime().Services().Get<UIFonts>();
    key.Add(static_cast<const void*>(fonts));
    if (fonts)
        key.Add(static_cast<const void*>(fonts->Default().get()));
    return key.Value();
}

std::uint32_t LayoutStamp::KindsOf(const Component& c) {
    std::uint32_t kinds = 0;
    if (dynamic_cast<const RectTransform*>(&c))
        kinds |= kRect;
    if (dynamic_cast<const Canvas*>(&c))
        kinds |= kCanvas;
    if (dynamic_cast<const LayoutElement*>(&c))
        kinds |= kElement;
    if (dynamic_cast<const LayoutGroup*>(&c))
        kinds |= kGroup;
    if (dynamic_cast<const ContentSizeFitter*>(&c))
        kinds |= kContentFitter;
    if (dynamic_cast<const AspectRatioFitter*>(&c))
        kinds |= kAspectFitter;
    if (dynamic_cast<const Graphic*>(&c))
        kinds |= kGraphic;
    return kinds;
}

std::uint64_t LayoutStamp::ShapeOf(const GameObject& object, const ComponentEntry* entries,
                                   std::size_t count) {
    LayoutKey key;
    key.Add(object.ActiveSelf());
    for (std::size_t i = 0; i < count; ++i)
        if (entries[i].kinds)
            AddComponent(key, *entries[i].component, entries[i].kinds);
    return key.Value();
}

std::uint64_t LayoutStamp::PositionOf(const ComponentEntry* entries, std::size_t count) {
    LayoutKey key;
    // The first component is the object's transform.
    if (count > 0 && (entries[0].kinds & kRect))
        key.Add(static_cast<const RectTransform*>(entries[0].component)->anchoredPosition);
    return key.Value();
}

void LayoutStamp::Record(const GameObject& object, const Canvas& canvas, bool parentDrives,
                         bool nested) {
    const bool isRoot = &object == &canvas.GetGameObject();
    const auto* own = object.GetComponent<Canvas>();
    nested = nested || (!isRoot && Enabled(own));
    Node node{};
    node.object = &object;
    node.children = static_cast<std::uint32_t>(object.ChildCount());
    node.firstComponent = static_cast<std::uint32_t>(m_Components.size());
    node.componentCount = static_cast<std::uint32_t>(object.Components().size());
    for (const auto& c : object.Components())
        m_Components.push_back({c.get(), &typeid(*c), KindsOf(*c)});
    if (isRoot || nested)
        node.role = Role::Ignored;
    else if (parentDrives || Enabled(object.GetComponent<AspectRatioFitter>()))
        node.role = Role::Driven;
    else
        node.role = Role::Follows;
    const ComponentEntry* entries = m_Components.data() + node.firstComponent;
    node.shape = ShapeOf(object, entries, node.componentCount);
    node.position = PositionOf(entries, node.componentCount);
    m_Nodes.push_back(node);
    // An inactive subtree takes no part in layout; its own flag is in its
    // shape, so activating it reads as a change.
    if (!object.ActiveSelf())
        return;
    for (const auto& child : object.Children())
        Record(*child, canvas, DrivenBy(object, *child), nested);
}

void LayoutStamp::Take(const Canvas& canvas) {
    m_Canvas = CanvasKey(canvas);
    m_Nodes.clear();
    m_Components.clear();
    m_Moved.clear();
    m_MovedNodes.clear();
    Record(canvas.GetGameObject(), canvas, false, false);
}

bool LayoutStamp::SameComponents(const GameObject& object, const Node& node) const {
    const auto& components = object.Components();
    if (components.size() != node.componentCount)
        return false;
    const ComponentEntry* entries = m_Components.data() + node.firstComponent;
    for (std::size_t i = 0; i < components.size(); ++i) {
        const Component* c = components[i].get();
        // Address and type: a component freed and another made in its place
        // is not taken for the one recorded.
        if (c != entries[i].component || &typeid(*c) != entries[i].type)
            return false;
    }
    return true;
}

bool LayoutStamp::Same(GameObject& object, std::size_t& next) {
    if (next >= m_Nodes.size())
        return false;
    const std::size_t index = next++;
    Node& node = m_Nodes[index];
    if (node.object != &object || !SameComponents(object, node))
        return false;
    const ComponentEntry* entries = m_Components.data() + node.firstComponent;
    if (node.shape != ShapeOf(object, entries, node.componentCount))
        return false;
    // Same shape, so as inactive as when recorded: what lies below is not
    // recorded (see Record).
    const bool inactive = !object.ActiveSelf();
    if (!inactive && node.children != object.ChildCount())
        return false;
    if (const std::uint64_t position = PositionOf(entries, node.componentCount);
        position != node.position) {
        switch (node.role) {
        case Role::Driven:
            return false;
        case Role::Ignored:
            node.position = position;
            break;
        case Role::Follows:
            m_Moved.push_back(&object);
            m_MovedNodes.push_back(index);
            break;
        }
    }
    if (inactive)
        return true;
    for (const auto& child : object.Children())
        if (!Same(*child, next))
            return false;
    return true;
}

LayoutStamp::Difference LayoutStamp::Compare(const Canvas& canvas) {
    m_Moved.clear();
    m_MovedNodes.clear();
    if (CanvasKey(canvas) != m_Canvas)
        return Difference::Reshaped;
    std::size_t next = 0;
    if (!Same(canvas.GetGameObject(), next) || next != m_Nodes.size())
        return Difference::Reshaped;
    return m_Moved.empty() ? Difference::None : Difference::Moved;
}

void LayoutStamp::AcceptMoves() {
    for (std::size_t index : m_MovedNodes) {
        Node& node = m_Nodes[index];
        node.position = PositionOf(m_Components.data() + node.firstComponent, node.componentCount);
    }
    m_Moved.clear();
    m_MovedNodes.clear();
}

} // namespace Engine::UI
