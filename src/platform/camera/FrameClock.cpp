/*
 * Turns a running time into a frame index, taking the first time it is asked about as zero.
 */
#include "platform/camera/FrameClock.h"

#include <cmath>

namespace Platform {

namespace {
constexpr double kTolerance = 1e-6; // seconds
}

std::int64_t FrameClock::DueFrame(double now) {
    if (!m_Started) {
        m_Start = now;
        m_Started = true;
    }
    // At 30 frames per second, 0.0333333 s alone would floor to frame 0; the tolerance makes it 1.
    const double elapsed = now - m_Start + kTolerance;
    if (elapsed <= 0.0)
        return 0;
    return static_cast<std::int64_t>(std::floor(elapsed * m_Rate));
}

} // namespace Platform
