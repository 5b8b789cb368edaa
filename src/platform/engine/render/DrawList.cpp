/*
 * Records a frame's drawing as a flat vector of commands and draws nothing itself. The methods
 * that add a command fill only the fields its type uses, leave the rest at their defaults and
 * append it, so call order is kept. Clip and opacity pushes also raise a depth counter that the
 * matching pops lower.
 */
#include "platform/engine/render/DrawList.h"

#include <algorithm>

namespace Engine {

void DrawList::AddQuad(const ScreenRect& rect, glm::vec4 colour,
                       std::shared_ptr<const TextureSource> texture, glm::vec2 uvMin,
                       glm::vec2 uvMax) {
    Command c;
    c.type = Type::Quad;
    c.rect = rect;
    c.colour = colour;
    c.texture = std::move(texture);
    c.uvMin = uvMin;
    c.uvMax = uvMax;
    m_Commands.push_back(std::move(c));
}

void DrawList::AddRoundedRect(const ScreenRect& rect, float radius, glm::vec4 colour,
                              float borderWidth) {
    Command c;
    c.type = Type::RoundedRect;
    c.rect = rect;
    c.colour = colour;
    // The radius stops at half the shorter side, where two corner arcs meet: a 100 by 40 rectangle
    // asked for 30 gets 20.
    c.radius = std::clamp(radius, 0.0f, std::min(rect.width, rect.height) * 0.5f);
    c.borderWidth = std::max(0.0f, borderWidth);
    m_Commands.push_back(std::move(c));
}

void DrawList::AddText(std::shared_ptr<const TextLayout> text, glm::vec2 origin, glm::vec4 colour) {
    if (!text)
        return;
    Command c;
    c.type = Type::Text;
    c.text = std::move(text);
    c.origin = origin;
    c.colour = colour;
    m_Commands.push_back(std::move(c));
}

void DrawList::PushClip(const ScreenRect& rect) {
    Command c;
    c.type = Type::PushClip;
    c.rect = rect;
    m_Commands.push_back(std::move(c));
    ++m_ClipDepth;
}

void DrawList::PopClip() {
    // A pop with nothing open sets the flag and adds no command, so the depth never goes negative
    // and a later push cannot make the list look balanced again.
    if (m_ClipDepth == 0) {
        m_Underflow = true;
        return;
    }
    Command c;
    c.type = Type::PopClip;
    m_Commands.push_back(std::move(c));
    --m_ClipDepth;
}

void DrawList::PushOpacity(float opacity) {
    Command c;
    c.type = Type::PushOpacity;
    c.opacity = std::clamp(opacity, 0.0f, 1.0f);
    m_Commands.push_back(std::move(c));
    ++m_OpacityDepth;
}

void DrawList::PopOpacity() {
    if (m_OpacityDepth == 0) {
        m_Underflow = true;
        return;
    }
    Command c;
    c.type = Type::PopOpacity;
    m_Commands.push_back(std::move(c));
    --m_OpacityDepth;
}

void DrawList::AddScene(std::shared_ptr<const RenderScene> scene, const ScreenRect& viewport) {
    if (!scene)
        return;
    Command c;
    c.type = Type::Scene;
    c.scene = std::move(scene);
    c.rect = viewport;
    m_Commands.push_back(std::move(c));
}

// Also drops the commands' shares in their textures, texts and scenes.
void DrawList::Clear() {
    m_Commands.clear();
    m_ClipDepth = 0;
    m_OpacityDepth = 0;
    m_Underflow = false;
}

} // namespace Engine
