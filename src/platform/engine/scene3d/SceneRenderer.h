#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/engine/Ref.h"
#include "platform/engine/render/RenderScene.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/scene3d/WorldCanvasPainter.h"

namespace Engine {

class Camera;
class CameraPictureSource;
class Light;
class Material;
class MeshRenderer;
class ParticleSystem;
class Runtime;
class Texture2D;
class Texture2DSource;

namespace UI {
class Canvas;
}

// The 3-D layer of a runtime: every frame it turns the registered cameras
// (by depth), the first directional light and the mesh renderers into one
// RenderScene per camera and adds them to the frame below the UI canvases.
// Renderers are ordered by their material's render queue: opaque ones
// (below 3000) first, then the rest in queue order, blended. The scenes and
// their lists are kept and refilled, so a steady frame allocates nothing.
// World canvases follow the transparent meshes as textured quads, farthest
// first, and particle systems come last, one batch each. A camera's
// background picture is drawn behind everything it draws.
class SceneRenderer {
public:
    // Below every canvas (canvases stack from 1000 + their sorting order).
    static constexpr int LayerOrder = std::numeric_limits<int>::min() / 2;

    // Installs the service and hangs its layer on the runtime's renderer;
    // call it after the renderer is installed (again after replacing it).
    static SceneRenderer& Install(Runtime& runtime);
    static SceneRenderer* Of(Runtime& runtime);

    explicit SceneRenderer(Runtime& runtime);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // The light that lights surfaces facing away from the sun.
    glm::vec3 ambientLight{0.42f, 0.44f, 0.5f};

    // Builds the frame's scenes for a screen of this size (the layer does it
    // with the renderer's size); one per camera, in drawing order.
    void Build(glm::vec2 screenPixels);
    const std::vector<std::shared_ptr<RenderScene>>& Scenes() const { return m_Scenes; }
    std::size_t SceneCount() const { return m_SceneCount; }
    const WorldCanvasPainter& Painter() const { return m_Painter; }

private:
    struct Entry {
        MeshRenderer* renderer;
        int queue;
        std::uint32_t order;
    };

    void Attach();
    void Detach();
    void Draw(DrawList& list);
    void Fill(RenderScene& scene, const Camera& camera, float aspect);
    void FillCanvases(RenderScene& scene, const Camera& camera);
    void FillParticles(RenderScene& scene, const Camera& camera);
    std::shared_ptr<const TextureSource> BackgroundFor(const Camera& camera);
    void CollectCanvases();
    void FillMaterial(DrawMaterial& out, const Material& material, DrawShader shader);
    std::shared_ptr<const TextureSource> SourceFor(const std::shared_ptr<Texture2D>& texture);
    void ForgetDeadTextures();

    Runtime& m_Runtime;
    Renderer* m_Renderer{nullptr};
    Renderer::LayerId m_Layer{0};
    std::vector<std::shared_ptr<RenderScene>> m_Scenes{};
    std::size_t m_SceneCount{0};
    std::vector<Camera*> m_Cameras{};
    Light* m_Light{nullptr};
    std::vector<Entry> m_Entries{};
    struct CanvasEntry {
        UI::Canvas* canvas;
        std::shared_ptr<const RenderTarget> picture;
    };
    std::vector<CanvasEntry> m_Canvases{};
    std::vector<std::pair<float, std::size_t>> m_CanvasOrder{};
    std::vector<ParticleSystem*> m_ParticleSystems{};
    WorldCanvasPainter m_Painter{};
    std::shared_ptr<const Mesh> m_Quad{};
    // Per camera, the source of its background picture.
    std::unordered_map<std::uint64_t, std::shared_ptr<CameraPictureSource>> m_Backgrounds{};
    // One source per picture, so materials made per block share one upload.
    std::unordered_map<std::uint64_t, std::shared_ptr<Texture2DSource>> m_Sources{};
    std::size_t m_SourcesAtSweep{0};
};

} // namespace Engine
