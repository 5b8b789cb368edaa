#pragma once

#include <optional>
#include <string_view>

namespace Engine {
class FieldVisitor;
class TypeRegistry;
} // namespace Engine

namespace Vantor::Framework {

// The message identifiers on which subsystems talk over the message bus, with
// the payload each carries.
struct MessageType {
    static constexpr int ChangeScene = 10;        // string: scene name
    static constexpr int ChangeSceneStarted = 11; // string: scene name
    static constexpr int ChangeSceneEnded = 12;   // bool: completed (false: refused)
    static constexpr int SetPermissions = 20;     // UserRole
    static constexpr int PlayAudio = 30;          // audio clip
    static constexpr int StopAudio = 31;
    static constexpr int ImageLibraryReady = 40;
    static constexpr int AudioLibraryReady = 41;
    static constexpr int MenuMain = 50;
    static constexpr int MenuPostStory = 51;
    static constexpr int MenuShops = 52;
    static constexpr int MenuProducts = 53;
    static constexpr int MenuRegister = 54;
    static constexpr int MenuCredentials = 55;
    static constexpr int MenuLogin = 56; // bool: keep the stored credentials

    // The identifier of a name such as "ChangeScene".
    static std::optional<int> FromName(std::string_view name);
    static std::string_view NameOf(int id);

    // Lists the table as read-only static fields (for the driver and tools).
    static void VisitStatics(Engine::FieldVisitor& visitor);
};

} // namespace Vantor::Framework
