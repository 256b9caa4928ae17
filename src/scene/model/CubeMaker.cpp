/*
 * Builds a box as eight shared vertices and six tagged surfaces through one model editor.
 * MakeCubeOfSize turns edge lengths into two opposite corners for MakeCube, which appends the
 * vertices, decides for each face whether it has area, and passes it to AddCubeFace. The vertices
 * go in first, because the faces refer to them by index.
 */
#include "scene/model/CubeMaker.h"

#include "core/reporting/CLogging.h"
#include "scene/model/CModelEditor.h"

namespace OrvalisSDK {

namespace {

struct FaceInfo {
    const wchar_t* name;
    CVector3 normal;
};

// Indexed by the CubeFace values and in step with the face table in MakeCube: entry 0 has to stay
// +x in all three.
const FaceInfo kFaces[6] = {
    {L"left", CVector3(1, 0, 0)},    {L"right", CVector3(-1, 0, 0)}, {L"top", CVector3(0, 1, 0)},
    {L"bottom", CVector3(0, -1, 0)}, {L"front", CVector3(0, 0, 1)},  {L"back", CVector3(0, 0, -1)},
};

// An axis narrower than this makes the faces across it degenerate.
constexpr float kMinExtent = 1e-7F;

}  // namespace

void AddCubeFace(int type, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                 bool otherDiagonal, CModelEditor& editor, bool emit)
{
    if (!QUEN_ASSERT(type >= 0 && type < 6))
        return;
    const FaceInfo& face = kFaces[type];
    const CTriangleVertex va = CTriangleVertex::CTriangleVertexWithTexCoord(a, face.normal, CVector2(0, 0));
    const CTriangleVertex vb = CTriangleVertex::CTriangleVertexWithTexCoord(b, face.normal, CVector2(1, 0));
    const CTriangleVertex vc = CTriangleVertex::CTriangleVertexWithTexCoord(c, face.normal, CVector2(1, 1));
    const CTriangleVertex vd = CTriangleVertex::CTriangleVertexWithTexCoord(d, face.normal, CVector2(0, 1));

    CSurface surface;
    if (emit) {
        // Both splits follow the turning direction a, b, c, d, so the choice of diagonal does not
        // change which way the triangles face.
        if (otherDiagonal) {
            surface.AddTriangle(CTriangle(vb, vc, vd, true));
            surface.AddTriangle(CTriangle(vd, va, vb, true));
        } else {
            surface.AddTriangle(CTriangle(va, vb, vc, true));
            surface.AddTriangle(CTriangle(vc, vd, va, true));
        }
    }
    surface.Tags().AddTag(face.name);
    surface.Tags().AddTag(L"1-sided");
    editor.AddSurface(surface, 0);
}

void MakeCube(const CModel& model, const CVector3& minCorner, const CVector3& maxCorner)
{
    CModelEditor editor(model, ME_UPDATE_BOUNDS | ME_TANGENT_FRAMES | ME_DROP_DEGENERATE | ME_LINK_TRIANGLES |
                                   ME_FLIP_V);
    const CVector3& lo = minCorner;
    const CVector3& hi = maxCorner;
    // Corners 0 to 3 run round the bottom at the low y, and corner i + 4 lies directly above
    // corner i. The face table relies on this numbering.
    const CVector3 corners[8] = {
        CVector3(lo[0], lo[1], lo[2]), CVector3(hi[0], lo[1], lo[2]), CVector3(hi[0], lo[1], hi[2]),
        CVector3(lo[0], lo[1], hi[2]), CVector3(lo[0], hi[1], lo[2]), CVector3(hi[0], hi[1], lo[2]),
        CVector3(hi[0], hi[1], hi[2]), CVector3(lo[0], hi[1], hi[2]),
    };
    editor.AddVertices(corners, 8);
    QUEN_ASSERT(editor.NumVertices() == 8);
    // Against a model that was not empty the corners start further on.
    const auto base = static_cast<std::uint32_t>(editor.NumVertices() - 8);

    // A box 2 wide, 0 high and 3 deep leaves y false, so just top and bottom get triangles.
    // Swapped corners give a negative extent, which counts as none too.
    const bool x = hi[0] - lo[0] >= kMinExtent;
    const bool y = hi[1] - lo[1] >= kMinExtent;
    const bool z = hi[2] - lo[2] >= kMinExtent;
    struct Face {
        std::uint32_t a, b, c, d;
        bool otherDiagonal;
        bool emit;
    };
    // Opposite faces are split along mirrored diagonals: left along 2-5 and right, through
    // otherDiagonal, along 3-4.
    const Face faces[6] = {
        {2, 1, 5, 6, false, y && z}, {0, 3, 7, 4, true, y && z},  {7, 6, 5, 4, false, x && z},
        {0, 1, 2, 3, true, x && z},  {3, 2, 6, 7, false, x && y}, {1, 0, 4, 5, true, x && y},
    };
    for (int type = 0; type < 6; ++type) {
        const Face& f = faces[type];
        AddCubeFace(type, base + f.a, base + f.b, base + f.c, base + f.d, f.otherDiagonal, editor, f.emit);
    }
}

void MakeCubeOfSize(const CModel& model, float sx, float sy, float sz, bool centred)
{
    const CVector3 size(sx, sy, sz);
    if (centred)
        MakeCube(model, size * -0.5F, size * 0.5F);
    else
        MakeCube(model, CVector3(), size);
}

}  // namespace OrvalisSDK
