#pragma once

#include "threedio/events/C3DDataDispatcher.h"
#include "threedio/events/CChunkedList.h"

#include <array>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/memory/CLoadAllowance.h"
#include "core/threads/CWorkerPool.h"

namespace OrvalisSDK {

class C3DTagValueTree;

// Sits between an importer and a receiver that wants vertex data in another form: caches one
// object at a time (vertex lists, surfaces, triangles), welds vectors that arrive by value
// into indexed lists, and replays the object in the receiver's form when it ends. An object
// left open at EndImport (an importer stopped on an error) is discarded.
//
// Where every list arrives indexed and the receiver takes surfaces as they end, each ended
// surface is replayed at once on a worker of the pool while the importer reads on: the worker
// owns the replay's lists and the kept trees; the importer's thread hands it each surface
// together with the list entries and trees that came before it. Any other event waits until
// the worker has caught up. A surface that names an entry not yet received, or that ends
// while an earlier one is still open, stops this for the rest of its object, which is then
// replayed at its end as above.
//
// What the cache stages (list entries, triangles and each corner of every texture-coordinate
// set a surface declares) is charged to the load's geometry allowance before it is kept, and
// the replaying worker charges the load as the importer's thread does: a few kilobytes that
// declare thousands of sets for every corner stop at the allowance, not at the memory's end.
class C3DCachedDispatcher : public C3DDataDispatcher {
public:
    static constexpr unsigned kBucketCount = 2097152 / 96;
    static constexpr unsigned kBucketSize = 6;

    // The target is deleted with this dispatcher when ownsTarget.
    C3DCachedDispatcher(C3DDataDispatcher* target, unsigned sourceMode, bool ownsTarget);
    ~C3DCachedDispatcher() override;

    unsigned GetDispatchMode() override { return m_sourceMode; }
    int GetHierarchyMode() override;
    void BeginImport() override;
    void EndImport(const C3DTagValueTree* tree) override;
    std::int64_t Reserved(std::int64_t code, void* data) override;
    void BeginSceneNode(const char* name, const float* matrix) override;
    void Camera(const C3DCamera* camera, const C3DTagValueTree* tree) override;
    void InstanceNode(const char* name, const C3DTagValueTree* tree) override;
    void ExternalReference(const char* path, const char* fragment, const char* name,
                           const C3DTagValueTree* tree) override;
    void EndSceneNode(const C3DTagValueTree* tree) override;
    void BeginObject() override;
    void EndObject(const C3DTagValueTree* tree) override;
    void BeginSurface() override;
    void TexCoordSetName(unsigned set, const char* name, unsigned numSets) override;
    void EndSurface(bool twoSided, bool reverseBackTextures, const char* frontMaterial,
                    const char* backMaterial, const C3DTagValueTree* tree) override;
    using C3DDataDispatcher::EndSurface;
    void BeginTriangle() override;
    void EndTriangle(const C3DTagValueTree* tree) override;
    void Position(std::uint32_t index, const float* xyz) override;
    void Normal(std::uint32_t index, const float* xyz) override;
    void TexCoord(std::uint32_t index, const float* stpq) override;
    void TriangleVertexPositionIndex(std::uint32_t index) override;
    void TriangleVertexPosition(const float* xyz) override;
    void TriangleVertexNormalIndex(std::uint32_t index) override;
    void TriangleVertexNormal(const float* xyz) override;
    void TriangleVertexTexCoordIndex(std::uint32_t index, unsigned set) override;
    void TriangleVertexTexCoord(const float* stpq, unsigned set) override;
    using C3DDataDispatcher::TriangleVertexTexCoord;
    using C3DDataDispatcher::TriangleVertexTexCoordIndex;
    void DefineMaterial(const C3DCommonMaterial* material, const C3DTagValueTree* tree) override;

    // Empties the lists, weld tables and cached surfaces (waiting for a replay in progress).
    void ResetCache();
    // Replays the cached object to the target.
    void FlushObject();

    // The weld bucket of a vector (exposed for tests of the formulas).
    static unsigned PositionBucket(const float* xyz);
    static unsigned NormalBucket(const float* xyz);
    static unsigned TexCoordBucket(const float* stpq);

private:
    struct CTriangle {
        std::uint32_t position[3];
        std::uint32_t normal[3];
        std::uint32_t tree;  // into the tree table, or kAbsentIndex
    };
    struct CSurface {
        std::vector<std::string> setNames;
        CChunkedList<CTriangle, 4096> triangles;
        // Three indices per declared set and triangle, triangle by triangle; the sets are those
        // declared when the first triangle began (sets come before triangles).
        CChunkedList<std::uint32_t, 16384> texCoordIndices;
        std::uint32_t numSets = 0;
        bool setsFixed = false;
        bool twoSided = false;
        bool reverseBackTextures = false;
        std::string frontMaterial;
        std::string backMaterial;
        std::uint32_t tree = kAbsentIndex;
        bool ended = false;
        // Empties the surface for the next one, keeping its lists' room.
        void Reuse();
    };
    // What the importer's thread hands over to the replaying worker: the list entries and kept
    // trees received since the last hand-over, then (unless it only brings those up to date)
    // one ended surface.
    struct CListEntry {
        std::uint32_t index;
        std::array<float, 4> value;
    };
    struct CHandOver {
        CHandOver() = default;
        CHandOver(CHandOver&&) = default;
        CHandOver& operator=(CHandOver&& other) noexcept;  // releases the trees it held
        ~CHandOver();                                      // releases trees never absorbed
        std::vector<CListEntry> lists[3];                  // positions, normals, texture coordinates
        std::vector<C3DTagValueTree*> trees;
        std::unique_ptr<CSurface> surface;
    };
    template <std::size_t N>
    struct CWeldList {
        CChunkedList<std::array<float, N>, 16384> entries;
        std::vector<std::array<std::uint32_t, kBucketSize + 1>> buckets;  // indices, then the count
        // A new entry is charged to meter before it is kept.
        std::uint32_t Weld(const float* vector, unsigned bucket, CLoadAllowance::Meter& meter);
        void Clear();
    };

