#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "core/memory/CLoadAllowance.h"
#include "core/threads/CWorkerPool.h"
#include "scene/maths/CVector.h"
#include "scene/model/CTriangle.h"
#include "sceneio/import/CStagedPositions.h"

namespace OrvalisSDK {

class CModelEditor;

// Keeps a copy of an object's positions and collects the triangles of its surfaces as their
// events arrive, the triangles in a compact form (a quarter of a finished triangle's size), and
// makes the surfaces' triangle lists on workers of the pool once the receiver has done with the
// surfaces, while the next surfaces arrive; where the editor's passes allow, the worker also
// finishes each triangle as it makes it, while the triangle is still in cache. Small surfaces
// travel together, one batch per worker's turn, so a file of many small surfaces pays for its
// triangles rather than for a hand-over per surface. Owns the positions, the collected corners
// and the lists being made until Collect hands the lists to the model; destroying it waits for
// the lists still being made and drops them.
class CStagedTriangles {
public:
    struct CCorner {
        std::uint32_t position = 0;
        CVector3 normal;
        CVector2 texCoord;            // set 0
        std::uint32_t texCoords = 0;  // texture-coordinate sets the corner has (0 = none)
    };

    CStagedTriangles() = default;
    CStagedTriangles(const CStagedTriangles&) = delete;
    CStagedTriangles& operator=(const CStagedTriangles&) = delete;
    ~CStagedTriangles();

    // The object's positions so far.
    std::size_t Positions() const { return m_positions.Size(); }
    void AddPosition(const CVector3& position)
    {
        m_meter.Take(sizeof(CVector3));
        m_positions.Add(position);
    }
    // Triangles collected since the last batch went to a worker.
    std::size_t Collected() const { return m_triangles.size(); }
    // Starts a triangle at the end of the surface being collected (all corners zero).
    void BeginTriangle();
    // Takes the last triangle off again (with its extra texture coordinates).
    void DropTriangle();
    CCorner& Corner(int k) { return m_triangles.back()[k]; }
    // Sets a texture coordinate of the last triangle's corner k; sets above 0 are kept aside.
    void SetTexCoord(int k, unsigned set, const CVector2& value);
    // The triangles collected since the last hand-over are those of surface `surface`: their
    // list is made on a worker, and finished there with the editor's passes where it
    // FinishesTrianglesAlone (it must not change until Collect). The worker gets them once the
    // batch they joined holds enough triangles, or at Collect. A triangle naming a position not
    // added by then is dropped. Nothing happens when there are none.
    void HandOver(std::size_t surface, const CModelEditor& editor);
    // Waits for every list and appends each to its surface, in the order they were handed over,
    // telling the editor which surfaces are finished, and drops the positions; what a worker
    // threw is rethrown here.
    void Collect(CModelEditor& editor);
    // Drops everything collected or being made.
    void Clear();

private:
    struct CExtraTexCoord {
        std::uint32_t triangle;
        std::uint16_t corner;
        std::uint16_t set;
        CVector2 value;
    };
    // The triangles of one surface within a batch: those before `end` and after the part before.
    struct CPart {
        std::size_t surface = 0;
        std::size_t end = 0;  // in the batch's collected triangles
        std::vector<CTriangle> made;
        bool texCoordsInline = true;  // of the made triangles, when finished
    };
    struct CBuild {
        std::vector<CPart> parts;
        std::vector<std::array<CCorner, 3>> triangles;
        std::vector<CExtraTexCoord> extras;
        CStagedPositions::CView positions;       // those added when the build was handed over
        const CModelEditor* finisher = nullptr;  // finishes the made triangles, or null
        CWorkerPool::CPosted work;
    };
    static void Make(CBuild& build);
    // The batch collected so far, moved into a new build.
    CBuild& TakeBatch();
    // Hands the batch collected so far to a worker.
    void Post();

    CLoadAllowance::Meter m_meter{CLoadAllowance::Kind::geometry, "the staged geometry would take"};
    CStagedPositions m_positions;
    std::vector<std::array<CCorner, 3>> m_triangles;
    std::vector<CExtraTexCoord> m_extras;
    std::vector<CPart> m_parts;                // of the batch being collected
    const CModelEditor* m_finisher = nullptr;  // of the batch being collected
    std::deque<CBuild> m_builds;  // a deque: a worker holds on to its element while more are added
};

}  // namespace OrvalisSDK
