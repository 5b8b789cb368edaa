#include "platform/picker/PortalGalleryPicker.h"

#include <poll.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <sdbus-c++/sdbus-c++.h>

#include "platform/engine/Log.h"
#include "platform/picker/FileUri.h"

namespace Platform {

namespace {

constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kFileChooser = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
constexpr const char* kBusName = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";
// Calls to the bus daemon itself (subscriptions, name checks).
constexpr std::chrono::seconds kBusTimeout{5};
// A frame reads at most this many messages; the rest wait for the next one.
constexpr int kMaxMessagesPerPoll = 64;

// The portal's filter patterns: (0, glob) or (1, MIME type).
using Pattern = sdbus::Struct<std::uint32_t, std::string>;
using Filter = sdbus::Struct<std::string, std::vector<Pattern>>;
using Vardict = std::map<std::string, sdbus::Variant>;

Filter PictureFilter() {
    std::vector<Pattern> patterns;
    for (const std::string& type : ChosenPicture::MimeTypes())
        patterns.emplace_back(1u, type);
    for (const std::string& glob : ChosenPicture::Globs())
        patterns.emplace_back(0u, glob);
    return Filter{std::string(ChosenPicture::kFilterName), std::move(patterns)};
}

// Where the portal puts the request of `token`: the caller's unique name
// without its ':' and with '_' for '.', as the portal documents.
std::string RequestPath(std::string uniqueName, const std::string& token) {
    if (uniqueName.starts_with(':'))
        uniqueName.erase(0, 1);
    std::replace(uniqueName.begin(), uniqueName.end(), '.', '_');
    return std::string(kPortalPath) + "/request/" + uniqueName + "/" + token;
}

// Every request's Response, whatever its path: the handler picks ours, so a
// portal that answers on another path than the token's is still heard, and
// nothing needs subscribing while a request starts.
std::string ResponseRule() {
    return "type='signal',sender='" + std::string(PortalGalleryPicker::kPortalName) +
           "',interface='" + kRequest + "',member='Response'";
}

std::string OwnerRule() {
    return "type='signal',sender='" + std::string(kBusName) + "',path='" + kBusPath +
           "',interface='" + kBusName + "',member='NameOwnerChanged',arg0='" +
           std::string(PortalGalleryPicker::kPortalName) + "'";
}

// The folder as the portal's "current_folder" wants it: bytes ending in NUL.
std::vector<std::uint8_t> FolderBytes(const std::filesystem::path& folder) {
    const std::string& text = folder.native();
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// What the thread asking the bus found, for the caller that may have
// stopped waiting for it.
struct Probe {
    std::mutex mutex;
    std::condition_variable finished;
    bool done{false};
    bool available{false};
    std::string problem;
};

bool AskTheBus(std::chrono::milliseconds timeout, std::string& problem) {
    try {
        auto connection = sdbus::createSessionBusConnection();
        auto daemon = sdbus::createProxy(*connection, kBusName, kBusPath);
        bool owned = false;
        daemon->callMethod("NameHasOwner")
            .onInterface(kBusName)
            .withTimeout(timeout)
            .withArguments(std::string(PortalGalleryPicker::kPortalName))
            .storeResultsTo(owned);
        if (owned)
            return true;
        // Most desktops start the portal on its first call; its being
        // activatable is enough, and asking starts nothing.
        std::vector<std::string> activatable;
        daemon->callMethod("ListActivatableNames")
            .onInterface(kBusName)
            .withTimeout(timeout)
            .storeResultsTo(activatable);
        return std::find(activatable.begin(), activatable.end(),
                         PortalGalleryPicker::kPortalName) != activatable.end();
    } catch (const sdbus::Error& error) {
        problem = error.getMessage();
        return false;
    }
}

} // namespace

struct PortalGalleryPicker::BusEvent {
    enum class Kind { Reply, Response, PortalGone } kind{Kind::Reply};
    // Reply: the request it answers.
    unsigned request{0};
    // Reply: the request's path; Response: the path it came on.
    std::string path;
    // Reply: the portal's error; Response: why it could not be read.
    std::string problem;
    // Response: the portal's code and the first URI chosen.
    std::uint32_t code{0};
    std::optional<std::string> uri;
};

struct PortalGalleryPicker::Bus {
    enum class Stage { Idle, Calling, Open };

