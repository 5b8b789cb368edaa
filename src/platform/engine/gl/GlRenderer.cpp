/*
 * Turns draw lists into OpenGL calls and owns the GL objects this takes. DrawFrame and
 * DrawToTarget both go through DrawList2D, which walks the commands, gathers quads in m_Vertices,
 * m_Indices and m_Batches, and has Flush send them. A scene command flushes the pending quads
 * before the scene pass runs, so drawing follows list order. Textures and meshes are uploaded on
 * first use, cached by id and revision, and dropped once their source has expired. Frames are
 * drawn offscreen, where ReadPixels can fetch them, and copied to the window if there is one.
 */
#include "platform/engine/gl/GlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include <epoxy/gl.h>

#include "platform/engine/gl/GlScenePass.h"
#include "platform/engine/gl/GlShaderProgram.h"
#include "platform/engine/render/Font.h"
#include "platform/engine/render/TextLayout.h"

namespace Engine {

namespace {

constexpr float MODE_TEXTURE = 0;
constexpr float MODE_GLYPH = 1;
constexpr float MODE_SHAPE = 2;

// Maps pixels with the origin at the top left to clip space, where y points up. On an 800 wide
// viewport x = 200 becomes -0.5, and y = 0 becomes 1, the top edge.
const char* VERTEX_2D = R"(
in vec2 a_Position;
in vec2 a_Uv;
in vec4 a_Colour;
in vec2 a_Local;
in vec4 a_Shape;
in float a_Mode;
uniform vec2 u_Viewport;
out vec2 v_Uv;
out vec4 v_Colour;
out vec2 v_Local;
out vec4 v_Shape;
out float v_Mode;
void main() {
    gl_Position = vec4(a_Position.x / u_Viewport.x * 2.0 - 1.0,
                       1.0 - a_Position.y / u_Viewport.y * 2.0, 0.0, 1.0);
    v_Uv = a_Uv;
    v_Colour = a_Colour;
    v_Local = a_Local;
    v_Shape = a_Shape;
    v_Mode = a_Mode;
}
)";

// One shader serves all three modes, so mixed quads can share a draw call. RoundedBox gives the
// signed distance to the outline in pixels, negative inside. Coverage falls from 1 to 0 over the
// pixel around the edge and is 0.5 on it. A border width in v_Shape.w cuts away the inside as
// well: with width 2, coverage is back to 0.5 at distance -2 and 0 at -3.
const char* FRAGMENT_2D = R"(
uniform sampler2D u_Texture;
uniform sampler2D u_Atlas;
in vec2 v_Uv;
in vec4 v_Colour;
in vec2 v_Local;
in vec4 v_Shape;
in float v_Mode;
out vec4 o_Colour;
float RoundedBox(vec2 p, vec2 halfSize, float radius) {
    vec2 q = abs(p) - halfSize + radius;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
}
void main() {
    if (v_Mode < 0.5) {
        vec4 t = texture(u_Texture, v_Uv);
        o_Colour = vec4(t.rgb * t.a, t.a) * v_Colour;
    } else if (v_Mode < 1.5) {
        o_Colour = v_Colour * texture(u_Atlas, v_Uv).r;
    } else {
        float d = RoundedBox(v_Local, v_Shape.xy, v_Shape.z);
        float coverage = clamp(0.5 - d, 0.0, 1.0);
        if (v_Shape.w > 0.0)
            coverage *= clamp(0.5 + d + v_Shape.w, 0.0, 1.0);
        o_Colour = v_Colour * coverage;
    }
}
)";

// Scales colour by the final alpha, as the blend function in DrawList2D expects: (1, 0.5, 0, 0.5)
// at opacity 0.5 becomes (0.25, 0.125, 0, 0.25).
glm::vec4 Premultiply(glm::vec4 c, float opacity) {
    float a = std::clamp(c.a * opacity, 0.0f, 1.0f);
    return {c.r * a, c.g * a, c.b * a, a};
}

