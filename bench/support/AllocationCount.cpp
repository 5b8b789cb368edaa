/*
 * Counts allocations per thread by defining the C allocation functions in the program itself. Each
 * one raises the calling thread's tally and hands the request to glibc's matching __libc_
 * function. The tally never goes down, so callers subtract two readings; with counting compiled
 * out it stays 0.
 */
#include "bench/support/AllocationCount.h"

namespace {
// Replaced allocation functions have nowhere else to keep their tally.
thread_local std::size_t t_Count = 0;
} // namespace

#if BRINDLE_COUNT_ALLOCATIONS
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* pointer);

void* malloc(std::size_t size) {
    ++t_Count;
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    ++t_Count;
    return __libc_calloc(count, size);
}
// Counts one for each call, even if the block shrinks or stays where it is.
void* realloc(void* pointer, std::size_t size) {
    ++t_Count;
    return __libc_realloc(pointer, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
    ++t_Count;
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    ++t_Count;
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    ++t_Count;
    *out = __libc_memalign(alignment, size);
    return *out ? 0 : 12; // ENOMEM
}
// Forwarded without touching the tally.
void free(void* pointer) {
    __libc_free(pointer);
}
}
#endif

namespace BenchSupport {

std::size_t ThreadAllocations() {
    return t_Count;
}

bool CountsAllocations() {
    return BRINDLE_COUNT_ALLOCATIONS != 0;
}

} // namespace BenchSupport
