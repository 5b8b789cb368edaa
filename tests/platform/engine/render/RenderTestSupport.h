/*
 * Loads the default font from the source tree once and shares it between tests; a failed load
 * stays null, so callers check for that.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/engine/render/Font.h"

namespace RenderTestSupport {

inline std::shared_ptr<const Engine::Font> DefaultFont() {
    static std::shared_ptr<const Engine::Font> font = [] {
        std::string error;
        auto loaded =
            Engine::Font::LoadDefault(std::string(BRINDLE_SOURCE_DIR) + "/resources", &error);
        return std::shared_ptr<const Engine::Font>(loaded);
    }();
    return font;
}

} // namespace RenderTestSupport
