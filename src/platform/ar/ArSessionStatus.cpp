/*
 * Gives a session status as a string literal the caller must not free; a value outside the
 * enumeration reads as "None".
 */
#include "platform/ar/ArSessionStatus.h"

namespace Platform {

const char* ArSessionStatusName(ArSessionStatus status) {
    switch (status) {
    case ArSessionStatus::None:
        return "None";
    case ArSessionStatus::Initializing:
        return "Initializing";
    case ArSessionStatus::Tracking:
        return "Tracking";
    case ArSessionStatus::Stopped:
        return "Stopped";
    }
    return "None";
}

} // namespace Platform
