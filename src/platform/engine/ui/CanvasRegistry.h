#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/Ref.h"

namespace Engine {
class Runtime;
}

namespace Engine::UI {

class Canvas;

// The enabled canvases of a runtime in the order they were enabled, which is
// the order the renderer stacks canvases of equal sortingOrder in; the event
// system ray-casts them in the same stacking. A runtime service.
class CanvasRegistry {
public:
    struct Entry {
        Ref<Canvas> canvas;
        std::uint64_t order{0};
    };

    void Add(Canvas& canvas);
    void Remove(const Canvas& canvas);
    // Living canvases, in enable order.
    std::vector<Canvas*> Canvases() const;

    // The runtime's registry, installing the service on first use.
    static CanvasRegistry& Of(Runtime& runtime);

private:
    std::vector<Entry> m_Entries;
    std::uint64_t m_Next{1};
};

} // namespace Engine::UI
