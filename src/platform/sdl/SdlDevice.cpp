/*
 * Answers battery, network and link requests by asking SDL or the system afresh at each call, so
 * results follow the machine's current state. Failures come back as ordinary return values.
 */
#include "platform/sdl/SdlDevice.h"

#include <algorithm>
#include <string>

#include <SDL.h>
#include <ifaddrs.h>
#include <net/if.h>

namespace Platform {

float SdlDevice::BatteryLevel() const {
    int percent = -1;
    SDL_PowerState state = SDL_GetPowerInfo(nullptr, &percent);
    // An unknown charge gives -1, which callers must tell apart from 0, an empty battery.
    if (state == SDL_POWERSTATE_UNKNOWN || state == SDL_POWERSTATE_NO_BATTERY || percent < 0)
        return -1.0f;
    return static_cast<float>(std::min(percent, 100)) / 100.0f;
}

NetworkReachability SdlDevice::Reachability() const {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return NetworkReachability::NotReachable;
    bool up = false;
    for (ifaddrs* entry = list; entry && !up; entry = entry->ifa_next) {
        const unsigned flags = entry->ifa_flags;
        // An interface may have no address, so the pointer is tested before its family is read.
        // One running non-loopback IPv4 or IPv6 interface is enough, which does not prove the
        // internet is reachable.
        up = entry->ifa_addr && (flags & IFF_UP) && (flags & IFF_RUNNING) &&
             !(flags & IFF_LOOPBACK) &&
             (entry->ifa_addr->sa_family == AF_INET || entry->ifa_addr->sa_family == AF_INET6);
    }
    freeifaddrs(list);
    return up ? NetworkReachability::ReachableViaLocalAreaNetwork
              : NetworkReachability::NotReachable;
}

bool SdlDevice::OpenURL(std::string_view url) {
    // SDL hands the text to the desktop's opener as one argument; nothing
    // here goes through a shell. Empty and NUL-bearing links are refused.
    if (url.empty() || url.find('\0') != std::string_view::npos)
        return false;
    // A string_view need not end in NUL, so SDL gets a terminated copy.
    const std::string link(url);
    return SDL_OpenURL(link.c_str()) == 0;
}

} // namespace Platform
