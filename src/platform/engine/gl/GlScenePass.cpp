/*
 * Draws one camera's view of a 3-D scene with OpenGL and keeps the GL objects this needs.
 * Initialise must succeed before the first Draw: it links the shaders and makes the samplers,
 * vertex arrays and a first shadow map. Draw works out bounds and visibility per mesh, renders
 * depth from the light when something can throw a shadow, then paints background, gradients,
 * opaque meshes, transparent meshes and particles in that order. Colour leaves the shaders
 * premultiplied by alpha, which the blend function relies on. m_Fit and m_Items carry the shadow
 * results into the mesh draws, and m_Current remembers which mesh program already holds the
 * frame's uniforms.
 */
#include "platform/engine/gl/GlScenePass.h"

#include <algorithm>

#include <epoxy/gl.h>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/engine/gl/GlRenderer.h"
#include "platform/engine/gl/GlShaderProgram.h"

namespace Engine {

namespace {

// Units: the main texture on 0; 1 stays the 2-D pass's glyph atlas.
constexpr GLenum MainUnit = 0;
// Must differ from MainUnit: GL rejects a draw whose program points a colour sampler and a shadow
// sampler at the same unit. The number is used plain for uniforms and glBindSampler, and added to
// GL_TEXTURE0 for glActiveTexture.
constexpr GLenum ShadowUnit = 2;
// Radius of the soft filter's disc as a share of the shadow map's side: the
// map spans about what the camera sees, so the penumbra keeps its width on
// screen (about three pixels of a 540-pixel-wide view) whatever the zoom.
constexpr float SoftRadius = 0.006f;
// Limits in texels for the side the scene's light asks for; the one-texel map made at start-up
// does not go through them.
constexpr int MinShadowMap = 256, MaxShadowMap = 4096;

// Shared by the lit and unlit programs. The shadow position is moved along the normal in world
// space, so u_NormalOffset is a world length. u_VFromBottom is 0 or 1 and picks between 1 - v and
// v.
const char* VERTEX_MESH = R"(
in vec3 a_Position;
in vec3 a_Normal;
in vec2 a_Uv;
uniform mat4 u_Mvp;
uniform mat4 u_Model;
uniform mat3 u_NormalMatrix;
uniform mat4 u_LightViewProjection;
uniform float u_NormalOffset;
uniform float u_VFromBottom;
out vec3 v_Normal;
out vec2 v_Uv;
out vec3 v_WorldPosition;
out vec4 v_ShadowPosition;
void main() {
    vec4 world = u_Model * vec4(a_Position, 1.0);
    vec3 normal = normalize(u_NormalMatrix * a_Normal);
    gl_Position = u_Mvp * vec4(a_Position, 1.0);
    v_Normal = normal;
    v_WorldPosition = world.xyz;
    // Sampling a little off the surface keeps lit faces free of acne.
    v_ShadowPosition = u_LightViewProjection * vec4(world.xyz + normal * u_NormalOffset, 1.0);
    // Mesh v runs up the picture; pixel rows are stored top first.
    v_Uv = vec2(a_Uv.x, mix(1.0 - a_Uv.y, a_Uv.y, u_VFromBottom));
}
)";

// Shadow() turns the screen derivatives of the map position into depth change per unit of map x
// and y. With dx = (0.001, 0, 0.0002) and dy = (0, 0.001, 0), det is 1e-6 and slope.x is 0.2, so a
// tap 0.0046 to the right compares 0.0009 deeper. The derivatives come before the range test
// because they are undefined after a branch that differs between pixels. Points outside the map
// count as lit. Strength 0 makes the mix return 1 whatever the map says.
const char* FRAGMENT_LIT = R"(
#ifdef GL_ES
precision highp sampler2DShadow;
#endif
uniform sampler2D u_Texture;
uniform sampler2DShadow u_ShadowMap;
uniform vec4 u_Colour;
uniform vec3 u_Emission;
uniform vec3 u_LightDirection;
uniform vec3 u_LightColour;
uniform vec3 u_Ambient;
uniform vec3 u_CameraPosition;
uniform vec3 u_CameraForward;
uniform float u_Orthographic;
uniform int u_ShadowMode;
uniform float u_ShadowStrength;
uniform float u_ShadowRadius;
uniform float u_ShadowBias;
uniform float u_ShadowSlopeLimit;
in vec3 v_Normal;
in vec2 v_Uv;
in vec3 v_WorldPosition;
in vec4 v_ShadowPosition;
out vec4 o_Colour;
const vec2 DISC[12] = vec2[12](
    vec2(0.332, 0.462), vec2(-0.299, -0.228), vec2(0.452, -0.333), vec2(-0.378, 0.495),
    vec2(0.005, -0.669), vec2(-0.716, 0.072), vec2(0.765, 0.162), vec2(-0.733, -0.405),
    vec2(0.097, 0.064), vec2(-0.006, 0.761), vec2(-0.411, -0.753), vec2(0.419, -0.742));
float Shadow() {
    if (u_ShadowMode == 0)
        return 1.0;
    vec3 p = v_ShadowPosition.xyz / v_ShadowPosition.w * 0.5 + 0.5;
    // The surface's depth slope across the map, so that taps away from the
    // centre compare against the surface's own depth there, not the centre's
    // (else a slanted face shadows itself in stripes).
    vec3 dx = dFdx(p), dy = dFdy(p);
    float det = dx.x * dy.y - dx.y * dy.x;
    vec2 slope = abs(det) > 1e-12
        ? vec2(dy.y * dx.z - dx.y * dy.z, dx.x * dy.z - dy.x * dx.z) / det
        : vec2(0.0);
    slope = clamp(slope, vec2(-u_ShadowSlopeLimit), vec2(u_ShadowSlopeLimit));
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0)
        return 1.0;
    float reference = p.z - u_ShadowBias;
    if (u_ShadowMode == 1)
        return texture(u_ShadowMap, vec3(p.xy, reference));
    float lit = 0.0;
    for (int i = 0; i < 12; ++i) {
        vec2 offset = DISC[i] * u_ShadowRadius;
        lit += texture(u_ShadowMap, vec3(p.xy + offset, reference + dot(slope, offset)));
    }
    return lit / 12.0;
}
void main() {
    vec4 base = texture(u_Texture, v_Uv) * u_Colour;
    vec3 n = normalize(v_Normal);
    vec3 l = -normalize(u_LightDirection);
    float diffuse = max(dot(n, l), 0.0);
    float shadow = mix(1.0, Shadow(), u_ShadowStrength);
    vec3 toEye = mix(normalize(u_CameraPosition - v_WorldPosition), -u_CameraForward,
                     u_Orthographic);
    float specular = diffuse > 0.0 ? pow(max(dot(n, normalize(l + toEye)), 0.0), 48.0) * 0.1 : 0.0;
    // Faces turned up take a little more of the ambient light than those turned down.
    float sky = 0.85 + 0.15 * n.y;
    vec3 direct = u_LightColour * shadow;
    vec3 rgb = base.rgb * (u_Ambient * sky + direct * diffuse) + direct * specular + u_Emission;
    o_Colour = vec4(rgb * base.a, base.a);
}
)";

