#pragma once

#include "platform/engine/render/TextLayout.h"
#include "platform/engine/ui/Graphic.h"

namespace Engine::UI {

class InputField;

// Draws a focused input field's caret (blinking) or its selection over the
// field's label, on the caret's line (one band a line for a selection over
// several). The field makes it, on a child of the label stretched over
// it, when it is first focused; it is not authored and takes no rays.
class InputCaret : public Graphic {
public:
    Ref<InputField> field{};

    InputCaret() { raycastTarget = false; }
    void Draw(DrawList& list, const ScreenRect& rect, float scale, float alpha) override;

    // Pixels from the label's left edge to the caret before code point
    // `index` of what the label shows.
    static float CaretX(const Graphic& label, const ScreenRect& rect, float scale,
                        std::size_t index);

private:
    static void DrawSelection(DrawList& list, const ScreenRect& rect, const TextLayout& layout,
                              std::size_t a, std::size_t b, glm::vec4 colour);
};

} // namespace Engine::UI
