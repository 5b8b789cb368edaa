#include "platform/device/SystemNetworkState.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/device/KernelFile.h"
#include "platform/engine/Log.h"

namespace Platform {

namespace {

// Route flags and interface flags as the kernel's tables print them.
constexpr std::uint32_t kRouteUp = 0x0001;
constexpr std::uint32_t kRouteReject = 0x0200;
constexpr std::uint32_t kInterfaceUp = 0x1;
// Link types (ARPHRD_*) used only by mobile broadband on a desktop: ppp
// (a modem's dial-up) and raw IP (QMI and MBIM modems, rmnet).
constexpr std::string_view kLinkPpp = "512";
constexpr std::string_view kLinkRawIp = "519";

struct DefaultRoute {
    std::string interface;
    std::uint32_t metric{0};
};

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t", at);
        if (start == std::string_view::npos)
            break;
        const std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
        fields.push_back(line.substr(start, end - start));
        at = end;
    }
    return fields;
}

template <class T> bool ParseNumber(std::string_view text, T& value, int base) {
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value, base);
    return !text.empty() && error == std::errc() && stop == end;
}

bool IsZeroHex(std::string_view text, std::size_t digits) {
    return text.size() == digits &&
           std::all_of(text.begin(), text.end(), [](char c) { return c == '0'; });
}

bool UsableInterface(std::string_view name) {
    return name != "lo" && name != "*" && KernelFile::IsPlainName(name);
}

template <class F> void ForEachLine(std::string_view text, F&& visit) {
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        visit(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
}

// /proc/net/route: Iface Destination Gateway Flags RefCnt Use Metric Mask ...
// in hexadecimal (network order) but for the decimal counters and metric.
// Returns false when a line could not be read; the others still count.
bool ReadIpv4(std::string_view table, std::vector<DefaultRoute>& routes) {
    bool readable = true;
    ForEachLine(table, [&](std::string_view line) {
        const auto fields = Fields(line);
        if (fields.empty() || fields[0] == "Iface")
            return;
        std::uint32_t destination = 0;
        std::uint32_t flags = 0;
        std::uint32_t mask = 0;
        std::int64_t metric = 0;
        if (fields.size() < 8 || !ParseNumber(fields[1], destination, 16) ||
            !ParseNumber(fields[3], flags, 16) || !ParseNumber(fields[6], metric, 10) ||
            !ParseNumber(fields[7], mask, 16) || !KernelFile::IsPlainName(fields[0])) {
            readable = false;
            return;
        }
        if (destination != 0 || mask != 0 || !(flags & kRouteUp) || (flags & kRouteReject) ||
            !UsableInterface(fields[0]))
            return;
        // The kernel prints its unsigned metric with %d.
        routes.push_back({std::string(fields[0]), static_cast<std::uint32_t>(metric)});
    });
    return readable;
}

// /proc/net/ipv6_route: destination, prefix length, source, source prefix
// length, next hop, metric, reference count, use, flags (hexadecimal), device.
bool ReadIpv6(std::string_view table, std::vector<DefaultRoute>& routes) {
    bool readable = true;
    ForEachLine(table, [&](std::string_view line) {
        const auto fields = Fields(line);
        if (fields.empty())
            return;
        std::uint32_t prefix = 0;
        std::uint32_t metric = 0;
        std::uint32_t flags = 0;
        if (fields.size() < 10 || fields[0].size() != 32 || !ParseNumber(fields[1], prefix, 16) ||
            !ParseNumber(fields[5], metric, 16) || !ParseNumber(fields[8], flags, 16) ||
            !KernelFile::IsPlainName(fields[9])) {
            readable = false;
            return;
        }
        if (!IsZeroHex(fields[0], 32) || prefix != 0 || !(flags & kRouteUp) ||
            (flags & kRouteReject) || !UsableInterface(fields[9]))
            return;
        routes.push_back({std::string(fields[9]), metric});
    });
    return readable;
}

bool IsUp(const std::filesystem::path& folder) {
    const auto state = KernelFile::Attribute(folder / "operstate");
    if (state == "up")
        return true;
    // Drivers without carrier reporting (ppp, tun, many modems) leave
    // "unknown"; the kernel's advice is to count such a link when it is on.
    if (state != "unknown")
        return false;
    auto flags = KernelFile::Attribute(folder / "flags");
    std::string_view text = flags ? std::string_view(*flags) : std::string_view();
    if (text.starts_with("0x"))
        text.remove_prefix(2);
    std::uint32_t value = 0;
    return ParseNumber(text, value, 16) && (value & kInterfaceUp);
}

bool IsMobileBroadband(const std::filesystem::path& folder, std::string_view name) {
    if (name.starts_with("wwan"))
        return true;
    const auto type = KernelFile::Attribute(folder / "type");
    if (type == kLinkPpp || type == kLinkRawIp)
        return true;
    bool wwan = false;
    if (const auto uevent = KernelFile::Read(folder / "uevent", 4096))
        ForEachLine(*uevent, [&wwan](std::string_view line) { wwan |= line == "DEVTYPE=wwan"; });
    return wwan;
}

std::string Describe(NetworkReachability reachability, const std::string& interface) {
    switch (reachability) {
    case NetworkReachability::ReachableViaLocalAreaNetwork:
        return "Network: the local network through " + interface;
    case NetworkReachability::ReachableViaCarrierDataNetwork:
        return "Network: the carrier's data network through " + interface;
    case NetworkReachability::NotReachable:
        break;
    }
    return "Network: not reachable";
}

} // namespace

