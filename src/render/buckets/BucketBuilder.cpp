/*
 * Turns the surfaces of a list of placed models into render buckets, runs of triangles with one
 * shader and one matrix, and posts them to the render queue in drawing order. BuildRenderBuckets
 * sorts each surface side into an opaque, mirror or transparent list and leaves coincident groups
 * to their own pass. Lists become buckets that may reuse cached vertex buffers and are filled on
 * several threads when large. Transparent surfaces go through the same list path when peeling;
 * otherwise their triangles are sorted by depth for the present view.
 */
#include "render/buckets/BucketBuilder.h"

#include <cmath>
#include <unordered_map>

#include "core/tags/CExpression.h"
#include "core/tags/ExpressionParser.h"
#include "core/threads/ParallelFor.h"
#include "render/buckets/CRenderBucket.h"
#include "render/buckets/CSurfaceSideBlock.h"
#include "render/frame/RenderCommands.h"
#include "render/gl/CGLResourceManager.h"
#include "render/targets/CRenderThreadContext.h"
#include "scene/camera/CViewDesc.h"
#include "scene/model/CModel.h"
#include "scene/model/CSurface.h"
#include "scene/model/CTriangle.h"

namespace OrvalisSDK {

namespace {

// Below this many triangles a list's buckets are filled on the calling thread alone (a list is
// cut at about kBucketFlushCorners corners, so this is well below that).
constexpr size_t kParallelFillTriangles = 20000;

bool Tagged(const CPtr<CExpression>& expression, const CTagContainer& tags)
{
    // A missing expression counts as not tagged.
    return expression && expression->Evaluate(tags);
}

bool IsTransparent(const CPtr<CShader>& shader)
{
    return shader && shader->IsTransparent();
}

// Hands the bucket to a queue command and clears the caller's pointer, so it cannot be posted
// twice. A null bucket posts nothing, which lets BuildDepthSortedBuckets call this before its
// first bucket exists.
void Post(CRenderQueue& queue, CRenderBucket*& bucket)
{
    if (bucket != nullptr)
        queue.Push(new CRenderAddBucketCmd(bucket));
    bucket = nullptr;
}

CPtr<CVertexBufferObject> CachedBuffer(CGLResourceManager* resources, const CVertexBufferKey& key,
                                       bool& filled)
{
    // Without a resource manager there is no buffer and nothing counts as filled, so callers go on
    // to build the geometry.
    filled = false;
    return resources != nullptr ? resources->CachedBuffer(key, filled) : CPtr<CVertexBufferObject>();
}

void FillSide(CRenderBucket& bucket, const CSurface& surface, bool front, bool reverse)
{
    bucket.ClearWeldMap();
    for (const CTriangle& triangle : surface.Triangles()) {
        if (front)
            bucket.AddTriangle(triangle);
        else
            bucket.AddBackTriangle(triangle, reverse);
    }
}

}  // namespace

// The expressions are parsed once for a whole build and passed down by reference, so surfaces only
// evaluate them.
CBucketTags::CBucketTags()
    : twoSided(ParseExpression(L"2-sided")),
      reverseBackTextures(ParseExpression(L"reverse-back-textures")),
      planar(ParseExpression(L"planar")),
      mirror(ParseExpression(L"mirror"))
{}

// Back sides come first, then sides are grouped by shader address. The address order has no
// meaning of its own; it only brings equal shaders together so that they can share a bucket.
// Matrices are not compared here, but a change of matrix still ends a bucket.
bool ListEntryLess(const SurfaceEntry& a, const SurfaceEntry& b)
{
    if (a.front != b.front)
        return !a.front;
    return a.surface->Shader(a.front).Get() < b.surface->Shader(b.front).Get();
}

// Orders the sides of a coincident group by signed priority. With priorities 1 and 2 the backs get
// -1 and -2 and the fronts 1 and 2, so the order is back 2, back 1, front 1, front 2, and the
// front with the highest priority comes last.
bool GroupEntryLess(const GroupEntry& a, const GroupEntry& b)
{
    const float ka = a.front ? a.surface->CoincidentPriority() : -a.surface->CoincidentPriority();
    const float kb = b.front ? b.surface->CoincidentPriority() : -b.surface->CoincidentPriority();
    return ka < kb;
}

bool TriangleEntryLess(const TriangleEntry& a, const TriangleEntry& b)
{
    if (std::fabs(a.key - b.key) < 0.001f)
        return !a.front;
    // A greater key lies farther along the view direction, so farther triangles come first and
    // nearer ones blend over them.
    return a.key > b.key;
}

void CSideStaging::Reserve(size_t corners)
{
    // Grown by dropping the old room, never copying it: untouched room costs nothing.
    if (indices.size() < corners) {
        // Swapping with an empty temporary frees the old block before the new one is allocated.
        // Earlier contents are lost, so call this before writing and take pointers only
        // afterwards. The room never shrinks, which lets one staging object serve several lists.
        CRenderBucket::IndexArray().swap(indices);
        indices.resize(corners);
    }
    if (vertices.size() < corners * CRenderBucket::kFloatsPerVertex) {
        CRenderBucket::VertexArray().swap(vertices);
        vertices.resize(corners * CRenderBucket::kFloatsPerVertex);
    }
}

void BuildRenderBuckets(CRenderThreadContext* renderContext, CRenderQueue& queue,
                        CGLResourceManager* resources, const CXformModelList& models, const CViewDesc& view,
                        bool peeling)
{
    const CBucketTags tags;
    // Takes world coordinates to view coordinates for the bounding spheres below.
    const CMatrix viewMatrix = view.ViewMatrix().Inverse();
    std::vector<SurfaceEntry> opaque, mirrors, transparent;
    std::vector<TransparentEntry> sorted;
    std::vector<CSphere> spheres;
    spheres.reserve(models.size());
    uint32_t corners = 0;
    // Counts on across models, so groups of different models do not share an id: if the first
    // model has two groups, they get 0 and 1 and the next model starts at 2.
    int32_t nextGroupId = 0;
    CSideStaging staging;

    for (size_t m = 0; m < models.size(); ++m) {
        const CModel& model = models[m].Model();
        const CMatrix* world = &models[m].Matrix();
        CSphere sphere = model.BoundingSphere();
        sphere.Transform(*world);
        sphere.Transform(viewMatrix);
        // One sphere is added for each model, also for one without surfaces, because the
        // transparent entries find theirs by the model's index.
        spheres.push_back(sphere);

        for (size_t s = 0; s < model.NumSurfaces(); ++s) {
            const CSurface& surface = model.Surface(s);
            const CPtr<CShader> front = surface.Shader(true), back = surface.Shader(false);
            const bool frontT = IsTransparent(front), backT = IsTransparent(back);
            // Stands before the test for coincident groups on purpose: without peeling,
            // BuildGroupBuckets leaves transparent sides out, and this entry supplies them. One
            // entry covers both sides, since the side is chosen later for each triangle.
            if (!peeling && (frontT || backT))
                sorted.push_back(TransparentEntry{&surface, world, m});
            // Surfaces in a coincident group are left to BuildGroupBuckets, which needs all of
            // them together to order them.
            if (surface.CoincidentGroup() < 0) {
                const bool isMirror = Tagged(tags.mirror, surface.Tags());
                const uint32_t sideCorners = 3 * static_cast<uint32_t>(surface.NumTriangles());
                // Transparency is tested before the mirror tag, so a transparent side of a mirror
                // surface goes with the transparent ones. Only the peeling path reads the
                // transparent list, and only opaque sides count towards the flush limit.
                auto route = [&](bool side, bool sideTransparent) {
                    if (sideTransparent) {
                        transparent.push_back(SurfaceEntry{&surface, world, side});
                    } else if (isMirror) {
                        mirrors.push_back(SurfaceEntry{&surface, world, side});
                    } else {
                        opaque.push_back(SurfaceEntry{&surface, world, side});
                        corners += sideCorners;
                    }
                };
                if (front)
                    route(true, frontT);
                // A back shader alone is not enough: the back is drawn only when the surface is
                // tagged 2-sided.
                if (back && Tagged(tags.twoSided, surface.Tags()))
                    route(false, backT);
            }
            // Tested after each surface, so a list passes the limit by at most the sides of one
            // surface. Posting early lets the renderer start while later models are still being
            // gathered, and keeps the staging room bounded by the list's size.
            if (corners > kBucketFlushCorners) {
                BuildListBuckets(queue, resources, opaque, true, false, tags, staging);
                if (renderContext != nullptr)
                    renderContext->Flush(0);
                opaque.clear();
                corners = 0;
            }
        }
        for (size_t g = 0; g < model.NumCoincidentGroups(); ++g)
            BuildGroupBuckets(queue, resources, model, g, *world, nextGroupId++,
                              Tagged(tags.planar, model.CoincidentGroup(g).Tags()), peeling, tags);
    }
    // What is left of the opaque list goes first, then the mirrors, and the transparent surfaces
    // last, so that they blend over what is already drawn.
    BuildListBuckets(queue, resources, opaque, true, false, tags, staging);
    BuildListBuckets(queue, resources, mirrors, true, true, tags, staging);
    if (peeling)
        BuildListBuckets(queue, resources, transparent, false, false, tags, staging);
    else
        BuildSortedTransparentBuckets(queue, resources, sorted, spheres, view, tags);
}

void BuildListBuckets(CRenderQueue& queue, CGLResourceManager* resources, std::vector<SurfaceEntry>& entries,
                      bool opaque, bool mirror, const CBucketTags& tags, CSideStaging& staging)
{
    // The loop below looks only at neighbours, so entries that can share a bucket have to be
    // brought together first.
    HeapSort(entries, ListEntryLess);
    // The buckets are made in list order first. A bucket welds each surface side on its own, so
    // the sides of every bucket still to fill are welded independently (several at once for a
    // large list) into staging room, then each bucket gets room for all its sides and is filled
    // from it at the places their order gives; last the buckets are posted in order. The result
    // does not depend on the number of threads.
    struct Side {
        size_t bucket;  // index into buckets
        size_t entry;
        size_t staged;  // the side's staging room: one vertex and one index for each corner before it
        CSurfaceSideBlock block;
        uint32_t firstVertex = 0;  // within the bucket's new vertices
        uint32_t firstCorner = 0;  // within the bucket's new indices
    };
    std::vector<CRenderBucket*> buckets;
    std::vector<Side> sides;
    // Filled in the serial pass below, so the worker threads read plain flags and evaluate no tag
    // expressions.
    std::vector<char> reverse(entries.size(), 0);
    size_t triangles = 0;
    size_t stagingCorners = 0;
    try {
        for (size_t i = 0; i < entries.size();) {
            const SurfaceEntry& e = entries[i];
            CPtr<CShader> shader = e.surface->Shader(e.front);
            const CShader* currentShader = shader.Get();
            const CMatrix* currentMatrix = e.matrix;
            CVertexBufferKey key;
            key.side = e.front;
            size_t bucketTriangles = 0;
            size_t end = i;
            // Extends the run while shader and matrix stay the same; the run from i up to end
            // becomes one bucket. The first entry always matches itself, so the run is never empty
            // and the outer loop moves on.
            for (; end < entries.size(); ++end) {
                const SurfaceEntry& r = entries[end];
                if (r.surface->Shader(r.front).Get() != currentShader || r.matrix != currentMatrix)
                    break;
                // The serials are listed in the order in which the sides go into the buffer,
                // because the buffer's contents depend on that order.
                key.serials.push_back(r.surface->Serial());
                bucketTriangles += r.surface->NumTriangles();
                reverse[end] = Tagged(tags.reverseBackTextures, r.surface->Tags()) ? 1 : 0;
            }
            bool filled = false;
            CPtr<CVertexBufferObject> vbo = CachedBuffer(resources, key, filled);
            buckets.push_back(new CRenderBucket(shader, opaque, e.surface->CoincidentGroup(), mirror, false,
                                                *e.matrix, static_cast<uint32_t>(3 * bucketTriangles), true,
                                                vbo, false));
            // A buffer that is already filled holds its geometry, so its sides need no staging
            // room and do not count towards the use of threads.
            if (!filled) {
                for (size_t j = i; j < end; ++j) {
                    // The staged offset is the sum of the corners before it: sides of 10 and 4
                    // triangles start at 0 and 30, and 42 corners are reserved. Welding can only
                    // lower the number of vertices, so one for each corner is enough.
                    sides.push_back(Side{buckets.size() - 1, j, stagingCorners, CSurfaceSideBlock()});
                    stagingCorners += 3 * entries[j].surface->NumTriangles();
                }
                triangles += bucketTriangles;
            }
            i = end;
        }
        // All room is taken before the threads start. Each side then writes only its own part, so
        // no lock is needed and no pointer into the staging room goes stale.
        staging.Reserve(stagingCorners);
        const unsigned threads = triangles >= kParallelFillTriangles ? WorkerThreadCount() : 1;
        // The sides of one surface (its front and back usually land in different buckets) are
        // welded one after the other on one thread: the back, unless its textures are reversed,
        // is renumbered from the front's weld; else welded from the surface's triangles still in
        // cache.
        std::vector<std::vector<size_t>> surfaceSides;
        std::unordered_map<const CSurface*, size_t> surfaceItem;
        for (size_t k = 0; k < sides.size(); ++k) {
            // emplace adds the surface only when it is new and otherwise returns the item it
            // already has. If side 0 is the back of A, side 1 the front of A and side 2 the front
            // of B, the items become {0, 1} and {2}.
            const auto found = surfaceItem.emplace(entries[sides[k].entry].surface, surfaceSides.size());
            if (found.second)
                surfaceSides.emplace_back();
            surfaceSides[found.first->second].push_back(k);
        }
        ParallelFor(surfaceSides.size(), threads, [&](size_t item) {
            // The front first (the list holds back sides first).
            std::vector<size_t>& itemSides = surfaceSides[item];
            std::stable_partition(itemSides.begin(), itemSides.end(),
                                  [&](size_t k) { return entries[sides[k].entry].front; });
            // Stays null when the front is not in this list or its bucket was already filled; the
            // back is then welded from the triangles.
            const CSurfaceSideBlock* front = nullptr;
            for (size_t k : itemSides) {
                Side& side = sides[k];
                const SurfaceEntry& e = entries[side.entry];
                uint32_t* indices = staging.indices.data() + side.staged;
                float* vertices = staging.vertices.data() + side.staged * CRenderBucket::kFloatsPerVertex;
                // The conditions are tested in order, so DeriveBack runs only when a front block
                // is ready and the textures are not reversed. When it returns false, the side is
                // welded in full into the same staging room.
                const bool derived = !e.front && front != nullptr && reverse[side.entry] == 0 &&
                                     side.block.DeriveBack(*e.surface, *front, indices, vertices);
                if (!derived)
                    side.block.Weld(*e.surface, e.front, reverse[side.entry] != 0, indices, vertices);
                if (e.front)
                    front = &side.block;
            }
        });
        // Each bucket's room for all its sides at once; every side's place in it.
        std::vector<float*> vertexBase(buckets.size(), nullptr);
        std::vector<uint32_t*> indexBase(buckets.size(), nullptr);
        std::vector<uint32_t> slotBase(buckets.size(), 0);
        std::vector<std::pair<size_t, size_t>> bucketSides;  // (first, end) in sides
        // The sides were added bucket by bucket, so those of one bucket lie next to each other.
        // With sides of 20 vertices and 30 corners, then 8 and 12, the second starts at vertex 20
        // and corner 30, and the bucket is asked for 28 and 42.
        for (size_t k = 0; k < sides.size();) {
            const size_t b = sides[k].bucket;
            uint32_t vertices = 0, corners = 0;
            size_t end = k;
            for (; end < sides.size() && sides[end].bucket == b; ++end) {
                sides[end].firstVertex = vertices;
                sides[end].firstCorner = corners;
                vertices += sides[end].block.NumVertices();
                corners += sides[end].block.NumCorners();
            }
            // Called once for each bucket, with the full totals, so the returned places stay valid
            // while all its sides are copied. A bucket that returns false is not listed, and its
            // null places are never used.
            if (buckets[b]->AppendBlock(vertices, corners, vertexBase[b], indexBase[b], slotBase[b]))
                bucketSides.emplace_back(k, end);
            k = end;
        }
        // One thread a bucket: its arrays are first touched here, and threads touching new pages
        // of one region queue for the same page-table lock.
        ParallelFor(bucketSides.size(), threads, [&](size_t item) {
            for (size_t k = bucketSides[item].first; k < bucketSides[item].second; ++k) {
                const Side& side = sides[k];
                // The vertex place and the number passed last both advance by firstVertex, so a
                // side's indices keep pointing at its own vertices after the sides before it.
                side.block.MoveInto(
                    vertexBase[side.bucket] + size_t(side.firstVertex) * CRenderBucket::kFloatsPerVertex,
                    indexBase[side.bucket] + side.firstCorner, slotBase[side.bucket] + side.firstVertex);
            }
        });
    } catch (...) {
        // Nothing has been posted yet at this point, so all buckets are still owned here and the
        // queue sees none of a failed list.
        for (CRenderBucket* bucket : buckets)
            delete bucket;
        throw;
    }
    // Posted from one thread in list order, whatever order the threads finished in.
    for (CRenderBucket* bucket : buckets)
        Post(queue, bucket);
}

// Gives each visible side of a coincident group its own bucket, since merging sides by shader
// would lose the priority order. All buckets of the group carry the same group id.
void BuildGroupBuckets(CRenderQueue& queue, CGLResourceManager* resources, const CModel& model,
                       size_t groupIndex, const CMatrix& worldMatrix, int32_t groupId, bool deferredDepth,
                       bool peeling, const CBucketTags& tags)
{
    std::vector<GroupEntry> entries;
    for (auto it = model.GroupSurfacesBegin(groupIndex); it != model.GroupSurfacesEnd(groupIndex); ++it) {
        const CSurface& surface = *it;
        for (bool side : {true, false}) {
            const CPtr<CShader> shader = surface.Shader(side);
            // Transparent sides are taken only when peeling; otherwise they are drawn from the
            // depth-sorted entries and would appear twice.
            if (shader && (peeling || !shader->IsTransparent()))
                entries.push_back(GroupEntry{&surface, side});
        }
    }
    HeapSort(entries, GroupEntryLess);
    for (const GroupEntry& e : entries) {
        const CPtr<CShader> shader = e.surface->Shader(e.front);
        bool filled = false;
        CPtr<CVertexBufferObject> vbo =
            CachedBuffer(resources, CVertexBufferKey{{e.surface->Serial()}, e.front}, filled);
        CRenderBucket* bucket =
            new CRenderBucket(shader, !shader->IsTransparent(), groupId, false, deferredDepth, worldMatrix,
                              static_cast<uint32_t>(3 * e.surface->NumTriangles()), true, vbo, false);
        // A group side is cached under its one surface's serial, so its triangles are added only
        // when that buffer is not filled yet.
        if (!filled)
            FillSide(*bucket, *e.surface, e.front, Tagged(tags.reverseBackTextures, e.surface->Tags()));
        Post(queue, bucket);
    }
}

// Finds neighbouring entries whose spheres overlap along the view z axis, as pairs of first and
// last index, both included. The entries must be sorted by the lower z edge of their spheres.
// Ranges 1 to 4, 3 to 6, 5 to 8 and 9 to 10 give the single run (0, 2), and the last entry,
// overlapping nothing, is left out.
std::vector<std::pair<size_t, size_t>> FindOverlapRuns(const std::vector<TransparentEntry>& entries,
                                                       const std::vector<CSphere>& spheres)
{
    std::vector<std::pair<size_t, size_t>> runs;
    size_t start = 0;
    while (start < entries.size()) {
        const CSphere& first = spheres[entries[start].model];
        float reach = first.Centre()[2] + first.Radius();
        size_t end = start + 1;
        while (end < entries.size()) {
            const CSphere& s = spheres[entries[end].model];
            // The comparison is strict, so spheres that merely touch do not join.
            if (!(s.Centre()[2] - s.Radius() < reach))
                break;
            // The greatest reach so far is kept, not that of the last sphere: after 0 to 10 and 1
            // to 2, a sphere from 5 to 6 still belongs to the run.
            reach = std::max(reach, s.Centre()[2] + s.Radius());
            ++end;
        }
        if (end - start >= 2)
            runs.emplace_back(start, end - 1);
        start = end;
    }
    return runs;
}

// Draws transparent surfaces in depth order without sorting all triangles together: entries that
// overlap in depth are sorted triangle by triangle as one run, and the others are handled one at a
// time.
void BuildSortedTransparentBuckets(CRenderQueue& queue, CGLResourceManager* resources,
                                   std::vector<TransparentEntry>& entries,
                                   const std::vector<CSphere>& spheres, const CViewDesc& view,
                                   const CBucketTags& tags)
{
    // Surfaces of one model share a sphere and compare equal; the stable sort keeps them in scene
    // order, so the result does not vary from frame to frame.
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const TransparentEntry& a, const TransparentEntry& b) {
                         const CSphere& sa = spheres[a.model];
                         const CSphere& sb = spheres[b.model];
                         return sa.Centre()[2] - sa.Radius() < sb.Centre()[2] - sb.Radius();
                     });
    const auto runs = FindOverlapRuns(entries, spheres);
    size_t run = 0;
    for (size_t i = 0; i < entries.size();) {
        size_t last = i;
        // Runs come in rising order, so one counter is enough. An entry that starts no run is
        // passed on alone, with first and last the same.
        if (run < runs.size() && runs[run].first == i)
            last = runs[run++].second;
        BuildDepthSortedBuckets(queue, resources, &entries[i], &entries[last], view, tags);
        i = last + 1;
    }
}