// The two branches differ in whether the texel's alpha still has to be multiplied in. A
// premultiplied texel of 0.5 grey at alpha 0.5, tinted white at alpha 0.5, gives 0.25 at alpha
// 0.25; the straight branch would multiply by the texel's alpha again and give a darker 0.125.
const char* FRAGMENT_UNLIT = R"(
uniform sampler2D u_Texture;
uniform vec4 u_Colour;
uniform float u_Premultiplied;
in vec2 v_Uv;
out vec4 o_Colour;
void main() {
    vec4 t = texture(u_Texture, v_Uv);
    vec4 c = t * u_Colour;
    // A picture of the 2-D pass (a world canvas) already holds premultiplied colour.
    vec4 premultiplied = t * vec4(u_Colour.rgb * u_Colour.a, u_Colour.a);
    o_Colour = mix(vec4(c.rgb * c.a, c.a), premultiplied, u_Premultiplied);
}
)";

// The camera's picture over the whole viewport, aspect-filled: u_UvScale is
// the share of the picture seen along each axis.
const char* VERTEX_BACKGROUND = R"(
uniform vec2 u_UvScale;
out vec2 v_Uv;
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
    gl_Position = vec4(p, 1.0, 1.0);
    // Rows are stored top first.
    v_Uv = vec2(0.5 + 0.5 * p.x * u_UvScale.x, 0.5 - 0.5 * p.y * u_UvScale.y);
}
)";

// Multiplies by alpha even though the background is drawn without blending, so that the frame
// buffer holds premultiplied colour like the clear colour does.
const char* FRAGMENT_BACKGROUND = R"(
uniform sampler2D u_Texture;
in vec2 v_Uv;
out vec4 o_Colour;
void main() {
    vec4 c = texture(u_Texture, v_Uv);
    o_Colour = vec4(c.rgb * c.a, c.a);
}
)";

// Positions arrive in world space, already turned towards the camera by DrawParticles, so there is
// no model matrix.
const char* VERTEX_PARTICLE = R"(
in vec3 a_Position;
in vec2 a_Uv;
in vec4 a_Colour;
uniform mat4 u_ViewProjection;
out vec2 v_Uv;
out vec4 v_Colour;
void main() {
    gl_Position = u_ViewProjection * vec4(a_Position, 1.0);
    v_Uv = a_Uv;
    v_Colour = a_Colour;
}
)";

// Without a texture a particle is a soft round spot.
const char* FRAGMENT_PARTICLE = R"(
uniform sampler2D u_Texture;
uniform float u_HasTexture;
uniform float u_Additive;
in vec2 v_Uv;
in vec4 v_Colour;
out vec4 o_Colour;
void main() {
    float r = length(v_Uv * 2.0 - 1.0);
    vec4 spot = vec4(1.0, 1.0, 1.0, clamp(1.0 - r, 0.0, 1.0));
    vec4 c = mix(spot, texture(u_Texture, vec2(v_Uv.x, 1.0 - v_Uv.y)), u_HasTexture) * v_Colour;
    // Additive: adds its light, leaves the coverage alone.
    o_Colour = vec4(c.rgb * c.a, c.a * (1.0 - u_Additive));
}
)";

