#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Platform::Nrbf {

// Little-endian reads over a byte range that never pass its end. A read that
// would gives zero (or empty) and marks the reader failed; everything read
// after that is zero too, so a caller may check once after a group of reads.
class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : m_Bytes(bytes) {}

    bool Failed() const { return m_Failed; }
    std::size_t Offset() const { return m_Offset; }
    std::size_t Remaining() const { return m_Failed ? 0 : m_Bytes.size() - m_Offset; }

    std::uint8_t Byte();
    std::int16_t Int16();
    std::uint16_t UInt16();
    std::int32_t Int32();
    std::uint32_t UInt32();
    std::int64_t Int64();
    std::uint64_t UInt64();
    float Single();
    double Double();
    // `count` bytes as they stand.
    std::string_view Bytes(std::size_t count);
    // A length of up to 31 bits in 7-bit groups, low group first, then that
    // many bytes of UTF-8. A length past the end fails without allocating.
    std::string LengthPrefixedString();
    // One character in UTF-8 (one to four bytes), as its bytes.
    std::string Utf8Char();

private:
    std::uint64_t Little(std::size_t size);
    bool Fail();

    std::string_view m_Bytes;
    std::size_t m_Offset{0};
    bool m_Failed{false};
};

} // namespace Platform::Nrbf
