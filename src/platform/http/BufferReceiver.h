#pragma once

#include "platform/http/ResponseReceiver.h"

namespace Platform {

// The plain receiver: the body as bytes and as text, nothing decoded.
class BufferReceiver final : public ResponseReceiver {};

} // namespace Platform