    static constexpr std::size_t kCacheLine = 64;

    bool SourceHas(unsigned bit) const { return (m_sourceMode & bit) != 0; }
    CTriangle* OpenTriangle();
    // Where the open triangle's next corner of a set goes.
    std::size_t TexCoordSlot(unsigned set);
    // A deep copy of the tree in the tree table; an equal tree among the two stored last is shared.
    std::uint32_t KeepTree(const C3DTagValueTree* tree);
    const C3DTagValueTree* TreeAt(std::uint32_t index) const;
    void ReleaseTrees();
    // Replays one cached surface with the lists as they stand.
    void ReplaySurface(const CSurface& surface);

    // Streaming (importer's thread): whether this object streams, the entries received so far
    // per list, and the surface's highest entry named, plus one, per list.
    void NoteIndex(unsigned list, std::uint32_t index);
    void PushListEntry(unsigned list, std::uint32_t index, const float* value, unsigned size);
    // Queues the ended current surface for the worker, or stops streaming where it cannot go yet.
    void StreamEndedSurface();
    // Hands the queued surfaces to the worker at once: one wake-up for several small surfaces.
    void HandOverQueued();
    // Waits until the worker has replayed everything handed over, then replays the surfaces still
    // queued and brings the lists and trees up to date on this thread: afterwards the cache is as
    // if nothing had streamed.
    void Settle();
    // Stops streaming for the rest of the object (settling first).
    void StopStreaming();
    // Worker side: replays hand-overs until none is left.
    void RunHandOvers();
    // Keeps what a replayed hand-over holds for the importer's thread to fill again.
    void Recycle(CHandOver& handOver);
    // The last of the spares (surfaces or hand-overs), taken off; empty when there is none.
    template <class T>
    T TakeSpare(std::vector<T>& spares);
    void Absorb(CHandOver& handOver);

    // While streaming, the replaying worker reads the first group and owns the second, and the
    // importer's thread writes the third with every event: each group starts a cache line of its
    // own, so neither thread's writes evict what the other reads.
    C3DDataDispatcher* m_target;
    unsigned m_sourceMode;
    bool m_ownsTarget;
    CLoadAllowance* m_allowance = nullptr;  // of the load this import belongs to, for the worker

    alignas(kCacheLine) CWeldList<3> m_positions;
    CWeldList<3> m_normals;
    CWeldList<4> m_texCoords;
    std::vector<C3DTagValueTree*> m_trees;

    alignas(kCacheLine) std::vector<std::unique_ptr<CSurface>> m_surfaces;
    std::uint32_t m_objectTree = kAbsentIndex;
    CSurface* m_surface = nullptr;
    bool m_triangleOpen = false;
    unsigned m_positionCorner = 0;
    unsigned m_normalCorner = 0;
    std::vector<unsigned> m_texCoordCorners;
    bool m_streaming = false;
    CHandOver m_pending;
    std::vector<CHandOver> m_queued;  // ended surfaces not handed over yet, oldest first
    std::size_t m_queuedTriangles = 0;
    std::size_t m_received[3] = {0, 0, 0};
    CLoadAllowance::Meter m_staged{CLoadAllowance::Kind::geometry, "the staged geometry would take"};
    std::uint64_t m_named[3] = {0, 0, 0};
    // The two trees kept last, the latest first (owned by a hand-over or m_trees): a file's
    // surfaces alternate between their own tree and the one their triangles share.
    struct CKeptTree {
        const C3DTagValueTree* tree = nullptr;
        std::uint32_t index = 0;
    };
    CKeptTree m_recentTrees[2];
    std::uint32_t m_treeCount = 0;

    alignas(kCacheLine) std::mutex m_handOverMutex;  // guards the five below
    std::deque<CHandOver> m_handOvers;
    // The hand-over whose replay threw. It and those still waiting keep their trees until the
    // importer's thread empties the cache: until it learns of the failure it goes on comparing
    // new trees with the ones it kept last, which may be theirs.
    CHandOver m_failedHandOver;
    // Surfaces and hand-overs the worker is done with, for the importer's thread to fill again:
    // their room was touched lately, so it is neither allocated nor faulted in again.
    std::vector<std::unique_ptr<CSurface>> m_spareSurfaces;
    std::vector<CHandOver> m_spareHandOvers;
    bool m_replaying = false;       // a worker runs the hand-overs (or is about to)
    CWorkerPool::CPosted m_replay;  // that worker's work
};

}  // namespace OrvalisSDK
