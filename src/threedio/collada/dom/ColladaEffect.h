#pragma once

#include "threedio/collada/dom/ColladaExtra.h"

#include <array>
#include <string>
#include <vector>

namespace OrvalisSDK {

struct ColladaImage {
    std::string id;
    std::string initFrom;     // as written
    std::string path;         // decoded and resolved against the document's folder; empty when none
    std::string writtenPath;  // the file part as written, scheme removed (see CColladaUri)
};

// A <sampler2D>'s states as written ("WRAP", "LINEAR_MIPMAP_LINEAR", ...); empty when not given.
struct ColladaSampler {
    std::string wrapS;
    std::string wrapT;
    std::string minFilter;
    std::string magFilter;
};

struct ColladaTexture {
    const ColladaImage* image = nullptr;
    std::string texcoord;
    bool hasSampler = false;
    ColladaSampler sampler;
};

// A colour-or-texture channel of the common profile.
struct ColladaChannel {
    bool hasColour = false;
    std::array<float, 4> colour{{0.0f, 0.0f, 0.0f, 1.0f}};
    std::vector<ColladaTexture> textures;
};

enum class ColladaLighting { Constant, Lambert, Phong, Blinn };
enum class ColladaOpaque { AOne, RgbZero };

// The <profile_COMMON> technique. Values a document leaves out hold the COLLADA 1.4 defaults:
// colours black, shininess 0, index of refraction 1, transparent colour opaque black with A_ONE,
// transparency 1 (fully opaque).
struct ColladaCommonProfile {
    ColladaLighting lighting = ColladaLighting::Phong;
    ColladaChannel emission;
    ColladaChannel ambient;
    ColladaChannel diffuse;
    ColladaChannel specular;
    ColladaChannel transparent;
    float emissionFactor = 1.0f;
    float shininess = 0.0f;
    float transparency = 1.0f;
    float indexOfRefraction = 1.0f;
    ColladaOpaque opaque = ColladaOpaque::AOne;
    ColladaExtra extra;  // the profile's and its technique's extras together
};

struct ColladaEffect {
    std::string id;
    bool hasCommonProfile = false;
    ColladaCommonProfile common;
    ColladaExtra extra;
};

struct ColladaMaterial {
    std::string id;
    const ColladaEffect* effect = nullptr;
    ColladaExtra extra;
};

}  // namespace OrvalisSDK
