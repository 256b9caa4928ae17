#pragma once
// The four ARB fragment programs of the print model shader, written for the
// driver's derived-texture format (log-encoded or not, second value in alpha
// or not) and vendor, and for single- or multi-pass reflection.

#include <string>

namespace OrvalisSDK {

class CRenderSupport;

struct CPrintProgramOptions {
    bool logEncoded = false;    // derived float textures hold 8-bit log codes
    bool valueInAlpha = false;  // a two-channel texture's second value sits in alpha
    bool intel = false;         // the driver wants the reflection discards as one KIL
    int reflectionLevels = 5;   // blurred reflection levels sampled

    static CPrintProgramOptions For(CRenderSupport& support, int reflectionLevels);
};

// Program 1 ("debug_irrad_prog"): irradiance through the relief, coverage alpha.
std::string PrintBaseProgram(const CPrintProgramOptions& options);
// Program 3 ("debug_filter_prog"): the ink colour times the fluorescence scale.
std::string PrintFilterProgram(const CPrintProgramOptions& options);
// Program 2, one reflection level per pass ("debug_refl_prog_lo").
std::string PrintReflectionProgramMultiPass(const CPrintProgramOptions& options);
// Program 2, every level in one pass ("debug_refl_prog_hi").
std::string PrintReflectionProgramSinglePass(const CPrintProgramOptions& options);
// Program 4 ("debug_diff_grating_prog"): grating colours under one point light.
std::string PrintGratingProgram(const CPrintProgramOptions& options);

}  // namespace OrvalisSDK
