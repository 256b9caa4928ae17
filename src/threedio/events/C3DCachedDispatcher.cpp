/*
 * Records the triangles an importer sends for an object and replays them to a target dispatcher,
 * by index or by value as the target's mode asks. Vectors that arrive by value are welded into
 * lists, and triangles keep only indices into them. Normally the replay waits for EndObject; with
 * an indexed source and a willing target, ended surfaces go in batches to a pool worker that
 * replays them in order while the import continues. That worker shares the target, the lists and
 * the trees, so scene, camera, reference and material calls settle it first. ResetCache empties
 * everything between objects and passes on the worker's failure.
 */
#include "threedio/events/C3DCachedDispatcher.h"

#include "threedio/values/C3DTagValueTree.h"
#include "threedio/values/TreeComparison.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

namespace OrvalisSDK {

namespace {

// Truncation toward zero to 64 bits, low 32 bits, modulo the bucket count. Values outside the
// 64-bit range and non-finite ones map to fixed buckets instead of undefined behaviour.
unsigned BucketOf(float key)
{
    // NaN is tested first because it fails both comparisons and would otherwise reach the cast.
    // The two bounds are the floats next to 2^63 in size, so what is cast stays in range. A key of
    // -1.5 becomes -1, whose low 32 bits are 4294967295, and the remainder of that is the bucket.
    std::int64_t whole = 0;
    if (std::isnan(key))
        whole = 0;
    else if (key >= 9.2233715e18f)
        whole = INT64_MAX;
    else if (key <= -9.2233715e18f)
        whole = INT64_MIN;
    else
        whole = static_cast<std::int64_t>(key);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole)) % C3DCachedDispatcher::kBucketCount;
}

constexpr std::uint32_t kAbsent = C3DDataDispatcher::kAbsentIndex;
// Replayed surfaces kept for reuse, and the most triangles a kept one may have room for: a
// surface far larger than the rest is not worth its room.
constexpr std::size_t kSpareSurfaces = 32;
constexpr std::size_t kSpareTriangles = 4 * 4096;
// The same for hand-overs, and the most entries a kept one's list may have room for.
constexpr std::size_t kSpareHandOvers = 32;
constexpr std::size_t kSpareEntries = 65536;
// Ended surfaces wait until together they hold this many triangles before the worker gets them.
constexpr std::size_t kHandOverTriangles = 8192;

}  // namespace

unsigned C3DCachedDispatcher::PositionBucket(const float* v)
{
    // The key is the plain squared length: (1, 2, 2) gives 9, while (0.5, 0.5, 0.5) gives 0.75 and
    // so bucket 0. Points that share a bucket are not merged by that, since Weld compares their
    // components.
    const float key = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    return BucketOf(key);
}

unsigned C3DCachedDispatcher::NormalBucket(const float* v)
{
    const float n = static_cast<float>(kBucketCount);
    // Unit normals share one squared length, so each axis has a weight of its own to spread them.
    // (1, 0, 0) gives half the bucket count, and (0, 1, 0) gives the full count, which wraps to
    // bucket 0.
    const float key = (2 * v[1] * v[1] + v[0] * v[0] + 3 * v[2] * v[2]) * (n * 0.5f);
    return BucketOf(key);
}

unsigned C3DCachedDispatcher::TexCoordBucket(const float* v)
{
    const float n = static_cast<float>(kBucketCount);
    // Without the factor, coordinates between 0 and 1 would truncate to a handful of keys. (0.5,
    // 0.5, 0, 1) sums to 1.5, which makes 2.25 times the bucket count and lands about a quarter of
    // the way in.
    const float key = (v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3]) * (n * 1.5f);
    return BucketOf(key);
}

// Returns the index of an equal entry found through the bucket, or appends the vector. Equality is
// by ==, so 0 and -0 share an entry, while a vector with a NaN component gets a new one each time.
// The bucket must come from the hash function of the same list, or equal vectors are not found.
template <std::size_t N>
std::uint32_t C3DCachedDispatcher::CWeldList<N>::Weld(const float* vector, unsigned bucket,
                                                      CLoadAllowance::Meter& meter)
{
    if (buckets.empty())
        buckets.assign(kBucketCount, {});
    auto& slots = buckets[bucket];
    // The element after the kBucketSize slots holds how many of them are filled.
    const std::uint32_t count = slots[kBucketSize];
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::array<float, N>& entry = entries[slots[i]];
        bool same = true;
        for (std::size_t c = 0; c < N; ++c)
            same = same && entry[c] == vector[c];
        if (same)
            return slots[i];
    }
    meter.Take(sizeof(std::array<float, N>));
    std::array<float, N> entry;
    std::memcpy(entry.data(), vector, sizeof(float) * N);
    const auto index = static_cast<std::uint32_t>(entries.size());
    entries.push_back(entry);
    // A full bucket takes no further index. The entry is still in the list and its index is valid,
    // but later vectors equal to it are not matched and are stored again.
    if (count < kBucketSize) {
        slots[count] = index;
        slots[kBucketSize] = count + 1;
    }
    return index;
}

