/*
 * Collects body bytes in arrival order; Text copies them as they are, without converting any
 * character set.
 */
#include "platform/http/ResponseReceiver.h"

namespace Platform {

void ResponseReceiver::Append(std::span<const std::uint8_t> bytes) {
    m_Data.insert(m_Data.end(), bytes.begin(), bytes.end());
}

void ResponseReceiver::Reserve(std::size_t bytes) {
    m_Data.reserve(bytes);
}

std::string ResponseReceiver::Text() const {
    return std::string(m_Data.begin(), m_Data.end());
}

} // namespace Platform