// A colour buffer with depth that quads can sample; deletes its GL objects
// only while the renderer (and so the context) that made it lives.
class GlRenderTarget final : public RenderTarget {
public:
    // Needs a current context, and leaves the new framebuffer bound; CreateRenderTarget binds the
    // screen buffer again and checks complete.
    GlRenderTarget(int width, int height, std::weak_ptr<int> alive)
        : m_Width(width), m_Height(height), m_Alive(std::move(alive)) {
        glGenTextures(1, &colour);
        glBindTexture(GL_TEXTURE_2D, colour);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    ~GlRenderTarget() override {
        // Once the renderer has dropped its token the names mean nothing any more, so they are not
        // passed to GL.
        if (m_Alive.expired())
            return;
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(1, &depth);
        glDeleteTextures(1, &colour);
    }
    int Width() const override { return m_Width; }
    int Height() const override { return m_Height; }
    bool BelongsTo(const std::shared_ptr<int>& alive) const {
        // Tells this renderer's targets from another's. The expired test matters because a dead
        // token locks to null, which would equal an empty alive pointer.
        return !m_Alive.expired() && m_Alive.lock() == alive;
    }

    GLuint framebuffer{0};
    GLuint colour{0};
    GLuint depth{0};
    bool complete{false};

private:
    int m_Width;
    int m_Height;
    std::weak_ptr<int> m_Alive;
};

// Swaps rows from the outside in, since GL stores the bottom row first and images the top row
// first. With an odd height the middle row stays where it is. Pixels must hold width * height * 4
// bytes.
void FlipRows(std::vector<std::uint8_t>& pixels, int width, int height) {
    std::size_t stride = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> row(stride);
    for (int y = 0; y < height / 2; ++y) {
        std::uint8_t* a = &pixels[static_cast<std::size_t>(y) * stride];
        std::uint8_t* b = &pixels[static_cast<std::size_t>(height - 1 - y) * stride];
        std::memcpy(row.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, row.data(), stride);
    }
}

} // namespace

// The scene pass gets a reference to this renderer, so the renderer must outlive it. Setup that
// can fail waits for Initialise.
GlRenderer::GlRenderer(std::unique_ptr<GlContext> context)
    : m_Context(std::move(context)), m_ScenePass(std::make_unique<GlScenePass>(*this)) {}

GlRenderer::~GlRenderer() {
    // Deletion acts on the current context, so ours must be current before any name is freed. The
    // context itself goes last, as a member, after this body has run.
    m_Context->MakeCurrent();
    m_AliveToken.reset(); // render targets still held elsewhere stop touching GL
    // The scene pass is destroyed here rather than with the members, while the context is known to
    // exist and the renderer it refers to is still whole.
    m_ScenePass.reset();
    for (auto& [id, texture] : m_Textures)
        glDeleteTextures(1, &texture.name);
    for (auto& [id, mesh] : m_Meshes) {
        glDeleteVertexArrays(1, &mesh.vao);
        glDeleteBuffers(1, &mesh.vbo);
        glDeleteBuffers(1, &mesh.ibo);
    }
    // GL ignores the name 0 in these calls, so objects that were never created need no test.
    glDeleteTextures(1, &m_White);
    glDeleteTextures(1, &m_AtlasTexture);
    glDeleteTextures(1, &m_ScreenColour);
    glDeleteRenderbuffers(1, &m_ScreenDepth);
    glDeleteFramebuffers(1, &m_ScreenFramebuffer);
    glDeleteBuffers(1, &m_Vbo);
    glDeleteBuffers(1, &m_Ibo);
    glDeleteVertexArrays(1, &m_Vao);
    glDeleteProgram(m_Program2D);
}

// Takes ownership of the context even on failure: it is destroyed along with the half-built
// renderer, or on return if it could not be made current.
std::unique_ptr<GlRenderer> GlRenderer::Create(std::unique_ptr<GlContext> context, int width,
                                               int height, std::string* error) {
    if (!context || !context->MakeCurrent()) {
        if (error)
            *error = "no current GL context";
        return nullptr;
    }
    std::unique_ptr<GlRenderer> renderer(new GlRenderer(std::move(context)));
    if (!renderer->Initialise(width, height, error))
        return nullptr;
    return renderer;
}