// One triangle over the whole viewport, drawn at the far plane.
const char* VERTEX_GRADIENT = R"(
out float v_Height;
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
    gl_Position = vec4(p, 1.0, 1.0);
    v_Height = p.y * 0.5 + 0.5;
}
)";

// Mixes the colours before multiplying by alpha, so both uniforms are given with straight alpha.
const char* FRAGMENT_GRADIENT = R"(
uniform vec4 u_Top;
uniform vec4 u_Bottom;
in float v_Height;
out vec4 o_Colour;
void main() {
    vec4 c = mix(u_Bottom, u_Top, clamp(v_Height, 0.0, 1.0));
    o_Colour = vec4(c.rgb * c.a, c.a);
}
)";

// Uses only the position, the first attribute of the mesh layout, so the same vertex arrays serve
// the shadow pass and the visible one.
const char* VERTEX_DEPTH = R"(
in vec3 a_Position;
uniform mat4 u_Mvp;
void main() {
    gl_Position = u_Mvp * vec4(a_Position, 1.0);
}
)";

// Empty because the shadow frame buffer has no colour attachment; the depth is written without the
// shader's help.
const char* FRAGMENT_DEPTH = R"(
void main() {}
)";

// A sampler bound to a unit overrides the filter and wrap settings stored in the texture, so one
// texture can be drawn in different ways without being changed. The caller owns the returned name.
unsigned MakeSampler(GLint minFilter, GLint magFilter, GLint wrap) {
    GLuint sampler = 0;
    glGenSamplers(1, &sampler);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magFilter);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrap);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrap);
    return sampler;
}

