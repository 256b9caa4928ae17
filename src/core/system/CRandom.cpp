/*
 * Keeps one generator state for the whole process and advances it without a lock: a draw computes
 * its step on a copy and publishes it only if the state has not changed meanwhile.
 */
#include "core/system/CRandom.h"

#include <atomic>

namespace OrvalisSDK {

namespace {
std::atomic<std::uint32_t> g_state{1u};
}

void CRandom::Seed(unsigned int seed)
{
    g_state.store(seed, std::memory_order_relaxed);
}

int CRandom::Next()
{
    std::uint32_t state = g_state.load(std::memory_order_relaxed);
    std::uint32_t next = state;
    int result = 0;
    do {
        // A failed exchange reloads state, so the step starts again from the newer value.
        next = state;
        result = Step(next);
    } while (!g_state.compare_exchange_weak(state, next, std::memory_order_relaxed));
    return result;
}

}  // namespace OrvalisSDK
