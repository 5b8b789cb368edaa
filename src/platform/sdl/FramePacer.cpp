/*
 * Turns target rate, vsync and display rate into a frame period, then keeps a deadline that
 * FrameStarted moves and Delay measures against. Configure may run every frame, since only a
 * different period drops the schedule.
 */
#include "platform/sdl/FramePacer.h"

#include <algorithm>

namespace Platform {

namespace {
constexpr int FallbackRate = 60;
}

void FramePacer::Configure(int targetRate, bool vsync, int refreshRate) {
    double period = 0.0;
    if (vsync) {
        // Within a hertz of the display rate counts as the display rate
        // (59.94 Hz screens report 59 or 60).
        if (targetRate > 0 && refreshRate > 0 && targetRate < refreshRate - 1)
            period = 1.0 / targetRate;
        else if (targetRate > 0 && refreshRate <= 0)
            period = 1.0 / targetRate;
    } else {
        int rate = targetRate > 0 ? targetRate : (refreshRate > 0 ? refreshRate : FallbackRate);
        period = 1.0 / rate;
    }
    if (period != m_Period)
        m_Scheduled = false;
    m_Period = period;
}

double FramePacer::Delay(double now) const {
    if (m_Period <= 0.0 || !m_Scheduled)
        return 0.0;
    return std::max(0.0, m_Next - now);
}

void FramePacer::FrameStarted(double now) {
    if (m_Period <= 0.0)
        return;
    // Stepping from the old deadline keeps small delays from adding up: with period 0.02 and
    // deadline 1.00, a start at 1.005 gives 1.02, but one at 1.03 restarts at 1.05.
    if (m_Scheduled && now - m_Next < m_Period)
        m_Next += m_Period;
    else
        m_Next = now + m_Period;
    m_Scheduled = true;
}

} // namespace Platform
