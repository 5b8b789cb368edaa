/*
 * Turns an availability answer into constant text; a value outside the four enumerators falls past
 * the switch and reads as "Unknown", so the result is never null.
 */
#include "platform/ar/ArAvailability.h"

namespace Platform {

const char* ArAvailabilityName(ArAvailability availability) {
    switch (availability) {
    case ArAvailability::Unknown:
        return "Unknown";
    case ArAvailability::Unsupported:
        return "Unsupported";
    case ArAvailability::SupportedNotInstalled:
        return "SupportedNotInstalled";
    case ArAvailability::SupportedInstalled:
        return "SupportedInstalled";
    }
    return "Unknown";
}

} // namespace Platform
