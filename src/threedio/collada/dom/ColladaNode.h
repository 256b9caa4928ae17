#pragma once

#include "threedio/collada/dom/CColladaMatrix.h"
#include "threedio/collada/dom/CColladaUri.h"
#include "threedio/collada/dom/ColladaEffect.h"
#include "threedio/collada/dom/ColladaExtra.h"
#include "threedio/collada/dom/ColladaGeometry.h"

#include <string>
#include <vector>

namespace OrvalisSDK {

// A perspective or orthographic camera. xfov is always filled for a perspective camera: when the
// document gives only yfov it is derived through the aspect ratio (1 when that is missing too).
struct ColladaCamera {
    std::string id;
    bool perspective = false;
    float xfov = 45.0f;
    float yfov = 45.0f;
    float aspectRatio = 1.0f;
    float znear = 1.0f;
    float zfar = 200.0f;
};

struct ColladaBindVertexInput {
    std::string semantic;
    std::string inputSemantic;
    int inputSet = 0;
};

struct ColladaMaterialInstance {
    std::string symbol;
    std::string target;  // the material's id as written
    const ColladaMaterial* material = nullptr;
    std::vector<ColladaBindVertexInput> bindings;
};

struct ColladaNode;

enum class ColladaInstanceKind { Geometry, Node, Camera, Other };

// An instance_* element of a node. A url naming another document leaves the targets null and
// isExternal set, with the resolved reference in url.
struct ColladaInstance {
    ColladaInstanceKind kind = ColladaInstanceKind::Other;
    bool isExternal = false;
    CColladaUri url;
    const ColladaGeometry* geometry = nullptr;
    const ColladaNode* node = nullptr;
    const ColladaCamera* camera = nullptr;
    std::vector<ColladaMaterialInstance> materials;
};

struct ColladaNode {
    std::string id;
    std::string name;
    CColladaMatrix local;  // the product of its transforms in document order
    std::vector<ColladaInstance> instances;
    std::vector<ColladaNode> children;
    ColladaExtra extra;
};

struct ColladaAsset {
    bool hasUnit = false;
    double unitInMetres = 1.0;
    bool hasUpAxis = false;
    double up[3] = {0.0, 1.0, 0.0};
    std::vector<std::string> authoringTools;
};

}  // namespace OrvalisSDK
