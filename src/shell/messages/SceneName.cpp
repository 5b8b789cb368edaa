/*
 * Shows the scene names to a field visitor under their member names, so that "QRScanner" comes
 * with the text "2.QR Scanner". The entries must match the header's members by hand.
 */
#include "shell/messages/SceneName.h"

#include "platform/engine/Field.h"

namespace Orvane::Framework {

void SceneName::VisitStatics(Engine::FieldVisitor& visitor) {
    // Read-only table: visitors get copies.
    const std::pair<const char*, const std::string*> entries[] = {
        {"Main", &Main},         {"QRScanner", &QRScanner}, {"AR", &AR},
        {"PresetAR", &PresetAR}, {"PresetUI", &PresetUI},
    };
    for (const auto& [name, value] : entries) {
        std::string copy = *value;
        Engine::Field(visitor, name, copy);
    }
}

} // namespace Orvane::Framework
