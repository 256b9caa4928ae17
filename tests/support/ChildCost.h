#pragma once
// What a piece of code costs in memory, measured in a forked child so that nothing the test
// program did before counts: how far the child's address space and resident set grew past
// what they were when it started (the kernel's high-water marks, which see every allocation,
// also one freed again at once). For checking that hostile input is refused small.

#include <cstddef>
#include <functional>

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

}  // namespace TestSupport
}  // namespace OrvalisSDK
