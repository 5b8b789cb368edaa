/*
 * Translates between message identifiers and their names, and lists both to field visitors. All
 * three methods walk one constant table, so an identifier missing from it is unknown to each of
 * them even though code can still post it.
 */
#include "shell/messages/MessageType.h"

#include <array>
#include <cstdint>

#include "platform/engine/Field.h"

namespace Vantor::Framework {

namespace {

struct Entry {
    std::string_view name;
    int id;
};

// The count must match the list. A larger one would leave entries with an empty name and id 0,
// which FromName("") would then find.
constexpr std::array<Entry, 15> kEntries{{
    {"ChangeScene", MessageType::ChangeScene},
    {"ChangeSceneStarted", MessageType::ChangeSceneStarted},
    {"ChangeSceneEnded", MessageType::ChangeSceneEnded},
    {"SetPermissions", MessageType::SetPermissions},
    {"PlayAudio", MessageType::PlayAudio},
    {"StopAudio", MessageType::StopAudio},
    {"ImageLibraryReady", MessageType::ImageLibraryReady},
    {"AudioLibraryReady", MessageType::AudioLibraryReady},
    {"MenuMain", MessageType::MenuMain},
    {"MenuPostStory", MessageType::MenuPostStory},
    {"MenuShops", MessageType::MenuShops},
    {"MenuProducts", MessageType::MenuProducts},
    {"MenuRegister", MessageType::MenuRegister},
    {"MenuCredentials", MessageType::MenuCredentials},
    {"MenuLogin", MessageType::MenuLogin},
}};

} // namespace

// The match is exact and case-sensitive: "ChangeScene" gives 10, "changescene" gives nothing.
std::optional<int> MessageType::FromName(std::string_view name) {
    for (const auto& entry : kEntries)
        if (entry.name == name)
            return entry.id;
    return std::nullopt;
}

// An unknown id gives an empty view. Other results point at string literals and stay valid for the
// whole run.
std::string_view MessageType::NameOf(int id) {
    for (const auto& entry : kEntries)
        if (entry.id == id)
            return entry.name;
    return {};
}

void MessageType::VisitStatics(Engine::FieldVisitor& visitor) {
    // The table is fixed: visitors read copies, so a write cannot change it.
    for (const auto& entry : kEntries) {
        std::int32_t value = entry.id;
        Engine::Field(visitor, entry.name, value);
    }
}

} // namespace Vantor::Framework
