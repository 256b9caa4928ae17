#pragma once
// The options of frames, set by the host per paint and copied by value to
// the renderer through a render command.

#include <cstdint>

namespace OrvalisSDK {

class CRenderingOptions {
public:
    virtual ~CRenderingOptions() = default;

    uint8_t multisample = 1;  // GL multisampling when the driver has it; a condition of tiled transparency
    uint8_t tiledTransparency = 1;   // four tile passes for a transparent frame on a multisampled target
    uint8_t debugNormals = 0;        // debug lines of the drawn buckets: normals,
    uint8_t debugTangents = 0;       // tangents
    uint8_t debugBinormals = 0;      // and binormals
    uint8_t coincidentDebug = 0;     // coincident groups in flat debug colours
    uint8_t depthPeeling = 1;        // transparent buckets are depth-peeled (when the driver can)
    int32_t peelStopLayer = 0;       // > 0: peeling stops after that layer and shows it
    int32_t maxPeelLayers = 0;       // peel layer limit; 0 or less means 200
    double reflectionOpacity = 0.5;  // the mirror pass runs only above 0
    uint8_t fadeEnabled = 1;
    double fadeSize = static_cast<double>(1.2f);
    double fadePosition = static_cast<double>(0.95f);
};

}  // namespace OrvalisSDK