template <std::size_t N>
void C3DCachedDispatcher::CWeldList<N>::Clear()
{
    entries.clear();
    // The buckets hold indices into entries and would be stale without them. Swapping gives their
    // memory back, and the empty table makes the next Weld build a new one.
    std::vector<std::array<std::uint32_t, kBucketSize + 1>>().swap(buckets);
}

C3DCachedDispatcher::C3DCachedDispatcher(C3DDataDispatcher* target, unsigned sourceMode, bool ownsTarget)
    : m_target(target), m_sourceMode(sourceMode), m_ownsTarget(ownsTarget)
{}

// Releases the trees still held here. Absorb empties the list once the trees have passed to
// m_trees, so none is released twice.
C3DCachedDispatcher::CHandOver::~CHandOver()
{
    for (C3DTagValueTree* tree : trees)
        if (tree)
            tree->ReleaseTree(tree);
}

C3DCachedDispatcher::CHandOver& C3DCachedDispatcher::CHandOver::operator=(CHandOver&& other) noexcept
{
    if (this == &other)
        return *this;
    // A hand-over replaced before it was absorbed (a failed import) still owns its trees.
    for (C3DTagValueTree* tree : trees)
        if (tree)
            tree->ReleaseTree(tree);
    for (unsigned list = 0; list < 3; ++list)
        lists[list] = std::move(other.lists[list]);
    trees = std::move(other.trees);
    // Just one hand-over may own the trees: any pointer left in the source would be released again
    // by its destructor.
    other.trees.clear();
    surface = std::move(other.surface);
    return *this;
}

C3DCachedDispatcher::~C3DCachedDispatcher()
{
    // This has to come before the target is deleted, because ResetCache waits for the worker that
    // may still be calling it. ResetCache can also rethrow, and an exception leaving a destructor
    // ends the program.
    try {
        ResetCache();
    } catch (...) {
        // A replay that failed has nobody left to tell.
    }
    if (m_ownsTarget)
        delete m_target;
}

int C3DCachedDispatcher::GetHierarchyMode()
{
    return m_target->GetHierarchyMode();
}
void C3DCachedDispatcher::BeginImport()
{
    Settle();
    // Taken on the importer's thread and kept, so that RunHandOvers can put the same allowance in
    // force on the worker's thread.
    m_allowance = CLoadAllowance::Current();
    m_target->BeginImport();
}

void C3DCachedDispatcher::EndImport(const C3DTagValueTree* tree)
{
    Settle();
    m_target->EndImport(tree);
    ResetCache();
}

std::int64_t C3DCachedDispatcher::Reserved(std::int64_t code, void* data)
{
    Settle();
    return m_target->Reserved(code, data);
}

void C3DCachedDispatcher::BeginSceneNode(const char* name, const float* matrix)
{
    // While streaming, earlier surfaces may still be queued or in replay. Settling first keeps the
    // calls in the importer's order and keeps two threads from calling the target at once. The
    // other forwarding methods settle for the same reason.
    Settle();
    m_target->BeginSceneNode(name, matrix);
}
void C3DCachedDispatcher::Camera(const C3DCamera* camera, const C3DTagValueTree* tree)
{
    Settle();
    m_target->Camera(camera, tree);
}
void C3DCachedDispatcher::InstanceNode(const char* name, const C3DTagValueTree* tree)
{
    Settle();
    m_target->InstanceNode(name, tree);
}

void C3DCachedDispatcher::ExternalReference(const char* path, const char* fragment, const char* name,
                                            const C3DTagValueTree* tree)
{
    Settle();
    m_target->ExternalReference(path, fragment, name, tree);
}

