#include "bench/support/alloccount.h"

#include <cstdlib>
#include <new>

namespace {
std::atomic<std::uint64_t> g_total{0};
thread_local std::atomic<std::uint64_t>* t_counter = nullptr;
}  // namespace

std::uint64_t alloccount::Total()
{
    return g_total.load(std::memory_order_relaxed);
}

void alloccount::CountThreadInto(std::atomic<std::uint64_t>* counter)
{
    t_counter = counter;
}

// None of the three is inlined: the compiler would otherwise pair a free
// with a new expression it sees inlined and warn of a mismatched
// deallocation.
[[gnu::noinline]] void* operator new(std::size_t n)
{
    g_total.fetch_add(1, std::memory_order_relaxed);
    if (t_counter)
        t_counter->fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
// GCC 12 pairs an inlined call of the replaced operator new with the
// free() below and warns of a mismatch; both are this file's own pair.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop
