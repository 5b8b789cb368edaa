#pragma once

#include <cstddef>

// Heap allocations counted by the benchmark executables: linking this library
// replaces malloc and its relatives in the program (not under the sanitizers,
// which replace them themselves), so every allocation of the process,
// libraries' own included, is seen.
namespace BenchSupport {

// Allocations the calling thread has made so far; each thread keeps its own
// tally, so the main thread's figure stays apart from worker threads'.
std::size_t ThreadAllocations();
// Whether this build counts them (false under the sanitizers).
bool CountsAllocations();

} // namespace BenchSupport
