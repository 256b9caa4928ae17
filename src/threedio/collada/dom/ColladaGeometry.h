#pragma once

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
    std::vector<float> values;
};

enum class ColladaSemantic { Position, Normal, TexCoord, Other };

// One input of a primitive set after de-interleaving and triangulation: one index per triangle corner.
// A VERTEX input arrives as one input per <vertices> input, all sharing its indices.
struct ColladaInput {
    ColladaSemantic semantic = ColladaSemantic::Other;
    std::string semanticName;
    const ColladaSource* source = nullptr;  // null when the url names no source of the mesh
    uint32_t set = 0;
    std::vector<uint32_t> indices;
};

enum class ColladaPrimitiveType { Triangles, Lines, Points };

struct ColladaPrimitiveSet {
    ColladaPrimitiveType type = ColladaPrimitiveType::Triangles;  // after triangulation
    std::string materialSymbol;
    uint32_t triangleCount = 0;
    std::vector<ColladaInput> inputs;
    ColladaExtra extra;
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
