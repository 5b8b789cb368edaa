/*
 * Turns the live scene components into one RenderScene per camera and hands them to the renderer
 * as a layer. Install attaches the layer, whose callback runs Draw, and Draw calls Build before
 * adding the scenes. Build gathers cameras, light, mesh entries, particles and canvases once, then
 * Fill filters them for each camera by layer. The gathered lists hold raw pointers that are
 * rebuilt on every Build, so they must not be relied on between frames. Scenes and texture sources
 * are kept and reused.
 */
#include "platform/engine/scene3d/SceneRenderer.h"

#include <algorithm>

#include "platform/engine/Runtime.h"
#include "platform/engine/Texture2D.h"
#include "platform/engine/Transform.h"
#include "platform/engine/assets/TextureAsset.h"
#include "platform/engine/render/Texture2DSource.h"
#include "platform/engine/scene3d/Camera.h"
#include "platform/engine/scene3d/CameraPictureSource.h"
#include "platform/engine/scene3d/Light.h"
#include "platform/engine/scene3d/Material.h"
#include "platform/engine/scene3d/MeshFilter.h"
#include "platform/engine/scene3d/MeshRenderer.h"
#include "platform/engine/scene3d/ParticleSystem.h"
#include "platform/engine/scene3d/SceneRegistry.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/CanvasRegistry.h"
#include "platform/engine/ui/WorldCanvas.h"

