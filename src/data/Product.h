#pragma once

#include <optional>
#include <string>
#include <vector>

#include "data/ProductAsset.h"
#include "platform/engine/Field.h"

namespace Brindle::Framework::Data {

// One product with its presentation; read exactly (letter case matters).
struct Product {
    std::int32_t id{0};
    std::string title;
    std::int32_t template_{0};
    std::string description;
    std::string creatorName;
    std::string creatorDescription;
    std::string cretorContactInfo;
    std::string creatorImage;
    std::string creatorVideo;
    // None when the answer had no such key: the presentation has no screens.
    std::optional<std::vector<ProductAsset>> productAssets;
    std::int32_t presentationTemplate{0};
    std::int32_t markerWidth{0};

    void VisitFields(Engine::FieldVisitor& v) {
        Engine::Field(v, "id", id);
        Engine::Field(v, "title", title);
        // `template` is a C++ keyword; the member keeps its JSON key as its name.
        Engine::Field(v, "template", template_);
        Engine::Field(v, "description", description);
        Engine::Field(v, "creatorName", creatorName);
        Engine::Field(v, "creatorDescription", creatorDescription);
        Engine::Field(v, "cretorContactInfo", cretorContactInfo);
        Engine::Field(v, "creatorImage", creatorImage);
        Engine::Field(v, "creatorVideo", creatorVideo);
        Engine::Field(v, "productAssets", productAssets);
        Engine::Field(v, "presentationTemplate", presentationTemplate);
        Engine::Field(v, "markerWidth", markerWidth);
    }
};

} // namespace Brindle::Framework::Data
