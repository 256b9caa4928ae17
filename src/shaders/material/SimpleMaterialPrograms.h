#pragma once
// The four ARB fragment programs of the simple material shader, written
// from what the material holds: which textures are set, whether it reflects
// and the reflection blur level with its fraction towards the next level.

#include <string>

namespace OrvalisSDK {

struct CSimpleMaterialProgramOptions {
    bool diffuseTexture = false;   // unit 1 at texture coordinate 0
    bool specularTexture = false;  // unit 4 at texture coordinate 0
    bool specularActive = false;   // the reflection term is drawn
    float fraction = 0.0f;         // above 0: units 2 and 3 are blended by it
};

struct CSimpleMaterialPrograms {
    std::string opaque;      // "debug_frag_prog": lit diffuse plus reflection plus emission
    std::string irradiance;  // "debug_irrad_frag_prog": irradiance with the diffuse alpha
    std::string filter;      // "debug_filter_frag_prog": the diffuse colour the frame is multiplied by
    std::string specular;    // "debug_specular_frag_prog": reflection plus emission, added
};

CSimpleMaterialPrograms BuildSimpleMaterialPrograms(const CSimpleMaterialProgramOptions& options);

}  // namespace OrvalisSDK
