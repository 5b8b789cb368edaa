#pragma once

#include "platform/device/SystemDevice.h"

namespace Platform {

// The window's device answers are the desktop machine's own (SystemDevice):
// the kernel's battery and network files, links through the desktop's
// opener. SDL's power query is not used: it asks the power daemon over the
// system bus at every question, a blocking round trip on the main thread,
// where the kernel's files answer the same in microseconds.
class SdlDevice final : public SystemDevice {
public:
    using SystemDevice::SystemDevice;
};

} // namespace Platform
