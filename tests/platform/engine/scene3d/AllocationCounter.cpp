/*
 * Replaces the program's global operator new and delete so that heap allocations can be counted.
 * The new forms here add one to a shared atomic total before they call malloc, and the deletes
 * free without touching the total. A counter object remembers the total at its construction and
 * reports the growth since then, from all threads.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> g_Allocations{0};

void* Allocate(std::size_t size) {
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failed allocation, so an empty request
    // asks for one byte.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
// The nothrow forms too (std::stable_sort's buffer uses them), so that every
// block the replaced deletes free came from this malloc.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // This form must not throw, so a failed malloc is passed on as null.
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace Scene3DTests {

AllocationCounter::AllocationCounter() : m_Start(g_Allocations.load()) {}

std::size_t AllocationCounter::Count() const {
    return g_Allocations.load() - m_Start;
}

} // namespace Scene3DTests