void C3DCachedDispatcher::EndSceneNode(const C3DTagValueTree* tree)
{
    Settle();
    m_target->EndSceneNode(tree);
}

void C3DCachedDispatcher::BeginObject()
{
    // Drops whatever an object that was never ended left behind. It also turns streaming off, so
    // the choice for the new object must be made after it.
    ResetCache();
    m_surfaces.reserve(1024);
    m_target->BeginObject();
    // Only lists that arrive indexed can be handed over entry by entry: a welded list is
    // complete only when its object ends.
    m_streaming = m_sourceMode == DISPATCH_ALL_INDEXED && m_target->TakesSurfacesAsTheyEnd();
}

void C3DCachedDispatcher::EndObject(const C3DTagValueTree* tree)
{
    // Must come before Settle: while streaming, a new tree is put into the pending hand-over, and
    // it is Settle that moves it to m_trees, where FlushObject looks it up.
    m_objectTree = KeepTree(tree);
    Settle();
    FlushObject();
    ResetCache();
}

void C3DCachedDispatcher::CSurface::Reuse()
{
    // BeginSurface gives out a spare as it stands, so whatever the last surface set has to be put
    // back here. A field added to CSurface needs its reset here too.
    setNames.clear();
    triangles.reuse();
    texCoordIndices.reuse();
    numSets = 0;
    setsFixed = false;
    twoSided = false;
    reverseBackTextures = false;
    frontMaterial.clear();
    backMaterial.clear();
    tree = kAbsent;
    ended = false;
}

// Takes the last spare, or a default value when there is none: a null pointer for surfaces, an
// empty hand-over for hand-overs. The lock is needed because the worker adds spares in Recycle.
template <class T>
T C3DCachedDispatcher::TakeSpare(std::vector<T>& spares)
{
    std::lock_guard<std::mutex> lock(m_handOverMutex);
    if (spares.empty())
        return T();
    T spare = std::move(spares.back());
    spares.pop_back();
    return spare;
}

void C3DCachedDispatcher::BeginSurface()
{
    if (m_surfaces.size() == m_surfaces.capacity())
        m_surfaces.reserve(m_surfaces.capacity() + 1024);
    // Spares come from Recycle, which runs for streamed surfaces alone; a null result leads to a
    // new surface below.
    std::unique_ptr<CSurface> surface = m_streaming ? TakeSpare(m_spareSurfaces) : nullptr;
    m_surfaces.push_back(surface ? std::move(surface) : std::unique_ptr<CSurface>(new CSurface));
    m_surface = m_surfaces.back().get();
    m_triangleOpen = false;
}

void C3DCachedDispatcher::TexCoordSetName(unsigned set, const char* name, unsigned numSets)
{
    if (!m_surface || set >= kMaxTexCoordSets)
        return;
    // The list grows to the larger of the clamped numSets and set + 1, and does not shrink. Naming
    // set 2 with numSets 1 gives three names, the first two empty until they are named.
    numSets = std::min(numSets, kMaxTexCoordSets);
    std::vector<std::string>& names = m_surface->setNames;
    if (names.size() < numSets)
        names.resize(numSets);
    if (names.size() < set + 1)
        names.resize(set + 1);
    names[set] = name ? name : "";
}

void C3DCachedDispatcher::EndSurface(bool twoSided, bool reverseBackTextures, const char* frontMaterial,
                                     const char* backMaterial, const C3DTagValueTree* tree)
{
    if (!m_surface)
        return;
    m_surface->twoSided = twoSided;
    m_surface->reverseBackTextures = reverseBackTextures;
    // A null name leaves the string empty, and ReplaySurface turns an empty string back into null,
    // so an empty name also reaches the target as null.
    if (frontMaterial)
        m_surface->frontMaterial = frontMaterial;
    if (backMaterial)
        m_surface->backMaterial = backMaterial;
    m_surface->tree = KeepTree(tree);
    m_surface->ended = true;
    m_surface = nullptr;
    m_triangleOpen = false;
    if (m_streaming)
        StreamEndedSurface();
}

