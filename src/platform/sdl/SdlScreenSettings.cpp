/*
 * Forwards sleep settings to SDL's screen saver switch and frame rates to the shared Engine::Time,
 * which must outlive this object.
 */
#include "platform/sdl/SdlScreenSettings.h"

#include <SDL.h>

#include "platform/engine/Time.h"

namespace Platform {

void SdlScreenSettings::SetSleepTimeout(int timeout) {
    // The base class gets every timeout, including those SDL cannot tell apart.
    ScreenSettings::SetSleepTimeout(timeout);
    if (timeout == NeverSleep)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

int SdlScreenSettings::TargetFrameRate() const {
    return m_Time.TargetFrameRate();
}

void SdlScreenSettings::SetTargetFrameRate(int rate) {
    m_Time.SetTargetFrameRate(rate);
}

bool SdlScreenSettings::ScreenSaverDisabled() {
    return SDL_IsScreenSaverEnabled() == SDL_FALSE;
}

} // namespace Platform
