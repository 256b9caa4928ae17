#pragma once
// What a piece of code costs in memory, measured in a forked child so that nothing the test
// program did before counts: how far the child's address space and resident set grew past
// what they were when it started (the kernel's high-water marks, which see every allocation,
// also one freed again at once). For checking that hostile input is refused small.

#include <cstddef>
#include <functional>
#include <string>

namespace OrvalisSDK {
namespace TestSupport {

struct ChildCost {
    bool ran = false;                // the child ran body to its end and reported
    int result = -1;                 // what body returned
    std::size_t addressGrowth = 0;   // bytes of address space beyond the child's start
    std::size_t residentGrowth = 0;  // bytes of resident memory beyond the child's start
};

// Runs body in a child process and reports its cost; body must not throw.
ChildCost MeasureInChild(const std::function<int()>& body);

// Most a refused hostile input may make the address space and the resident set grow.
constexpr std::size_t kHostileAddressBound = std::size_t(32) << 20;
constexpr std::size_t kHostileResidentBound = std::size_t(16) << 20;

// Expects fails (run in a child) to answer true, within the hostile bounds; what names the
// input in the test's messages.
void ExpectFailsSmall(const std::string& what, const std::function<bool()>& fails);

}  // namespace TestSupport
}  // namespace OrvalisSDK