void C3DCachedDispatcher::BeginTriangle()
{
    if (!m_surface)
        return;
    // The set count is the stride of texCoordIndices, so it is frozen at the first triangle. A set
    // named later is still declared on replay but gets no corners.
    if (!m_surface->setsFixed) {
        m_surface->numSets = static_cast<std::uint32_t>(m_surface->setNames.size());
        m_surface->setsFixed = true;
    }
    const std::uint32_t sets = m_surface->numSets;
    // Every corner keeps a slot for every declared set.
    m_staged.Take(sizeof(CTriangle) + std::uint64_t(sets) * 3 * sizeof(std::uint32_t));
    // Corners the importer does not send stay kAbsent, which ReplaySurface handles separately for
    // each kind of vector.
    const CTriangle triangle{{kAbsent, kAbsent, kAbsent}, {kAbsent, kAbsent, kAbsent}, kAbsent};
    m_surface->triangles.push_back(triangle);
    for (std::uint32_t i = 0; i < sets * 3; ++i)
        m_surface->texCoordIndices.push_back(kAbsent);
    m_triangleOpen = true;
    m_positionCorner = 0;
    m_normalCorner = 0;
    m_texCoordCorners.assign(sets, 0);
}

C3DCachedDispatcher::CTriangle* C3DCachedDispatcher::OpenTriangle()
{
    // The pointer goes into the triangles vector, so it must not be kept across BeginTriangle,
    // which can move the storage.
    return m_surface && m_triangleOpen ? &m_surface->triangles.back() : nullptr;
}

void C3DCachedDispatcher::EndTriangle(const C3DTagValueTree* tree)
{
    CTriangle* triangle = OpenTriangle();
    if (!triangle)
        return;
    triangle->tree = KeepTree(tree);
    m_triangleOpen = false;
}

void C3DCachedDispatcher::Position(std::uint32_t index, const float* xyz)
{
    if (!SourceHas(DISPATCH_POSITION_INDEX))
        return;
    // While streaming, the lists and the target belong to the worker, so the entry travels with
    // the next hand-over instead of being sent or stored here.
    if (m_streaming)
        return PushListEntry(0, index, xyz, 3);
    if (m_target->GetDispatchMode() & DISPATCH_POSITION_INDEX) {
        m_target->Position(index, xyz);
        return;
    }
    // The entry is stored at its place of arrival and the index is not used. Triangles find the
    // right value only if entries come in index order from 0; Normal and TexCoord rely on the
    // same.
    m_staged.Take(sizeof(std::array<float, 3>));
    std::array<float, 3> entry{xyz[0], xyz[1], xyz[2]};
    m_positions.entries.push_back(entry);
}

void C3DCachedDispatcher::Normal(std::uint32_t index, const float* xyz)
{
    if (!SourceHas(DISPATCH_NORMAL_INDEX))
        return;
    if (m_streaming)
        return PushListEntry(1, index, xyz, 3);
    if (m_target->GetDispatchMode() & DISPATCH_NORMAL_INDEX) {
        m_target->Normal(index, xyz);
        return;
    }
    m_staged.Take(sizeof(std::array<float, 3>));
    std::array<float, 3> entry{xyz[0], xyz[1], xyz[2]};
    m_normals.entries.push_back(entry);
}

void C3DCachedDispatcher::TexCoord(std::uint32_t index, const float* stpq)
{
    if (!SourceHas(DISPATCH_TEXCOORD_INDEX))
        return;
    if (m_streaming)
        return PushListEntry(2, index, stpq, 4);
    if (m_target->GetDispatchMode() & DISPATCH_TEXCOORD_INDEX) {
        m_target->TexCoord(index, stpq);
        return;
    }
    m_staged.Take(sizeof(std::array<float, 4>));
    std::array<float, 4> entry{stpq[0], stpq[1], stpq[2], stpq[3]};
    m_texCoords.entries.push_back(entry);
}

void C3DCachedDispatcher::TriangleVertexPositionIndex(std::uint32_t index)
{
    CTriangle* triangle = OpenTriangle();
    // Corners are filled in the order of the calls, and a fourth one is ignored. Recording the
    // index lets StreamEndedSurface tell whether the entry has arrived.
    if (triangle && SourceHas(DISPATCH_POSITION_INDEX) && m_positionCorner < 3) {
        triangle->position[m_positionCorner++] = index;
        NoteIndex(0, index);
    }
}

void C3DCachedDispatcher::TriangleVertexPosition(const float* xyz)
{
    CTriangle* triangle = OpenTriangle();
    if (triangle && !SourceHas(DISPATCH_POSITION_INDEX) && m_positionCorner < 3)
        triangle->position[m_positionCorner++] = m_positions.Weld(xyz, PositionBucket(xyz), m_staged);
}