// Turns a lookup into a comparison: the result is 1 where the reference depth is at most the
// stored depth, meaning lit, and 0 behind it. Clamping makes soft taps that fall past the border
// read the edge texels instead of wrapping to the other side.
unsigned MakeShadowSampler(GLint filter) {
    GLuint sampler = MakeSampler(filter, filter, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(sampler, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glSamplerParameteri(sampler, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    return sampler;
}

// Where the picture of an aspect-filled background is cut: the share of its
// width and height that the viewport shows.
glm::vec2 FillScale(float viewportAspect, float pictureAspect) {
    // Written as a negated comparison so that NaN as well as zero takes this way out and the whole
    // picture is shown.
    if (!(viewportAspect > 0) || !(pictureAspect > 0))
        return {1, 1};
    // The axis with too much picture is cut and the other is kept whole. A picture of aspect 2 in
    // a square viewport gives (0.5, 1), so u runs from 0.25 to 0.75; a 4:3 picture in a 16:9
    // viewport gives (1, 0.75).
    return pictureAspect > viewportAspect ? glm::vec2(viewportAspect / pictureAspect, 1)
                                          : glm::vec2(1, pictureAspect / viewportAspect);
}

// The mesh test here is what lets DrawShadowMap use the mesh of a casting item without checking it
// again. Transparency is not looked at, so a see-through Standard surface casts a full shadow.
bool Casts(const MeshDraw& draw) {
    return draw.castShadows && draw.mesh && draw.material.shader == DrawShader::Standard;
}

} // namespace

// The context that made these objects has to be current. GL ignores the name 0 on deletion, so
// this also works after an Initialise that stopped halfway.
GlScenePass::~GlScenePass() {
    for (unsigned program :
         {m_Lit.id, m_Unlit.id, m_Gradient.id, m_Depth.id, m_Background.id, m_Particle.id})
        glDeleteProgram(program);
    glDeleteBuffers(1, &m_Particle.vbo);
    glDeleteVertexArrays(1, &m_Particle.vao);
    for (unsigned sampler : {m_SamplerPicture, m_SamplerNearest, m_SamplerTarget,
                             m_SamplerShadowHard, m_SamplerShadowSoft})
        glDeleteSamplers(1, &sampler);
    glDeleteFramebuffers(1, &m_ShadowFramebuffer);
    glDeleteTextures(1, &m_ShadowTexture);
    glDeleteVertexArrays(1, &m_EmptyVao);
}

// Fills one struct for either fragment shader. A uniform that the linked program lacks gets
// location -1, and GL silently ignores writes to -1, so SetFrame and DrawMesh can set the whole
// list without asking which program is in use.
bool GlScenePass::Link(LitProgram& program, const std::string& header, const char* fragment,
                       std::string* error) {
    program.id = GlShaderProgram::Link(header, VERTEX_MESH, fragment,
                                       {"a_Position", "a_Normal", "a_Uv"}, error);
    if (!program.id)
        return false;
    auto at = [&](const char* name) { return glGetUniformLocation(program.id, name); };
    program.mvp = at("u_Mvp");
    program.model = at("u_Model");
    program.normalMatrix = at("u_NormalMatrix");
    program.lightViewProjection = at("u_LightViewProjection");
    program.normalOffset = at("u_NormalOffset");
    program.vFromBottom = at("u_VFromBottom");
    program.colour = at("u_Colour");
    program.emission = at("u_Emission");
    program.lightDirection = at("u_LightDirection");
    program.lightColour = at("u_LightColour");
    program.ambient = at("u_Ambient");
    program.cameraPosition = at("u_CameraPosition");
    program.cameraForward = at("u_CameraForward");
    program.orthographic = at("u_Orthographic");
    program.shadowMode = at("u_ShadowMode");
    program.shadowStrength = at("u_ShadowStrength");
    program.shadowRadius = at("u_ShadowRadius");
    program.shadowBias = at("u_ShadowBias");
    program.shadowSlopeLimit = at("u_ShadowSlopeLimit");
    program.premultiplied = at("u_Premultiplied");
    // glUniform1i writes to the program in use, so it has to be bound first. The unit numbers then
    // stay with the program and need no repeating per frame.
    glUseProgram(program.id);
    glUniform1i(at("u_Texture"), MainUnit);
    glUniform1i(at("u_ShadowMap"), ShadowUnit);
    return true;
}

// Stops at the first failure and returns false, leaving what was already created to the
// destructor.
bool GlScenePass::Initialise(const std::string& header, std::string* error) {
    if (!Link(m_Lit, header, FRAGMENT_LIT, error) || !Link(m_Unlit, header, FRAGMENT_UNLIT, error))
        return false;
    m_Gradient.id = GlShaderProgram::Link(header, VERTEX_GRADIENT, FRAGMENT_GRADIENT, {}, error);
    m_Depth.id = GlShaderProgram::Link(header, VERTEX_DEPTH, FRAGMENT_DEPTH, {"a_Position"}, error);
    if (!m_Gradient.id || !m_Depth.id)
        return false;
    m_Gradient.top = glGetUniformLocation(m_Gradient.id, "u_Top");
    m_Gradient.bottom = glGetUniformLocation(m_Gradient.id, "u_Bottom");
    m_Depth.mvp = glGetUniformLocation(m_Depth.id, "u_Mvp");
    // A core profile refuses to draw without a bound vertex array, even when the vertex shader
    // works from gl_VertexID alone as the full-screen triangles do.
    glGenVertexArrays(1, &m_EmptyVao);
    if (!InitialiseExtras(header, error))
        return false;

    // Pictures on blocks stay crisp at a slant and repeat past 1.
    m_SamplerPicture = MakeSampler(GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_REPEAT);
    if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
        epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")) {
        // Starts at 1, which means no anisotropy, in case the query leaves it untouched. The limit
        // is then capped at 8: a driver offering 16 gets 8, one offering 4 gets 4.
        GLfloat most = 1.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
        glSamplerParameterf(m_SamplerPicture, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(most, 8.0f));
    }
    m_SamplerNearest = MakeSampler(GL_NEAREST, GL_NEAREST, GL_REPEAT);
    m_SamplerTarget = MakeSampler(GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE); // no mip chain
    m_SamplerShadowHard = MakeShadowSampler(GL_NEAREST);
    m_SamplerShadowSoft = MakeShadowSampler(GL_LINEAR); // each tap a 2x2 compare
    // A map always exists, so the shadow sampler never meets a colour texture.
    EnsureShadowMap(1);
    glUseProgram(0);
    // GL keeps an error until it is read, so this single check covers the set-up calls above; an
    // error still pending from before Initialise would be reported here too.
    if (glGetError() != GL_NO_ERROR) {
        if (error)
            *error = "GL error while setting up the 3-D pass";
        return false;
    }
    return true;
}

// Sets up the background and particle programs and the particle vertex layout. Both links are
// tried before either result is checked.
bool GlScenePass::InitialiseExtras(const std::string& header, std::string* error) {
    m_Background.id =
        GlShaderProgram::Link(header, VERTEX_BACKGROUND, FRAGMENT_BACKGROUND, {}, error);
    m_Particle.id = GlShaderProgram::Link(header, VERTEX_PARTICLE, FRAGMENT_PARTICLE,
                                          {"a_Position", "a_Uv", "a_Colour"}, error);
    if (!m_Background.id || !m_Particle.id)
        return false;
    m_Background.uvScale = glGetUniformLocation(m_Background.id, "u_UvScale");
    glUseProgram(m_Background.id);
    glUniform1i(glGetUniformLocation(m_Background.id, "u_Texture"), MainUnit);
    m_Particle.viewProjection = glGetUniformLocation(m_Particle.id, "u_ViewProjection");
    m_Particle.hasTexture = glGetUniformLocation(m_Particle.id, "u_HasTexture");
    m_Particle.additive = glGetUniformLocation(m_Particle.id, "u_Additive");
    glUseProgram(m_Particle.id);
    glUniform1i(glGetUniformLocation(m_Particle.id, "u_Texture"), MainUnit);
    glGenVertexArrays(1, &m_Particle.vao);
    glGenBuffers(1, &m_Particle.vbo);
    glBindVertexArray(m_Particle.vao);
    // The buffer must be bound before the pointers are set, because glVertexAttribPointer records
    // the current buffer in the vertex array. DrawParticles later resizes that same buffer name,
    // so the layout stays valid.
    glBindBuffer(GL_ARRAY_BUFFER, m_Particle.vbo);
    glEnableVertexAttribArray(0);
    // Indices 0, 1 and 2 follow the order of the attribute names given to Link above; change both
    // together.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex),
                          reinterpret_cast<const void*>(offsetof(ParticleVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex),
                          reinterpret_cast<const void*>(offsetof(ParticleVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex),
                          reinterpret_cast<const void*>(offsetof(ParticleVertex, colour)));
    glBindVertexArray(0);
    return true;
}

// Does nothing while the size stays the same, so a steady scene allocates no storage per frame.
// When it does work, it leaves the shadow frame buffer bound and the texture on whichever unit is
// active.
void GlScenePass::EnsureShadowMap(int size) {
    if (m_ShadowTexture && m_ShadowSize == size)
        return;
    if (!m_ShadowTexture) {
        glGenTextures(1, &m_ShadowTexture);
        glGenFramebuffers(1, &m_ShadowFramebuffer);
    }
    glBindTexture(GL_TEXTURE_2D, m_ShadowTexture);
    // Replaces the storage under the same texture name. Its contents are undefined until
    // DrawShadowMap clears it.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, m_ShadowFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_ShadowTexture, 0);
    // With depth as the sole attachment, drawing and reading colour are switched off; desktop GL
    // versions may otherwise call the frame buffer incomplete.
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    m_ShadowSize = size;
}

// Expects a successful Initialise. The order matters: the shadow pass changes frame buffer,
// viewport and scissor, so the caller's target is bound after it, and backdrops come before meshes
// because they ignore depth.
void GlScenePass::Draw(const RenderScene& scene, const int viewport[4], unsigned framebuffer) {
    m_LastShadowPasses = 0;
    m_LastShadowCasters = 0;
    m_Current = nullptr;
    m_ViewProjection = scene.camera.projection * scene.camera.view;
    // Item i describes draw i for the rest of the frame; the shadow pass and the mesh loop both
    // rely on matching indices.
    m_Items.resize(scene.draws.size());
    for (std::size_t i = 0; i < scene.draws.size(); ++i) {
        const MeshDraw& draw = scene.draws[i];
        ShadowFrustum::Item& item = m_Items[i];
        // A draw without a mesh, such as a gradient, gets default bounds and is marked neither
        // visible nor casting, so it never reaches DrawMesh or the shadow loop.
        item.bounds = draw.mesh ? WorldBounds::OfMesh(*draw.mesh, draw.model) : WorldBounds{};
        item.visible = draw.mesh && ShadowFrustum::Visible(m_ViewProjection, item.bounds);
        item.casts = Casts(draw);
        item.receives = draw.receiveShadows && draw.material.shader == DrawShader::Standard;
    }
    // The shadow pass runs only if the light has shadows and gives light. m_Fit belongs to this
    // frame only when the result is true, which is why later uses of it are guarded.
    const bool shadowed = scene.light.shadows != LightShadows::None && scene.light.intensity > 0 &&
                          DrawShadowMap(scene, m_Fit);

    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    // glClear pays no heed to the viewport but does obey the scissor box, so this keeps a camera
    // covering part of the target from wiping the rest.
    glEnable(GL_SCISSOR_TEST);
    glScissor(viewport[0], viewport[1], viewport[2], viewport[3]);
    GLbitfield clear = scene.camera.clearDepthBuffer ? GL_DEPTH_BUFFER_BIT : 0;
    if (scene.camera.clearColourBuffer) {
        const glm::vec4 c = scene.camera.clearColour;
        // The clear colour is premultiplied to match the shaders: (1, 0.5, 0) at alpha 0.5 is
        // stored as (0.5, 0.25, 0, 0.5).
        const float a = std::clamp(c.a, 0.0f, 1.0f);
        glClearColor(c.r * a, c.g * a, c.b * a, a);
        clear |= GL_COLOR_BUFFER_BIT;
    }
    // glClear also obeys the depth mask; with writes still off, the depth buffer would keep its
    // old contents.
    glDepthMask(GL_TRUE);
    if (clear)
        glClear(clear);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);

    // A camera that does not clear colour draws over an earlier picture, which a background would
    // cover.
    if (scene.camera.background && scene.camera.clearColourBuffer)
        DrawBackground(scene.camera.background, viewport);
    // Gradients are painted in scene order straight after the background and skip the visibility
    // test, since they fill the viewport.
    for (const MeshDraw& draw : scene.draws)
        if (draw.material.shader == DrawShader::Gradient)
            DrawGradient(draw);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // The map is bound even in a frame without shadows, because the lit program still declares the
    // shadow sampler and expects a depth texture on its unit.
    glActiveTexture(GL_TEXTURE0 + ShadowUnit);
    glBindTexture(GL_TEXTURE_2D, m_ShadowTexture);
    glBindSampler(ShadowUnit, scene.light.shadows == LightShadows::Soft ? m_SamplerShadowSoft
                                                                        : m_SamplerShadowHard);
    glActiveTexture(GL_TEXTURE0 + MainUnit);
    // Opaque meshes go first so that their depth hides what lies behind them; transparent ones
    // then blend over the result. Neither pass sorts, so blended meshes overlap in the order the
    // scene lists them.
    for (int pass = 0; pass < 2; ++pass) {
        const bool transparentPass = pass == 1;
        if (transparentPass)
            glEnable(GL_BLEND); // premultiplied, as the 2-D pass set it up
        for (std::size_t i = 0; i < scene.draws.size(); ++i) {
            const MeshDraw& draw = scene.draws[i];
            if (draw.material.shader == DrawShader::Gradient ||
                draw.material.transparent != transparentPass || !m_Items[i].visible)
                continue;
            // A mesh samples the map only if the map was drawn this frame and the mesh itself
            // receives shadows.
            DrawMesh(scene, draw, shadowed && m_Items[i].receives);
        }
    }
    // Particles come last: meshes already drawn with depth can hide them, while they write no
    // depth themselves.
    for (const ParticleDraw& batch : scene.particles)
        DrawParticles(scene, batch);

    // Puts back the depth, culling and winding state for whatever draws next. Blending and the
    // scissor test stay on. The samplers are unbound because they would go on overriding the
    // settings of later textures on these units.
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glBindSampler(MainUnit, 0);
    glBindSampler(ShadowUnit, 0);
    glActiveTexture(GL_TEXTURE0);
}

// Returns false when no light frustum can be fitted, before touching any GL state; Draw then
// treats the frame as unshadowed. On success, fit holds the matrix and scales that SetFrame and
// DrawMesh use.
bool GlScenePass::DrawShadowMap(const RenderScene& scene, ShadowFrustum::Fit& fit) {
    const int size = std::clamp(scene.light.shadowMapSize, MinShadowMap, MaxShadowMap);
    if (!ShadowFrustum::FitLight(scene.camera, scene.light.direction, m_Items, size, fit))
        return false;
    EnsureShadowMap(size);
    glBindFramebuffer(GL_FRAMEBUFFER, m_ShadowFramebuffer);
    glViewport(0, 0, size, size);
    // The scissor box may still be that of an earlier camera and would cut both the clear and the
    // casters.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE); // open meshes (quads) cast too
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes stored depths away from the light, by 1.5 times the polygon's depth slope plus two of
    // the smallest depth steps, so that a surface is less likely to shadow itself.
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(m_Depth.id);
    for (std::size_t i = 0; i < scene.draws.size(); ++i) {
        const MeshDraw& draw = scene.draws[i];
        // Tested against the light's frustum, not the camera's: a mesh outside the picture can
        // still throw its shadow into it.
        if (!m_Items[i].casts || !ShadowFrustum::Visible(fit.viewProjection, m_Items[i].bounds))
            continue;
        auto* mesh = m_Renderer.MeshFor(draw.mesh);
        glm::mat4 mvp = fit.viewProjection * draw.model;
        glUniformMatrix4fv(m_Depth.mvp, 1, GL_FALSE, glm::value_ptr(mvp));
        glBindVertexArray(mesh->vao);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh->indexCount), GL_UNSIGNED_INT,
                       nullptr);
        ++m_Renderer.m_DrawCalls;
        ++m_LastShadowCasters;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    // Besides being a statistic, this tells DrawMesh that m_Fit may be used in this frame.
    m_LastShadowPasses = 1;
    return true;
}

