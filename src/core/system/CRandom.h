#pragma once

#include <cstdint>

namespace OrvalisSDK {

// The process-wide 15-bit pseudo-random generator that the imaging code seeds
// and draws from where its ranges and thresholds were tuned for it:
// x = x * 214013 + 2531011, result (x >> 16) & 0x7FFF, 0..32767. The state
// starts as if seeded with 1. Each call is atomic, but a caller that needs a
// repeatable sequence must keep other users out for its whole run (the canvas
// library's random-table lock does that).
class CRandom {
public:
    static constexpr int kMax = 32767;

    static void Seed(unsigned int seed);
    static int Next();

    // One step of the generator on a caller-owned state, for code that wants a
    // private sequence with the same contract.
    static int Step(std::uint32_t& state)
    {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFFu);
    }
};

}  // namespace OrvalisSDK