// Builds the shaders, buffers and fixed textures; needs a current context. After a false return
// the renderer is only fit to be destroyed, as Create does.
bool GlRenderer::Initialise(int width, int height, std::string* error) {
    int version = epoxy_gl_version();
    bool gles = !epoxy_is_desktop_gl();
    // epoxy packs the version as major * 10 + minor, so 3.1 arrives as 31 and the message splits
    // it again.
    if ((gles && version < 30) || (!gles && version < 33)) {
        if (error)
            *error = "OpenGL ES 3.0 or OpenGL 3.3 is needed, the context offers " +
                     std::to_string(version / 10) + "." + std::to_string(version % 10);
        return false;
    }
    // The shader sources have no #version line because it differs between the two APIs. ES also
    // needs a default float precision for fragment shaders.
    std::string header = gles ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
    m_Program2D = GlShaderProgram::Link(
        header, VERTEX_2D, FRAGMENT_2D,
        {"a_Position", "a_Uv", "a_Colour", "a_Local", "a_Shape", "a_Mode"}, error);
    if (!m_Program2D || !m_ScenePass->Initialise(header, error))
        return false;
    // Sampler uniforms can be set only while their program is in use. The units match those in
    // begin2D: pictures on 0, the glyph atlas on 1.
    glUseProgram(m_Program2D);
    glUniform1i(glGetUniformLocation(m_Program2D, "u_Texture"), 0);
    glUniform1i(glGetUniformLocation(m_Program2D, "u_Atlas"), 1);
    m_ViewportLocation = glGetUniformLocation(m_Program2D, "u_Viewport");

    glGenVertexArrays(1, &m_Vao);
    // The vertex array records the index buffer and attribute layout bound below, so Flush only
    // has to bind m_Vao to get them back.
    glBindVertexArray(m_Vao);
    glGenBuffers(1, &m_Vbo);
    glGenBuffers(1, &m_Ibo);
    glBindBuffer(GL_ARRAY_BUFFER, m_Vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_Ibo);
    struct Attribute {
        int size;
        std::size_t offset;
    };
    // The entries follow the order of the names given to Link. The fifth covers four neighbouring
    // floats from halfW on: half width, half height, radius and border, which the shader reads as
    // a_Shape.
    const Attribute attributes[] = {{2, offsetof(Vertex, x)},     {2, offsetof(Vertex, u)},
                                    {4, offsetof(Vertex, r)},     {2, offsetof(Vertex, localX)},
                                    {4, offsetof(Vertex, halfW)}, {1, offsetof(Vertex, mode)}};
    for (GLuint i = 0; i < 6; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, attributes[i].size, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(attributes[i].offset));
    }
    glBindVertexArray(0);

    // Bound by Flush for batches without a picture, so that the texture sampler has a valid
    // texture even when no quad reads it.
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &m_White);
    glBindTexture(GL_TEXTURE_2D, m_White);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glGenTextures(1, &m_AtlasTexture);
    glBindTexture(GL_TEXTURE_2D, m_AtlasTexture);
    // The atlas has one byte per pixel, so its rows need not be multiples of GL's default
    // alignment of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, m_Atlas.Size(), m_Atlas.Size(), 0, GL_RED,
                 GL_UNSIGNED_BYTE, m_Atlas.Pixels().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    m_AtlasRevision = m_Atlas.Revision();

    // Resize only records the size that EnsureScreenBuffer reads. The latter leaves the screen
    // framebuffer bound, which the status check depends on.
    Resize(width, height);
    EnsureScreenBuffer();
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        if (error)
            *error = "the offscreen frame buffer is incomplete";
        return false;
    }
    // GL errors stay pending until they are read, so one test here covers the setup calls above.
    if (GLenum code = glGetError(); code != GL_NO_ERROR) {
        if (error)
            *error = "GL error " + std::to_string(code) + " while setting up";
        return false;
    }
    return true;
}

// Needs a current context; a null answer from glGetString shows as "?".
std::string GlRenderer::Description() const {
    auto text = [](GLenum name) {
        const GLubyte* value = glGetString(name);
        return value ? std::string(reinterpret_cast<const char*>(value)) : std::string("?");
    };
    return text(GL_RENDERER) + " / " + text(GL_VERSION);
}

// Sizes below 1 become 1, so the buffer and the shader's division by the viewport never see zero.
// GL storage changes later, in EnsureScreenBuffer.
void GlRenderer::Resize(int width, int height) {
    m_Size = {std::max(1, width), std::max(1, height)};
}

