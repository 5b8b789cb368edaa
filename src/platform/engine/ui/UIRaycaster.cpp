#include "platform/engine/ui/UIRaycaster.h"

#include <algorithm>

#include "platform/engine/RectTransform.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/CanvasGroup.h"
#include "platform/engine/ui/CanvasRegistry.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectMask2D.h"
#include "platform/engine/ui/WorldCanvas.h"

namespace Engine::UI {

namespace {

// Whether the groups above a canvas let rays reach it (a pop-up root that
// fades and gates a nested canvas).
bool GroupsAboveBlock(const Canvas& canvas) {
    for (const GameObject* o = canvas.GetGameObject().Parent(); o; o = o->Parent()) {
        bool stop = false;
        for (const CanvasGroup* group : o->GetComponents<CanvasGroup>()) {
            if (!group->Enabled())
                continue;
            if (!group->blocksRaycasts)
                return false;
            stop = stop || group->ignoreParentGroups;
        }
        if (stop)
            break;
    }
    return true;
}

class Walk {
public:
    Walk(Canvas& canvas, glm::vec2 point, std::vector<UIRaycaster::Hit>& hits)
        : m_Canvas(canvas), m_Point(point), m_Hits(hits) {}

    void Visit(GameObject& object, ScreenRect clip, bool blocks, bool isRoot) {
        if (!object.ActiveSelf() || object.IsDestroyRequested())
            return;
        auto* rt = object.GetTransform().AsRect();
        if (!rt)
            return;
        // Wholly outside the masks above (a card scrolled out of its list's
        // viewport): nothing of it can be hit, and its subtree is not walked.
        if (rt->screenRect.Outside(clip))
            return;
        // One pass over the components: groups, a nested canvas, a mask.
        bool masks = false;
        bool hasGraphic = false;
        const auto& components = object.Components();
        // The first is the RectTransform itself.
        for (std::size_t i = 1; i < components.size(); ++i) {
            Component* component = components[i].get();
            if (component->IsDestroyRequested() || !component->Enabled())
                continue;
            if (dynamic_cast<Graphic*>(component))
                hasGraphic = true;
            else if (auto* group = dynamic_cast<CanvasGroup*>(component))
                blocks = (group->ignoreParentGroups ? true : blocks) && group->blocksRaycasts;
            else if (dynamic_cast<RectMask2D*>(component))
                masks = true;
            else if (!isRoot && dynamic_cast<Canvas*>(component))
                return; // ray-cast as a canvas of its own
        }
        const ScreenRect& rect = rt->screenRect;
        if (hasGraphic && blocks && rect.Contains(m_Point) && clip.Contains(m_Point))
            for (const auto& c : object.Components())
                if (auto* graphic = dynamic_cast<Graphic*>(c.get());
                    graphic && !graphic->IsDestroyRequested() && graphic->Enabled() &&
                    graphic->raycastTarget)
                    m_Hits.push_back(
                        {Ref<GameObject>(object), Ref<Graphic>(graphic), Ref<Canvas>(m_Canvas)});
        if (masks) {
            clip = clip.Intersect(rect);
            if (!clip.Contains(m_Point))
                return; // nothing below can be hit
        }
        for (const auto& child : object.Children())
            Visit(*child, clip, blocks, false);
    }

private:
    Canvas& m_Canvas;
    glm::vec2 m_Point;
    std::vector<UIRaycaster::Hit>& m_Hits;
};

} // namespace

std::vector<Canvas*> UIRaycaster::CanvasesTopFirst(Runtime& runtime) {
    std::vector<Canvas*> canvases;
    for (Canvas* canvas : CanvasRegistry::Of(runtime).Canvases())
        if (canvas->IsActiveAndEnabled() && !canvas->GetGameObject().IsDestroyRequested())
            canvases.push_back(canvas);
    // Enable order is bottom-up among equal orders: reverse it, then sort stably.
    std::reverse(canvases.begin(), canvases.end());
    std::stable_sort(canvases.begin(), canvases.end(), [](const Canvas* a, const Canvas* b) {
        return a->sortingOrder > b->sortingOrder;
    });
    return canvases;
}

std::vector<UIRaycaster::Hit> UIRaycaster::RaycastAll(Runtime& runtime, glm::vec2 screenPoint) {
    std::vector<Hit> all;
    const ScreenRect everything{-1e9f, -1e9f, 2e9f, 2e9f};
    auto walk = [&](Canvas& canvas, glm::vec2 point) {
        std::vector<Hit> hits;
        Walk(canvas, point, hits).Visit(canvas.GetGameObject(), everything, true, true);
        // Drawn last is on top.
        all.insert(all.end(), hits.rbegin(), hits.rend());
    };
    // Overlays lie over the 3-D world; world canvases follow, nearest first.
    struct WorldHit {
        Canvas* canvas;
        WorldCanvas::Hit hit;
    };
    std::vector<WorldHit> world;
    for (Canvas* canvas : CanvasesTopFirst(runtime)) {
        if (!GroupsAboveBlock(*canvas))
            continue;
        if (!canvas->IsWorldSpace())
            walk(*canvas, screenPoint);
        else if (auto hit = WorldCanvas::ScreenToCanvas(*canvas, screenPoint))
            world.push_back({canvas, *hit});
    }
    std::stable_sort(world.begin(), world.end(), [](const WorldHit& a, const WorldHit& b) {
        return a.hit.distance < b.hit.distance;
    });
    for (const WorldHit& entry : world)
        walk(*entry.canvas, entry.hit.pixel);
    return all;
}

GameObject* UIRaycaster::Topmost(Runtime& runtime, glm::vec2 screenPoint) {
    auto hits = RaycastAll(runtime, screenPoint);
    return hits.empty() ? nullptr : hits.front().object.Get();
}

} // namespace Engine::UI
