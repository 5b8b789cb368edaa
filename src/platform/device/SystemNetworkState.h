#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/device/Device.h"

namespace Engine {
class Log;
}

namespace Platform {

// How the machine reaches the network, from the kernel's own tables: the
// default route the kernel would take (IPv4 /proc/net/route, IPv6
// /proc/net/ipv6_route; lowest metric first, IPv4 on a tie) whose interface
// is up (/sys/class/net/<if>/operstate "up", or "unknown" with the interface
// switched on, as drivers without carrier reporting leave it). A mobile
// broadband interface (DEVTYPE=wwan, a ppp or raw-IP link, a wwan* name) is
// the carrier's data network; any other, wired or wireless, the local network.
// No usable default route: not reachable.
//
// An answer is kept for `cacheSeconds` of the clock, so asking every frame
// costs a clock reading; main thread only (the cache is not locked).
class SystemNetworkState {
public:
    // Seconds on any steady scale; the default is the machine's steady clock.
    using Clock = std::function<double()>;

    struct Options {
        std::filesystem::path root{"/"}; // where proc/ and sys/ are read; tests give a tree
        double cacheSeconds{1.0};        // 0 reads the kernel's tables at every question
        Clock clock{};                   // empty: the machine's steady clock
    };

    // `log`, when given, must outlive this object; it hears each change of
    // the answer, and the first unreadable table (only once).
    explicit SystemNetworkState(Engine::Log* log = nullptr);
    SystemNetworkState(Engine::Log* log, Options options);

    // The machine's steady clock in seconds, the default clock.
    static double SteadySeconds();

    NetworkReachability Reachability() const;
    // The interface of the default route taken; empty when not reachable.
    std::string Interface() const;

private:
    struct Answer {
        NetworkReachability reachability{NetworkReachability::NotReachable};
        std::string interface;
        bool operator==(const Answer&) const = default;
    };

    const Answer& Current() const;
    Answer Read() const;
    void Complain(const std::string& problem) const;

    Options m_Options;
    Engine::Log* m_Log{nullptr};
    mutable Answer m_Answer;
    mutable double m_ReadAt{0.0};
    mutable bool m_HasAnswer{false};
    mutable bool m_Complained{false};
};

} // namespace Platform
