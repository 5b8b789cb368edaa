#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine/ui/InputContentType.h"
#include "platform/engine/ui/Sprite.h"

namespace Vantor::PopUpUI {

// One notice for the pop-up window. The caller and the queue share the
// record (create it with std::make_shared), so changes made after queuing
// are what shows.
class PopUpMessage : public std::enable_shared_from_this<PopUpMessage> {
public:
    using Action = std::function<void()>;
    using InputAction = std::function<void(const std::string&)>;

    Action CloseCallBack;
    // Carried along; the window has no share button and never runs it.
    Action ShareCallBack;
    Action AcceptCallBack;
    std::string Message;
    std::optional<std::string> AcceptButtonText;
    std::optional<Engine::UI::Sprite> BGSprite;
    bool HideCloseButton{false};
    // Set: the message is an input dialogue, run with the typed text on accept.
    InputAction AcceptDialogueInputCallBack;
    Engine::UI::InputContentType InputFiledContentType{Engine::UI::InputContentType::Standard};

    PopUpMessage() = default;
    PopUpMessage(std::string message, Action closeCallBack);
    // Only a real bool picks this one, so a lambda never reads as "hide".
    template <std::same_as<bool> B>
    PopUpMessage(std::string message, B hideCloseButton)
        : Message(std::move(message)), HideCloseButton(hideCloseButton) {}
    PopUpMessage(std::string message, Action closeCallBack, Action acceptCallBack);
    PopUpMessage(std::string message, std::optional<std::string> acceptButtonText,
                 Action closeCallBack, Action acceptCallBack);
    PopUpMessage(std::string message, InputAction acceptDialogueInputCallBack,
                 Engine::UI::InputContentType inputFiledContentType);

    bool IsInputDialogue() const { return static_cast<bool>(AcceptDialogueInputCallBack); }

    // Queues this record and returns it; null (with an error logged) when the
    // record is not owned by a std::shared_ptr.
    std::shared_ptr<PopUpMessage> ShowMessage();
    void HideMessage();
    // Sets Message; the window shows it at once if this record is up.
    void UpdateMessage(std::string text);
    // Overwrites these six and clears BGSprite; ShareCallBack and the content
    // type stay.
    void setMessage(std::string message, std::optional<std::string> acceptButtonText,
                    Action closeCallBack, Action acceptCallBack,
                    InputAction acceptDialogueInputCallBack, bool hideCloseButton);

private:
    std::shared_ptr<PopUpMessage> Self(const char* operation);
};

} // namespace Vantor::PopUpUI
