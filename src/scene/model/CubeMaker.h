#pragma once
// Builds six-faced boxes (the sky box and the mirror floor): one surface per
// face, tagged with the face's name and "1-sided", each wound
// counter-clockwise seen from outside.

#include "scene/maths/CVector.h"

#include <cstdint>

namespace OrvalisSDK {

class CModel;
class CModelEditor;

// Face types, in the order MakeCube adds them.
enum CubeFace : int {
    CUBE_FACE_LEFT = 0,    // +x, "left"
    CUBE_FACE_RIGHT = 1,   // -x, "right"
    CUBE_FACE_TOP = 2,     // +y, "top"
    CUBE_FACE_BOTTOM = 3,  // -y, "bottom"
    CUBE_FACE_FRONT = 4,   // +z, "front"
    CUBE_FACE_BACK = 5,    // -z, "back"
};

// Adds a box to an empty model (eight vertices, six surfaces). A face whose
// two axes do not both have extent gets a surface without triangles.
void MakeCube(const CModel& model, const CVector3& minCorner, const CVector3& maxCorner);
// From -size/2 to +size/2 per axis when centred, else from 0 to size.
void MakeCubeOfSize(const CModel& model, float sx, float sy, float sz, bool centred);
// One face over the box corners a, b, c, d (texture coordinates (0,0),
// (1,0), (1,1), (0,1)); two triangles when emit, split along a-c or, with
// otherDiagonal, along b-d. The surface is added either way.
void AddCubeFace(int type, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                 bool otherDiagonal, CModelEditor& editor, bool emit);

}  // namespace OrvalisSDK
