// Heap allocations counted by the program's own operator new, for the
// benchmarks that print allocations per operation. A program links
// sd_bench_alloccount (which replaces operator new and delete) and reads
// the counters around what it measures.
#pragma once

#include <atomic>
#include <cstdint>

namespace alloccount {

// Every allocation of the program so far, all threads.
std::uint64_t Total();

// The calling thread's allocations are also counted into `counter` from
// now on; nullptr stops that.
void CountThreadInto(std::atomic<std::uint64_t>* counter);

}  // namespace alloccount
