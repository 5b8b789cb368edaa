#pragma once

namespace Platform {

// What the device answers when asked whether it can run an AR session. Only
// Unsupported means "not capable"; every other answer lets the game try.
enum class ArAvailability {
    Unknown,
    Unsupported,
    SupportedNotInstalled,
    SupportedInstalled,
};

// "Unknown", "Unsupported", ...
const char* ArAvailabilityName(ArAvailability availability);

} // namespace Platform
