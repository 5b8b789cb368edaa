#include "platform/device/SimulatedDevice.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/Log.h"

namespace Platform {

bool SimulatedDevice::OpenURL(std::string_view url) {
    if (url.empty())
        return false;
    m_OpenedUrls.emplace_back(url);
    if (m_Log)
        m_Log->Info("Device: would open " + std::string(url));
    return true;
}

void SimulatedDevice::SetBatteryLevel(float level) {
    // -1 is the "cannot tell" answer of a real device; anything else is a charge.
    if (level == -1.0f || std::isnan(level)) {
        m_BatteryLevel = -1.0f;
        return;
    }
    m_BatteryLevel = std::clamp(level, 0.0f, 1.0f);
}

} // namespace Platform