// Makes the offscreen buffer match m_Size and leaves it bound on both paths. Needs a current
// context.
void GlRenderer::EnsureScreenBuffer() {
    if (m_ScreenFramebuffer && m_ScreenBufferSize == m_Size) {
        glBindFramebuffer(GL_FRAMEBUFFER, m_ScreenFramebuffer);
        return;
    }
    // Names are generated once. A resize gives the same texture and renderbuffer new storage, so
    // the old contents are lost.
    if (!m_ScreenFramebuffer) {
        glGenFramebuffers(1, &m_ScreenFramebuffer);
        glGenTextures(1, &m_ScreenColour);
        glGenRenderbuffers(1, &m_ScreenDepth);
    }
    glBindTexture(GL_TEXTURE_2D, m_ScreenColour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, m_Size.x, m_Size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindRenderbuffer(GL_RENDERBUFFER, m_ScreenDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, m_Size.x, m_Size.y);
    glBindFramebuffer(GL_FRAMEBUFFER, m_ScreenFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_ScreenColour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_ScreenDepth);
    m_ScreenBufferSize = m_Size;
}

void GlRenderer::DrawFrame(const DrawList& list) {
    m_Context->MakeCurrent();
    EnsureScreenBuffer();
    DrawList2D(list, Surface{m_ScreenFramebuffer, m_Size.x, m_Size.y}, ClearColour());
    if (m_Context->HasWindow()) {
        glm::ivec2 drawable = m_Context->DrawableSize();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_ScreenFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // The scissor test would also limit the blit, so it has to be off.
        glDisable(GL_SCISSOR_TEST);
        // The window's drawable may differ in size from the frame. Equal sizes are copied pixel
        // for pixel; otherwise linear filtering smooths the scaling.
        glBlitFramebuffer(0, 0, m_Size.x, m_Size.y, 0, 0, drawable.x, drawable.y,
                          GL_COLOR_BUFFER_BIT, drawable == m_Size ? GL_NEAREST : GL_LINEAR);
        m_Context->SwapBuffers();
        glBindFramebuffer(GL_FRAMEBUFFER, m_ScreenFramebuffer);
    }
    // Runs after drawing, with the context still current. DrawToTarget does not evict, so the
    // caches shrink only when frames are drawn.
    EvictExpired();
}

// Draws one list onto a surface, clearing it first. m_Surface is set for SetBatchState and
// DrawScene, which need its height to turn y around; m_DrawCalls restarts here and so counts the
// 2D calls of the latest list only.
void GlRenderer::DrawList2D(const DrawList& list, const Surface& surface, glm::vec4 clear) {
    m_Surface = surface;
    m_DrawCalls = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, surface.framebuffer);
    glViewport(0, 0, surface.width, surface.height);
    // glClear respects the scissor test, so a rectangle left from earlier drawing would keep part
    // of the surface uncleared.
    glDisable(GL_SCISSOR_TEST);
    glm::vec4 c = Premultiply(clear, 1.0f);
    glClearColor(c.r, c.g, c.b, c.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Sets all the state that 2D drawing relies on. It is a lambda because it has to run again
    // after every scene command, since the scene pass uses state of its own.
    auto begin2D = [&] {
        glViewport(0, 0, surface.width, surface.height);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        // The source factor is GL_ONE because Premultiply has already scaled the colour by its
        // alpha.
        glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_SCISSOR_TEST);
        glUseProgram(m_Program2D);
        glUniform2f(m_ViewportLocation, static_cast<float>(surface.width),
                    static_cast<float>(surface.height));
        glBindVertexArray(m_Vao);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, m_AtlasTexture);
        glActiveTexture(GL_TEXTURE0);
    };
    begin2D();

    const ScreenRect full{0, 0, static_cast<float>(surface.width),
                          static_cast<float>(surface.height)};
    // Both stacks start with a base entry that is never popped, so back() is valid even when a
    // list has more pops than pushes.
    std::vector<ScreenRect> clips{full};
    std::vector<float> opacities{1.0f};
    // Converts the top clip to whole pixels, rounding outwards so that partly covered pixels stay
    // in. The lower bound of x1 and y1 is x0 and y0, so an empty clip gives size 0, never a
    // negative size, which glScissor rejects.
    auto applyClip = [&] {
        const ScreenRect& r = clips.back();
        int x0 = std::clamp(static_cast<int>(std::floor(r.x)), 0, surface.width);
        int y0 = std::clamp(static_cast<int>(std::floor(r.y)), 0, surface.height);
        int x1 = std::clamp(static_cast<int>(std::ceil(r.Right())), x0, surface.width);
        int y1 = std::clamp(static_cast<int>(std::ceil(r.Bottom())), y0, surface.height);
        m_Scissor[0] = x0;
        // GL measures the scissor from the bottom: on a surface 600 high, a clip from y = 100 to
        // 150 starts at 450 and is 50 high.
        m_Scissor[1] = surface.height - y1;
        m_Scissor[2] = x1 - x0;
        m_Scissor[3] = y1 - y0;
    };
    applyClip();
    // Lets quads be dropped early when they are fully transparent or outside the clip.
    auto visible = [&](const ScreenRect& r) {
        return opacities.back() > 0 && !clips.back().Intersect(r).Empty();
    };

    for (const DrawList::Command& command : list.Commands()) {
        switch (command.type) {
        case DrawList::Type::PushClip:
            // Clips nest by intersection, so an inner clip can only shrink the visible area.
            clips.push_back(clips.back().Intersect(command.rect));
            applyClip();
            break;
        case DrawList::Type::PopClip:
            if (clips.size() > 1)
                clips.pop_back();
            applyClip();
            break;
        case DrawList::Type::PushOpacity:
            // Opacities multiply down the stack: 0.5 inside 0.5 draws at 0.25.
            opacities.push_back(opacities.back() * command.opacity);
            break;
        case DrawList::Type::PopOpacity:
            if (opacities.size() > 1)
                opacities.pop_back();
            break;
        case DrawList::Type::Quad: {
            if (!visible(command.rect))
                break;
            glm::vec4 colour = Premultiply(command.colour, opacities.back());
            if (!command.texture) {
                PushQuad(command.rect, {0, 0}, {1, 1}, colour, 0, MODE_SHAPE);
                break;
            }
            unsigned texture = TextureFor(command.texture);
            // A quad whose texture cannot be used is skipped. Passing 0 on would mean "no picture"
            // to the batches, and the quad would be drawn with the white texture.
            if (!texture)
                break;
            glm::vec2 uvMin = command.uvMin, uvMax = command.uvMax;
            if (command.texture->SourceKind() == TextureSource::Kind::Target) {
                uvMin.y = 1.0f - uvMin.y; // targets are stored bottom row first
                uvMax.y = 1.0f - uvMax.y;
            }
            PushQuad(command.rect, uvMin, uvMax, colour, texture, MODE_TEXTURE);
            break;
        }
        case DrawList::Type::RoundedRect:
            if (visible(command.rect))
                PushQuad(command.rect, {0, 0}, {1, 1},
                         Premultiply(command.colour, opacities.back()), 0, MODE_SHAPE,
                         command.radius, command.borderWidth);
            break;
        case DrawList::Type::Text:
            if (opacities.back() > 0)
                DrawText(command, command.colour * glm::vec4(1, 1, 1, opacities.back()));
            break;
        case DrawList::Type::Scene:
            // Pending quads go out first, as they come earlier in the list and must lie beneath
            // the scene.
            Flush();
            if (!clips.back().Intersect(command.rect).Empty())
                DrawScene(*command.scene, command.rect);
            begin2D();
            break;
        }
    }
    Flush();
    glDisable(GL_SCISSOR_TEST);
}

