#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/engine/render/RenderScene.h"
#include "platform/engine/render/ScreenRect.h"
#include "platform/engine/render/TextLayout.h"
#include "platform/engine/render/TextureSource.h"

namespace Engine {

// One frame's drawing, in screen pixels with the origin at the top-left.
// Layer callbacks append commands; the renderer draws them in order. Clip
// rectangles nest (each push intersects with the current clip) and opacity
// multiplies down the stack. Textures, text layouts and meshes are held by
// shared_ptr, so whatever a command names stays alive until it is drawn.
class DrawList {
public:
    enum class Type { Quad, RoundedRect, Text, PushClip, PopClip, PushOpacity, PopOpacity, Scene };

    struct Command {
        Type type{Type::Quad};
        ScreenRect rect{};            // quad / rounded rect / clip / scene viewport
        glm::vec4 colour{1, 1, 1, 1}; // tint (straight alpha)
        glm::vec2 uvMin{0, 0};        // texture coordinates of the top-left corner
        glm::vec2 uvMax{1, 1};        // and of the bottom-right corner
        std::shared_ptr<const TextureSource> texture{};
        float radius{0};        // rounded rect corner radius
        float borderWidth{0};   // > 0: only an outline of this width
        float opacity{1};       // PushOpacity
        glm::vec2 origin{0, 0}; // text: top-left of its box
        std::shared_ptr<const TextLayout> text{};
        std::shared_ptr<const RenderScene> scene{};
    };

    // A tinted quad, optionally textured (texture coordinates uvMin..uvMax).
    void AddQuad(const ScreenRect& rect, glm::vec4 colour,
                 std::shared_ptr<const TextureSource> texture = {}, glm::vec2 uvMin = {0, 0},
                 glm::vec2 uvMax = {1, 1});
    // A filled rounded rectangle, or its outline when borderWidth > 0.
    void AddRoundedRect(const ScreenRect& rect, float radius, glm::vec4 colour,
                        float borderWidth = 0);
    // A laid-out text whose box top-left is at origin; colour multiplies the
    // colours of the layout's runs.
    void AddText(std::shared_ptr<const TextLayout> text, glm::vec2 origin,
                 glm::vec4 colour = {1, 1, 1, 1});
    void PushClip(const ScreenRect& rect);
    void PopClip();
    void PushOpacity(float opacity);
    void PopOpacity();
    // A 3-D pass drawn into viewport (screen pixels) at this point of the list.
    void AddScene(std::shared_ptr<const RenderScene> scene, const ScreenRect& viewport);

    const std::vector<Command>& Commands() const { return m_Commands; }
    std::size_t Size() const { return m_Commands.size(); }
    void Clear();
    // Unbalanced pushes/pops are tolerated by renderers (extra pops ignored,
    // open pushes closed at the end of the frame); this reports them.
    bool Balanced() const { return m_ClipDepth == 0 && m_OpacityDepth == 0 && !m_Underflow; }

private:
    std::vector<Command> m_Commands{};
    int m_ClipDepth{0};
    int m_OpacityDepth{0};
    bool m_Underflow{false};
};

} // namespace Engine
