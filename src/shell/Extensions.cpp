/*
 * Small helpers for scene requests, text and byte conversion, sprites and object trees. They
 * accept absent input where their parameters are pointers, and a scene change is only posted as a
 * message, so acting on it is left to whoever handles that message type.
 */
#include "shell/Extensions.h"

#include "platform/bus/MessageBus.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Texture2D.h"
#include "platform/engine/ui/Utf8.h"
#include "shell/messages/MessageType.h"

namespace Vantor::Utils {

void Extensions::ChangeScene(const std::string& sceneName) {
    Engine::Runtime* runtime = Engine::Runtime::Current();
    // With no runtime there is no log either, so the request is dropped silently.
    if (!runtime)
        return;
    auto* bus = runtime->Services().Get<Platform::MessageBus>();
    if (!bus) {
        runtime->GetLog().Error("ChangeScene " + sceneName + ": no message bus is running.");
        return;
    }
    bus->Post(Vantor::Framework::MessageType::ChangeScene, sceneName);
}

std::vector<std::uint8_t> Extensions::GetBytes(std::string_view str) {
    const std::string valid = Engine::UI::Utf8::Sanitize(str);
    return {valid.begin(), valid.end()};
}

std::string Extensions::GetString(const std::vector<std::uint8_t>& bytes) {
    // The cast only views the bytes; the returned string does not depend on the vector afterwards.
    return Engine::UI::Utf8::Sanitize(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Engine::UI::Sprite Extensions::ToSprite(Engine::Texture2D* texture) {
    return Engine::UI::Sprite::FromTexture(texture, texture ? texture->Name() : std::string());
}

Engine::UI::Sprite Extensions::ToSprite(Engine::Object* texture) {
    // An object of another type casts to null and so takes the same path as a null texture.
    return ToSprite(dynamic_cast<Engine::Texture2D*>(texture));
}

void Extensions::SetLayer(Engine::GameObject& object, int layer) {
    object.SetLayer(layer);
    for (const auto& child : object.Children())
        if (child->ActiveInHierarchy())
            SetLayer(*child, layer);
}

void Extensions::SetActive(const std::vector<Engine::Ref<Engine::GameObject>>* objects,
                           bool value) {
    if (!objects)
        return;
    for (const auto& handle : *objects)
        if (Engine::GameObject* object = handle.Get())
            object->SetActive(value);
}

} // namespace Vantor::Utils
