#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Delegate.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Texture2D.h"
#include "platform/engine/ui/AspectRatioFitter.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/ScrollRect.h"
#include "platform/engine/ui/Text.h"

namespace Brindle::Framework::UI {

// The few widget moves every panel makes, each tolerating an unassigned
// widget: a scene that lacks one logs nothing here and simply shows less.
class MenuWidgets {
public:
    MenuWidgets() = delete;

    static void Show(const Engine::Ref<Engine::GameObject>& object, bool shown);
    template <class T> static void Show(const Engine::Ref<T>& component, bool shown) {
        if (T* widget = component.Get())
            widget->GetGameObject().SetActive(shown);
    }
    static void SetInteractable(const Engine::Ref<Engine::UI::Selectable>& widget, bool value);
    // A field's validity marks: both hidden, then the one that matches shown.
    // Returns `valid`.
    static bool Mark(bool valid, const Engine::Ref<Engine::GameObject>& validMark,
                     const Engine::Ref<Engine::GameObject>& invalidMark);

    static void OnClick(const Engine::Ref<Engine::UI::Button>& button,
                        Engine::Delegate<void()> action);
    static void OnChanged(const Engine::Ref<Engine::UI::InputField>& field,
                          Engine::Delegate<void(std::string)> action);

    static std::string TextOf(const Engine::Ref<Engine::UI::InputField>& field);
    // Through the field's own path, so a different text runs its validators.
    static void SetText(const Engine::Ref<Engine::UI::InputField>& field, std::string_view text);
    static void SetLabel(const Engine::Ref<Engine::UI::Text>& label, std::string text);
    // The whole texture in the image, its fitter at the texture's proportions,
    // the image shown; without a texture the image is hidden.
    static void ShowPicture(const Engine::Ref<Engine::UI::Image>& image,
                            const Engine::Ref<Engine::UI::AspectRatioFitter>& fitter,
                            Engine::Texture2D* texture);

    // A list back at its top, any fling stopped; either may be unassigned.
    static void ScrollToTop(const Engine::Ref<Engine::UI::ScrollRect>& scroll,
                            const Engine::Ref<Engine::RectTransform>& content);

    // A copy of a card template's object placed under `container`, or null
    // (with a warning) when the scene lacks either.
    template <class T>
    static T* CopyCard(const Engine::Ref<T>& original,
                       const Engine::Ref<Engine::RectTransform>& container) {
        Engine::GameObject* copy =
            CopyObject(original.Get() ? &original->GetGameObject() : nullptr, container);
        return copy ? copy->template GetComponent<T>() : nullptr;
    }
    // Destroys each card's object, in list order, and empties the list.
    template <class T> static void DestroyCards(std::vector<Engine::Ref<T>>& cards) {
        for (auto& card : cards)
            if (T* live = card.Get())
                DestroyObject(live->GetGameObject());
        cards.clear();
    }

    // A back-end call's failure: the loading overlay goes and a pop-up with
    // `text` is queued; closing it runs `onClose` (which gives the form back).
    static void Refuse(std::string text, std::function<void()> onClose);

    // `text` with its first "{0}" replaced by `value`.
    static std::string Formatted(std::string text, const std::string& value);

    // Message-bus posts; without a bus the post is dropped with an error line.
    static void Post(int message);
    static void Post(int message, bool payload);
    static void Post(int message, std::string payload);

    static Engine::GameObject* CopyObject(const Engine::GameObject* original,
                                          const Engine::Ref<Engine::RectTransform>& container);
    static void DestroyObject(Engine::GameObject& object);

    // A service of the running engine (the device, the picker, the stores),
    // or null without a runtime or without the service.
    template <class T> static T* Service() {
        Engine::Runtime* runtime = Engine::Runtime::Current();
        return runtime ? runtime->Services().Get<T>() : nullptr;
    }

    // Engine log lines (no-ops without a runtime).
    static void Log(const std::string& line);
    static void Warn(const std::string& line);
};

} // namespace Brindle::Framework::UI
