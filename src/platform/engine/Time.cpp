/*
 * Moves the scaled and unscaled clocks on by one frame, counting a negative delta as zero.
 */
#include "platform/engine/Time.h"

namespace Engine {

void Time::Advance(float unscaledDelta) {
    if (unscaledDelta < 0.0f)
        unscaledDelta = 0.0f;
    m_UnscaledDeltaTime = unscaledDelta;
    m_DeltaTime = unscaledDelta * m_TimeScale;
    m_UnscaledTime += unscaledDelta;
    m_Time += m_DeltaTime;
    ++m_FrameCount;
}

} // namespace Engine