void C3DCachedDispatcher::TriangleVertexNormalIndex(std::uint32_t index)
{
    CTriangle* triangle = OpenTriangle();
    if (triangle && SourceHas(DISPATCH_NORMAL_INDEX) && m_normalCorner < 3) {
        triangle->normal[m_normalCorner++] = index;
        NoteIndex(1, index);
    }
}

void C3DCachedDispatcher::TriangleVertexNormal(const float* xyz)
{
    CTriangle* triangle = OpenTriangle();
    if (triangle && !SourceHas(DISPATCH_NORMAL_INDEX) && m_normalCorner < 3)
        triangle->normal[m_normalCorner++] = m_normals.Weld(xyz, NormalBucket(xyz), m_staged);
}

void C3DCachedDispatcher::TriangleVertexTexCoordIndex(std::uint32_t index, unsigned set)
{
    CTriangle* triangle = OpenTriangle();
    // Corners of sets the surface did not declare are never replayed: not kept.
    if (!triangle || !SourceHas(DISPATCH_TEXCOORD_INDEX) || set >= m_surface->numSets ||
        m_texCoordCorners[set] >= 3)
        return;
    m_surface->texCoordIndices[TexCoordSlot(set)] = index;
    NoteIndex(2, index);
}

void C3DCachedDispatcher::TriangleVertexTexCoord(const float* stpq, unsigned set)
{
    CTriangle* triangle = OpenTriangle();
    if (!triangle || SourceHas(DISPATCH_TEXCOORD_INDEX) || set >= m_surface->numSets ||
        m_texCoordCorners[set] >= 3)
        return;
    const std::uint32_t index = m_texCoords.Weld(stpq, TexCoordBucket(stpq), m_staged);
    m_surface->texCoordIndices[TexCoordSlot(set)] = index;
}

std::size_t C3DCachedDispatcher::TexCoordSlot(unsigned set)
{
    // The layout is triangle, then set, then corner: in triangle 2 of a surface with 2 sets, the
    // first corner of set 1 goes to (2 * 2 + 1) * 3 + 0 = 15. Each call also advances the set's
    // corner, so call it once per stored index.
    const std::size_t triangle = m_surface->triangles.size() - 1;
    return (triangle * m_surface->numSets + set) * 3 + m_texCoordCorners[set]++;
}

void C3DCachedDispatcher::DefineMaterial(const C3DCommonMaterial* material, const C3DTagValueTree* tree)
{
    Settle();
    m_target->DefineMaterial(material, tree);
}

std::uint32_t C3DCachedDispatcher::KeepTree(const C3DTagValueTree* tree)
{
    if (!tree)
        return kAbsent;
    // Importers send the same small tree with every triangle: keep one copy for a run of them,
    // and for the runs of surface after surface.
    for (const CKeptTree& recent : m_recentTrees)
        if (recent.tree && TreesEqual(recent.tree, tree, true))
            return recent.index;
    // While streaming, the kept list belongs to the replaying worker: a new tree travels with the
    // next hand-over, numbered as it will stand there.
    C3DTagValueTree* copy = tree->CloneDeep(true);
    (m_streaming ? m_pending.trees : m_trees).push_back(copy);
    // These pointers own nothing; the copies belong to m_trees or to a hand-over. ResetCache
    // forgets them together with the trees.
    m_recentTrees[1] = m_recentTrees[0];
    m_recentTrees[0] = CKeptTree{copy, m_treeCount};
    // The count covers trees still travelling in hand-overs, so the number equals the tree's final
    // place in m_trees as long as hand-overs are absorbed in order.
    return m_treeCount++;
}

const C3DTagValueTree* C3DCachedDispatcher::TreeAt(std::uint32_t index) const
{
    // An index past the end gives null, which is how calls that came without a tree are replayed.
    return index < m_trees.size() ? m_trees[index] : nullptr;
}

void C3DCachedDispatcher::ReleaseTrees()
{
    for (C3DTagValueTree* tree : m_trees)
        if (tree)
            tree->ReleaseTree(tree);
    m_trees.clear();
}

