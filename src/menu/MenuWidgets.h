#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/engine/Delegate.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/InputField.h"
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

    // A back-end call's failure: the loading overlay goes and a pop-up with
    // `text` is queued; closing it runs `onClose` (which gives the form back).
    static void Refuse(std::string text, std::function<void()> onClose);

    // Message-bus posts; without a bus the post is dropped with an error line.
    static void Post(int message);
    static void Post(int message, bool payload);
    static void Post(int message, std::string payload);

    // Engine log lines (no-ops without a runtime).
    static void Log(const std::string& line);
    static void Warn(const std::string& line);
};

} // namespace Brindle::Framework::UI
