#pragma once
// Large point lists (a model's millions of positions) are walked in parts on the worker pool.

#include <cstddef>
#include <functional>

namespace OrvalisSDK {

// The parts [0, count) is cut into: one below a few hundred thousand points, where threads
// cost more than they save.
std::size_t PointPartCount(std::size_t count);
// Runs work(part, first, end) for every part, on several threads when there are several parts.
void ForEachPointPart(std::size_t count,
                      const std::function<void(std::size_t, std::size_t, std::size_t)>& work);

}  // namespace OrvalisSDK
