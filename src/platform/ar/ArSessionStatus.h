#pragma once

namespace Platform {

// The session as a whole: not started, starting (camera opening), following
// the world, or stopped for good (no camera, a fault named in the log).
enum class ArSessionStatus { None, Initializing, Tracking, Stopped };

// "None", "Initializing", "Tracking", "Stopped".
const char* ArSessionStatusName(ArSessionStatus status);

} // namespace Platform
