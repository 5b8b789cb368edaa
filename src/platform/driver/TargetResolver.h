#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/driver/TargetPath.h"
#include "platform/engine/SceneFieldReader.h"

namespace Engine {
class Component;
class GameObject;
class Object;
class Runtime;
} // namespace Engine

namespace Platform {

// What a driver target stands for right now. Found: the members that apply are
// set. Missing: the target is well formed but absent at this moment (no living
// component, an empty reference, an index past the end); a wait may still see
// it appear. Error: it can never resolve (unknown type or field), the
// script's mistake.
struct ResolvedTarget {
    enum class Status { Found, Missing, Error };

    Status status{Status::Error};
    std::string message; // Missing: what was found instead; Error: why

    // Pointers are only valid until the next frame runs.
    Engine::GameObject* object{nullptr};   // the object it stands for, if any
    Engine::Component* component{nullptr}; // the component it names or references
    std::optional<Engine::Json> value;     // as in scene files
    std::optional<std::size_t> count;      // entries of a list or map field
    bool secret{false};                    // a password, token or secret: never printed
};

// Resolves `Type.field[i].other` and `/root/child` targets against the
// running scenes through the type registry and the field lists, so the driver
// needs no widget or app headers.
class TargetResolver {
public:
    explicit TargetResolver(Engine::Runtime& runtime) : m_Runtime(runtime) {}

    ResolvedTarget Resolve(const TargetPath& target) const;

    // The first living component whose type is registered under `typeName`, in
    // scene order (inactive objects count); null when none lives or the name is
    // unknown.
    Engine::Component* FirstLiving(std::string_view typeName) const;
    // Whether the component's type is the one registered under `typeName`.
    bool IsOfType(const Engine::Component& component, std::string_view typeName) const;
    // The first component on `object` of a registered type.
    Engine::Component* ComponentOn(const Engine::GameObject& object,
                                   std::string_view typeName) const;

    // A field's value in scene-file JSON: references are written as the path
    // of their object or asset, or null when empty.
    static Engine::Json WriteFields(Engine::Object& object);
    static std::optional<Engine::Json> ReadField(Engine::Object& object, std::string_view name);
    // Rounds single-precision noise off the numbers (0.1f reads 0.1).
    static void Tidy(Engine::Json& json);
    // Field names that hold secrets, whose values are never printed.
    static bool IsSecretName(std::string_view name);

private:
    Engine::Runtime& m_Runtime;
};

} // namespace Platform
