#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/engine/ui/Sprite.h"

namespace Engine {
class Object;
class GameObject;
class Texture2D;
} // namespace Engine

namespace Vantor::Utils {

// Small static helpers of the framework.
class Extensions {
public:
    // Posts MessageType::ChangeScene with the scene name, on the message bus of
    // the running app; the scene manager decides whether the change starts.
    static void ChangeScene(const std::string& sceneName);

    // UTF-8 bytes of a text, and back (broken sequences read as U+FFFD).
    static std::vector<std::uint8_t> GetBytes(std::string_view str);
    static std::string GetString(const std::vector<std::uint8_t>& bytes);
    // A sprite over the whole texture, pivot at its centre, named as the
    // texture; a texture of another kind gives a sprite without a picture.
    static Engine::UI::Sprite ToSprite(Engine::Texture2D* texture);
    static Engine::UI::Sprite ToSprite(Engine::Object* texture);
    // The object and every descendant active in the hierarchy.
    static void SetLayer(Engine::GameObject& object, int layer);
    // Each object of the list; no list (or a gone object) does nothing.
    static void SetActive(const std::vector<Engine::Ref<Engine::GameObject>>* objects, bool value);
};

} // namespace Vantor::Utils