double SystemNetworkState::SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

SystemNetworkState::SystemNetworkState(Engine::Log* log) : SystemNetworkState(log, Options{}) {}

SystemNetworkState::SystemNetworkState(Engine::Log* log, Options options)
    : m_Options(std::move(options)), m_Log(log) {
    if (!m_Options.clock)
        m_Options.clock = SteadySeconds;
}

NetworkReachability SystemNetworkState::Reachability() const {
    return Current().reachability;
}

std::string SystemNetworkState::Interface() const {
    return Current().interface;
}

const SystemNetworkState::Answer& SystemNetworkState::Current() const {
    const double now = m_Options.clock();
    // A clock that went back counts as stale, so a cache never sticks.
    if (m_HasAnswer && now >= m_ReadAt && now - m_ReadAt < m_Options.cacheSeconds)
        return m_Answer;
    Answer answer = Read();
    if (m_Log && (!m_HasAnswer || answer != m_Answer))
        m_Log->Info(Describe(answer.reachability, answer.interface));
    m_Answer = std::move(answer);
    m_ReadAt = now;
    m_HasAnswer = true;
    return m_Answer;
}

SystemNetworkState::Answer SystemNetworkState::Read() const {
    const auto ipv4Path = m_Options.root / "proc/net/route";
    const auto ipv6Path = m_Options.root / "proc/net/ipv6_route";
    const auto ipv4 = KernelFile::Read(ipv4Path);
    // A kernel without IPv6 has no second table; that alone is no fault.
    const auto ipv6 = KernelFile::Read(ipv6Path);
    if (!ipv4 && !ipv6) {
        Complain("cannot read " + ipv4Path.string() + " or " + ipv6Path.string() +
                 "; the network counts as not reachable");
        return {};
    }
    std::vector<DefaultRoute> routes;
    if (ipv4 && !ReadIpv4(*ipv4, routes))
        Complain("skipped unreadable lines of " + ipv4Path.string());
    if (ipv6 && !ReadIpv6(*ipv6, routes))
        Complain("skipped unreadable lines of " + ipv6Path.string());
    // As the kernel routes: the lowest metric first; on a tie, IPv4 and then
    // the table's own order (stable).
    std::stable_sort(
        routes.begin(), routes.end(),
        [](const DefaultRoute& a, const DefaultRoute& b) { return a.metric < b.metric; });
    const auto interfaces = m_Options.root / "sys/class/net";
    for (const DefaultRoute& route : routes) {
        const auto folder = interfaces / route.interface;
        if (!IsUp(folder))
            continue;
        return {IsMobileBroadband(folder, route.interface)
                    ? NetworkReachability::ReachableViaCarrierDataNetwork
                    : NetworkReachability::ReachableViaLocalAreaNetwork,
                route.interface};
    }
    return {};
}

void SystemNetworkState::Complain(const std::string& problem) const {
    if (m_Complained || !m_Log)
        return;
    m_Complained = true;
    m_Log->Warning("Network: " + problem);
}

} // namespace Platform
