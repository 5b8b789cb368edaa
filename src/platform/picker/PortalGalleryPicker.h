#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/picker/ChosenPicture.h"
#include "platform/picker/GalleryPicker.h"

namespace Engine {
class Log;
}

namespace Platform {

// The desktop's own file chooser, through the XDG desktop portal
// (org.freedesktop.portal.FileChooser.OpenFile on the session bus): the dialog
// the user's desktop shows, sandboxed apps included. PickImage asks the portal
// for one picture and returns at once; the user's answer comes back as the
// portal request's Response signal, read by a later Poll(), which decodes the
// file as every desktop picker does (ChosenPicture) and raises ImagePicked or
// PickFailed. A dismissed dialog raises nothing. A portal that cannot be
// reached, does not answer in time, answers nonsense or goes away gives a log
// line and raises nothing.
//
// A desktop has no runtime permissions: every permission counts as granted.
// Choose and CancelChoice are ignored: the portal shows its own list.
class PortalGalleryPicker final : public GalleryPicker {
public:
    static constexpr std::string_view kPortalName = "org.freedesktop.portal.Desktop";

    struct Options {
        // The dialog's title.
        std::string title{"Choose a photo"};
        // The window the dialog belongs to, as the portal names windows
        // ("x11:1c00007", "wayland:HANDLE"); empty for none.
        std::string parentWindow;
        // Where the dialog opens, when the portal supports it; empty leaves it
        // to the portal (which remembers the last folder).
        std::filesystem::path picturesFolder;
        // How long the portal may take to accept the request (it may have to
        // be started first). The user's own time in the dialog is not bounded.
        std::chrono::milliseconds replyTimeout{std::chrono::seconds(25)};
        int maxPreviewSide{ChosenPicture::Limits{}.maxPreviewSide};
        std::uintmax_t maxFileBytes{ChosenPicture::Limits{}.maxFileBytes};
    };

    // The session bus is the one of this process's environment
    // (DBUS_SESSION_BUS_ADDRESS); it is opened by the first PickImage. `log`,
    // when given, must outlive the picker.
    explicit PortalGalleryPicker(Options options, Engine::Log* log = nullptr);
    // Closes a dialog still open.
    ~PortalGalleryPicker() override;
    PortalGalleryPicker(const PortalGalleryPicker&) = delete;
    PortalGalleryPicker& operator=(const PortalGalleryPicker&) = delete;

    bool HasUserAuthorizedPermission(std::string_view permission) const override;
    void RequestUserPermission(std::string_view permission) override;
    // Opens the dialog. While the portal has not yet accepted an earlier
    // request this does nothing; a dialog already open is closed and replaced
    // (a portal that lost the first one must not leave the button dead).
    void PickImage() override;
    void Choose(const std::string& path) override;
    void CancelChoice() override;

    // Reads what the bus has for the picker without waiting, then raises.
    void Poll() override;
    // While a dialog is open or its answer is still to be raised.
    bool Busy() const override;
    bool WaitForActivity(double maxSeconds) override;

    // Whether the portal has accepted a request and its dialog is awaited.
    bool DialogOpen() const;
    const Options& GetOptions() const { return m_Options; }

    // Whether the portal runs on the session bus of this process, or can be
    // started there by the bus, asked of the bus itself without starting
    // anything. False when there is no session bus, or when it has not
    // answered within `timeout`.
    static bool Available(std::chrono::milliseconds timeout, Engine::Log* log = nullptr);

private:
    // The sdbus-c++ side (connection, proxy, subscriptions, the call in
    // flight), kept out of this header.
    struct Bus;
    // What the bus said, recorded while it is read and handled afterwards, so
    // that no handler runs inside the bus library.
    struct BusEvent;

    bool Connect();
    void StartRequest();
    void Handle(const BusEvent& event);
    void TakeResponse(const BusEvent& event);
    void TakeUri(const std::string& uri);
    void EndRequest(bool closeDialog);

    Options m_Options;
    Engine::Log* m_Log{nullptr};
    std::unique_ptr<Bus> m_Bus;
    unsigned m_Requests{0};
    // What the next Poll() raises, found while reading the bus.
    std::optional<std::string> m_Chosen;
    std::optional<std::string> m_Failure;
};

} // namespace Platform
