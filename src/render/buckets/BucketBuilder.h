#pragma once
// Turns the models gathered for a frame pass into render buckets and posts
// each finished bucket as a CRenderAddBucketCmd: opaque and mirror geometry
// batched by shader and world matrix into indexed buckets whose vertex
// buffers are cached across frames by surface serials; coincident-group
// members in priority order, one bucket per member side; and, when
// transparency is not peeled, transparent triangles sorted back to front.
//
// Runs on the engine thread with the scene lock and every gathered model's
// read lock held; the mid-frame flush drains the queue on the same thread.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/memory/CPtr.h"
#include "render/buckets/CGatherForRenderVisitor.h"
#include "render/buckets/CRenderBucket.h"
#include "scene/maths/CMatrix.h"
#include "scene/maths/CSphere.h"

namespace OrvalisSDK {

class CExpression;
class CGLResourceManager;
class CModel;
class CRenderQueue;
class CRenderThreadContext;
class CSurface;
class CTriangle;
class CViewDesc;

// Opaque corners pending since the last drain above which the opaque list
// is posted and drained mid-pass.
constexpr uint32_t kBucketFlushCorners = 200000;

// The four tag expressions of one build.
struct CBucketTags {
    CBucketTags();
    CPtr<CExpression> twoSided, reverseBackTextures, planar, mirror;
};

struct SurfaceEntry {
    const CSurface* surface;
    const CMatrix* matrix;  // entries of one gathered model share one matrix
    bool front;
};

struct TransparentEntry {
    const CSurface* surface;
    const CMatrix* matrix;
    size_t model;  // selects the model's view-space sphere
};

struct GroupEntry {
    const CSurface* surface;
    bool front;
};

struct TriangleEntry {
    const CTriangle* triangle;
    const CSurface* surface;  // kept here, so the sort never asks the triangle for it
    float key;
    bool front;
    bool reverse;
    bool twoSided;
    const CMatrix* matrix;
};

// Group ids of the buckets are numbered per call, over all models, so that
// two models' groups never run together in the renderer's group list.
void BuildRenderBuckets(CRenderThreadContext* renderContext, CRenderQueue& queue,
                        CGLResourceManager* resources, const CXformModelList& models, const CViewDesc& view,
                        bool peeling);

// Room the sides of a list are welded in before they are copied into their buckets: one vertex
// and one index for each corner. Kept from one list to the next of a build, so its pages are
// touched once a build.
struct CSideStaging {
    CRenderBucket::VertexArray vertices;
    CRenderBucket::IndexArray indices;
    // Room for at least this many corners (the contents are not kept).
    void Reserve(size_t corners);
};

void BuildListBuckets(CRenderQueue& queue, CGLResourceManager* resources, std::vector<SurfaceEntry>& entries,
                      bool opaque, bool mirror, const CBucketTags& tags, CSideStaging& staging);
void BuildGroupBuckets(CRenderQueue& queue, CGLResourceManager* resources, const CModel& model,
                       size_t groupIndex, const CMatrix& worldMatrix, int32_t groupId, bool deferredDepth,
                       bool peeling, const CBucketTags& tags);
void BuildSortedTransparentBuckets(CRenderQueue& queue, CGLResourceManager* resources,
                                   std::vector<TransparentEntry>& entries,
                                   const std::vector<CSphere>& spheres, const CViewDesc& view,
                                   const CBucketTags& tags);
// Runs (first, last) of two or more entries of the sorted list whose
// view-space depth ranges overlap.
std::vector<std::pair<size_t, size_t>> FindOverlapRuns(const std::vector<TransparentEntry>& entries,
                                                       const std::vector<CSphere>& spheres);
void BuildDepthSortedBuckets(CRenderQueue& queue, CGLResourceManager* resources,
                             const TransparentEntry* first, const TransparentEntry* last,
                             const CViewDesc& view, const CBucketTags& tags);

// The orders of the three heap sorts (make-heap then sort-heap). The
// triangle order is not a strict weak order, so std::sort must not be used.
bool ListEntryLess(const SurfaceEntry& a, const SurfaceEntry& b);
bool GroupEntryLess(const GroupEntry& a, const GroupEntry& b);
bool TriangleEntryLess(const TriangleEntry& a, const TriangleEntry& b);

template <class T, class Less>
void HeapSort(std::vector<T>& entries, Less less)
{
    if (entries.size() < 2)
        return;
    std::make_heap(entries.begin(), entries.end(), less);
    std::sort_heap(entries.begin(), entries.end(), less);
}

}  // namespace OrvalisSDK
