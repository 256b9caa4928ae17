#include "imaging/kernels/ImageMemory.h"

#include <climits>
#include <cstdlib>
#include <mutex>

#include "platform/SystemInfo.h"

namespace OrvalisSDK {
namespace Kernels {

namespace {

// Every block carries a 32-byte header in front of the pixels (keeping them 32-byte aligned)
// that records its capacity, so that a freed block can be kept for reuse.
constexpr std::size_t kHeader = 32;

// Large freed blocks are kept a while: the canvas builds many results in temporaries of the
// image's size (filters, resampling, turns, composition), and a fresh large block costs a page
// fault per page on first touch. Blocks below kMinCached go straight back to the C library,
// which recycles small blocks itself.
constexpr std::size_t kMinCached = std::size_t(1) << 20;
constexpr std::size_t kMaxCachedBytes = std::size_t(256) << 20;
constexpr int kMaxCachedBlocks = 4;
// Fresh blocks from this size on ask for large pages: an image of several hundred MiB (beyond
// what the cache keeps) otherwise takes a page fault per 4 KiB on its first writes.
constexpr std::size_t kMinLargePages = std::size_t(8) << 20;

class BlockCache {
public:
    // A cached block of at least `bytes` and at most twice that, or null.
    void* Take(std::size_t bytes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int best = -1;
        for (int i = 0; i < m_count; ++i) {
            const std::size_t cap = m_blocks[i].capacity;
            if (cap >= bytes && cap / 2 <= bytes && (best < 0 || cap < m_blocks[best].capacity))
                best = i;
        }
        if (best < 0)
            return nullptr;
        void* block = m_blocks[best].base;
        m_total -= m_blocks[best].capacity;
        for (int i = best; i + 1 < m_count; ++i)
            m_blocks[i] = m_blocks[i + 1];
        --m_count;
        return block;
    }

    // Keeps a block (dropping the oldest ones beyond the limits); false when it is not kept.
    bool Keep(void* base, std::size_t capacity)
    {
        if (capacity < kMinCached || capacity > kMaxCachedBytes)
            return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        while (m_count > 0 && (m_count == kMaxCachedBlocks || m_total + capacity > kMaxCachedBytes)) {
            std::free(m_blocks[0].base);
            m_total -= m_blocks[0].capacity;
            for (int i = 0; i + 1 < m_count; ++i)
                m_blocks[i] = m_blocks[i + 1];
            --m_count;
        }
        m_blocks[m_count++] = Entry{base, capacity};
        m_total += capacity;
        return true;
    }

private:
    struct Entry {
        void* base;
        std::size_t capacity;
    };
    std::mutex m_mutex;
    Entry m_blocks[kMaxCachedBlocks] = {};
    int m_count = 0;
    std::size_t m_total = 0;
};

// Never destroyed: canvases freed by other objects' destructors at unload may still return
// blocks; the cached blocks stay reachable from it until the process ends.
BlockCache& Cache()
{
    static BlockCache* cache = new BlockCache;
    return *cache;
}

}  // namespace

int ImageRowStep(int width, int channels, int elemSize)
{
    if (width < 0 || channels < 0 || elemSize < 0)
        return -1;
    const std::uint64_t raw = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(channels) *
                              static_cast<std::uint64_t>(elemSize);
    const std::uint64_t rounded = (raw + 31u) & ~std::uint64_t(31u);
    if (rounded > static_cast<std::uint64_t>(INT_MAX))
        return -1;
    return static_cast<int>(rounded);
}

void* AllocateImage(int width, int height, int channels, int elemSize, int* step)
{
    if (step)
        *step = 0;
    if (width <= 0 || height <= 0 || channels <= 0 || elemSize <= 0)
        return nullptr;
    const int rowStep = ImageRowStep(width, channels, elemSize);
    if (rowStep <= 0)
        return nullptr;
    const std::uint64_t total = static_cast<std::uint64_t>(rowStep) * static_cast<std::uint64_t>(height);
    if (total > kMaxImageBytes)
        return nullptr;
    const std::size_t bytes = static_cast<std::size_t>(total);
    void* base = Cache().Take(bytes);
    std::size_t capacity = 0;
    if (base) {
        capacity = *static_cast<std::size_t*>(base);
    } else {
        // The size is a multiple of 32 because the step is, as aligned_alloc requires.
        base = std::aligned_alloc(32, kHeader + bytes);
        if (!base)
            return nullptr;
        capacity = bytes;
        *static_cast<std::size_t*>(base) = capacity;
        if (bytes >= kMinLargePages)
            Platform::AdviseLargePages(base, kHeader + bytes);
    }
    if (step)
        *step = rowStep;
    return static_cast<unsigned char*>(base) + kHeader;
}

std::uint8_t* AllocateImageU8(int width, int height, int channels, int* step)
{
    return static_cast<std::uint8_t*>(AllocateImage(width, height, channels, 1, step));
}

float* AllocateImageF32(int width, int height, int channels, int* step)
{
    return static_cast<float*>(AllocateImage(width, height, channels, 4, step));
}

void FreeImage(void* block)
{
    if (!block)
        return;
    void* base = static_cast<unsigned char*>(block) - kHeader;
    const std::size_t capacity = *static_cast<std::size_t*>(base);
    if (!Cache().Keep(base, capacity))
        std::free(base);
}

}  // namespace Kernels
}  // namespace OrvalisSDK
