#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>

#include "platform/engine/gl/GlContext.h"
#include "platform/engine/render/GlyphAtlas.h"
#include "platform/engine/render/Renderer.h"

namespace Engine {

// The GL adapter. Every frame is drawn into an offscreen colour+depth buffer
// of Size() (so ReadPixels works the same with or without a window), then
// blitted to the window when there is one. 2-D commands are batched into as
// few draws as texture and clip changes allow; rounded rectangles are a
// signed-distance shape in the same batch; text samples a glyph atlas.
class GlScenePass;

class GlRenderer final : public Renderer {
public:
    ~GlRenderer() override;

    // Null with a reason when the context lacks what the renderer needs.
    static std::unique_ptr<GlRenderer> Create(std::unique_ptr<GlContext> context, int width,
                                              int height, std::string* error = nullptr);

    std::string_view Name() const override { return "gl"; }
    glm::ivec2 Size() const override { return m_Size; }
    void Resize(int width, int height) override;
    std::shared_ptr<RenderTarget> CreateRenderTarget(int width, int height) override;
    void DrawToTarget(RenderTarget& target, const DrawList& list, glm::vec4 clearColour) override;
    bool UploadToTarget(RenderTarget& target, const RgbaImage& image) override;
    RgbaImage ReadPixels() override;

    // GL_RENDERER and GL_VERSION strings, for the log.
    std::string Description() const;
    // Draw calls issued for the last list (batching is visible in tests).
    int LastDrawCalls() const { return m_DrawCalls; }
    GlContext& Context() { return *m_Context; }
    // The 3-D pass (its shadow-map figures are visible in tests).
    const GlScenePass& ScenePass() const { return *m_ScenePass; }

protected:
    void DrawFrame(const DrawList& list) override;

private:
    friend class GlScenePass; // shares the texture and mesh caches and the draw count

    struct Vertex {
        float x, y, u, v;
        float r, g, b, a; // premultiplied
        float localX, localY;
        float halfW, halfH, radius, border;
        float mode; // 0 texture, 1 glyph coverage, 2 rounded rect
    };
    struct Batch {
        unsigned texture{0};
        int scissor[4]{0, 0, 0, 0};
        std::size_t firstIndex{0};
        std::size_t indexCount{0};
        bool free{false}; // every quad lies inside its own clip: drawn unclipped
    };
    struct CachedTexture {
        unsigned name{0};
        std::uint64_t revision{0};
        std::weak_ptr<const TextureSource> source{};
    };
    struct CachedMesh {
        unsigned vao{0}, vbo{0}, ibo{0};
        std::uint64_t revision{0};
        std::size_t indexCount{0};
        std::weak_ptr<const Mesh> mesh{};
    };
    struct Surface {
        unsigned framebuffer{0};
        int width{0};
        int height{0};
    };

    explicit GlRenderer(std::unique_ptr<GlContext> context);
    bool Initialise(int width, int height, std::string* error);
    void EnsureScreenBuffer();
    void DrawList2D(const DrawList& list, const Surface& surface, glm::vec4 clear);
    void PushQuad(const ScreenRect& rect, glm::vec2 uvMin, glm::vec2 uvMax, glm::vec4 colour,
                  unsigned texture, float mode, float radius = 0, float border = 0);
    void SetBatchState(unsigned texture, const ScreenRect& rect);
    void Flush();
    void DrawText(const DrawList::Command& command, glm::vec4 colour);
    void DrawScene(const RenderScene& scene, const ScreenRect& viewport);
    unsigned TextureFor(const std::shared_ptr<const TextureSource>& source);
    CachedMesh* MeshFor(const std::shared_ptr<const Mesh>& mesh);
    void UploadAtlas();
    void EvictExpired();

    std::unique_ptr<GlContext> m_Context;
    std::unique_ptr<GlScenePass> m_ScenePass;
    std::shared_ptr<int> m_AliveToken{std::make_shared<int>(0)};
    glm::ivec2 m_Size{0, 0};
    unsigned m_ScreenFramebuffer{0}, m_ScreenColour{0}, m_ScreenDepth{0};
    glm::ivec2 m_ScreenBufferSize{0, 0};
    unsigned m_Program2D{0};
    int m_ViewportLocation{-1};
    unsigned m_Vao{0}, m_Vbo{0}, m_Ibo{0};
    unsigned m_White{0}, m_AtlasTexture{0};
    std::uint64_t m_AtlasRevision{0};
    GlyphAtlas m_Atlas{1024};
    std::vector<Vertex> m_Vertices{};
    std::vector<std::uint32_t> m_Indices{};
    std::vector<Batch> m_Batches{};
    Surface m_Surface{};
    int m_Scissor[4]{0, 0, 0, 0};
    std::unordered_map<std::uint64_t, CachedTexture> m_Textures{};
    std::unordered_map<std::uint64_t, CachedMesh> m_Meshes{};
    int m_DrawCalls{0};
};

} // namespace Engine