void GlRenderer::SetBatchState(unsigned texture, const ScreenRect& rect) {
    // A quad wholly inside the current clip needs no clipping at all. Batches
    // of such quads draw unclipped ("free"), so clip changes between them do
    // not split the batch: a list of cards, each clipping its own label, stays
    // one draw call.
    const int x0 = static_cast<int>(std::floor(rect.x));
    const int x1 = static_cast<int>(std::ceil(rect.Right()));
    const int y0 = m_Surface.height - static_cast<int>(std::ceil(rect.Bottom()));
    const int y1 = m_Surface.height - static_cast<int>(std::floor(rect.y));
    // Tests whether a scissor rectangle contains the quad. Both use bottom-up pixels: on an
    // 800x600 surface a clip at (100, 100) of 200x50 is stored as {100, 450, 200, 50}, and a quad
    // at (110, 110) of 50x20 spans 110 to 160 and 470 to 490, so it lies inside.
    auto holds = [&](const int* s) {
        return s[0] <= x0 && s[1] <= y0 && s[0] + s[2] >= x1 && s[1] + s[3] >= y1;
    };
    const bool inside = holds(m_Scissor);
    if (!m_Batches.empty()) {
        Batch& last = m_Batches.back();
        const bool sameClip = std::equal(std::begin(m_Scissor), std::end(m_Scissor), last.scissor);
        // A free batch takes only quads that need no clipping. A clipped batch takes quads with
        // the same clip, or quads that lie wholly inside both their own clip and the batch's.
        const bool fits = last.free ? inside : (sameClip || (inside && holds(last.scissor)));
        // Texture 0 goes with anything, because shapes do not sample and glyphs read the atlas on
        // the other unit. A batch that began without a picture adopts the first one it meets, so a
        // panel, its label and one icon can share a draw call.
        if (fits && (texture == 0 || last.texture == 0 || last.texture == texture)) {
            if (last.texture == 0)
                last.texture = texture;
            return;
        }
    }
    Batch batch;
    batch.texture = texture;
    batch.free = inside;
    if (inside) {
        const int full[4] = {0, 0, m_Surface.width, m_Surface.height};
        std::copy(std::begin(full), std::end(full), batch.scissor);
    } else {
        std::copy(std::begin(m_Scissor), std::end(m_Scissor), batch.scissor);
    }
    // The new batch starts where the index list ends now; PushQuad adds the quad's indices and
    // their count afterwards.
    batch.firstIndex = m_Indices.size();
    m_Batches.push_back(batch);
}

