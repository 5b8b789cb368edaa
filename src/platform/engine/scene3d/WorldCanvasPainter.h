#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/engine/Ref.h"
#include "platform/engine/render/DrawList.h"
#include "platform/engine/render/RenderTarget.h"

namespace Engine {

class Renderer;

namespace UI {
class Canvas;
}

// Draws each world canvas's tree into a render target of its own, sized
// from the canvas (WorldCanvas::PixelScale), for the scene layer to show as
// a quad. A canvas is drawn again only when its draw list differs from the
// one last drawn, a picture in it has moved on, or it shows a render target
// (a video, which may change in any frame).
class WorldCanvasPainter {
public:
    // The canvas's picture, drawn if it changed; null when no target can be
    // made (no renderer, an empty canvas).
    std::shared_ptr<const RenderTarget> Paint(Renderer& renderer, UI::Canvas& canvas);
    // Forgets the canvases not painted since the last call.
    void EndFrame();

    // Times a canvas's picture was drawn (tests, benchmarks).
    std::uint64_t Redraws() const { return m_Redraws; }

private:
    struct Slot {
        std::shared_ptr<RenderTarget> target{};
        glm::ivec2 size{0, 0};
        DrawList list{};
        DrawList drawn{};
        std::vector<std::uint64_t> revisions{};
        bool painted{false};
    };

    static bool NeedsRedraw(const Slot& slot);
    static void Record(Slot& slot);

    std::unordered_map<std::uint64_t, Slot> m_Slots{};
    std::uint64_t m_Redraws{0};
};

} // namespace Engine
