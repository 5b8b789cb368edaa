/*
 * Keeps canvas references in the order they were added, dropping dead ones on Add and Remove and
 * skipping them when listing.
 */
#include "platform/engine/ui/CanvasRegistry.h"

#include <algorithm>
#include <memory>

#include "platform/engine/Runtime.h"
#include "platform/engine/ui/Canvas.h"

namespace Engine::UI {

void CanvasRegistry::Add(Canvas& canvas) {
    // Removing first keeps a canvas from being listed twice; one added again moves to the end with
    // a new order number.
    Remove(canvas);
    m_Entries.push_back(Entry{Ref<Canvas>(canvas), m_Next++});
}

void CanvasRegistry::Remove(const Canvas& canvas) {
    std::erase_if(m_Entries,
                  [&](const Entry& e) { return !e.canvas || e.canvas.Get() == &canvas; });
}

std::vector<Canvas*> CanvasRegistry::Canvases() const {
    std::vector<Canvas*> living;
    living.reserve(m_Entries.size());
    for (const Entry& e : m_Entries)
        if (Canvas* canvas = e.canvas.Get())
            living.push_back(canvas);
    return living;
}

CanvasRegistry& CanvasRegistry::Of(Runtime& runtime) {
    return runtime.Services().GetOrAdd<CanvasRegistry>();
}

} // namespace Engine::UI