// Adds four vertices and six indices for one rectangle. SetBatchState has to run first: it
// guarantees a last batch and records where its indices begin.
void GlRenderer::PushQuad(const ScreenRect& rect, glm::vec2 uvMin, glm::vec2 uvMax,
                          glm::vec4 colour, unsigned texture, float mode, float radius,
                          float border) {
    SetBatchState(texture, rect);
    auto base = static_cast<std::uint32_t>(m_Vertices.size());
    float halfW = rect.width * 0.5f, halfH = rect.height * 0.5f;
    const float xs[2] = {rect.x, rect.Right()};
    const float ys[2] = {rect.y, rect.Bottom()};
    const float us[2] = {uvMin.x, uvMax.x};
    const float vs[2] = {uvMin.y, uvMax.y};
    // Corners go round from the top left: top right, bottom right, bottom left. The local position
    // runs from minus to plus the half size, so the shader can measure distances from the centre.
    for (int corner = 0; corner < 4; ++corner) {
        int i = (corner == 1 || corner == 2) ? 1 : 0;
        int j = corner >= 2 ? 1 : 0;
        m_Vertices.push_back({xs[i], ys[j], us[i], vs[j], colour.r, colour.g, colour.b, colour.a,
                              i ? halfW : -halfW, j ? halfH : -halfH, halfW, halfH, radius, border,
                              mode});
    }
    // Two triangles share the diagonal from corner 0 to corner 2. For the second quad in the
    // buffer base is 4, giving 4, 5, 6 and 4, 6, 7.
    m_Indices.insert(m_Indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    m_Batches.back().indexCount += 6;
}

// Sends the whole atlas again if its revision has changed since the last upload, and does nothing
// otherwise. It switches back to unit 0, where TextureFor and Flush bind their textures.
void GlRenderer::UploadAtlas() {
    if (m_AtlasRevision == m_Atlas.Revision())
        return;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, m_AtlasTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_Atlas.Size(), m_Atlas.Size(), GL_RED,
                    GL_UNSIGNED_BYTE, m_Atlas.Pixels().data());
    glActiveTexture(GL_TEXTURE0);
    m_AtlasRevision = m_Atlas.Revision();
}

// Draws the gathered batches and empties the lists. The atlas is uploaded first because DrawText
// may have placed new glyphs that the pending quads refer to.
void GlRenderer::Flush() {
    UploadAtlas();
    if (m_Indices.empty()) {
        m_Batches.clear();
        return;
    }
    // The index buffer binding belongs to the vertex array, so m_Vao has to be bound before m_Ibo;
    // otherwise another array's binding would change.
    glBindVertexArray(m_Vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_Vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_Vertices.size() * sizeof(Vertex)),
                 m_Vertices.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_Ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(m_Indices.size() * sizeof(std::uint32_t)),
                 m_Indices.data(), GL_STREAM_DRAW);
    for (const Batch& batch : m_Batches) {
        if (batch.indexCount == 0)
            continue;
        glBindTexture(GL_TEXTURE_2D, batch.texture ? batch.texture : m_White);
        glScissor(batch.scissor[0], batch.scissor[1], batch.scissor[2], batch.scissor[3]);
        // With an index buffer bound, the pointer argument is a byte offset: first index 12
        // becomes 48.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(batch.firstIndex * sizeof(std::uint32_t)));
        ++m_DrawCalls;
    }
    m_Vertices.clear();
    m_Indices.clear();
    m_Batches.clear();
}

