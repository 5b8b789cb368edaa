#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/render/RenderScene.h"
#include "platform/engine/render/ShadowFrustum.h"

namespace Engine {

class GlRenderer;

// The 3-D pass of the GL renderer: a camera's background picture, the
// gradient background, lit and unlit meshes, camera-facing particles with textures sampled
// trilinearly (anisotropically where the context can) and repeating, and the directional light's
// shadow map. One per renderer; its GL objects live as long as the renderer's context.
class GlScenePass {
public:
    explicit GlScenePass(GlRenderer& renderer) : m_Renderer(renderer) {}
    ~GlScenePass();
    GlScenePass(const GlScenePass&) = delete;
    GlScenePass& operator=(const GlScenePass&) = delete;

    // Compiles the programs with the GLSL header of the context.
    bool Initialise(const std::string& header, std::string* error);
    // Draws into the bound frame buffer's viewport (GL pixels, origin bottom
    // left) of a surface `surfaceHeight` tall, bound again after the shadow pass.
    void Draw(const RenderScene& scene, const int viewport[4], unsigned framebuffer);

    // Shadow-map passes drawn for the last scene (0 or 1) and its casters.
    int LastShadowPasses() const { return m_LastShadowPasses; }
    int LastShadowCasters() const { return m_LastShadowCasters; }

private:
    struct LitProgram {
        unsigned id{0};
        int mvp{-1}, model{-1}, normalMatrix{-1}, lightViewProjection{-1}, normalOffset{-1};
        int vFromBottom{-1}, colour{-1}, emission{-1}, lightDirection{-1}, lightColour{-1};
        int ambient{-1}, cameraPosition{-1}, cameraForward{-1}, orthographic{-1};
        int shadowMode{-1}, shadowStrength{-1}, shadowRadius{-1}, shadowBias{-1};
        int shadowSlopeLimit{-1}, premultiplied{-1};
    };
    struct BackgroundProgram {
        unsigned id{0};
        int uvScale{-1};
    };
    struct ParticleProgram {
        unsigned id{0}, vao{0}, vbo{0};
        int viewProjection{-1}, hasTexture{-1}, additive{-1};
    };
    struct ParticleVertex {
        glm::vec3 position;
        glm::vec2 uv;
        glm::vec4 colour;
    };
    struct GradientProgram {
        unsigned id{0};
        int top{-1}, bottom{-1};
    };
    struct DepthProgram {
        unsigned id{0};
        int mvp{-1};
    };

    bool Link(LitProgram& program, const std::string& header, const char* fragment,
              std::string* error);
    bool InitialiseExtras(const std::string& header, std::string* error);
    void EnsureShadowMap(int size);
    void DrawBackground(const std::shared_ptr<const TextureSource>& source, const int viewport[4]);
    void DrawParticles(const RenderScene& scene, const ParticleDraw& batch);
    bool DrawShadowMap(const RenderScene& scene, ShadowFrustum::Fit& fit);
    void DrawGradient(const MeshDraw& draw);
    void DrawMesh(const RenderScene& scene, const MeshDraw& draw, bool shadowed);
    void BindTexture(const DrawMaterial& material, bool& vFromBottom);
    void SetFrame(const LitProgram& program, const RenderScene& scene, bool shadowed);

    GlRenderer& m_Renderer;
    LitProgram m_Lit{}, m_Unlit{};
    GradientProgram m_Gradient{};
    DepthProgram m_Depth{};
    BackgroundProgram m_Background{};
    ParticleProgram m_Particle{};
    std::vector<ParticleVertex> m_ParticleVertices{};
    long m_ParticleBufferBytes{0};
    unsigned m_EmptyVao{0};
    unsigned m_SamplerPicture{0}, m_SamplerNearest{0}, m_SamplerTarget{0};
    unsigned m_SamplerShadowHard{0}, m_SamplerShadowSoft{0};
    unsigned m_ShadowTexture{0}, m_ShadowFramebuffer{0};
    int m_ShadowSize{0};
    std::vector<ShadowFrustum::Item> m_Items{};
    ShadowFrustum::Fit m_Fit{};
    glm::mat4 m_ViewProjection{1.0f};
    const LitProgram* m_Current{nullptr};
    int m_LastShadowPasses{0};
    int m_LastShadowCasters{0};
};

} // namespace Engine