void C3DCachedDispatcher::ResetCache()
{
    // The worker stops touching the cache before it goes; what it threw reaches the caller.
    std::exception_ptr failure;
    try {
        m_replay.Wait();
    } catch (...) {
        failure = std::current_exception();
    }
    {
        std::lock_guard<std::mutex> lock(m_handOverMutex);
        m_handOvers.clear();
        // Assigning an empty hand-over releases the trees of the one whose replay failed.
        m_failedHandOver = CHandOver();
        m_replaying = false;
        m_spareSurfaces.clear();
        m_spareHandOvers.clear();
    }
    m_pending = CHandOver();
    m_queued.clear();
    m_queuedTriangles = 0;
    m_streaming = false;
    for (unsigned list = 0; list < 3; ++list)
        m_received[list] = m_named[list] = 0;
    m_recentTrees[0] = m_recentTrees[1] = CKeptTree();
    m_treeCount = 0;
    // The cache is emptied whether or not the worker failed: a failed import keeps nothing.
    m_positions.Clear();
    m_normals.Clear();
    m_texCoords.Clear();
    m_surfaces.clear();
    ReleaseTrees();
    m_objectTree = kAbsent;
    m_surface = nullptr;
    m_triangleOpen = false;
    if (failure)
        std::rethrow_exception(failure);
}

void C3DCachedDispatcher::FlushObject()
{
    const unsigned targetMode = m_target->GetDispatchMode();
    const bool positionIndex = targetMode & DISPATCH_POSITION_INDEX;
    const bool normalIndex = targetMode & DISPATCH_NORMAL_INDEX;
    const bool texCoordIndex = targetMode & DISPATCH_TEXCOORD_INDEX;
    // Lists built by welding go first, whole.
    if (positionIndex && !SourceHas(DISPATCH_POSITION_INDEX))
        for (std::size_t i = 0; i < m_positions.entries.size(); ++i)
            m_target->Position(std::uint32_t(i), m_positions.entries[i].data());
    if (normalIndex && !SourceHas(DISPATCH_NORMAL_INDEX))
        for (std::size_t i = 0; i < m_normals.entries.size(); ++i)
            m_target->Normal(std::uint32_t(i), m_normals.entries[i].data());
    if (texCoordIndex && !SourceHas(DISPATCH_TEXCOORD_INDEX))
        for (std::size_t i = 0; i < m_texCoords.entries.size(); ++i)
            m_target->TexCoord(std::uint32_t(i), m_texCoords.entries[i].data());

    // For a streamed object, what remains here is a surface that was never ended. If streaming
    // stopped midway, it is every surface from that point on.
    for (const std::unique_ptr<CSurface>& surface : m_surfaces)
        ReplaySurface(*surface);
    m_target->EndObject(TreeAt(m_objectTree));
}

void C3DCachedDispatcher::ReplaySurface(const CSurface& surface)
{
    const unsigned targetMode = m_target->GetDispatchMode();
    const bool positionIndex = targetMode & DISPATCH_POSITION_INDEX;
    const bool normalIndex = targetMode & DISPATCH_NORMAL_INDEX;
    const bool texCoordIndex = targetMode & DISPATCH_TEXCOORD_INDEX;
    static const float kZero[3] = {0, 0, 0};
    m_target->BeginSurface();
    const auto declared = static_cast<unsigned>(surface.setNames.size());
    const unsigned sets = surface.numSets;
    for (unsigned set = 0; set < declared; ++set)
        m_target->TexCoordSetName(set, surface.setNames[set].c_str(), declared);
    for (std::size_t t = 0; t < surface.triangles.size(); ++t) {
        const CTriangle& triangle = surface.triangles[t];
        m_target->BeginTriangle();
        for (unsigned corner = 0; corner < 3; ++corner) {
            // An index without a stored entry becomes the origin, so a target that takes values
            // still gets three positions for each triangle.
            const std::uint32_t p = triangle.position[corner];
            if (positionIndex)
                m_target->TriangleVertexPositionIndex(p);
            else
                m_target->TriangleVertexPosition(
                    p < m_positions.entries.size() ? m_positions.entries[p].data() : kZero);
            // A missing normal is left out instead of being replaced, and so is a missing texture
            // coordinate below. A target that takes indices is given the stored index even when it
            // is kAbsent.
            const std::uint32_t n = triangle.normal[corner];
            if (normalIndex)
                m_target->TriangleVertexNormalIndex(n);
            else if (n < m_normals.entries.size())
                m_target->TriangleVertexNormal(m_normals.entries[n].data());
            for (unsigned set = 0; set < sets; ++set) {
                // The same layout as TexCoordSlot; the two must change together.
                const std::uint32_t c = surface.texCoordIndices[(t * sets + set) * 3 + corner];
                if (texCoordIndex)
                    m_target->TriangleVertexTexCoordIndex(c, set);
                else if (c < m_texCoords.entries.size())
                    m_target->TriangleVertexTexCoord(m_texCoords.entries[c].data(), set);
            }
        }
        m_target->EndTriangle(TreeAt(triangle.tree));
    }
    m_target->EndSurface(surface.twoSided, surface.reverseBackTextures,
                         surface.frontMaterial.empty() ? nullptr : surface.frontMaterial.c_str(),
                         surface.backMaterial.empty() ? nullptr : surface.backMaterial.c_str(),
                         TreeAt(surface.tree));
}

