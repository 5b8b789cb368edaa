#pragma once

#include <cstddef>

namespace Scene3DTests {

// Counts the heap allocations of this test binary (its global operator new
// is replaced), so a test can hold a frame to allocating nothing.
class AllocationCounter {
public:
    AllocationCounter();
    std::size_t Count() const;

private:
    std::size_t m_Start;
};

} // namespace Scene3DTests