    // Declared first so that it goes last: everything below lives on it.
    std::unique_ptr<sdbus::IConnection> connection;
    std::unique_ptr<sdbus::IProxy> portal;
    sdbus::Slot responseWatch;
    sdbus::Slot ownerWatch;
    std::vector<BusEvent> events;

    Stage stage{Stage::Idle};
    unsigned request{0};
    // Where the portal said it would answer, and where the token puts it.
    std::string handle;
    std::string expectedHandle;
    sdbus::PendingAsyncCall call;

    bool Ours(const std::string& path) const {
        return stage != Stage::Idle && (path == handle || path == expectedHandle);
    }
};

PortalGalleryPicker::PortalGalleryPicker(Options options, Engine::Log* log)
    : m_Options(std::move(options)), m_Log(log) {}

PortalGalleryPicker::~PortalGalleryPicker() {
    if (m_Bus)
        EndRequest(true);
}

bool PortalGalleryPicker::HasUserAuthorizedPermission(std::string_view) const {
    return true;
}

void PortalGalleryPicker::RequestUserPermission(std::string_view) {}

void PortalGalleryPicker::Choose(const std::string&) {}

void PortalGalleryPicker::CancelChoice() {}

void PortalGalleryPicker::PickImage() {
    if (m_Bus && m_Bus->stage == Bus::Stage::Calling) {
        if (m_Log)
            m_Log->Info("Gallery picker: the file chooser is still being opened");
        return;
    }
    if (m_Bus && m_Bus->stage == Bus::Stage::Open)
        EndRequest(true);
    if (Connect())
        StartRequest();
}

bool PortalGalleryPicker::Connect() {
    if (m_Bus)
        return true;
    auto bus = std::make_unique<Bus>();
    try {
        bus->connection = sdbus::createSessionBusConnection();
        bus->connection->setMethodCallTimeout(kBusTimeout);
        bus->portal = sdbus::createProxy(*bus->connection, std::string(kPortalName), kPortalPath);
        // The handlers only record: they run inside the bus library, which
        // must not see the picker's own handlers or its destruction.
        std::vector<BusEvent>& events = bus->events;
        bus->responseWatch =
            bus->connection->addMatch(ResponseRule(), [&events](sdbus::Message& message) {
                BusEvent event;
                event.kind = BusEvent::Kind::Response;
                try {
                    event.path = message.getPath();
                    Vardict results;
                    message >> event.code >> results;
                    auto uris = results.find("uris");
                    if (uris != results.end() &&
                        uris->second.containsValueOfType<std::vector<std::string>>()) {
                        auto list = uris->second.get<std::vector<std::string>>();
                        if (!list.empty())
                            event.uri = std::move(list.front());
                    } else if (uris != results.end()) {
                        event.problem = "its \"uris\" are not a list of texts";
                    }
                } catch (const sdbus::Error& error) {
                    event.problem = "it cannot be read: " + error.getMessage();
                }
                events.push_back(std::move(event));
            });
        bus->ownerWatch =
            bus->connection->addMatch(OwnerRule(), [&events](sdbus::Message& message) {
                try {
                    std::string name;
                    std::string oldOwner;
                    std::string newOwner;
                    message >> name >> oldOwner >> newOwner;
                    if (newOwner.empty()) {
                        BusEvent event;
                        event.kind = BusEvent::Kind::PortalGone;
                        events.push_back(std::move(event));
                    }
                } catch (const sdbus::Error&) {
                    // Only the bus daemon sends this; a broken one is not ours to mend.
                }
            });
    } catch (const sdbus::Error& error) {
        if (m_Log)
            m_Log->Warning("Gallery picker: cannot reach the session bus for the file chooser: " +
                           error.getMessage());
        return false;
    }
    m_Bus = std::move(bus);
    return true;
}

void PortalGalleryPicker::StartRequest() {
    Bus& bus = *m_Bus;
    const unsigned request = ++m_Requests;
    const std::string token = "brindle_" + std::to_string(request);
    Vardict options;
    options["handle_token"] = sdbus::Variant(token);
    options["modal"] = sdbus::Variant(true);
    options["multiple"] = sdbus::Variant(false);
    options["filters"] = sdbus::Variant(std::vector<Filter>{PictureFilter()});
    options["current_filter"] = sdbus::Variant(PictureFilter());
    if (!m_Options.picturesFolder.empty())
        options["current_folder"] = sdbus::Variant(FolderBytes(m_Options.picturesFolder));
    try {
        bus.expectedHandle = RequestPath(bus.connection->getUniqueName(), token);
        bus.handle = bus.expectedHandle;
        std::vector<BusEvent>& events = bus.events;
        bus.call = bus.portal->callMethodAsync("OpenFile")
                       .onInterface(kFileChooser)
                       .withTimeout(m_Options.replyTimeout)
                       .withArguments(m_Options.parentWindow, m_Options.title, options)
                       .uponReplyInvoke(
                           [&events, request](const sdbus::Error* error, sdbus::ObjectPath handle) {
                               BusEvent event;
                               event.kind = BusEvent::Kind::Reply;
                               event.request = request;
                               if (error)
                                   event.problem = error->getName() + ": " + error->getMessage();
                               else
                                   event.path = std::move(handle);
                               events.push_back(std::move(event));
                           });
    } catch (const sdbus::Error& error) {
        if (m_Log)
            m_Log->Warning("Gallery picker: cannot ask the file chooser portal: " +
                           error.getMessage());
        return;
    }
    bus.stage = Bus::Stage::Calling;
    bus.request = request;
}

void PortalGalleryPicker::Poll() {
    if (m_Bus) {
        try {
            for (int i = 0; i < kMaxMessagesPerPoll && m_Bus->connection->processPendingRequest();
                 ++i) {
            }
        } catch (const sdbus::Error& error) {
            // The bus itself is gone: so is any dialog on it. The next pick
            // connects again.
            if (m_Log)
                m_Log->Warning("Gallery picker: lost the session bus: " + error.getMessage());
            m_Bus.reset();
        }
    }
    if (m_Bus) {
        std::vector<BusEvent> events = std::move(m_Bus->events);
        m_Bus->events.clear();
        for (const BusEvent& event : events)
            Handle(event);
    }
    // Raised last, with nothing of the bus on the stack: a handler may pick again.
    if (auto chosen = std::exchange(m_Chosen, std::nullopt))
        ChosenPicture::Deliver(*this, *chosen, {m_Options.maxPreviewSide, m_Options.maxFileBytes},
                               m_Log);
    if (auto failure = std::exchange(m_Failure, std::nullopt))
        PickFailed(std::move(*failure));
}

void PortalGalleryPicker::Handle(const BusEvent& event) {
    Bus& bus = *m_Bus;
    switch (event.kind) {
    case BusEvent::Kind::Reply:
        if (bus.stage != Bus::Stage::Calling || event.request != bus.request)
            return;
        if (!event.problem.empty()) {
            if (m_Log)
                m_Log->Warning("Gallery picker: the file chooser portal did not open: " +
                               event.problem);
            EndRequest(false);
            return;
        }
        // An older portal ignores the token and answers on a path of its own.
        bus.handle = event.path;
        bus.stage = Bus::Stage::Open;
        return;
    case BusEvent::Kind::Response:
        if (bus.Ours(event.path))
            TakeResponse(event);
        return;
    case BusEvent::Kind::PortalGone:
        if (bus.stage == Bus::Stage::Idle)
            return;
        if (m_Log)
            m_Log->Warning("Gallery picker: the file chooser portal went away before answering");
        EndRequest(false);
        return;
    }
}

void PortalGalleryPicker::TakeResponse(const BusEvent& event) {
    EndRequest(false);
    if (!event.problem.empty()) {
        if (m_Log)
            m_Log->Warning("Gallery picker: the file chooser's answer is unusable: " +
                           event.problem);
        return;
    }
    if (event.code == 1) {
        if (m_Log)
            m_Log->Info("Gallery picker: the file chooser was closed without a choice");
        return;
    }
    if (event.code != 0) {
        if (m_Log)
            m_Log->Warning("Gallery picker: the file chooser ended without a choice (response " +
                           std::to_string(event.code) + ")");
        return;
    }
    if (!event.uri) {
        if (m_Log)
            m_Log->Warning("Gallery picker: the file chooser answered without a file");
        return;
    }
    TakeUri(*event.uri);
}

void PortalGalleryPicker::TakeUri(const std::string& uri) {
    if (auto path = FileUri::ToLocalPath(uri)) {
        m_Chosen = std::move(*path);
        return;
    }
    // Only the URI's last part is shown: a remote address may carry a user name.
    const std::string name = FileUri::LastSegment(uri);
    const std::string quoted = name.empty() ? std::string("The chosen file") : "\"" + name + "\"";
    if (m_Log)
        m_Log->Warning("Gallery picker: the file chooser gave " + quoted +
                       ", which is not a local file");
    m_Failure = quoted + " is not on this computer: choose a photo from a local folder.";
}

void PortalGalleryPicker::EndRequest(bool closeDialog) {
    Bus& bus = *m_Bus;
    if (bus.stage == Bus::Stage::Idle)
        return;
    bus.stage = Bus::Stage::Idle;
    bus.call.cancel();
    if (!closeDialog)
        return;
    // The dialog would otherwise stay on screen with nobody to answer; the
    // portal's reply to Close is not waited for. A request not yet accepted
    // is closed at the token's path: the portal reads the Close after the
    // call that made the request.
    try {
        auto request = sdbus::createProxy(*bus.connection, std::string(kPortalName), bus.handle);
        request->callMethod("Close").onInterface(kRequest).dontExpectReply();
    } catch (const sdbus::Error& error) {
        if (m_Log)
            m_Log->Warning("Gallery picker: cannot close the file chooser: " + error.getMessage());
    }
}

bool PortalGalleryPicker::Busy() const {
    return m_Bus && m_Bus->stage != Bus::Stage::Idle;
}

bool PortalGalleryPicker::DialogOpen() const {
    return m_Bus && m_Bus->stage == Bus::Stage::Open;
}

bool PortalGalleryPicker::WaitForActivity(double maxSeconds) {
    if (m_Chosen || m_Failure || (m_Bus && !m_Bus->events.empty()))
        return true;
    if (!m_Bus)
        return false;
    sdbus::IConnection::PollData data;
    try {
        data = m_Bus->connection->getEventLoopPollData();
    } catch (const sdbus::Error&) {
        return true; // the next poll finds out what is wrong
    }
    const int wanted = static_cast<int>(std::ceil(std::clamp(maxSeconds, 0.0, 3600.0) * 1000.0));
    const int bus = data.getPollTimeout();
    // The bus's own deadline (a reply that timed out) is activity too.
    if (bus >= 0 && bus <= wanted) {
        pollfd fd{data.fd, data.events, 0};
        ::poll(&fd, 1, bus);
        return true;
    }
    pollfd fd{data.fd, data.events, 0};
    return ::poll(&fd, 1, wanted) > 0;
}

bool PortalGalleryPicker::Available(std::chrono::milliseconds timeout, Engine::Log* log) {
    // Opening a connection waits for the bus's handshake with no bound of
    // its own (sd-bus gives up only after 90 s), so the question is asked on
    // a thread of its own and abandoned when it takes too long.
    auto probe = std::make_shared<Probe>();
    std::thread([probe, timeout] {
        std::string problem;
        const bool available = AskTheBus(timeout, problem);
        const std::lock_guard lock(probe->mutex);
        probe->available = available;
        probe->problem = std::move(problem);
        probe->done = true;
        probe->finished.notify_all();
    }).detach();
    std::unique_lock lock(probe->mutex);
    if (!probe->finished.wait_for(lock, timeout, [&] { return probe->done; })) {
        if (log)
            log->Warning("Gallery picker: the session bus did not say within " +
                         std::to_string(timeout.count()) +
                         " ms whether the file chooser portal is there");
        return false;
    }
    if (!probe->problem.empty() && log)
        log->Info("Gallery picker: no file chooser portal: " + probe->problem);
    return probe->available;
}

} // namespace Platform
