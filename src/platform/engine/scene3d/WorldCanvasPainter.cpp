/*
 * Keeps a slot per canvas, found by instance ID, with its render target, the commands just
 * recorded and those last drawn. Paint records the canvas's commands, compares them with the last
 * drawn list and draws into the target only on a difference; Record then makes the new list the
 * reference for the next comparison. EndFrame has to come after the frame's Paint calls, because
 * it drops the slots whose painted flag was not set.
 */
#include "platform/engine/scene3d/WorldCanvasPainter.h"

#include <cmath>

#include "platform/engine/render/Renderer.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/UILayout.h"
#include "platform/engine/ui/WorldCanvas.h"

namespace Engine {

namespace {

// Textures are compared by identity, so new content in the same texture passes as equal here;
// RevisionOf covers that case.
bool Same(const DrawList::Command& a, const DrawList::Command& b) {
    return a.type == b.type && a.rect == b.rect && a.colour == b.colour && a.uvMin == b.uvMin &&
           a.uvMax == b.uvMax && a.texture == b.texture && a.radius == b.radius &&
           a.borderWidth == b.borderWidth && a.opacity == b.opacity && a.origin == b.origin &&
           a.text == b.text && a.scene == b.scene;
}

// A render target's content is not versioned: it counts as changed always.
constexpr std::uint64_t Unversioned = ~std::uint64_t{0};

std::uint64_t RevisionOf(const DrawList::Command& command) {
    if (!command.texture)
        return 0;
    if (command.texture->SourceKind() == TextureSource::Kind::Target)
        return Unversioned;
    return command.texture->Revision();
}

} // namespace

std::shared_ptr<const RenderTarget> WorldCanvasPainter::Paint(Renderer& renderer,
                                                              UI::Canvas& canvas) {
    Slot& slot = m_Slots[canvas.GetInstanceID()];
    // Set before the early returns, so a canvas without area or target still keeps its slot
    // through EndFrame.
    slot.painted = true;
    const glm::vec2 pixels =
        UI::WorldCanvas::Size(canvas) * UI::WorldCanvas::PixelScale(UI::WorldCanvas::Size(canvas));
    // Rounds up, so a canvas 100.2 pixels wide gets 101 and its last fraction is not cut off.
    const glm::ivec2 size{static_cast<int>(std::ceil(pixels.x)),
                          static_cast<int>(std::ceil(pixels.y))};
    if (size.x <= 0 || size.y <= 0)
        return nullptr;
    // A new target does not hold the old picture, so it must be drawn even when the commands match
    // the last ones.
    bool fresh = false;
    if (!slot.target || slot.size != size) {
        slot.target = renderer.CreateRenderTarget(size.x, size.y);
        slot.size = size;
        fresh = true;
        if (!slot.target)
            return nullptr;
    }
    slot.list.Clear();
    UI::UILayout::DrawCanvas(canvas, slot.list);
    if (fresh || NeedsRedraw(slot)) {
        renderer.DrawToTarget(*slot.target, slot.list, {0, 0, 0, 0});
        ++m_Redraws;
        Record(slot);
    }
    return slot.target;
}

bool WorldCanvasPainter::NeedsRedraw(const Slot& slot) {
    const auto& now = slot.list.Commands();
    const auto& before = slot.drawn.Commands();
    if (now.size() != before.size())
        return true;
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (!Same(now[i], before[i]))
            return true;
        const std::uint64_t revision = RevisionOf(now[i]);
        // Indexing revisions with i is in range: Record sizes them to the drawn list, and the
        // counts were found equal above.
        if (revision == Unversioned || revision != slot.revisions[i])
            return true;
    }
    return false;
}

void WorldCanvasPainter::Record(Slot& slot) {
    // After the swap slot.list holds the older commands, which Paint clears before it records
    // again.
    std::swap(slot.list, slot.drawn);
    const auto& drawn = slot.drawn.Commands();
    slot.revisions.resize(drawn.size());
    for (std::size_t i = 0; i < drawn.size(); ++i)
        slot.revisions[i] = RevisionOf(drawn[i]);
}

void WorldCanvasPainter::EndFrame() {
    // Erasing must come before the flags are reset; the other way round every slot would be
    // dropped.
    std::erase_if(m_Slots, [](const auto& entry) { return !entry.second.painted; });
    for (auto& entry : m_Slots)
        entry.second.painted = false;
}

} // namespace Engine
