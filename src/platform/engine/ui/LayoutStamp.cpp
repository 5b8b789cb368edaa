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

void AddPresence(LayoutKey& key, const Component* component) {
    key.Add(static_cast<const void*>(component));
    if (component)
        key.Add(component->Enabled());
}

void AddRect(LayoutKey& key, const RectTransform& rt) {
    key.Add(rt.anchorMin)
        .Add(rt.anchorMax)
        .Add(rt.pivot)
        .Add(rt.anchoredPosition)
        .Add(rt.sizeDelta);
    key.Add(rt.screenRect.x).Add(rt.screenRect.y).Add(rt.screenRect.width);
    key.Add(rt.screenRect.height).Add(rt.canvasScale);
}

void AddElement(LayoutKey& key, const LayoutElement* e) {
    AddPresence(key, e);
    if (e)
        key.Add(e->ignoreLayout)
            .Add(e->minWidth)
            .Add(e->minHeight)
            .Add(e->preferredWidth)
            .Add(e->preferredHeight)
            .Add(e->flexibleWidth)
            .Add(e->flexibleHeight);
}

void AddGroup(LayoutKey& key, const LayoutGroup* g) {
    AddPresence(key, g);
    if (!g)
        return;
    key.Add(g->padding.left).Add(g->padding.right).Add(g->padding.top).Add(g->padding.bottom);
    key.Add(g->spacing).Add(static_cast<std::int32_t>(g->childAlignment)).Add(g->Vertical());
    key.Add(g->childControlWidth).Add(g->childControlHeight);
    key.Add(g->childForceExpandWidth).Add(g->childForceExpandHeight);
}

void AddFitters(LayoutKey& key, const GameObject& object) {
    const auto* content = object.GetComponent<ContentSizeFitter>();
    AddPresence(key, content);
    if (content)
        key.Add(static_cast<std::int32_t>(content->horizontalFit))
            .Add(static_cast<std::int32_t>(content->verticalFit));
    const auto* aspect = object.GetComponent<AspectRatioFitter>();
    AddPresence(key, aspect);
    if (aspect)
        key.Add(static_cast<std::int32_t>(aspect->aspectMode)).Add(aspect->aspectRatio);
}

// Depth first, the order both Take and Matches walk in; visit returns false
// to stop.
template <class F> bool Walk(const GameObject& object, F& visit) {
    if (!visit(object))
        return false;
    for (const auto& child : object.Children())
        if (!Walk(*child, visit))
            return false;
    return true;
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

LayoutStamp::Node LayoutStamp::NodeOf(const GameObject& object) {
    LayoutKey key;
    key.Add(object.ActiveSelf());
    const auto* rt = object.GetComponent<RectTransform>();
    key.Add(static_cast<const void*>(rt));
    if (rt)
        AddRect(key, *rt);
    AddPresence(key, object.GetComponent<Canvas>());
    AddElement(key, object.GetComponent<LayoutElement>());
    AddGroup(key, object.GetComponent<LayoutGroup>());
    AddFitters(key, object);
    object.VisitComponents<Graphic>([&key](const Graphic& graphic) {
        AddPresence(key, &graphic);
        if (graphic.Enabled())
            key.Add(graphic.HintsKey());
    });
    return Node{&object, object.ChildCount(), key.Value()};
}

void LayoutStamp::Take(const Canvas& canvas) {
    m_Canvas = CanvasKey(canvas);
    m_Nodes.clear();
    auto record = [this](const GameObject& object) {
        m_Nodes.push_back(NodeOf(object));
        return true;
    };
    Walk(canvas.GetGameObject(), record);
}

bool LayoutStamp::Matches(const Canvas& canvas) const {
    if (CanvasKey(canvas) != m_Canvas)
        return false;
    std::size_t next = 0;
    auto same = [this, &next](const GameObject& object) {
        return next < m_Nodes.size() && m_Nodes[next++] == NodeOf(object);
    };
    return Walk(canvas.GetGameObject(), same) && next == m_Nodes.size();
}

} // namespace Engine::UI
