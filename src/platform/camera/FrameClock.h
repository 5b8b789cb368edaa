#pragma once

#include <cstdint>

namespace Platform {

// Counts the frames of a fixed-rate source that are due by a given time,
// starting at the time of the first question. Frame k is due at
// start + k / rate; a tiny tolerance absorbs the rounding of a runtime clock
// that adds up float frame lengths.
class FrameClock {
public:
    explicit FrameClock(double framesPerSecond) : m_Rate(framesPerSecond) {}

    // The index of the newest frame due by `now` (0 on the first call).
    std::int64_t DueFrame(double now);
    double Rate() const { return m_Rate; }

private:
    double m_Rate;
    double m_Start{0.0};
    bool m_Started{false};
};

} // namespace Platform