void C3DCachedDispatcher::NoteIndex(unsigned list, std::uint32_t index)
{
    // Keeps one more than the largest index named, which is the number of entries the list must
    // have: index 7 needs 8. The sum is made in 64 bits so that the largest index cannot wrap to
    // 0.
    if (m_streaming && index != kAbsent && index >= m_named[list])
        m_named[list] = std::uint64_t(index) + 1;
}

void C3DCachedDispatcher::PushListEntry(unsigned list, std::uint32_t index, const float* value, unsigned size)
{
    m_staged.Take(sizeof(CListEntry));
    // Positions and normals fill three of the four values, and the last stays 0.
    CListEntry entry{index, {0, 0, 0, 0}};
    std::memcpy(entry.value.data(), value, sizeof(float) * size);
    m_pending.lists[list].push_back(entry);
    ++m_received[list];
}

void C3DCachedDispatcher::StreamEndedSurface()
{
    // A surface may leave early only if no unended one stands before it and every entry it names
    // has arrived. If it names index 7 after 5 entries, 8 > 5 stops streaming, and it stays in
    // m_surfaces until EndObject.
    bool ready = m_surfaces.size() == 1;
    for (unsigned list = 0; list < 3; ++list)
        ready = ready && m_named[list] <= m_received[list];
    if (!ready) {
        StopStreaming();
        return;
    }
    m_pending.surface = std::move(m_surfaces.back());
    m_surfaces.pop_back();
    // The named counts start again with each surface, while the received counts run on for the
    // whole object, since a surface may use entries sent before earlier ones.
    for (std::uint64_t& named : m_named)
        named = 0;
    // The sizes have to be read before the move below empties the lists.
    std::size_t sizes[3];
    for (unsigned list = 0; list < 3; ++list)
        sizes[list] = m_pending.lists[list].size();
    m_queuedTriangles += m_pending.surface->triangles.size();
    m_queued.push_back(std::move(m_pending));
    m_pending = TakeSpare(m_spareHandOvers);
    // The surfaces of one file tend to be alike: room for as many entries as the last one had.
    for (unsigned list = 0; list < 3; ++list)
        m_pending.lists[list].reserve(sizes[list]);
    // With surfaces of 3000 triangles, the third brings the total to 9000, past 8192, and all
    // three go together. A smaller remainder waits for Settle.
    if (m_queuedTriangles >= kHandOverTriangles)
        HandOverQueued();
}

void C3DCachedDispatcher::HandOverQueued()
{
    if (m_queued.empty())
        return;
    bool start = false;
    {
        std::lock_guard<std::mutex> lock(m_handOverMutex);
        for (CHandOver& handOver : m_queued)
            m_handOvers.push_back(std::move(handOver));
        // The worker clears this flag under the same lock, and on a normal finish only when it
        // finds no hand-over. So either it still sees the ones just added or a new run is started
        // here.
        start = !m_replaying;
        m_replaying = true;
    }
    m_queued.clear();
    m_queuedTriangles = 0;
    if (start) {
        // The worker that ran the last batch has finished or is about to: collect it (and what
        // it threw) before handing the next run to the pool.
        m_replay.Wait();
        m_replay = CWorkerPool::Instance()->Post([this] { RunHandOvers(); });
    }
}