void BuildDepthSortedBuckets(CRenderQueue& queue, CGLResourceManager* resources,
                             const TransparentEntry* first, const TransparentEntry* last,
                             const CViewDesc& view, const CBucketTags& tags)
{
    const CVector3 eye = view.Eye();
    const CVector3 dir = view.Direction();
    std::vector<TriangleEntry> triangles;
    // The last entry is included, so first and last may point to the same one.
    for (const TransparentEntry* e = first; e <= last; ++e) {
        const CSurface& surface = *e->surface;
        const bool reverse = Tagged(tags.reverseBackTextures, surface.Tags());
        const bool twoSided = Tagged(tags.twoSided, surface.Tags());
        const float priority = surface.CoincidentPriority();
        for (const CTriangle& triangle : surface.Triangles()) {
            if (!triangle.HasPositions())
                continue;
            // Depth in world space, so models under scaling transforms sort
            // against each other correctly.
            CVector3 p[3];
            for (int k = 0; k < 3; ++k)
                p[k] = CMatrix::TransformPoint(*e->matrix, triangle.Position(k));
            // Left unnormalised, because only the sign of the product below matters.
            const CVector3 normal = Cross(p[1] - p[0], p[2] - p[1]);
            // A normal against the line of sight means the front is seen: with the eye at the
            // origin, a corner at (0, 0, -5) and the normal (0, 0, 1), the product is -5. A
            // triangle seen edge-on counts as front.
            const bool front = Dot(normal, p[0] - eye) <= 0.0f;
            const CPtr<CShader> shader = surface.Shader(front);
            // Only the side turned to the eye is considered. If that side is opaque it already has
            // its place in the opaque, mirror or group buckets.
            if (!shader || !shader->IsTransparent())
                continue;
            float depth = Dot(p[0] - eye, dir);
            // The depth is that of the corner nearest to the viewer.
            for (int k = 1; k < 3; ++k)
                depth = std::min(depth, Dot(p[k] - eye, dir));
            // The priority separates triangles lying in the same place. At depth 10 with priority
            // 2 a front gets 9.998 and a back 10.002, so a higher priority draws a front later and
            // a back earlier.
            const float key = front ? depth - 0.001f * priority : depth + 0.001f * priority;
            triangles.push_back(TriangleEntry{&triangle, &surface, key, front, reverse, twoSided, e->matrix});
        }
    }
    HeapSort(triangles, TriangleEntryLess);
    CRenderBucket* bucket = nullptr;
    const CShader* currentShader = nullptr;
    const CMatrix* currentMatrix = nullptr;
    for (size_t i = 0; i < triangles.size(); ++i) {
        const TriangleEntry& t = triangles[i];
        CPtr<CShader> shader = t.surface->Shader(t.front);
        // Only neighbours in depth order may share a bucket. Shaders in the order A, A, B, A give
        // three buckets, because joining the last A to the first would draw it before B.
        if (bucket == nullptr || shader.Get() != currentShader || t.matrix != currentMatrix) {
            Post(queue, bucket);
            currentShader = shader.Get();
            currentMatrix = t.matrix;
            size_t n = 0;
            // Looks ahead with the same test that will end this bucket, to give the bucket its
            // corner count. The count is an upper limit, since back triangles that are not 2-sided
            // are counted but not added.
            for (size_t j = i; j < triangles.size(); ++j) {
                const TriangleEntry& r = triangles[j];
                if (r.surface->Shader(r.front).Get() != currentShader || r.matrix != currentMatrix)
                    break;
                ++n;
            }
            // Takes a buffer without a cache key, because the order of the triangles depends on
            // the view and not only on the surfaces.
            CPtr<CVertexBufferObject> vbo =
                resources != nullptr ? resources->AcquireBuffer() : CPtr<CVertexBufferObject>();
            bucket = new CRenderBucket(shader, false, -1, false, false, *t.matrix,
                                       static_cast<uint32_t>(3 * n), false, vbo, true);
        }
        // A back triangle of a surface not tagged 2-sided adds nothing.
        if (t.front)
            bucket->AddTriangle(*t.triangle);
        else if (t.twoSided)
            bucket->AddBackTriangle(*t.triangle, t.reverse);
    }
    // The loop posts a bucket only when the next one begins, so the last is posted here; with no
    // triangles it is null and nothing happens.
    Post(queue, bucket);
}

}  // namespace OrvalisSDK
