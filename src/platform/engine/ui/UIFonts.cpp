/*
 * Returns the runtime's font service, loading the default font on first use.
 */
#include "platform/engine/ui/UIFonts.h"

#include "platform/engine/Runtime.h"

namespace Engine::UI {

UIFonts& UIFonts::Of(Runtime& runtime) {
    if (UIFonts* fonts = runtime.Services().Get<UIFonts>())
        return *fonts;
    std::string error;
    std::shared_ptr<Font> font = Font::LoadDefault(runtime.GetResources().Root(), &error);
    if (!font)
        runtime.GetLog().Warning("UI fonts unavailable, texts are measured by estimate: " + error);
    // Installed even when the font is null, so a failed load is neither repeated nor logged again.
    return *runtime.Services().Set<UIFonts>(std::make_unique<UIFonts>(std::move(font)));
}

} // namespace Engine::UI
