/*
 * Holds the text and callbacks of a pop-up and passes requests about it to PopUpMessageManager.
 * Showing, hiding and updating hand the manager a shared pointer to this message, obtained through
 * Self, so the object must already be owned by a shared_ptr. The constructors and setMessage fill
 * in fields without contacting the manager.
 */
#include "ui/PopUpMessage.h"

#include "platform/engine/Runtime.h"
#include "ui/PopUpMessageManager.h"

namespace Vantor::PopUpUI {

PopUpMessage::PopUpMessage(std::string message, Action closeCallBack)
    : CloseCallBack(std::move(closeCallBack)), Message(std::move(message)) {}

PopUpMessage::PopUpMessage(std::string message, Action closeCallBack, Action acceptCallBack)
    : CloseCallBack(std::move(closeCallBack)), AcceptCallBack(std::move(acceptCallBack)),
      Message(std::move(message)) {}

PopUpMessage::PopUpMessage(std::string message, std::optional<std::string> acceptButtonText,
                           Action closeCallBack, Action acceptCallBack)
    : CloseCallBack(std::move(closeCallBack)), AcceptCallBack(std::move(acceptCallBack)),
      Message(std::move(message)), AcceptButtonText(std::move(acceptButtonText)) {}

// The input form sets no close or plain accept callback; the accept handler given here is the
// input one.
PopUpMessage::PopUpMessage(std::string message, InputAction acceptDialogueInputCallBack,
                           Engine::UI::InputContentType inputFiledContentType)
    : Message(std::move(message)),
      AcceptDialogueInputCallBack(std::move(acceptDialogueInputCallBack)),
      InputFiledContentType(inputFiledContentType) {}

std::shared_ptr<PopUpMessage> PopUpMessage::Self(const char* operation) {
    // lock() gives null for an object without a shared owner, where shared_from_this() would
    // throw; the callers then skip the manager.
    std::shared_ptr<PopUpMessage> self = weak_from_this().lock();
    if (!self)
        if (Engine::Runtime* runtime = Engine::Runtime::Current())
            runtime->GetLog().Error(std::string("PopUpMessage.") + operation +
                                    ": the message is not held by a shared pointer.");
    return self;
}

std::shared_ptr<PopUpMessage> PopUpMessage::ShowMessage() {
    std::shared_ptr<PopUpMessage> self = Self("ShowMessage");
    if (self)
        PopUpMessageManager::AddMessage(self);
    // Returned so the caller can keep the message and later hide or update it; null when it was
    // not handed to the manager.
    return self;
}

void PopUpMessage::HideMessage() {
    if (auto self = Self("HideMessage"))
        PopUpMessageManager::HideMessage(self);
}

void PopUpMessage::UpdateMessage(std::string text) {
    // The text is stored first, so it changes even when Self fails and the manager is not told.
    Message = std::move(text);
    if (auto self = Self("UpdateMessage"))
        PopUpMessageManager::UpdateMessage(self);
}

void PopUpMessage::setMessage(std::string message, std::optional<std::string> acceptButtonText,
                              Action closeCallBack, Action acceptCallBack,
                              InputAction acceptDialogueInputCallBack, bool hideCloseButton) {
    Message = std::move(message);
    AcceptButtonText = std::move(acceptButtonText);
    CloseCallBack = std::move(closeCallBack);
    AcceptCallBack = std::move(acceptCallBack);
    AcceptDialogueInputCallBack = std::move(acceptDialogueInputCallBack);
    HideCloseButton = hideCloseButton;
    // Reusing a message drops its earlier background sprite, while InputFiledContentType keeps its
    // value. Callbacks passed empty replace the old ones too.
    BGSprite.reset();
}

} // namespace Vantor::PopUpUI
