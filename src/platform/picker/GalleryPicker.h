#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Event.h"
#include "platform/engine/PlatformPoller.h"
#include "platform/engine/Texture2D.h"

namespace Platform {

// The phone's photo gallery and the runtime permission that guards it, as a
// service: Services().Get<Platform::GalleryPicker>(). A picker is a platform
// poller, so registering it as a service gets it polled each frame; every
// notification below is raised from inside Poll() on the main thread, never
// from inside the call that asked for it.
//
// A handler may call back into the picker (Choose, PickImage), but must not
// remove the picker service while it runs.
class GalleryPicker : public Engine::PlatformPoller {
public:
    static constexpr std::string_view StoragePermission =
        "android.permission.READ_EXTERNAL_STORAGE";

    // Whether the user has granted `permission` to the app.
    virtual bool HasUserAuthorizedPermission(std::string_view permission) const = 0;
    // Asks the user for `permission`; the answer is not waited for, and a
    // refusal does not stop PickImage from opening the gallery.
    virtual void RequestUserPermission(std::string_view permission) = 0;

    // Opens the gallery. The user's choice arrives later as ImagePicked or
    // PickFailed; a dismissed gallery raises nothing.
    virtual void PickImage() = 0;

    // For pickers whose list is shown by the app itself (see ChoiceNeeded):
    // the user took `path` from the list, or closed the list without a choice.
    // A system picker ignores both.
    virtual void Choose(const std::string& path) = 0;
    virtual void CancelChoice() = 0;

    // The chosen photo, decoded for a preview (it may be smaller than the
    // file), and the path of the file itself, unchanged, for sending it.
    Engine::Event<void(std::shared_ptr<Engine::Texture2D>, std::string)> ImagePicked;
    // A chosen file that cannot be used, as a sentence for the user naming the
    // file by its name only: "\"notes.txt\" is not a picture: choose a JPEG or
    // PNG photo."
    Engine::Event<void(std::string)> PickFailed;
    // Raised by PickImage when the app must present the choice: the candidate
    // picture paths, best first (possibly none). The list's UI answers with
    // Choose or CancelChoice. A picker backed by the system's own gallery
    // never raises it.
    Engine::Event<void(std::vector<std::string>)> ChoiceNeeded;
};

} // namespace Platform