void C3DCachedDispatcher::RunHandOvers()
{
    // The receiver stages what it is replayed on this thread: charged to the same load.
    const CLoadAllowance::Scope scope(m_allowance);
    for (;;) {
        CHandOver handOver;
        {
            std::lock_guard<std::mutex> lock(m_handOverMutex);
            if (m_handOvers.empty()) {
                m_replaying = false;
                return;
            }
            // Hand-overs are taken from the front because list entries and trees get their places
            // by the order of absorption. The lock ends before the replay, so the importer can go
            // on queueing meanwhile.
            handOver = std::move(m_handOvers.front());
            m_handOvers.pop_front();
        }
        try {
            Absorb(handOver);
            Recycle(handOver);
        } catch (...) {
            // Nothing more is replayed: the failure reaches the importer's thread at its next
            // wait, and the object is dropped there, together with the hand-overs left.
            std::lock_guard<std::mutex> lock(m_handOverMutex);
            m_failedHandOver = std::move(handOver);
            m_replaying = false;
            throw;
        }
    }
}

void C3DCachedDispatcher::Absorb(CHandOver& handOver)
{
    // Entries and trees go in before the surface, whose replay looks them up. This runs on the
    // worker, or on the importer's thread after waiting for the worker, so the lists need no lock.
    const unsigned targetMode = m_target->GetDispatchMode();
    for (const CListEntry& entry : handOver.lists[0]) {
        if (targetMode & DISPATCH_POSITION_INDEX)
            m_target->Position(entry.index, entry.value.data());
        else
            m_positions.entries.push_back({entry.value[0], entry.value[1], entry.value[2]});
    }
    for (const CListEntry& entry : handOver.lists[1]) {
        if (targetMode & DISPATCH_NORMAL_INDEX)
            m_target->Normal(entry.index, entry.value.data());
        else
            m_normals.entries.push_back({entry.value[0], entry.value[1], entry.value[2]});
    }
    for (const CListEntry& entry : handOver.lists[2]) {
        if (targetMode & DISPATCH_TEXCOORD_INDEX)
            m_target->TexCoord(entry.index, entry.value.data());
        else
            m_texCoords.entries.push_back(entry.value);
    }
    // Ownership passes here. Clearing after the insert means that a failed insert leaves the trees
    // with the hand-over, and a finished one does not leave them owned twice.
    m_trees.insert(m_trees.end(), handOver.trees.begin(), handOver.trees.end());
    handOver.trees.clear();
    if (handOver.surface)
        ReplaySurface(*handOver.surface);
}

void C3DCachedDispatcher::Recycle(CHandOver& handOver)
{
    std::unique_ptr<CSurface>& surface = handOver.surface;
    // The bounds are 16384 triangles and 49152 texture coordinate indices, measured by capacity
    // because that is the memory a spare would hold on to.
    if (surface && surface->triangles.capacity() <= kSpareTriangles &&
        surface->texCoordIndices.capacity() <= kSpareTriangles * 3)
        surface->Reuse();
    else
        surface.reset();
    bool keepLists = true;
    for (std::vector<CListEntry>& list : handOver.lists) {
        // One list that is too large is enough to have the whole hand-over dropped.
        keepLists = keepLists && list.capacity() <= kSpareEntries;
        list.clear();
    }
    {
        std::lock_guard<std::mutex> lock(m_handOverMutex);
        if (surface && m_spareSurfaces.size() < kSpareSurfaces)
            m_spareSurfaces.push_back(std::move(surface));
        // A kept hand-over holds no surface: the one it becomes brings its own, or none.
        if (keepLists && !surface && m_spareHandOvers.size() < kSpareHandOvers) {
            // If the spare surfaces were full, the surface is still here, and the hand-over is
            // then dropped with it.
            m_spareHandOvers.push_back(std::move(handOver));
            return;
        }
    }
    // Dropped outside the lock.
    surface.reset();
}

void C3DCachedDispatcher::Settle()
{
    if (!m_streaming)
        return;
    // Once the worker has run out of hand-overs (it stops only when none is left), what is still
    // queued is replayed here, in order: handing it over would only add a wake-up and a wait,
    // which for a file of many small objects would cost more than their replay.
    m_replay.Wait();
    for (CHandOver& handOver : m_queued)
        Absorb(handOver);
    m_queued.clear();
    m_queuedTriangles = 0;
    // Holds what came after the last ended surface: entries and trees, but no surface. Streaming
    // stays on, so later surfaces can still be handed over.
    Absorb(m_pending);
    m_pending = CHandOver();
}

void C3DCachedDispatcher::StopStreaming()
{
    // The flag is cleared second, because Settle returns at once when it is off and the queued
    // surfaces would not be replayed. Streaming stays off until the next BeginObject.
    Settle();
    m_streaming = false;
}

}  // namespace OrvalisSDK