namespace Engine {

namespace {

constexpr std::string_view TopColor = "_TopColor";
constexpr std::string_view BottomColor = "_BottomColor";
constexpr std::string_view EmissionColor = "_EmissionColor";

DrawShader ShaderOf(const Material& material) {
    const std::string& name = material.Shader();
    if (name == "Unlit")
        return DrawShader::Unlit;
    if (name == "Gradient")
        return DrawShader::Gradient;
    return DrawShader::Standard; // "Standard" and anything this renderer does not know
}

// Handles can outlive their objects, and an object awaiting destruction may still be listed, so
// both are checked along with the enabled state.
template <class T> bool Live(const Ref<T>& ref) {
    const T* item = ref.Get();
    return item && item->IsActiveAndEnabled() && !item->IsDestroyRequested();
}

} // namespace

// Can be called repeatedly: the service is created once, while Attach runs each time and picks up
// a renderer that has been replaced since.
SceneRenderer& SceneRenderer::Install(Runtime& runtime) {
    SceneRenderer* installed = runtime.Services().Get<SceneRenderer>();
    if (!installed)
        installed = runtime.Services().Set(std::make_unique<SceneRenderer>(runtime));
    installed->Attach();
    return *installed;
}

SceneRenderer* SceneRenderer::Of(Runtime& runtime) {
    return runtime.Services().Get<SceneRenderer>();
}

SceneRenderer::SceneRenderer(Runtime& runtime) : m_Runtime(runtime) {}

SceneRenderer::~SceneRenderer() {
    Detach();
}

void SceneRenderer::Attach() {
    Renderer* current = m_Runtime.Services().Get<Renderer>();
    if (current && current == m_Renderer)
        return;
    // The old layer goes before the new one is added, so at most one layer calls Draw. With no
    // renderer present, this object simply stays detached.
    Detach();
    m_Renderer = current;
    if (m_Renderer)
        m_Layer = m_Renderer->AddLayer(LayerOrder, [this](DrawList& list) { Draw(list); });
}

void SceneRenderer::Detach() {
    // A renderer no longer among the services has been destroyed with its layers.
    if (m_Renderer && m_Renderer == m_Runtime.Services().Get<Renderer>())
        m_Renderer->RemoveLayer(m_Layer);
    m_Renderer = nullptr;
    m_Layer = 0;
}

void SceneRenderer::Draw(DrawList& list) {
    // m_Renderer is set here, because the callback is registered only through it.
    const glm::ivec2 size = m_Renderer->Size();
    if (size.x <= 0 || size.y <= 0)
        return;
    Build({static_cast<float>(size.x), static_cast<float>(size.y)});
    const ScreenRect viewport{0, 0, static_cast<float>(size.x), static_cast<float>(size.y)};
    // m_Scenes may hold more scenes than there are cameras now; those past m_SceneCount are left
    // over from earlier frames.
    for (std::size_t i = 0; i < m_SceneCount; ++i)
        list.AddScene(m_Scenes[i], viewport);
}

void SceneRenderer::Build(glm::vec2 screenPixels) {
    const SceneRegistry& registry = SceneRegistry::Of(m_Runtime);

    m_Cameras.clear();
    for (const Ref<Camera>& camera : registry.Cameras())
        if (Live(camera))
            m_Cameras.push_back(camera.Get());
    // By depth, ties in enable order (an insertion sort: few cameras, no buffer).
    for (std::size_t i = 1; i < m_Cameras.size(); ++i)
        for (std::size_t j = i; j > 0 && m_Cameras[j]->depth < m_Cameras[j - 1]->depth; --j)
            std::swap(m_Cameras[j], m_Cameras[j - 1]);

    // One light at most is used, the first live one in enable order.
    m_Light = nullptr;
    for (const Ref<Light>& light : registry.Lights())
        if (Live(light)) {
            m_Light = light.Get();
            break;
        }

    m_Entries.clear();
    std::uint32_t order = 0;
    for (const Ref<MeshRenderer>& ref : registry.Renderers()) {
        if (!Live(ref))
            continue;
        MeshRenderer* renderer = ref.Get();
        // Renderers without a material are left out here, which lets Fill dereference
        // CurrentMaterial without a check.
        if (const Material* material = renderer->CurrentMaterial())
            m_Entries.push_back({renderer, material->renderQueue, order++});
    }
    // std::sort is not stable, so the running number settles equal queues in enable order.
    std::sort(m_Entries.begin(), m_Entries.end(), [](const Entry& a, const Entry& b) {
        return a.queue != b.queue ? a.queue < b.queue : a.order < b.order;
    });

    m_ParticleSystems.clear();
    for (const Ref<ParticleSystem>& ref : registry.ParticleSystems())
        if (ParticleSystem* system = ref.Get(); system && Live(ref)) {
            // Refreshed once per Build and before any Fill, as all cameras share the same quads.
            system->RefreshQuads();
            if (system->ParticleCount() > 0)
                m_ParticleSystems.push_back(system);
        }
    CollectCanvases();

    const float aspect = screenPixels.y > 0 ? screenPixels.x / screenPixels.y : 1.0f;
    // The pool of scenes only grows; Fill overwrites the ones in use.
    while (m_Scenes.size() < m_Cameras.size())
        m_Scenes.push_back(std::make_shared<RenderScene>());
    m_SceneCount = m_Cameras.size();
    for (std::size_t i = 0; i < m_SceneCount; ++i)
        Fill(*m_Scenes[i], *m_Cameras[i], aspect);
    // Runs after the scenes are filled, when this frame's textures are already in the table.
    ForgetDeadTextures();
    // Drops the background source of a camera that is not live this frame; it is made again if the
    // camera returns.
    std::erase_if(m_Backgrounds, [&](const auto& entry) {
        return std::none_of(m_Cameras.begin(), m_Cameras.end(), [&](const Camera* camera) {
            return camera->GetInstanceID() == entry.first;
        });
    });
}

void SceneRenderer::CollectCanvases() {
    m_Canvases.clear();
    // Painting needs a renderer, so a Build without one yields no canvases.
    if (auto* canvases = m_Runtime.Services().Get<UI::CanvasRegistry>(); canvases && m_Renderer)
        for (UI::Canvas* canvas : canvases->Canvases()) {
            if (!canvas->IsWorldSpace() || !canvas->IsActiveAndEnabled() ||
                canvas->GetGameObject().IsDestroyRequested())
                continue;
            // Each canvas is painted once here, and its picture is then shared by all cameras that
            // see it.
            if (auto picture = m_Painter.Paint(*m_Renderer, *canvas))
                m_Canvases.push_back({canvas, std::move(picture)});
        }
    // Reached even when nothing was painted, so the painter is told about each frame.
    m_Painter.EndFrame();
}

// The scene is reused, so whatever an earlier frame wrote stays until it is overwritten. A new
// field must be set on every path through here.
void SceneRenderer::Fill(RenderScene& scene, const Camera& camera, float aspect) {
    scene.camera.view = camera.ViewMatrix();
    scene.camera.projection = camera.ProjectionMatrix(aspect);
    scene.camera.clearColour = camera.backgroundColor;
    // Skybox clears to the background colour just like SolidColor. The other modes keep the colour
    // already there and therefore get no background picture.
    scene.camera.clearColourBuffer = camera.clearFlags == CameraClearFlags::SolidColor ||
                                     camera.clearFlags == CameraClearFlags::Skybox;
    scene.camera.clearDepthBuffer = camera.clearFlags != CameraClearFlags::Nothing;
    scene.camera.background = scene.camera.clearColourBuffer ? BackgroundFor(camera) : nullptr;
    scene.ambient = ambientLight;
    if (m_Light) {
        scene.light.direction = m_Light->Direction();
        scene.light.colour = glm::vec3(m_Light->color);
        scene.light.intensity = m_Light->intensity;
        scene.light.shadows = m_Light->shadows;
        scene.light.shadowStrength = std::clamp(m_Light->shadowStrength, 0.0f, 1.0f);
    } else {
        // Direction and colour may still hold an earlier light's values; zero intensity is what
        // switches the light off.
        scene.light.intensity = 0.0f; // ambient only
        scene.light.shadows = LightShadows::None;
    }
    scene.draws.clear();
    for (const Entry& entry : m_Entries) {
        MeshRenderer& renderer = *entry.renderer;
        if (!camera.Sees(renderer.GetGameObject().Layer()))
            continue;
        const Material& material = *renderer.CurrentMaterial();
        const DrawShader shader = ShaderOf(material);
        std::shared_ptr<const Mesh> mesh;
        // A gradient needs no geometry, so its draw goes out with a null mesh and without a
        // MeshFilter. Any other shader is skipped when there is nothing to draw.
        if (shader != DrawShader::Gradient) {
            const auto* filter = renderer.GetComponent<MeshFilter>();
            mesh = filter ? filter->DrawnMesh() : nullptr;
            if (!mesh || mesh->Indices().empty())
                continue;
        }
        MeshDraw& draw = scene.draws.emplace_back();
        draw.mesh = std::move(mesh);
        draw.model = renderer.GetTransform().LocalToWorldMatrix();
        draw.castShadows = renderer.castShadows;
        draw.receiveShadows = renderer.receiveShadows;
        FillMaterial(draw.material, material, shader);
    }
    // Canvases are appended to the same draw list and so follow the meshes, while particles go to
    // a list of their own.
    FillCanvases(scene, camera);
    FillParticles(scene, camera);
}

void SceneRenderer::FillCanvases(RenderScene& scene, const Camera& camera) {
    const glm::vec3 eye = camera.GetTransform().Position();
    m_CanvasOrder.clear();
    for (std::size_t i = 0; i < m_Canvases.size(); ++i) {
        const UI::Canvas& canvas = *m_Canvases[i].canvas;
        if (!camera.Sees(canvas.GetGameObject().Layer()))
            continue;
        // Column 3 of the model matrix is its translation, which serves as the quad's centre.
        const glm::vec3 centre{UI::WorldCanvas::QuadModel(canvas)[3]};
        // Squared distance is enough for ordering and saves a root: canvases 2 and 5 units away
        // give 4 and 25, and the 25 is drawn first.
        m_CanvasOrder.emplace_back(glm::dot(centre - eye, centre - eye), i);
    }
    // Farthest first, so nearer canvases blend over farther ones.
    std::sort(m_CanvasOrder.begin(), m_CanvasOrder.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    // Made on the first canvas seen and then shared by all canvas draws.
    if (!m_Quad && !m_CanvasOrder.empty())
        m_Quad = Mesh::Quad();
    for (const auto& [distance, index] : m_CanvasOrder) {
        MeshDraw& draw = scene.draws.emplace_back();
        draw.mesh = m_Quad;
        draw.model = UI::WorldCanvas::QuadModel(*m_Canvases[index].canvas);
        draw.castShadows = false;
        draw.receiveShadows = false;
        draw.material = DrawMaterial{};
        draw.material.shader = DrawShader::Unlit;
        draw.material.texture = m_Canvases[index].picture;
        draw.material.transparent = true;
        // Tells the renderer that the picture's colour is already multiplied by its alpha, so
        // blending must not apply alpha again.
        draw.material.premultiplied = true;
    }
}

void SceneRenderer::FillParticles(RenderScene& scene, const Camera& camera) {
    scene.particles.clear();
    for (ParticleSystem* system : m_ParticleSystems) {
        if (!camera.Sees(system->GetGameObject().Layer()))
            continue;
        ParticleDraw& draw = scene.particles.emplace_back();
        // Shares the system's own quad vector instead of copying it, so the next RefreshQuads
        // changes what this draw refers to.
        draw.particles = system->Quads();
        const TextureAsset* picture = system->texture.Get();
        draw.texture = picture ? SourceFor(picture->Texture()) : nullptr;
        draw.additive = system->additive;
    }
}

std::shared_ptr<const TextureSource> SceneRenderer::BackgroundFor(const Camera& camera) {
    const std::shared_ptr<const Texture2D>& picture = camera.BackgroundPicture();
    if (!picture) {
        m_Backgrounds.erase(camera.GetInstanceID());
        return nullptr;
    }
    // operator[] leaves a null slot for a new camera, which the next check fills. The source is
    // kept while the camera shows the same picture object and replaced when that object changes.
    std::shared_ptr<CameraPictureSource>& source = m_Backgrounds[camera.GetInstanceID()];
    if (!source || source->Picture() != picture.get())
        source = std::make_shared<CameraPictureSource>(picture);
    return source;
}

void SceneRenderer::FillMaterial(DrawMaterial& out, const Material& material, DrawShader shader) {
    out.shader = shader;
    out.colour = material.Color();
    // A material that does not set these reads transparent black, so its emission is zero.
    out.topColour = material.GetColor(TopColor);
    out.bottomColour = material.GetColor(BottomColor);
    out.emission = glm::vec3(material.GetColor(EmissionColor));
    out.texture = SourceFor(material.MainTexture());
    out.transparent = material.Transparent();
}

std::shared_ptr<const TextureSource>
SceneRenderer::SourceFor(const std::shared_ptr<Texture2D>& texture) {
    if (!texture)
        return nullptr;
    // Sources are keyed by texture id, so materials and particle systems using one texture share
    // one source. The second check below replaces a source that no longer points at this texture.
    std::shared_ptr<Texture2DSource>& source = m_Sources[texture->GetInstanceID()];
    if (!source || source->Texture() != texture.get())
        source = Texture2DSource::Make(texture.get());
    return source;
}

void SceneRenderer::ForgetDeadTextures() {
    // Sweep only when the table has grown well past its last sweep, so a
    // steady frame never walks it.
    if (m_Sources.size() < 2 * m_SourcesAtSweep + 16)
        return;
    // Dereferences each source, relying on SourceFor to fill every slot it creates.
    std::erase_if(m_Sources, [](const auto& entry) { return !entry.second->Texture(); });
    // Counts the survivors, so the next threshold follows the number of textures really in use.
    m_SourcesAtSweep = m_Sources.size();
}

} // namespace Engine
