/*
 * Describes one screen of a presentation: its medium, texts, duration, layout and sound, each tied
 * to a key by VisitFields.
 */
#pragma once

#include <string>

#include "data/AssetType.h"
#include "data/PresentationTemplate.h"
#include "platform/engine/Field.h"

namespace Brindle::Framework::Data {

// One screen of a product's presentation; read exactly, with its product.
struct ProductAsset {
    std::int32_t id{0};
    std::string url;
    std::string title;
    std::string description;
    // Starts as image, so a visitor that leaves this member alone leaves an image screen.
    AssetType type{AssetType::image};
    // Seconds the screen stays up.
    std::int32_t duration{0};
    PresentationTemplate presentationTemplate{PresentationTemplate::template0};
    std::string audioPath;
    bool hasAudio{false};

    // Enum members go through Field like the others; their EnumInfo tables pair names with
    // numbers, such as "video" with 1.
    void VisitFields(Engine::FieldVisitor& v) {
        Engine::Field(v, "id", id);
        Engine::Field(v, "url", url);
        Engine::Field(v, "title", title);
        Engine::Field(v, "description", description);
        Engine::Field(v, "type", type);
        Engine::Field(v, "duration", duration);
        Engine::Field(v, "presentationTemplate", presentationTemplate);
        Engine::Field(v, "audioPath", audioPath);
        Engine::Field(v, "hasAudio", hasAudio);
    }
};

} // namespace Brindle::Framework::Data