void GlScenePass::DrawGradient(const MeshDraw& draw) {
    // Over the camera's clear colour by the gradient's alpha: colours not yet
    // given (transparent) show the camera's background instead of black.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    // The source colour is already multiplied by its alpha, hence GL_ONE. The transparent mesh
    // pass sets no blend function of its own.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(m_Gradient.id);
    glUniform4fv(m_Gradient.top, 1, glm::value_ptr(draw.material.topColour));
    glUniform4fv(m_Gradient.bottom, 1, glm::value_ptr(draw.material.bottomColour));
    glBindVertexArray(m_EmptyVao);
    // Vertices 0, 1 and 2 become (-1, -1), (3, -1) and (-1, 3), a triangle whose clipped part is
    // exactly the viewport.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDisable(GL_BLEND);
    ++m_Renderer.m_DrawCalls;
    // Another program is now in use, so the next DrawMesh must bind its own again.
    m_Current = nullptr;
}

void GlScenePass::DrawBackground(const std::shared_ptr<const TextureSource>& source,
                                 const int viewport[4]) {
    const TextureSource& picture = *source;
    const unsigned texture = m_Renderer.TextureFor(source);
    // Without a GL texture the clear colour simply stays visible.
    if (!texture)
        return;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glUseProgram(m_Background.id);
    // The lower limit of 1 on the heights avoids a division by zero.
    const glm::vec2 scale = FillScale(
        static_cast<float>(viewport[2]) / static_cast<float>(std::max(viewport[3], 1)),
        static_cast<float>(picture.Width()) / static_cast<float>(std::max(picture.Height(), 1)));
    glUniform2f(m_Background.uvScale, scale.x, scale.y);
    glActiveTexture(GL_TEXTURE0 + MainUnit);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindSampler(MainUnit, m_SamplerTarget); // level 0 alone, clamped
    glBindVertexArray(m_EmptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++m_Renderer.m_DrawCalls;
    m_Current = nullptr;
}

// Builds two triangles per quad on the CPU and sends the batch in one draw call. Quads are not
// sorted, so they blend in the order of the list.
void GlScenePass::DrawParticles(const RenderScene& scene, const ParticleDraw& batch) {
    if (!batch.particles || batch.particles->empty())
        return;
    // Camera-facing squares: the view's right and up axes in world space.
    const glm::vec3 right{scene.camera.view[0][0], scene.camera.view[1][0],
                          scene.camera.view[2][0]};
    const glm::vec3 up{scene.camera.view[0][1], scene.camera.view[1][1], scene.camera.view[2][1]};
    m_ParticleVertices.clear();
    for (const ParticleQuad& quad : *batch.particles) {
        // Half the size goes to either side of the centre: a quad of size 2 reaches 1 along right
        // and 1 along up.
        const glm::vec3 r = right * (quad.size * 0.5f), u = up * (quad.size * 0.5f);
        const glm::vec3 corners[4] = {quad.centre - r - u, quad.centre + r - u, quad.centre + r + u,
                                      quad.centre - r + u};
        const glm::vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        // Two triangles sharing the diagonal from corner 0 to corner 2, six vertices per particle.
        for (int k : {0, 1, 2, 0, 2, 3})
            m_ParticleVertices.push_back({corners[k], uvs[k], quad.colour});
    }
    unsigned texture = batch.texture ? m_Renderer.TextureFor(batch.texture) : 0;
    glUseProgram(m_Particle.id);
    m_Current = nullptr;
    glUniformMatrix4fv(m_Particle.viewProjection, 1, GL_FALSE, glm::value_ptr(m_ViewProjection));
    glUniform1f(m_Particle.hasTexture, texture ? 1.0f : 0.0f);
    glUniform1f(m_Particle.additive, batch.additive ? 1.0f : 0.0f);
    glActiveTexture(GL_TEXTURE0 + MainUnit);
    // The shader samples the texture even when u_HasTexture is 0, so something valid is bound; the
    // mix then discards it in favour of the round spot.
    glBindTexture(GL_TEXTURE_2D, texture ? texture : m_Renderer.m_White);
    glBindSampler(MainUnit, m_SamplerTarget);
    glEnable(GL_DEPTH_TEST);
    // Particles are still tested against the scene's depth, but must not hide one another or later
    // batches.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Premultiplied colour either way; additive output carries no coverage.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(m_Particle.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_Particle.vbo);
    const auto bytes = static_cast<GLsizeiptr>(m_ParticleVertices.size() * sizeof(ParticleVertex));
    // The buffer only grows. After a batch of 100 quads, one of 40 reuses the storage and
    // overwrites its first part, and the draw count keeps the old remainder out.
    if (bytes > m_ParticleBufferBytes) {
        glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
        m_ParticleBufferBytes = bytes;
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, m_ParticleVertices.data());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(m_ParticleVertices.size()));
    glBindVertexArray(0);
    ++m_Renderer.m_DrawCalls;
}

