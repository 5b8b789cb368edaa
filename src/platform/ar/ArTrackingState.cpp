/*
 * Maps a tracking state to constant text, with "Stopped" also returned for a value outside the
 * enumeration.
 */
#include "platform/ar/ArTrackingState.h"

namespace Platform {

const char* ArTrackingStateName(ArTrackingState state) {
    switch (state) {
    case ArTrackingState::Tracking:
        return "Tracking";
    case ArTrackingState::Paused:
        return "Paused";
    case ArTrackingState::Stopped:
        return "Stopped";
    }
    return "Stopped";
}

} // namespace Platform
