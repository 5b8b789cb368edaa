#pragma once

#include <deque>
#include <memory>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/ScrollRect.h"
#include "platform/engine/ui/Text.h"
#include "ui/PopUpMessage.h"

namespace Engine {
class TypeRegistry;
}

namespace Vantor::PopUpUI {

// Presents queued pop-up messages one at a time in a modal window that lives
// for the whole run. Anyone may queue (also before a presenter exists); a
// message shows at a later per-frame step, the next only after it is closed.
class PopUpMessageManager : public Engine::Component {
public:
    using MessagePtr = std::shared_ptr<PopUpMessage>;

    static inline std::deque<MessagePtr> messagesQueue{};
    static inline MessagePtr currentMessage{};
    // The first presenter created; a later one runs beside it but never
    // replaces it.
    static inline Engine::Ref<PopUpMessageManager> instance{};

    Engine::Ref<Engine::GameObject> popUpObject;
    Engine::Ref<Engine::UI::Text> messageText;
    Engine::Ref<Engine::UI::Text> acceptButtonText;
    Engine::Ref<Engine::UI::Image> bgImage;
    Engine::Ref<Engine::UI::Button> acceptButton;
    Engine::Ref<Engine::UI::Button> closeButton;
    Engine::Ref<Engine::UI::InputField> inputField;
    // The scroll view around the body text, where the window has one: every
    // message starts at the top of its text.
    Engine::Ref<Engine::UI::ScrollRect> messageScroll;

    bool showNextMessage{true};
    PopUpMessage::Action closeCallBack;
    PopUpMessage::Action acceptCallBack;
    PopUpMessage::InputAction acceptDialogueInputCallBack;

    static void AddMessage(MessagePtr message);
    // Closes the window if the record is the one shown; a queued one stays.
    static void HideMessage(const MessagePtr& message);
    // Refreshes the body text if the record is the one shown.
    static void UpdateMessage(const MessagePtr& message);

    void UpdateMessage(const std::string& text);
    // Hides the window and frees it for the next message; runs no action.
    void CloseMessage();
    void CloseButtonAtion();
    void AcceptButtonAction();
    void ShowMessage(const MessagePtr& message);

    // When created: claims `instance` if free, wires both buttons, hides the
    // window and survives scene changes.
    void Awake() override;
    // Every frame: shows the head of the queue when the window is free.
    void Update() override;
    // Unwires both buttons.
    void OnDestroy() override;
    void VisitFields(Engine::FieldVisitor& visitor) override;

    // The statics as the driver reads them: messagesQueue as the queued
    // texts, currentMessage as the shown text (none when the window is free).
    static void VisitStatics(Engine::FieldVisitor& visitor);
    static void RegisterStatics(Engine::TypeRegistry& types);

private:
    static void SetShown(Engine::Component* widget, bool shown);
};

} // namespace Vantor::PopUpUI