// Places one quad per glyph, taking bitmaps from the atlas. Text without a font draws nothing. The
// clip is not tested here; the scissor of the batch cuts off what lies outside.
void GlRenderer::DrawText(const DrawList::Command& command, glm::vec4 colour) {
    const TextLayout& layout = *command.text;
    const Font* font = layout.GetFont().get();
    if (!font)
        return;
    const float size = layout.Style().size;
    const float scale = 1.0f / static_cast<float>(m_Atlas.Size());
    // Whole pixels keep the glyph bitmaps sharp.
    glm::vec2 origin{std::round(command.origin.x), std::round(command.origin.y)};
    for (const LaidGlyph& glyph : layout.Glyphs()) {
        if (glyph.codepoint == U' ')
            continue;
        const AtlasGlyph* placed = m_Atlas.Find(*font, glyph.codepoint, size, glyph.bold);
        // The glyph is looked up once more after the reset. If that fails too, the glyph is
        // skipped, so the loop cannot get stuck.
        if (!placed && m_Atlas.Full()) {
            Flush(); // draw what uses the old atlas contents, then start afresh
            m_Atlas.Reset();
            placed = m_Atlas.Find(*font, glyph.codepoint, size, glyph.bold);
        }
        if (!placed || placed->width == 0)
            continue;
        // The bearing leads from the pen to the bitmap's top left corner, with y counted upwards:
        // pen y 20 and bearing 15 put the top 5 pixels below the origin.
        ScreenRect rect{origin.x + glyph.pen.x + static_cast<float>(placed->bearingX),
                        origin.y + glyph.pen.y - static_cast<float>(placed->bearingY),
                        static_cast<float>(placed->width), static_cast<float>(placed->height)};
        // Atlas pixels become texture coordinates by dividing by its size: with an atlas of 1024,
        // x = 128 gives 0.125.
        glm::vec2 uvMin{static_cast<float>(placed->x) * scale,
                        static_cast<float>(placed->y) * scale};
        glm::vec2 uvMax{static_cast<float>(placed->x + placed->width) * scale,
                        static_cast<float>(placed->y + placed->height) * scale};
        PushQuad(rect, uvMin, uvMax, Premultiply(glyph.colour * colour, 1.0f), 0, MODE_GLYPH);
    }
}

// Returns the GL texture for a source, uploading when it is new or its revision has changed, or 0
// when there is nothing usable to draw.
unsigned GlRenderer::TextureFor(const std::shared_ptr<const TextureSource>& source) {
    if (source->SourceKind() == TextureSource::Kind::Target) {
        // Render targets already live in GL and bypass the cache. One made by another renderer
        // yields 0, since its name means nothing here.
        auto* target = dynamic_cast<const GlRenderTarget*>(source.get());
        return target && target->BelongsTo(m_AliveToken) ? target->colour : 0;
    }
    CachedTexture& cached = m_Textures[source->TextureId()];
    if (cached.name && cached.revision == source->Revision())
        return cached.name;
    std::span<const std::uint8_t> pixels = source->Pixels();
    int width = source->Width(), height = source->Height();
    // The pixel count must fit the size exactly, 16 bytes for 2x2, or GL would read past the end.
    // A new, empty cache entry is removed again; an existing one keeps its old texture and
    // revision, so the next call checks again.
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<std::size_t>(width) * height * 4) {
        if (!cached.name)
            m_Textures.erase(source->TextureId());
        return 0;
    }
    if (!cached.name)
        glGenTextures(1, &cached.name);
    cached.revision = source->Revision();
    // The cache does not keep the source alive; EvictExpired uses this reference to see when it
    // has gone.
    cached.source = source;
    glBindTexture(GL_TEXTURE_2D, cached.name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
    bool nearest = source->SamplingFilter() == TextureSource::Filter::Nearest;
    // Nearest filtering takes precedence, so no mipmaps are built for such a source.
    bool mipmapped = !nearest && source->Mipmapped();
    if (mipmapped)
        glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    nearest     ? GL_NEAREST
                    : mipmapped ? GL_LINEAR_MIPMAP_LINEAR
                                : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
    GLint wrap = source->Repeat() ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return cached.name;
}

// Returns the buffers of a mesh, filling them on first use and whenever the mesh's revision
// changes. The GL names are reused; only the contents are replaced.
GlRenderer::CachedMesh* GlRenderer::MeshFor(const std::shared_ptr<const Mesh>& mesh) {
    CachedMesh& cached = m_Meshes[mesh->MeshId()];
    if (cached.vao && cached.revision == mesh->Revision())
        return &cached;
    if (!cached.vao) {
        glGenVertexArrays(1, &cached.vao);
        glGenBuffers(1, &cached.vbo);
        glGenBuffers(1, &cached.ibo);
    }
    cached.mesh = mesh;
    cached.revision = mesh->Revision();
    cached.indexCount = mesh->Indices().size();
    // Binding the vertex array first makes it record the index buffer and the layout: position at
    // 0, normal at 1, uv at 2.
    glBindVertexArray(cached.vao);
    glBindBuffer(GL_ARRAY_BUFFER, cached.vbo);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh->Vertices().size() * sizeof(MeshVertex)),
                 mesh->Vertices().data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, cached.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh->Indices().size() * sizeof(std::uint32_t)),
                 mesh->Indices().data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<const void*>(offsetof(MeshVertex, uv)));
    // Unbinding keeps later index buffer bindings from altering this mesh's vertex array.
    glBindVertexArray(0);
    return &cached;
}

