#pragma once

namespace Platform {

// What the session knows of a tracked image now: followed in this frame,
// lost for the moment (its last pose kept), or given up.
enum class ArTrackingState { Tracking, Paused, Stopped };

// "Tracking", "Paused", "Stopped".
const char* ArTrackingStateName(ArTrackingState state);

} // namespace Platform
