/*
 * Turns a sprite's texel rectangle into a size and texture coordinates. A rectangle without a
 * positive width and height stands for the whole texture, so the coordinates run from 0 to 1.
 */
#include "platform/engine/ui/Sprite.h"

namespace Engine::UI {

Sprite Sprite::FromTexture(Texture2D* texture, std::string name) {
    Sprite sprite;
    sprite.name = std::move(name);
    sprite.texture = Ref<Texture2D>(texture);
    if (texture)
        sprite.rect = {0, 0, static_cast<float>(texture->Width()),
                       static_cast<float>(texture->Height())};
    return sprite;
}

glm::vec2 Sprite::Size() const {
    if (rect.z > 0 && rect.w > 0)
        return {rect.z, rect.w};
    if (Texture2D* t = texture.Get())
        return {static_cast<float>(t->Width()), static_cast<float>(t->Height())};
    return {0, 0};
}

glm::vec2 Sprite::UvMin() const {
    Texture2D* t = texture.Get();
    if (!t || rect.z <= 0 || rect.w <= 0)
        return {0, 0};
    return {rect.x / static_cast<float>(t->Width()), rect.y / static_cast<float>(t->Height())};
}

// For the rectangle 64, 0, 32, 32 in a 128 by 64 texture, UvMin gives (0.5, 0) and this gives
// (0.75, 0.5).
glm::vec2 Sprite::UvMax() const {
    Texture2D* t = texture.Get();
    if (!t || rect.z <= 0 || rect.w <= 0)
        return {1, 1};
    return {(rect.x + rect.z) / static_cast<float>(t->Width()),
            (rect.y + rect.w) / static_cast<float>(t->Height())};
}

} // namespace Engine::UI
