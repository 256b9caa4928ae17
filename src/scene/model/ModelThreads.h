#pragma once
// How many threads a pass over a model's surfaces uses: below kParallelTriangles triangles
// the calling thread works alone, since handing surfaces to threads would cost more than it
// saves.

#include "core/threads/ParallelFor.h"

#include <cstddef>

namespace OrvalisSDK {

constexpr std::size_t kParallelTriangles = 100000;

inline unsigned ThreadsForTriangles(std::size_t triangles)
{
    return triangles >= kParallelTriangles ? WorkerThreadCount() : 1;
}

}  // namespace OrvalisSDK
