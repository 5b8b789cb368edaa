#pragma once

namespace Platform {

// When the next windowed frame may start. With vsync on and a target rate at
// or above the display's, the swap paces frames and the pacer waits for
// nothing; a lower target (30 on a 60 Hz screen) or no vsync is paced by
// sleeping to a deadline. Without a target and without vsync frames run at
// the display rate (60 when unknown) rather than spinning. A frame that comes
// more than one period late starts a fresh schedule instead of a burst of
// catch-up frames. Times are seconds on a steady clock.
class FramePacer {
public:
    // targetRate -1 (or 0): none; refreshRate 0: unknown.
    void Configure(int targetRate, bool vsync, int refreshRate);
    // 0 when frames are not paced by sleeping.
    double Period() const { return m_Period; }
    // Seconds to wait from now before the next frame starts.
    double Delay(double now) const;
    // The frame starts now; sets the next deadline.
    void FrameStarted(double now);

private:
    double m_Period{0.0};
    double m_Next{0.0};
    bool m_Scheduled{false};
};

} // namespace Platform
