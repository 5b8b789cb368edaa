/*
 * Wraps the engine's widgets, object copying, pop-ups, log and message bus in static helpers that
 * hold no state of their own. The widget helpers resolve their Ref on each call and do nothing
 * when it is empty, so panels can call them without checks. The rest look up the current runtime
 * or bus each time, and skip the work when there is none.
 */
#include "menu/MenuWidgets.h"

#include "platform/bus/MessageBus.h"
#include "platform/engine/Runtime.h"
#include "ui/LoadingScreenManager.h"
#include "ui/PopUpMessage.h"
#include "ui/PopUpMessageManager.h"

namespace Brindle::Framework::UI {

namespace {

// Looks the bus up for each post and may return null, which the Post overloads test. The error
// line itself needs a runtime, so without one the post is dropped silently.
Platform::MessageBus* Bus() {
    Platform::MessageBus* bus = MenuWidgets::Service<Platform::MessageBus>();
    if (!bus)
        if (auto* runtime = Engine::Runtime::Current())
            runtime->GetLog().Error("Menu: no message bus; the post is dropped.");
    return bus;
}

} // namespace

void MenuWidgets::Show(const Engine::Ref<Engine::GameObject>& object, bool shown) {
    if (Engine::GameObject* target = object.Get())
        target->SetActive(shown);
}

void MenuWidgets::SetInteractable(const Engine::Ref<Engine::UI::Selectable>& widget, bool value) {
    if (Engine::UI::Selectable* selectable = widget.Get())
        selectable->SetInteractable(value);
}

// Hiding both marks first clears the result of an earlier check, and returning `valid` lets a
// caller set the marks and use the outcome in one expression.
bool MenuWidgets::Mark(bool valid, const Engine::Ref<Engine::GameObject>& validMark,
                       const Engine::Ref<Engine::GameObject>& invalidMark) {
    Show(validMark, false);
    Show(invalidMark, false);
    Show(valid ? validMark : invalidMark, true);
    return valid;
}

// Adds to the listeners already on the button, so wiring belongs in code that runs once.
void MenuWidgets::OnClick(const Engine::Ref<Engine::UI::Button>& button,
                          Engine::Delegate<void()> action) {
    if (Engine::UI::Button* target = button.Get())
        target->onClick.AddListener(std::move(action));
}

void MenuWidgets::OnChanged(const Engine::Ref<Engine::UI::InputField>& field,
                            Engine::Delegate<void(std::string)> action) {
    if (Engine::UI::InputField* target = field.Get())
        target->onValueChanged.AddListener(std::move(action));
}

// An unassigned field reads as an empty string, which a caller can't tell from a field left blank.
std::string MenuWidgets::TextOf(const Engine::Ref<Engine::UI::InputField>& field) {
    const Engine::UI::InputField* target = field.Get();
    return target ? target->GetText() : std::string();
}

void MenuWidgets::SetText(const Engine::Ref<Engine::UI::InputField>& field, std::string_view text) {
    if (Engine::UI::InputField* target = field.Get())
        target->SetText(text);
}

void MenuWidgets::SetLabel(const Engine::Ref<Engine::UI::Text>& label, std::string text) {
    if (Engine::UI::Text* target = label.Get())
        target->SetText(std::move(text));
}

void MenuWidgets::ShowPicture(const Engine::Ref<Engine::UI::Image>& image,
                              const Engine::Ref<Engine::UI::AspectRatioFitter>& fitter,
                              Engine::Texture2D* texture) {
    Engine::UI::Image* target = image.Get();
    if (!target)
        return;
    // Only the object is hidden; the image keeps its previous sprite until the next texture
    // arrives.
    if (!texture) {
        Show(image, false);
        return;
    }
    target->SetSprite(Engine::UI::Sprite::FromTexture(texture));
    // The division is done in double to keep the fraction: a 300 by 400 texture gives 0.75, where
    // whole-number division would give 0.
    if (Engine::UI::AspectRatioFitter* aspect = fitter.Get())
        aspect->aspectRatio =
            static_cast<float>(static_cast<double>(texture->Width()) / texture->Height());
    Show(image, true);
}

void MenuWidgets::ScrollToTop(const Engine::Ref<Engine::UI::ScrollRect>& scroll,
                              const Engine::Ref<Engine::RectTransform>& content) {
    // Movement is stopped before the position is reset, or a fling still under way could carry the
    // list off again. Only y changes; a sideways offset is kept.
    if (Engine::UI::ScrollRect* list = scroll.Get())
        list->StopMovement();
    if (Engine::RectTransform* top = content.Get())
        top->anchoredPosition.y = 0;
}

// Returns null when the template, container or runtime is missing, and CopyCard passes that null
// on, so callers must test the card they get.
Engine::GameObject* MenuWidgets::CopyObject(const Engine::GameObject* original,
                                            const Engine::Ref<Engine::RectTransform>& container) {
    Engine::RectTransform* parent = container.Get();
    auto* runtime = Engine::Runtime::Current();
    if (!original || !parent || !runtime) {
        Warn("Menu: no card template or container; the list stays empty.");
        return nullptr;
    }
    return &runtime->Instantiate(*original, &parent->GetGameObject());
}

void MenuWidgets::DestroyObject(Engine::GameObject& object) {
    if (auto* runtime = Engine::Runtime::Current())
        runtime->Destroy(object);
}

// Returns at once; `onClose` runs later, when the pop-up is closed, so what it captures must still
// be valid then.
void MenuWidgets::Refuse(std::string text, std::function<void()> onClose) {
    Vantor::Utils::LoadingScreenManager::HideLoading();
    Vantor::PopUpUI::PopUpMessageManager::AddMessage(
        std::make_shared<Vantor::PopUpUI::PopUpMessage>(std::move(text), std::move(onClose)));
}

// For example, "Error {0}" with "503" becomes "Error 503". The 3 is the length of the placeholder;
// a text without one comes back unchanged and the value is left out.
std::string MenuWidgets::Formatted(std::string text, const std::string& value) {
    if (auto at = text.find("{0}"); at != std::string::npos)
        text.replace(at, 3, value);
    return text;
}

void MenuWidgets::Post(int message) {
    if (auto* bus = Bus())
        bus->Post(message);
}

void MenuWidgets::Post(int message, bool payload) {
    if (auto* bus = Bus())
        bus->Post(message, payload);
}

// Pass a real std::string, as the MenuScenes constants are: a bare string literal would choose the
// bool overload, because pointer to bool is a built-in conversion and ranks ahead of building a
// string.
void MenuWidgets::Post(int message, std::string payload) {
    if (auto* bus = Bus())
        bus->Post(message, std::move(payload));
}

void MenuWidgets::Log(const std::string& line) {
    if (auto* runtime = Engine::Runtime::Current())
        runtime->GetLog().Info(line);
}

void MenuWidgets::Warn(const std::string& line) {
    if (auto* runtime = Engine::Runtime::Current())
        runtime->GetLog().Warning(line);
}

} // namespace Brindle::Framework::UI