// Sets what stays the same for a whole frame. DrawMesh calls it on a change of program, as
// uniforms belong to the program and the other one may still hold an earlier frame's values.
void GlScenePass::SetFrame(const LitProgram& program, const RenderScene& scene, bool shadowed) {
    const glm::mat4 cameraWorld = glm::inverse(scene.camera.view);
    // The last column of the inverse view matrix is the camera's place in the world; its forward
    // direction is the view's negative z axis turned into world space.
    const glm::vec3 position{cameraWorld[3]};
    const glm::vec3 forward = glm::normalize(glm::mat3(cameraWorld) * glm::vec3(0, 0, -1));
    // This element is 1 in an orthographic projection and 0 in a perspective one. The shader then
    // uses one eye direction for the whole picture instead of one per point.
    const bool orthographic = scene.camera.projection[3][3] == 1.0f;
    const glm::vec3 lightColour = scene.light.colour * scene.light.intensity;
    glUniform3fv(program.lightDirection, 1, glm::value_ptr(scene.light.direction));
    glUniform3fv(program.lightColour, 1, glm::value_ptr(lightColour));
    glUniform3fv(program.ambient, 1, glm::value_ptr(scene.ambient));
    glUniform3fv(program.cameraPosition, 1, glm::value_ptr(position));
    glUniform3fv(program.cameraForward, 1, glm::value_ptr(forward));
    glUniform1f(program.orthographic, orthographic ? 1.0f : 0.0f);
    glUniform1f(program.shadowStrength, shadowed ? scene.light.shadowStrength : 0.0f);
    glUniform1f(program.shadowRadius, SoftRadius);
    // About one texel of depth, on top of the slope offset of the shadow pass.
    glUniform1f(program.shadowBias, shadowed ? m_Fit.texelSize / m_Fit.depthRange : 0.0f);
    // A face seen nearly edge-on by the light rises at most this steeply
    // (map depth per map width): about five times its footprint.
    glUniform1f(program.shadowSlopeLimit,
                shadowed
                    ? 5.0f * m_Fit.texelSize * static_cast<float>(m_ShadowSize) / m_Fit.depthRange
                    : 0.0f);
    glUniformMatrix4fv(program.lightViewProjection, 1, GL_FALSE,
                       glm::value_ptr(shadowed ? m_Fit.viewProjection : glm::mat4(1.0f)));
}

