#pragma once

namespace Engine {

// A platform facility with outside work in flight (HTTP transfers, a camera,
// a radio). The runtime calls Poll() once per frame at the poll stage, on the
// main thread; completions are delivered from inside Poll().
class PlatformPoller {
public:
    virtual ~PlatformPoller() = default;

    virtual void Poll() = 0;
    // True while outside work is outstanding.
    virtual bool Busy() const = 0;
    // Blocks for at most maxSeconds of real time until something may be ready
    // for Poll(); returns true if it woke because of activity. Headless frames
    // use it so that virtual time never outruns the outside world.
    virtual bool WaitForActivity(double maxSeconds) = 0;
};

} // namespace Engine