// Hands a scene to the scene pass with its viewport in whole GL pixels. A viewport that rounds to
// no width or height is skipped.
void GlRenderer::DrawScene(const RenderScene& scene, const ScreenRect& viewport) {
    const int x = static_cast<int>(std::round(viewport.x));
    const int w = static_cast<int>(std::round(viewport.width));
    const int h = static_cast<int>(std::round(viewport.height));
    // Turns the top edge into a bottom edge: on a surface 600 high, y = 100 with height 200 gives
    // 300.
    const int y = m_Surface.height - static_cast<int>(std::round(viewport.y)) - h;
    if (w <= 0 || h <= 0)
        return;
    const int rect[4] = {x, y, w, h};
    m_ScenePass->Draw(scene, rect, m_Surface.framebuffer);
}

// Frees the GL objects of textures and meshes whose sources no longer exist. The context must be
// current.
void GlRenderer::EvictExpired() {
    for (auto it = m_Textures.begin(); it != m_Textures.end();) {
        if (it->second.source.expired()) {
            glDeleteTextures(1, &it->second.name);
            // erase returns the next entry, which is why the loop advances only in the other
            // branch.
            it = m_Textures.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_Meshes.begin(); it != m_Meshes.end();) {
        if (it->second.mesh.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = m_Meshes.erase(it);
        } else {
            ++it;
        }
    }
}

// Clamps each side to 1..8192. An incomplete target is returned as null, and its destructor then
// frees what was created.
std::shared_ptr<RenderTarget> GlRenderer::CreateRenderTarget(int width, int height) {
    m_Context->MakeCurrent();
    auto target = std::make_shared<GlRenderTarget>(std::clamp(width, 1, 8192),
                                                   std::clamp(height, 1, 8192), m_AliveToken);
    glBindFramebuffer(GL_FRAMEBUFFER, m_ScreenFramebuffer);
    if (!target->complete)
        return nullptr;
    return target;
}

// Draws a list into a target instead of the frame. Targets of another renderer are ignored, and
// the screen buffer is bound again afterwards.
void GlRenderer::DrawToTarget(RenderTarget& target, const DrawList& list, glm::vec4 clearColour) {
    auto* gl = dynamic_cast<GlRenderTarget*>(&target);
    if (!gl || !gl->BelongsTo(m_AliveToken))
        return;
    m_Context->MakeCurrent();
    DrawList2D(list, Surface{gl->framebuffer, gl->Width(), gl->Height()}, clearColour);
    glBindFramebuffer(GL_FRAMEBUFFER, m_ScreenFramebuffer);
}

// Replaces a target's picture. The image must match the target's size exactly, since the storage
// is not reallocated; any mismatch returns false before GL is touched.
bool GlRenderer::UploadToTarget(RenderTarget& target, const RgbaImage& image) {
    auto* gl = dynamic_cast<GlRenderTarget*>(&target);
    if (!gl || !gl->BelongsTo(m_AliveToken) || image.width != gl->Width() ||
        image.height != gl->Height() || image.pixels.size() != image.ByteSize())
        return false;
    m_Context->MakeCurrent();
    // Works on a copy, as the caller's image is const, and turns it upside down because targets
    // keep their bottom row first.
    std::vector<std::uint8_t> flipped = image.pixels;
    FlipRows(flipped, image.width, image.height);
    glBindTexture(GL_TEXTURE_2D, gl->colour);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE,
                    flipped.data());
    return true;
}

// Returns the offscreen frame with the top row first and straight alpha, whether or not a window
// exists.
RgbaImage GlRenderer::ReadPixels() {
    m_Context->MakeCurrent();
    EnsureScreenBuffer();
    RgbaImage image(m_Size.x, m_Size.y);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_ScreenFramebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, m_Size.x, m_Size.y, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    FlipRows(image.pixels, image.width, image.height);
    // The buffer holds premultiplied colour; a PNG wants straight alpha.
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        std::uint8_t a = image.pixels[i + 3];
        // Alpha 0 would divide by zero, and at 255 both forms are equal.
        if (a == 0 || a == 255)
            continue;
        // Divides by alpha with rounding: 64 at alpha 128 gives (64 * 255 + 64) / 128 = 128. The
        // cap handles colours slightly above alpha: 129 at alpha 128 would give 257, which does
        // not fit a byte.
        for (int k = 0; k < 3; ++k)
            image.pixels[i + k] =
                static_cast<std::uint8_t>(std::min(255, (image.pixels[i + k] * 255 + a / 2) / a));
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_ScreenFramebuffer);
    return image;
}

} // namespace Engine
