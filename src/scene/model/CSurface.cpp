/*
 * Keeps a surface's triangles and attributes, and gives it a new serial whenever it is built,
 * copied, moved or assigned, drawn from one atomic counter that all surfaces share. A note that no
 * corner owns heap memory travels with the triangles and decides how their storage is released, so
 * it must describe the triangles currently held. The geometric queries work from the face normals,
 * areas and position references already stored in the triangles, so those must be current before
 * they are called.
 */
#include "scene/model/CSurface.h"

#include "core/reporting/CLogging.h"

#include <atomic>
#include <cfloat>
#include <cmath>
#include <memory>
#include <new>
#include <utility>

namespace OrvalisSDK {

namespace {

// Serials only grow. Atomic, so that a surface copied off the engine thread
// (a test, a future loader thread) can never share a serial with another.
std::atomic<std::uint32_t> g_surfaceSerial{0};

std::uint32_t NextSerial()
{
    // fetch_add returns the value before the addition, so the first serial is 1. Relaxed order is
    // enough because only the uniqueness of the number matters; no other data is published through
    // it.
    return g_surfaceSerial.fetch_add(1, std::memory_order_relaxed) + 1;
}

constexpr float kPlanarShare = 0.95F;

// Jenkins one-at-a-time over the 8-byte key (smaller index, larger index),
// each as four little-endian bytes.
std::uint32_t EdgeHash(std::uint32_t a, std::uint32_t b)
{
    std::uint32_t h = 0;
    const std::uint32_t words[2] = {a, b};
    for (std::uint32_t w : words)
        for (int byte = 0; byte < 4; ++byte) {
            // Bytes are taken by shifting, not by reading memory, so the hash does not depend on
            // the machine's byte order. Unsigned overflow wraps by definition.
            h += (w >> (8 * byte)) & 0xFFU;
            h += h << 10;
            h ^= h >> 6;
        }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    return h;
}

// One undirected edge and the number of triangle sides that run along it. The key is ordered,
// smaller index first, so both directions of travel meet in the same entry.
struct EdgeEntry {
    std::uint32_t smaller;
    std::uint32_t larger;
    std::uint32_t count;
};

}  // namespace

CSurface::CSurface() : m_texCoordSetNames(1, "texcoord"), m_serial(NextSerial()) {}

CSurface::CSurface(const CSurface& other)
    : m_triangles(other.m_triangles),
      m_frontShader(other.m_frontShader),
      m_backShader(other.m_backShader),
      m_texCoordSetNames(other.m_texCoordSetNames),
      m_name(other.m_name),
      m_tags(other.m_tags),
      m_extras(other.m_extras),
      m_coincidentGroup(other.m_coincidentGroup),
      m_coincidentPriority(other.m_coincidentPriority),
      m_area(other.m_area),
      m_texCoordsInline(other.m_texCoordsInline),
      m_serial(NextSerial())
{}

CSurface& CSurface::operator=(const CSurface& other)
{
    // Assigning a surface to itself must skip the body, since releasing the triangles would empty
    // the source too. The serial is renewed even then.
    if (this != &other) {
        // Corners assigned over in place would keep heap blocks the source's have not.
        ReleaseTriangles();
        m_triangles = other.m_triangles;
        m_frontShader = other.m_frontShader;
        m_backShader = other.m_backShader;
        m_texCoordSetNames = other.m_texCoordSetNames;
        m_name = other.m_name;
        m_tags = other.m_tags;
        m_extras = other.m_extras;
        m_coincidentGroup = other.m_coincidentGroup;
        m_coincidentPriority = other.m_coincidentPriority;
        m_area = other.m_area;
        // Overwritten only after ReleaseTriangles, which needs the old value: it describes the
        // triangles being dropped, not those coming in.
        m_texCoordsInline = other.m_texCoordsInline;
    }
    m_serial = NextSerial();
    return *this;
}

// Being noexcept lets a growing std::vector move its surfaces instead of copying them. The shaders
// are copied, so the source keeps its references to them until it is destroyed or assigned.
CSurface::CSurface(CSurface&& other) noexcept
    : m_triangles(std::move(other.m_triangles)),
      m_frontShader(other.m_frontShader),
      m_backShader(other.m_backShader),
      m_texCoordSetNames(std::move(other.m_texCoordSetNames)),
      m_name(std::move(other.m_name)),
      m_tags(std::move(other.m_tags)),
      m_extras(std::move(other.m_extras)),
      m_coincidentGroup(other.m_coincidentGroup),
      m_coincidentPriority(other.m_coincidentPriority),
      m_area(other.m_area),
      m_texCoordsInline(other.m_texCoordsInline),
      m_serial(NextSerial())
{}

CSurface& CSurface::operator=(CSurface&& other) noexcept
{
    if (this != &other) {
        ReleaseTriangles();
        m_triangles = std::move(other.m_triangles);
        m_frontShader = other.m_frontShader;
        m_backShader = other.m_backShader;
        m_texCoordSetNames = std::move(other.m_texCoordSetNames);
        m_name = std::move(other.m_name);
        m_tags = std::move(other.m_tags);
        m_extras = std::move(other.m_extras);
        m_coincidentGroup = other.m_coincidentGroup;
        m_coincidentPriority = other.m_coincidentPriority;
        m_area = other.m_area;
        m_texCoordsInline = other.m_texCoordsInline;
    }
    m_serial = NextSerial();
    return *this;
}

CSurface::~CSurface()
{
    // Runs before the members are destroyed, so the vector's own destructor finds an empty list
    // and walks no corners.
    ReleaseTriangles();
}

void CSurface::ReleaseTriangles()
{
    // Swapping with a temporary frees the storage as well, which clear() would not. A list without
    // capacity has no block to hand back by the shortcut below.
    if (!m_texCoordsInline || m_triangles.capacity() == 0) {
        std::vector<CTriangle>().swap(m_triangles);
        return;
    }
    // No corner owns memory, so the triangles' destructors would only read every corner (most
    // of a large model's bytes) to find nothing to free. Their storage is handed back without
    // them and the list starts again empty; the standard allows ending objects' lives this way
    // when nothing depends on their destructors.
    CTriangle* const storage = m_triangles.data();
    // Read before the list is rebuilt, which forgets the old block. Deallocation needs the number
    // of elements allocated, hence the capacity and not the size.
    const std::size_t capacity = m_triangles.capacity();
    new (&m_triangles) std::vector<CTriangle>();
    std::allocator<CTriangle>().deallocate(storage, capacity);
}

void CSurface::AddTriangle(const CTriangle& triangle)
{
    // The note can only go from true to false here; once it is false, there is nothing to check.
    if (m_texCoordsInline)
        for (int k = 0; k < 3; ++k)
            if (triangle.Corner(k).m_texCoords.size() > CTexCoordList::kInline)
                m_texCoordsInline = false;
    m_triangles.push_back(triangle);
}

void CSurface::RenewSerial()
{
    m_serial = NextSerial();
}

void CSurface::SetTexCoordSetName(std::size_t index, const std::string& name)
{
    // Names skipped over become empty strings: setting index 3 on a list of one leaves 1 and 2
    // empty.
    if (m_texCoordSetNames.size() < index + 1)
        m_texCoordSetNames.resize(index + 1);
    m_texCoordSetNames[index] = name;
}

CPtr<CShader> CSurface::Shader(bool front) const
{
    return front ? m_frontShader : m_backShader;
}
void CSurface::SetFrontShader(const CPtr<CShader>& shader)
{
    m_frontShader = shader;
}
void CSurface::SetBackShader(const CPtr<CShader>& shader)
{
    m_backShader = shader;
}

void CSurface::RemoveTriangle(std::size_t index)
{
    if (!QUEN_ASSERT(index < m_triangles.size()))
        return;
    // Later triangles move down by one, so indices held for them go stale. The serial is not
    // renewed here.
    m_triangles.erase(m_triangles.begin() + static_cast<std::ptrdiff_t>(index));
}

void CSurface::MarkSharedEdges()
{
    const std::size_t n = m_triangles.size();
    if (n == 0)
        return;
    // Three sides per triangle give at most 3n distinct edges, so the buckets hold one entry or
    // fewer on average.
    const std::size_t bucketCount = 3 * n;
    std::vector<std::vector<EdgeEntry>> buckets(bucketCount);

    auto keyOf = [](const CTriangle& t, int k, std::uint32_t& smaller, std::uint32_t& larger) {
        const std::uint32_t a = t.Corner(k).m_positionIndex;
        // Side k runs from corner k to the next, and corner 2 wraps to 0. A side 7 to 4 and a side
        // 4 to 7 both give the key (4, 7).
        const std::uint32_t b = t.Corner((k + 1) % 3).m_positionIndex;
        smaller = a < b ? a : b;
        larger = a < b ? b : a;
    };
    auto find = [&](std::uint32_t smaller, std::uint32_t larger) -> EdgeEntry* {
        for (EdgeEntry& e : buckets[EdgeHash(smaller, larger) % bucketCount])
            if (e.smaller == smaller && e.larger == larger)
                return &e;
        return nullptr;
    };

    // Counting must finish before any flag is written, because an early triangle may share an edge
    // with a later one. Triangles (0, 1, 2) and (2, 1, 3) count edge (1, 2) twice and the other
    // four once, so corner 1 of the first and corner 0 of the second are flagged.
    for (const CTriangle& t : m_triangles)
        for (int k = 0; k < 3; ++k) {
            std::uint32_t smaller, larger;
            keyOf(t, k, smaller, larger);
            if (EdgeEntry* e = find(smaller, larger))
                ++e->count;
            else
                buckets[EdgeHash(smaller, larger) % bucketCount].push_back({smaller, larger, 1});
        }

    // Goes through the member and not Triangles(), which would clear the note about inline
    // coordinates; changing a flag gives no corner heap memory.
    for (CTriangle& t : m_triangles)
        for (int k = 0; k < 3; ++k) {
            std::uint32_t smaller, larger;
            keyOf(t, k, smaller, larger);
            const EdgeEntry* e = find(smaller, larger);
            const bool found = e != nullptr;
            QUEN_ASSERT(found);
            t.Corner(k).m_sharedEdge = found && e->count > 1;
        }
}

bool CSurface::IsPlanar(CVector3& normal)
{
    if (m_triangles.empty())
        return false;

    CVector3 weighted;
    float total = 0.0F;
    for (const CTriangle& t : m_triangles) {
        const float a = t.Area();
        // Weighting by area keeps many tiny triangles from outvoting a few large ones.
        weighted += t.Normal() * a;
        total += a;
    }
    CVector3 n = weighted;
    n.Normalise();

    // A second pass is needed because the mean normal is known only once every triangle has been
    // added. With 9.6 of a total area of 10 aligned, the share is 0.96 and the surface counts as
    // planar; with 9.4 it does not.
    float aligned = 0.0F;
    for (const CTriangle& t : m_triangles)
        if (Dot(t.Normal(), n) > kCoplanarCosine)
            aligned += t.Area();

    normal = n;
    m_area = total;
    // The test on total comes first to avoid dividing by zero. A surface of zero area returns
    // false, but its normal and area have been written by then.
    return total > 0.0F && aligned / total > kPlanarShare;
}

bool CSurface::ExtendDepthRange(const CVector3& direction, float& minimum, float& maximum,
                                float tolerance) const
{
    for (const CTriangle& t : m_triangles) {
        if (!t.HasPositions())
            continue;
        for (int k = 0; k < 3; ++k) {
            const float s = Dot(t.Position(k), direction);
            // Two separate tests, not an else: the first position seen may have to set both ends
            // of the range.
            if (s < minimum)
                minimum = s;
            if (s > maximum)
                maximum = s;
        }
    }
    // The range includes what the caller passed in, so several surfaces can be gathered by
    // repeated calls, starting with minimum at FLT_MAX to mean nothing seen yet. Depths 2.0 and
    // 2.25 span 0.25, which passes a tolerance of 0.5 but not one of 0.25.
    return minimum != FLT_MAX && std::fabs(maximum - minimum) < tolerance;
}

CVector3 CSurface::FirstCornerPosition() const
{
    if (m_triangles.empty())
        return CVector3();
    return m_triangles.front().Position(0);
}

}  // namespace OrvalisSDK
