/*
 * Adds the UI component classes to a type registry that the caller owns, one call per concrete
 * class. No state is kept here and nothing is returned, so the registry passed in is all that
 * links this list to the code that later creates components. The calls pass only the class, never
 * a name.
 */
#include "platform/engine/ui/UITypes.h"

#include "platform/engine/TypeRegistry.h"
#include "platform/engine/ui/AspectRatioFitter.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/CanvasGroup.h"
#include "platform/engine/ui/ContentSizeFitter.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/InputCaret.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/LayoutElement.h"
#include "platform/engine/ui/LayoutGroup.h"
#include "platform/engine/ui/RawImage.h"
#include "platform/engine/ui/RectMask2D.h"
#include "platform/engine/ui/ScrollCulling.h"
#include "platform/engine/ui/ScrollRect.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/Text.h"
#include "platform/engine/ui/Toggle.h"

namespace Engine::UI {

// A new UI component needs an entry here as well as its include above. Graphic, which the
// ray-caster looks for by dynamic_cast, has no entry, and the vertical and horizontal layout
// groups are entered separately.
void RegisterUITypes(TypeRegistry& types) {
    types.RegisterComponent<Canvas>();
    types.RegisterComponent<CanvasGroup>();
    types.RegisterComponent<Image>();
    types.RegisterComponent<RawImage>();
    types.RegisterComponent<Text>();
    types.RegisterComponent<VerticalLayoutGroup>();
    types.RegisterComponent<HorizontalLayoutGroup>();
    types.RegisterComponent<LayoutElement>();
    types.RegisterComponent<ContentSizeFitter>();
    types.RegisterComponent<AspectRatioFitter>();
    types.RegisterComponent<RectMask2D>();
    types.RegisterComponent<Selectable>();
    types.RegisterComponent<Button>();
    types.RegisterComponent<Toggle>();
    types.RegisterComponent<InputField>();
    types.RegisterComponent<InputCaret>();
    types.RegisterComponent<ScrollRect>();
    types.RegisterComponent<ScrollCulling>();
    types.RegisterComponent<EventSystem>();
}

} // namespace Engine::UI
