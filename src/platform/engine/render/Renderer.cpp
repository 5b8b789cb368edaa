#include "platform/engine/render/Renderer.h"

#include <algorithm>

namespace Engine {

Renderer::LayerId Renderer::AddLayer(int order, LayerCallback callback) {
    LayerId id = m_NextLayerId++;
    // Stable insertion keeps registration order among equal orders.
    auto at = std::upper_bound(m_Layers.begin(), m_Layers.end(), order,
                               [](int o, const Layer& layer) { return o < layer.order; });
    m_Layers.insert(at, Layer{id, order, std::move(callback)});
    return id;
}

void Renderer::RemoveLayer(LayerId id) {
    for (Layer& layer : m_Layers)
        if (layer.id == id)
            layer.callback = nullptr; // compacted after the frame's walk
    std::erase_if(m_Layers, [](const Layer& layer) { return !layer.callback; });
}

void Renderer::RenderFrame() {
    m_Frame.Clear();
    // Walk a snapshot of the ids: a callback may add or remove layers.
    std::vector<LayerId> ids;
    ids.reserve(m_Layers.size());
    for (const Layer& layer : m_Layers)
        ids.push_back(layer.id);
    for (LayerId id : ids) {
        auto it = std::find_if(m_Layers.begin(), m_Layers.end(),
                               [id](const Layer& layer) { return layer.id == id; });
        if (it == m_Layers.end() || !it->callback)
            continue;
        LayerCallback callback = it->callback; // the layer may remove itself while running
        callback(m_Frame);
    }
    DrawFrame(m_Frame);
    ++m_FramesDrawn;
}

bool Renderer::WritePng(const std::filesystem::path& path, std::string* error) {
    if (m_DrawsOnDemand || m_FramesDrawn == 0)
        RenderFrame();
    RgbaImage image = ReadPixels();
    return image.WritePng(path, error);
}

} // namespace Engine
