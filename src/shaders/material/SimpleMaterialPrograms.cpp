/*
 * Assembles the source text of four ARB fragment programs from the material's options. Begin
 * writes the shared opening of each program: version header, inputs, constants and temporaries.
 * BuildSimpleMaterialPrograms then appends the instructions, taking the normal and irradiance
 * lookup from kIrradiance and the environment lookup from Reflection. Since the pieces are joined
 * as plain text, they depend on each other's register names: a fragment works only if Begin
 * declared what it reads. No GL call is made and nothing is kept between calls.
 */
#include "shaders/material/SimpleMaterialPrograms.h"

#include "shaders/common/ProgramText.h"

namespace OrvalisSDK {

namespace {

const char kHeader[] = "!!ARBfp1.0\n";
const char kTexCoord[] = "ATTRIB TX = fragment.texcoord[0];\n";
const char kInputs[] = "ATTRIB N = fragment.texcoord[1];\n"
                       "ATTRIB E = fragment.texcoord[4];\n";
const char kLocals[] = "PARAM diffuse = program.local[0];\n"
                       "PARAM specular = program.local[1];\n"
                       "PARAM emission = program.local[2];\n";
// One list serves all four programs, so a register used by a new instruction must be added here,
// whichever program it goes into.
const char kTemps[] = "TEMP nN, dir, irrad, base, out, R, refl, refl2, spec, cut;\n";

// The unit normal, and the irradiance looked up with its z negated (the
// cube maps are stored for a left-handed lookup).
const char kIrradiance[] = "DP3 nN.w, N, N;\n"
                           "RSQ nN.w, nN.w;\n"
                           "MUL nN.xyz, N, nN.w;\n"
                           "MOV dir, nN;\n"
                           "MOV dir.z, -nN.z;\n"
                           "TEX irrad, dir, texture[0], CUBE;\n";

// The condition mirrors the use of frac in Reflection, which runs only when specularActive is set.
// A fraction of 0.25 gives frac = {0.25, 0.75, 1.0, 1.0}: the weight of the next blur level, then
// that of the current one.
std::string FracParam(const CSimpleMaterialProgramOptions& options)
{
    if (options.fraction <= 0.0f || !options.specularActive)
        return std::string();
    return "PARAM frac = {" + ProgramNumber(options.fraction) + ", " +
           ProgramNumber(1.0f - options.fraction) + ", 1.0, 1.0};\n";
}

// refl = the environment reflected about nN, blended between two blur levels
// when the fraction asks for it; then spec = the specular factor.
std::string Reflection(const CSimpleMaterialProgramOptions& options)
{
    // Computes R = E - 2(E.nN)nN, then negates z for the same left-handed lookup as the
    // irradiance. The factor 2 is const.w, so this text needs kConst; under kFilterConst the w
    // slot holds another value. nN must already be normalised.
    std::string text = "DP3 R.w, E, nN;\n"
                       "MUL R.w, R.w, const.w;\n"
                       "MAD R.xyz, -nN, R.w, E;\n"
                       "MOV R.z, -R.z;\n"
                       "TEX refl, R, texture[2], CUBE;\n";
    // Linear blend of the two levels: with fraction 0.25, refl becomes 0.75 of unit 2 plus 0.25 of
    // unit 3.
    if (options.fraction > 0.0f)
        text += "TEX refl2, R, texture[3], CUBE;\n"
                "MUL refl2, refl2, frac.x;\n"
                "MAD refl, refl, frac.y, refl2;\n";
    text += options.specularTexture ? "TEX spec, TX, texture[4], 2D;\n" : "MOV spec, specular;\n";
    return text;
}

std::string Begin(bool texCoord, bool reflection, const CSimpleMaterialProgramOptions& options,
                  const char* constants)
{
    // The version header has to be the very first characters of an ARB program, so nothing may be
    // put before it.
    std::string text = kHeader;
    if (texCoord)
        text += kTexCoord;
    text += kInputs;
    text += constants;
    text += kLocals;
    if (reflection)
        text += FracParam(options);
    text += kTemps;
    return text;
}

const char kConst[] = "PARAM const = {0.0, 0.5, 1.0, 2.0};\n";
// The w slot is -1/256 here, the alpha cutoff of the filter program, in place of the 2.0 that
// Reflection needs.
const char kFilterConst[] = "PARAM const = {0.0, 0.5, 1.0, -0.00390625};\n";

}  // namespace

CSimpleMaterialPrograms BuildSimpleMaterialPrograms(const CSimpleMaterialProgramOptions& options)
{
    const bool diffuse = options.diffuseTexture;
    const bool reflect = options.specularActive;
    // A specular texture counts only while the reflection is drawn; otherwise TX would be declared
    // for a lookup that is never written.
    const bool specTex = reflect && options.specularTexture;
    CSimpleMaterialPrograms programs;

    std::string& opaque = programs.opaque;
    opaque = Begin(diffuse || specTex, reflect, options, kConst);
    opaque += kIrradiance;
    // With a texture, the diffuse parameter contributes only its alpha and the colour comes from
    // the texel alone. Without one, the parameter supplies both.
    if (diffuse)
        opaque += "TEX base, TX, texture[1], 2D;\n"
                  "MUL base.w, base.w, diffuse.w;\n";
    else
        opaque += "MOV base, diffuse;\n";
    opaque += "MUL out, base, irrad;\n";
    if (reflect)
        opaque += Reflection(options) + "MAD out, refl, spec, out;\n";
    // The MUL and MAD above also wrote out.w, so the surface alpha is put back before the result.
    // The emission is then added to all four components, its w included.
    opaque += "MOV out.w, base.w;\n"
              "ADD result.color, out, emission;\n"
              "END\n";

    std::string& irradiance = programs.irradiance;
    irradiance = Begin(diffuse, false, options, kConst);
    irradiance += kIrradiance;
    irradiance += "MOV out, irrad;\n";
    if (diffuse)
        irradiance += "TEX base, TX, texture[1], 2D;\n"
                      "MOV out.w, base.w;\n";
    irradiance += "MUL out.w, out.w, diffuse.w;\n"
                  "MOV result.color, out;\n"
                  "END\n";

    std::string& filter = programs.filter;
    filter = Begin(diffuse, false, options, kFilterConst);
    // KIL drops the fragment when a component is negative, so texels with alpha below 1/256 go: an
    // 8-bit alpha of 0 gives -0.0039 and is cut, while 1/255 just passes.
    if (diffuse)
        filter += "TEX base, TX, texture[1], 2D;\n"
                  "ADD cut, base.w, const.w;\n"
                  "KIL cut;\n";
    else
        filter += "MOV base, diffuse;\n";
    filter += "MOV base.w, const.z;\n"
              "MOV result.color, base;\n"
              "END\n";

    std::string& specular = programs.specular;
    specular = Begin(specTex, reflect, options, kConst);
    // kIrradiance is not part of this program, so the normal is normalised here before Reflection
    // reads nN.
    if (reflect)
        specular += "DP3 nN.w, N, N;\n"
                    "RSQ nN.w, nN.w;\n"
                    "MUL nN.xyz, N, nN.w;\n" +
                    Reflection(options) + "MUL out, refl, spec;\n";
    else
        specular += "MOV out, const.x;\n";
    specular += "MOV out.w, const.z;\n"
                "ADD result.color, out, emission;\n"
                "END\n";
    return programs;
}

}  // namespace OrvalisSDK
