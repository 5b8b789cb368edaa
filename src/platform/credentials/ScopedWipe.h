#pragma once

#include <string>

namespace Platform {

// Overwrites a string's bytes with zeros when the scope ends, so plaintext and
// key bytes in passing buffers do not linger in freed memory.
class ScopedWipe {
public:
    explicit ScopedWipe(std::string& bytes) : m_Bytes(bytes) {}
    ~ScopedWipe() { Wipe(m_Bytes); }
    ScopedWipe(const ScopedWipe&) = delete;
    ScopedWipe& operator=(const ScopedWipe&) = delete;

    // Zeros in place; the compiler may not drop it as a dead store.
    static void Wipe(std::string& bytes);

private:
    std::string& m_Bytes;
};

} // namespace Platform
