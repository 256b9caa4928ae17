#pragma once

#include "core/memory/CDefaultInitAllocator.h"
#include "threedio/collada/dom/ColladaExtra.h"

#include <cstdint>
#include <string>
#include <vector>

namespace OrvalisSDK {

// A <source> read through its accessor: count entries of stride floats each, the accessor's offset
// already applied, so values.size() == count * stride.
struct ColladaSource {
    std::string id;
    uint32_t stride = 0;
    uint32_t count = 0;
    UninitialisedVector<float> values;
};

enum class ColladaSemantic { Position, Normal, TexCoord, Other };

// One input of a primitive set: its indices are the offset-th of each tuple of the set's index data.
// A VERTEX input arrives as one input per <vertices> input, all sharing its offset.
struct ColladaInput {
    ColladaSemantic semantic = ColladaSemantic::Other;
    std::string semanticName;
    const ColladaSource* source = nullptr;  // null when the url names no source of the mesh
    uint32_t set = 0;
    uint32_t offset = 0;
};

enum class ColladaPrimitiveType { Triangles, Lines, Points };

struct ColladaPrimitiveSet {
    ColladaPrimitiveType type = ColladaPrimitiveType::Triangles;  // after triangulation
    std::string materialSymbol;
    uint32_t triangleCount = 0;
    std::vector<ColladaInput> inputs;
    // The index data as written (tuples of tupleSize indices, one per input offset) and the
    // triangulation over it: three tuple numbers a triangle. The inputs are read through the
    // corners rather than copied out one list per input, since the lists of a large mesh are large.
    uint32_t tupleSize = 0;
    UninitialisedVector<uint32_t> tuples;
    UninitialisedVector<uint32_t> corners;
    // By tuple offset: the largest index any corner reads there (0 where no corner reads).
    std::vector<uint32_t> largestIndex;
    ColladaExtra extra;

    // The index input gives at a triangle corner.
    uint32_t Index(const ColladaInput& input, size_t corner) const
    {
        return tuples[static_cast<size_t>(corners[corner]) * tupleSize + input.offset];
    }
    // Every corner's index of one input, in corner order.
    std::vector<uint32_t> Indices(const ColladaInput& input) const
    {
        std::vector<uint32_t> indices(corners.size());
        for (size_t c = 0; c < corners.size(); ++c) {
            indices[c] = Index(input, c);
        }
        return indices;
    }
};

struct ColladaMesh {
    std::vector<ColladaSource> sources;
    std::vector<ColladaPrimitiveSet> primitiveSets;
};

struct ColladaGeometry {
    std::string id;
    bool hasMesh = false;
    ColladaMesh mesh;
    ColladaExtra extra;
};

}  // namespace OrvalisSDK