// Binds to the active unit, which the caller must have set to MainUnit. vFromBottom tells the
// caller which way up the rows are stored.
void GlScenePass::BindTexture(const DrawMaterial& material, bool& vFromBottom) {
    unsigned texture = 0;
    unsigned sampler = m_SamplerPicture;
    vFromBottom = false;
    if (material.texture) {
        texture = m_Renderer.TextureFor(material.texture);
        if (material.texture->SourceKind() == TextureSource::Kind::Target) {
            // Takes precedence over the texture's own filter setting, so a target is sampled
            // linearly and clamped even if it asks for Nearest.
            sampler = m_SamplerTarget;
            vFromBottom = true; // targets are stored bottom row first
        } else if (material.texture->SamplingFilter() == TextureSource::Filter::Nearest) {
            sampler = m_SamplerNearest;
        }
    }
    // White leaves the material's colour unchanged when multiplied, so a mesh with no usable
    // texture shows its plain colour.
    glBindTexture(GL_TEXTURE_2D, texture ? texture : m_Renderer.m_White);
    glBindSampler(MainUnit, texture ? sampler : m_SamplerNearest);
}

// Needs a draw with a mesh, and m_ViewProjection, m_Fit and the shadow map already set up by Draw.
void GlScenePass::DrawMesh(const RenderScene& scene, const MeshDraw& draw, bool shadowed) {
    const bool lit = draw.material.shader == DrawShader::Standard;
    const LitProgram& program = lit ? m_Lit : m_Unlit;
    if (m_Current != &program) {
        glUseProgram(program.id);
        // Passes the frame's shadow state, not this mesh's. Otherwise a first mesh that receives
        // no shadows would set the strength to 0 for those after it, since SetFrame is not run
        // again while the program stays the same.
        SetFrame(program, scene, m_LastShadowPasses > 0);
        m_Current = &program;
    }
    if (lit) {
        // A mirroring transform turns the winding round.
        const float det = glm::determinant(glm::mat3(scene.camera.view * draw.model));
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(det < 0 ? GL_CW : GL_CCW);
    } else {
        glDisable(GL_CULL_FACE); // effects are seen from either side
    }
    // Standard surfaces keep writing depth in the blended queue; effects do not.
    glDepthMask(lit || !draw.material.transparent ? GL_TRUE : GL_FALSE);

    auto* mesh = m_Renderer.MeshFor(draw.mesh);
    const glm::mat4 mvp = m_ViewProjection * draw.model;
    // Keeps normals perpendicular under uneven scaling: a scale of (2, 1, 1) multiplies normals by
    // (0.5, 1, 1), and the vertex shader restores their length. The model matrix must be
    // invertible.
    const glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(draw.model));
    glUniformMatrix4fv(program.mvp, 1, GL_FALSE, glm::value_ptr(mvp));
    glUniformMatrix4fv(program.model, 1, GL_FALSE, glm::value_ptr(draw.model));
    glUniformMatrix3fv(program.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
    glUniform4fv(program.colour, 1, glm::value_ptr(draw.material.colour));
    glUniform3fv(program.emission, 1, glm::value_ptr(draw.material.emission));
    // The values are those Shadow() tests: 0 for none, 1 for a single comparison, 2 for the
    // twelve-tap disc. This is how a mesh opts out while the frame's shadow uniforms stay in
    // place.
    const int mode = !shadowed ? 0 : scene.light.shadows == LightShadows::Soft ? 2 : 1;
    glUniform1i(program.shadowMode, mode);
    // One and a half shadow texels in world units, so the offset shrinks as the map gets finer.
    glUniform1f(program.normalOffset, shadowed ? m_Fit.texelSize * 1.5f : 0.0f);
    bool vFromBottom = false;
    BindTexture(draw.material, vFromBottom);
    glUniform1f(program.vFromBottom, vFromBottom ? 1.0f : 0.0f);
    glUniform1f(program.premultiplied, draw.material.premultiplied ? 1.0f : 0.0f);
    glBindVertexArray(mesh->vao);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh->indexCount), GL_UNSIGNED_INT, nullptr);
    ++m_Renderer.m_DrawCalls;
}

} // namespace Engine
