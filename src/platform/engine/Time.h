#pragma once

namespace Engine {

// Frame time. Scaled values follow TimeScale(); unscaled ones do not. In a
// headless run every frame advances by the fixed delta (virtual time).
class Time {
public:
    float DeltaTime() const { return m_DeltaTime; }
    float UnscaledDeltaTime() const { return m_UnscaledDeltaTime; }
    double Now() const { return m_Time; } // scaled seconds since the first frame
    double UnscaledNow() const { return m_UnscaledTime; }
    float TimeScale() const { return m_TimeScale; }
    void SetTimeScale(float scale) { m_TimeScale = scale < 0.0f ? 0.0f : scale; }
    long FrameCount() const { return m_FrameCount; }

    // -1: as fast as the platform allows. Windowed runs pace frames by it.
    int TargetFrameRate() const { return m_TargetFrameRate; }
    void SetTargetFrameRate(int rate) { m_TargetFrameRate = rate; }

    // The delta of a headless (virtual-time) frame.
    float FixedDelta() const { return m_FixedDelta; }
    void SetFixedDelta(float seconds) { m_FixedDelta = seconds > 0.0f ? seconds : m_FixedDelta; }

    // The physics step length.
    float FixedStep() const { return m_FixedStep; }
    void SetFixedStep(float seconds) { m_FixedStep = seconds > 0.0f ? seconds : m_FixedStep; }

    // Called by the runtime at the start of a frame with the frame's real or
    // virtual length in seconds.
    void Advance(float unscaledDelta);

private:
    float m_DeltaTime{0.0f};
    float m_UnscaledDeltaTime{0.0f};
    double m_Time{0.0};
    double m_UnscaledTime{0.0};
    float m_TimeScale{1.0f};
    long m_FrameCount{0};
    int m_TargetFrameRate{-1};
    float m_FixedDelta{1.0f / 60.0f};
    float m_FixedStep{0.02f};
};

} // namespace Engine
