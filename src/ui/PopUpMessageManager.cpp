/*
 * Shows queued notices one after another in a single window. AddMessage only appends to a static
 * queue; a presenter's Update takes the head while showNextMessage is true, and ShowMessage copies
 * that record into the widgets and the three callback fields. The button handlers run the stored
 * callback and end in CloseMessage, which sets the flag again so that a later Update can go on.
 * The queue and currentMessage are shared by all presenters, while the flag and the callbacks
 * belong to each one.
 */
#include "ui/PopUpMessageManager.h"

#include <optional>
#include <utility>
#include <vector>

#include "platform/engine/Runtime.h"
#include "platform/engine/TypeRegistry.h"

namespace Vantor::PopUpUI {

// A null record is dropped here, which lets VisitStatics read each queued text without a check.
// The same record may be queued twice and then shows twice.
void PopUpMessageManager::AddMessage(MessagePtr message) {
    if (!message) {
        if (Engine::Runtime* runtime = Engine::Runtime::Current())
            runtime->GetLog().Warning("PopUpMessageManager.AddMessage: no message given.");
        return;
    }
    messagesQueue.push_back(std::move(message));
}

// Compares pointers, not texts: another record with the same wording does not close the window.
// The close goes through `instance`, so nothing happens when that is empty.
void PopUpMessageManager::HideMessage(const MessagePtr& message) {
    if (!message || message != currentMessage)
        return;
    if (PopUpMessageManager* manager = instance.Get())
        manager->CloseMessage();
}

void PopUpMessageManager::UpdateMessage(const MessagePtr& message) {
    if (!message || message != currentMessage)
        return;
    // Message is a string, so this picks the member overload that writes the label and does not
    // call itself.
    if (PopUpMessageManager* manager = instance.Get())
        manager->UpdateMessage(message->Message);
}

void PopUpMessageManager::UpdateMessage(const std::string& text) {
    if (Engine::UI::Text* body = messageText.Get())
        body->SetText(text);
}

void PopUpMessageManager::CloseMessage() {
    if (Engine::GameObject* window = popUpObject.Get())
        window->SetActive(false);
    // From here on HideMessage and UpdateMessage ignore the record, even if its owner still holds
    // it.
    currentMessage.reset();
    showNextMessage = true;
}

void PopUpMessageManager::CloseButtonAtion() {
    // Cleared before it runs, so an action that closes again cannot rerun.
    if (PopUpMessage::Action action = std::exchange(closeCallBack, nullptr))
        action();
    // Comes after the action, so a message queued by the action waits in the queue until a later
    // Update finds the flag set.
    CloseMessage();
}

void PopUpMessageManager::AcceptButtonAction() {
    const Engine::UI::InputField* input = inputField.Get();
    // The visible input field decides which callback runs. ShowMessage activates it for input
    // dialogues only, so a record with both callbacks runs the input one with the typed text and
    // leaves acceptCallBack alone.
    if (input && input->IsActiveAndEnabled()) {
        if (PopUpMessage::InputAction action = std::exchange(acceptDialogueInputCallBack, nullptr))
            action(std::string(input->GetText()));
    } else if (PopUpMessage::Action action = std::exchange(acceptCallBack, nullptr)) {
        action();
    }
    CloseMessage();
}

void PopUpMessageManager::ShowMessage(const MessagePtr& message) {
    if (!message)
        return;
    currentMessage = message;
    if (Engine::UI::InputField* input = inputField.Get()) {
        // The field is shared by all messages; without this, text typed into an earlier dialogue
        // would show up in the next one.
        input->SetText("");
        input->SetContentType(message->InputFiledContentType);
    }
    SetShown(inputField.Get(), message->IsInputDialogue());
    SetShown(closeButton.Get(), !message->HideCloseButton);
    UpdateMessage(message->Message);
    if (Engine::UI::ScrollRect* scroll = messageScroll.Get())
        scroll->SetVerticalNormalizedPosition(1.0f);
    if (Engine::UI::Text* label = acceptButtonText.Get(); label && message->AcceptButtonText) {
        GetRuntime().GetLog().Info(*message->AcceptButtonText);
        label->SetText(*message->AcceptButtonText);
    }
    // Copies, so the handlers can empty these fields without touching the record, which can then
    // be queued again with its actions intact. Callbacks changed on the record after this point do
    // not reach the open window.
    closeCallBack = message->CloseCallBack;
    acceptCallBack = message->AcceptCallBack;
    acceptDialogueInputCallBack = message->AcceptDialogueInputCallBack;
    // With neither callback there is nothing to accept, so the button is hidden.
    SetShown(acceptButton.Get(), acceptCallBack || acceptDialogueInputCallBack);
    if (Engine::UI::Image* background = bgImage.Get()) {
        background->SetSprite(message->BGSprite);
        // A record without a sprite switches the image off, so the previous record's background
        // does not stay.
        background->SetEnabled(message->BGSprite.has_value());
    }
    if (Engine::GameObject* window = popUpObject.Get())
        window->SetActive(true);
}

void PopUpMessageManager::Awake() {
    if (!instance)
        instance = this;
    if (Engine::UI::Button* accept = acceptButton.Get())
        accept->onClick.AddListener(
            Engine::Delegate<void()>(this, &PopUpMessageManager::AcceptButtonAction));
    if (Engine::UI::Button* close = closeButton.Get())
        close->onClick.AddListener(
            Engine::Delegate<void()>(this, &PopUpMessageManager::CloseButtonAtion));
    // Brings the presenter to its idle state: window hidden and showNextMessage true, whatever
    // value it held before.
    CloseMessage();
    GetRuntime().DontDestroyOnLoad(GetGameObject());
}

void PopUpMessageManager::Update() {
    if (messagesQueue.empty() || !showNextMessage)
        return;
    // Cleared before showing, so later frames leave the queue alone until CloseMessage sets it
    // again.
    showNextMessage = false;
    // Taken out before pop_front destroys the queue's slot; the local keeps the record alive until
    // ShowMessage has stored it in currentMessage.
    MessagePtr next = std::move(messagesQueue.front());
    messagesQueue.pop_front();
    ShowMessage(next);
}

void PopUpMessageManager::OnDestroy() {
    if (Engine::UI::Button* accept = acceptButton.Get())
        accept->onClick.RemoveAllListeners();
    if (Engine::UI::Button* close = closeButton.Get())
        close->onClick.RemoveAllListeners();
}

// Switches the widget's whole game object, not just the component. A null widget is skipped, so a
// window may lack any of these parts.
void PopUpMessageManager::SetShown(Engine::Component* widget, bool shown) {
    if (widget)
        widget->GetGameObject().SetActive(shown);
}

void PopUpMessageManager::VisitFields(Engine::FieldVisitor& visitor) {
    Engine::Field(visitor, "popUpObject", popUpObject);
    Engine::Field(visitor, "messageText", messageText);
    Engine::Field(visitor, "acceptButtonText", acceptButtonText);
    Engine::Field(visitor, "bgImage", bgImage);
    Engine::Field(visitor, "acceptButton", acceptButton);
    Engine::Field(visitor, "closeButton", closeButton);
    Engine::Field(visitor, "inputField", inputField);
    Engine::Field(visitor, "messageScroll", messageScroll);
    Engine::Field(visitor, "showNextMessage", showNextMessage);
}

void PopUpMessageManager::VisitStatics(Engine::FieldVisitor& visitor) {
    // Copies: a write through the driver changes nothing.
    std::vector<std::string> queued;
    for (const MessagePtr& message : messagesQueue)
        queued.push_back(message->Message);
    Engine::Field(visitor, "messagesQueue", queued);
    std::optional<std::string> shown;
    if (currentMessage)
        shown = currentMessage->Message;
    Engine::Field(visitor, "currentMessage", shown);
}

void PopUpMessageManager::RegisterStatics(Engine::TypeRegistry& types) {
    types.RegisterStatics("Vantor.PopUpUI.PopUpMessageManager", &VisitStatics);
}

} // namespace Vantor::PopUpUI
