#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/engine/render/DrawList.h"
#include "platform/engine/render/RenderTarget.h"
#include "platform/engine/render/RgbaImage.h"

namespace Engine {

// The drawing service. Other systems (the UI canvas, the 3-D scene, the
// debug overlay) register layer callbacks; each RenderFrame() runs them in
// ascending order (ties in registration order) into one DrawList, draws it
// and presents. The runtime calls RenderFrame() at the render stage of every
// frame when a Renderer is set in its services.
class Renderer {
public:
    using LayerCallback = std::function<void(DrawList&)>;
    using LayerId = std::uint64_t;

    virtual ~Renderer() = default;

    LayerId AddLayer(int order, LayerCallback callback);
    // Safe to call from inside a layer callback; unknown ids are ignored.
    void RemoveLayer(LayerId id);
    std::size_t LayerCount() const { return m_Layers.size(); }

    // Builds the frame from the layers, draws and presents it.
    void RenderFrame();
    // The list of the last frame (kept for inspection and the driver's dumps).
    const DrawList& LastFrame() const { return m_Frame; }
    // Frames drawn so far.
    std::uint64_t FramesDrawn() const { return m_FramesDrawn; }

    // Short name of the adapter: "gl", "null".
    virtual std::string_view Name() const = 0;
    // Size of the drawable in pixels.
    virtual glm::ivec2 Size() const = 0;
    virtual void Resize(int width, int height) = 0;

    glm::vec4 ClearColour() const { return m_ClearColour; }
    void SetClearColour(glm::vec4 colour) { m_ClearColour = colour; }

    virtual std::shared_ptr<RenderTarget> CreateRenderTarget(int width, int height) = 0;
    // Draws a list into a render target (cleared to clearColour first).
    virtual void DrawToTarget(RenderTarget& target, const DrawList& list,
                              glm::vec4 clearColour = {0, 0, 0, 0}) = 0;
    // Replaces a render target's pixels with a CPU picture of the same size
    // (video frames, the camera picture). Returns false on a size mismatch.
    virtual bool UploadToTarget(RenderTarget& target, const RgbaImage& image) = 0;

    // The pixels of the last presented frame, RGBA8, top row first.
    virtual RgbaImage ReadPixels() = 0;
    // The frame written as a PNG; false with a reason on failure. A renderer
    // that draws on demand (or has drawn nothing yet) draws the frame first.
    bool WritePng(const std::filesystem::path& path, std::string* error = nullptr);

    // On demand: not called by the runtime's render stage, drawn only when a
    // picture is asked for (headless runs).
    bool DrawsOnDemand() const { return m_DrawsOnDemand; }
    void SetDrawsOnDemand(bool onDemand) { m_DrawsOnDemand = onDemand; }

protected:
    // Draws one frame's list and presents it.
    virtual void DrawFrame(const DrawList& list) = 0;

private:
    struct Layer {
        LayerId id{0};
        int order{0};
        LayerCallback callback{};
    };

    std::vector<Layer> m_Layers{};
    LayerId m_NextLayerId{1};
    DrawList m_Frame{};
    glm::vec4 m_ClearColour{0, 0, 0, 1};
    std::uint64_t m_FramesDrawn{0};
    bool m_DrawsOnDemand{false};
};

} // namespace Engine
