/*
 * Reads numbers and strings from a byte range, moving one offset forward. Fixed-size values go
 * through Little, which checks the bounds, and slices of the range go through Bytes, which does
 * the same; the string readers are built on these. The failed flag is never cleared, and a refused
 * read leaves the offset where it was, so that Offset can tell where the reading stopped.
 */
#include "platform/nrbf/ByteReader.h"

#include <bit>
#include <cstring>

namespace Platform::Nrbf {

bool ByteReader::Fail() {
    m_Failed = true;
    return false;
}

std::uint64_t ByteReader::Little(std::size_t size) {
    if (m_Failed || Remaining() < size) {
        Fail();
        return 0;
    }
    std::uint64_t value = 0;
    // Built by shifts, so the host's byte order plays no part: 34 12 gives 0x1234. `size` must be
    // at most 8.
    for (std::size_t i = 0; i < size; ++i)
        value |= std::uint64_t{static_cast<unsigned char>(m_Bytes[m_Offset + i])} << (8 * i);
    m_Offset += size;
    return value;
}

std::uint8_t ByteReader::Byte() {
    return static_cast<std::uint8_t>(Little(1));
}

std::int16_t ByteReader::Int16() {
    return static_cast<std::int16_t>(Little(2));
}

std::uint16_t ByteReader::UInt16() {
    return static_cast<std::uint16_t>(Little(2));
}

std::int32_t ByteReader::Int32() {
    return static_cast<std::int32_t>(Little(4));
}

std::uint32_t ByteReader::UInt32() {
    return static_cast<std::uint32_t>(Little(4));
}

std::int64_t ByteReader::Int64() {
    return static_cast<std::int64_t>(Little(8));
}

std::uint64_t ByteReader::UInt64() {
    return Little(8);
}

float ByteReader::Single() {
    // Takes the bits as they are, not the number: 00 00 80 3F is 0x3F800000, which is 1.0f.
    return std::bit_cast<float>(static_cast<std::uint32_t>(Little(4)));
}

double ByteReader::Double() {
    return std::bit_cast<double>(Little(8));
}

// The result is a view into the reader's range, not a copy, and is valid only as long as those
// bytes are.
std::string_view ByteReader::Bytes(std::size_t count) {
    if (m_Failed || Remaining() < count) {
        Fail();
        return {};
    }
    auto bytes = m_Bytes.substr(m_Offset, count);
    m_Offset += count;
    return bytes;
}

std::string ByteReader::LengthPrefixedString() {
    std::uint32_t length = 0;
    for (int group = 0;; ++group) {
        const std::uint8_t byte = Byte();
        if (m_Failed)
            return {};
        // The fifth group holds the top bits of 31: anything above is bad.
        if (group == 4 && byte > 0x07) {
            Fail();
            return {};
        }
        // The low seven bits carry the value and the top bit says that more follows: AC 02 gives
        // 44 + (2 << 7) = 300.
        length |= std::uint32_t{byte & 0x7Fu} << (7 * group);
        if ((byte & 0x80) == 0)
            break;
    }
    return std::string(Bytes(length));
}

std::string ByteReader::Utf8Char() {
    const std::uint8_t lead = Byte();
    // A continuation byte, an overlong lead or one past U+10FFFF cannot
    // start a character.
    const std::size_t more = lead < 0x80    ? 0
                             : lead < 0xC2  ? 4
                             : lead < 0xE0  ? 1
                             : lead < 0xF0  ? 2
                             : lead <= 0xF4 ? 3
                                            : 4;
    // A count of 4 marks a bad lead. The flag is tested too, since a failed Byte returns 0, which
    // looks like a valid one-byte character.
    if (m_Failed || more > 3) {
        Fail();
        return {};
    }
    std::string text(1, static_cast<char>(lead));
    for (char c : Bytes(more)) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            Fail();
            return {};
        }
        text += c;
    }
    // When the character is cut off, Bytes gives an empty view and the loop does not run; the flag
    // keeps the lone lead byte from being returned.
    return m_Failed ? std::string() : text;
}

} // namespace Platform::Nrbf
