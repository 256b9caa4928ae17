/*
 * Replaces the global allocation operators with malloc and free, and lets a test make chosen
 * allocations of its own thread throw through two thread-local counters.
 */
#include "FailingAllocation.h"

#include <cstdlib>
#include <new>

// Kept in its own file so that no caller sees these bodies inlined.
namespace {
thread_local int t_failNext = 0;
thread_local int t_failAfter = -1;
}  // namespace

void FailNextAllocations(int n)
{
    t_failNext = n;
}

void FailAllocationAfter(int skip)
{
    t_failAfter = skip;
}

void* operator new(std::size_t size)
{
    if (t_failAfter == 0) {
        // Switched off before throwing, so just one call fails: with a skip of 2, two calls pass
        // and the third throws.
        t_failAfter = -1;
        throw std::bad_alloc();
    }
    if (t_failAfter > 0)
        --t_failAfter;
    if (t_failNext > 0) {
        --t_failNext;
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would look like a failure, so one byte is requested.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // Going through the throwing form makes the counters apply here too.
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
