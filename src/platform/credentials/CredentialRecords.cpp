/*
 * Keeps secret values in a sorted map and converts them to and from one flat run of
 * length-prefixed fields. Decode takes fields in pairs until the input is used up, and Encode
 * writes the same layout back in key order, so equal contents give equal bytes. Wherever a stored
 * value is about to be dropped or replaced, it is wiped first, since the map and string would free
 * the memory as it is. Keys are not wiped.
 */
#include "platform/credentials/CredentialRecords.h"

#include <cstdint>
#include <utility>

#include "platform/credentials/ScopedWipe.h"

namespace Platform {

namespace {

constexpr std::size_t kLengthSize = 4;

// Lowest byte first: 300 (0x12c) is written as 2c 01 00 00. The length must fit in 32 bits.
void AppendLength(std::string& out, std::size_t length) {
    const auto value = static_cast<std::uint32_t>(length);
    for (std::size_t i = 0; i < kLengthSize; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xffu));
}

// The next length-prefixed field of `in`, which it consumes; none when the
// bytes end first.
std::optional<std::string_view> TakeField(std::string_view& in) {
    if (in.size() < kLengthSize)
        return std::nullopt;
    std::uint32_t length = 0;
    // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended over the
    // higher bits.
    for (std::size_t i = 0; i < kLengthSize; ++i)
        length |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    in.remove_prefix(kLengthSize);
    // Compared with what remains after the prefix, so no sum can overflow. A length of zero is
    // valid and gives an empty field.
    if (length > in.size())
        return std::nullopt;
    const std::string_view field = in.substr(0, length);
    in.remove_prefix(length);
    return field;
}

} // namespace

CredentialRecords::~CredentialRecords() {
    WipeAll();
}

CredentialRecords& CredentialRecords::operator=(CredentialRecords&& other) noexcept {
    if (this != &other) {
        // Must come before the move, which discards the old entries without clearing them.
        WipeAll();
        m_Values = std::move(other.m_Values);
    }
    return *this;
}

bool CredentialRecords::ForEach(
    const std::function<bool(const std::string& key, const std::string& value)>& visit) const {
    for (const auto& [key, value] : m_Values)
        if (!visit(key, value))
            return false;
    return true;
}

// Overwrites the values but leaves the entries in the map; callers replace or destroy the map
// next.
void CredentialRecords::WipeAll() {
    for (auto& entry : m_Values)
        ScopedWipe::Wipe(entry.second);
}

Engine::ErrorOr<CredentialRecords> CredentialRecords::Decode(std::string_view plaintext) {
    CredentialRecords records;
    while (!plaintext.empty()) {
        const auto key = TakeField(plaintext);
        // A missing key leaves the value empty too, so the one check below covers a cut in either
        // field.
        const auto value = key ? TakeField(plaintext) : std::nullopt;
        if (!value)
            return Engine::Error("holds a record cut short");
        auto [it, added] = records.m_Values.emplace(std::string(*key), std::string(*value));
        // On this return, as on the one above, the destructor of `records` wipes what was decoded
        // so far.
        if (!added)
            return Engine::Error("holds a key twice");
    }
    return records;
}

std::string CredentialRecords::Encode() const {
    std::size_t size = 0;
    // Two prefixes and both texts: key "ab" with value "xyz" takes 8 + 2 + 3 = 13 bytes.
    for (const auto& [key, value] : m_Values)
        size += 2 * kLengthSize + key.size() + value.size();
    std::string out;
    out.reserve(size); // one buffer, so no partial copy is freed unwiped
    for (const auto& [key, value] : m_Values) {
        AppendLength(out, key.size());
        out += key;
        AppendLength(out, value.size());
        out += value;
    }
    return out;
}

std::optional<std::string> CredentialRecords::Find(const std::string& key) const {
    auto it = m_Values.find(key);
    if (it == m_Values.end())
        return std::nullopt;
    // This is a copy, which the object's own wiping does not reach.
    return it->second;
}

void CredentialRecords::Set(const std::string& key, const std::string& value) {
    auto it = m_Values.find(key);
    if (it == m_Values.end()) {
        m_Values.emplace(key, value);
        return;
    }
    // Assigning a longer value may move the string to a new buffer and free the old one, so the
    // old bytes are cleared first.
    ScopedWipe::Wipe(it->second);
    it->second = value;
}

void CredentialRecords::Erase(const std::string& key) {
    auto it = m_Values.find(key);
    if (it == m_Values.end())
        return;
    ScopedWipe::Wipe(it->second);
    m_Values.erase(it);
}

} // namespace Platform
