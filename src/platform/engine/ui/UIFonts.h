#pragma once

#include <memory>

#include "platform/engine/render/Font.h"

namespace Engine {
class Runtime;
}

namespace Engine::UI {

// The fonts texts are measured and drawn with, as a runtime service. Found
// lazily: the first Text that needs a font loads the default faces from the
// resources folder; a failure is logged once and texts then measure with a
// simple fixed-advance estimate (so layout still works without fonts).
class UIFonts {
public:
    explicit UIFonts(std::shared_ptr<const Font> font = {}) : m_Default(std::move(font)) {}

    const std::shared_ptr<const Font>& Default() const { return m_Default; }

    // The runtime's fonts, installing the service on first use.
    static UIFonts& Of(Runtime& runtime);

private:
    std::shared_ptr<const Font> m_Default;
};

} // namespace Engine::UI
