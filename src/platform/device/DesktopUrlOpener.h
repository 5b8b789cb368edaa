#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class Log;
}

namespace Platform {

// Hands links to the desktop's opener (`xdg-open LINK`: the desktop's
// dialler for "tel:", its browser for web pages), started directly with the
// link as its one argument, never through a shell. Links partly come from
// the back end (a shop's map link), so only what a feature of the app opens
// is handed over: the schemes tel, http and https, without control
// characters. The opener runs in a session of its own (the app's terminal
// signals do not reach the browser it starts) without the app's open files.
//
// Openers that ended are reaped by Poll() (and before each Open) without
// waiting; the destructor waits a bounded time for those still running and
// leaves the rest to the system.
class DesktopUrlOpener {
public:
    struct Options {
        std::string program{"xdg-open"}; // a name searched in PATH, or a path
        // The opener's whole environment as NAME=value entries; the app's
        // own when unset. Its PATH is where `program` is searched.
        std::optional<std::vector<std::string>> environment{};
        double finishSeconds{1.0}; // the most the destructor waits for running openers
    };

    static constexpr std::size_t kMaxLinkLength = 8192;

    // `log`, when given, must outlive this object; refusals and failures go there.
    explicit DesktopUrlOpener(Engine::Log* log = nullptr);
    DesktopUrlOpener(Engine::Log* log, Options options);
    ~DesktopUrlOpener();
    DesktopUrlOpener(const DesktopUrlOpener&) = delete;
    DesktopUrlOpener& operator=(const DesktopUrlOpener&) = delete;

    // True when an opener was started with the link; a refused link or a
    // missing opener gives false and a log line.
    bool Open(std::string_view link);
    // Reaps the openers that ended, naming in the log any that failed.
    void Poll();
    // Openers started and not yet reaped.
    std::size_t Running() const { return m_Running.size(); }

    // Why the link is not handed over, as a log line's end; empty when it is.
    static std::string Refusal(std::string_view link);

private:
    struct Child {
        pid_t pid{-1};
        std::string scheme;
    };

    std::string ProgramPath(const std::vector<std::string>& environment) const;
    std::optional<pid_t> Spawn(const std::string& program, std::string_view link,
                               std::vector<std::string>& environment);

    Options m_Options;
    Engine::Log* m_Log{nullptr};
    std::vector<Child> m_Running;
};

} // namespace Platform
