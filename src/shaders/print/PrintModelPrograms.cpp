/*
 * Assembles ARB fragment program source as plain strings from shared pieces: header, attributes,
 * constants, declarations, then instructions and END. The pieces communicate through register
 * names, so NormalBlock needs kConst, kFrame and its own declarations ahead of it and leaves its
 * result in pN, which kReflect then reads together with E. The options change how the normal is
 * decoded and how reflection fragments are discarded. Texture unit numbers and program.local
 * indices form a contract with the passes that bind and set them.
 */
#include "shaders/print/PrintModelPrograms.h"

#include "render/gl/CRenderSupport.h"
#include "shaders/common/ProgramText.h"

namespace OrvalisSDK {

namespace {

// The single-pass program selects between neighbouring levels with four
// selectors, one per pair of the five levels.
constexpr int kSinglePassLevels = 5;

// The header has to be the very first characters of the program string, so each generator starts
// with it.
const char kHeader[] = "!!ARBfp1.0\n";
const char kEnd[] = "END\n";
// The blocks address these by component: x is 0, y 0.5, z 1, w 2. The filter program declares its
// own const with another w and so could not take the normal block as it stands.
const char kConst[] = "PARAM const = {0.0, 0.5, 1.0, 2.0};\n";
// The interpolated surface frame; the relief normal is built as a weighted sum of T, B and N.
const char kFrame[] = "ATTRIB TX = fragment.texcoord[0];\n"
                      "ATTRIB N = fragment.texcoord[1];\n"
                      "ATTRIB T = fragment.texcoord[2];\n"
                      "ATTRIB B = fragment.texcoord[3];\n";
const char kEye[] = "ATTRIB E = fragment.texcoord[4];\n";
const char kNormalTemps[] = "TEMP b, nt, pN;\n";

// Declarations the normal block needs beyond kConst.
std::string NormalBlockDeclarations(const CPrintProgramOptions& options)
{
    std::string text = kNormalTemps;
    // logc holds 1/1000, 1 and log2(1001), the constants that undo the logarithmic code.
    if (options.logEncoded)
        text += "PARAM logc = {0.001, 1.0, 9.96722625883599, 0};\n"
                "TEMP sgn, mag;\n";
    return text;
}

// pN: the relief normal in world space, from the normal texture at unit 1.
std::string NormalBlock(const CPrintProgramOptions& options)
{
    // The second relief value arrives in alpha or in green, depending on the texture format the
    // driver offers.
    const char* second = options.valueInAlpha ? "w" : "y";
    // Stretches the stored range 0 to 1 into -1 to 1, so 0.5 means no slope.
    std::string text = "TEX b, TX, texture[1], 2D;\n"
                       "MAD b, b, const.w, -const.z;\n";
    if (options.logEncoded) {
        // Each value v was stored as the code of sign(v) x log2(1000 |v| + 1) / log2(1001).
        text += "CMP sgn, b, -logc.y, logc.y;\n"
                "ABS mag, b;\n"
                "MUL mag, mag, logc.z;\n"
                "EX2 mag.x, mag.x;\n";
        // EX2 works on a single scalar, so each of the two values needs its own instruction.
        text += std::string("EX2 mag.") + second + ", mag." + second + ";\n";
        // Subtracts the 1 added before the logarithm, restores the sign and divides by 1000. A
        // magnitude code of 0.5 gives sqrt(1001) - 1 = 30.64, hence 0.0306.
        text += "SUB mag, mag, logc.y;\n"
                "MUL mag, mag, sgn;\n"
                "MUL b.x, mag.x, logc.x;\n";
        text += std::string("MUL b.") + second + ", mag." + second + ", logc.x;\n";
    }
    // Follows the decoding, which still works on the alpha channel; from here on the second value
    // is in y for both formats.
    if (options.valueInAlpha)
        text += "MOV b.y, b.w;\n";
    // Rebuilds z from the unit length: z is zeroed so that the dot product covers x and y alone,
    // then RSQ and RCP together yield the square root. For x = 0.6, y = 0 this is 1 - 0.36 = 0.64,
    // then 1.25, then 0.8.
    text += "MOV b.z, const.x;\n"
            "DP3 nt.x, b, b;\n"
            "SUB nt.x, const.z, nt.x;\n"
            "RSQ nt.x, nt.x;\n"
            "RCP b.z, nt.x;\n"
            "MUL pN, T, b.x;\n"
            "MAD pN, B, b.y, pN;\n"
            "MAD pN, N, b.z, pN;\n";
    return text;
}

// R: the eye vector reflected about pN, z negated for the cube lookup.
const char kReflect[] = "DP3 R.w, E, pN;\n"
                        "MUL R.w, R.w, const.w;\n"
                        "MAD R.xyz, -pN, R.w, E;\n"
                        "MOV R.z, -R.z;\n";

}  // namespace

CPrintProgramOptions CPrintProgramOptions::For(CRenderSupport& support, int reflectionLevels)
{
    CPrintProgramOptions options;
    options.logEncoded = support.LogEncodedDerivedTextures();
    options.valueInAlpha = support.DerivedValueInAlpha();
    options.intel = support.Vendor() == CRenderSupport::VENDOR_INTEL;
    options.reflectionLevels = reflectionLevels;
    return options;
}

std::string PrintBaseProgram(const CPrintProgramOptions& options)
{
    std::string text = kHeader;
    text += kFrame;
    text += kConst;
    // The cutoff is 1/256, just below the smallest nonzero 8-bit alpha of 1/255, so an alpha of 0
    // is discarded and an alpha of 1/255 is kept.
    text += "PARAM cut = {0.0, 0.0, 0.0, -0.00390625};\n";
    text += NormalBlockDeclarations(options);
    text += "TEMP base, kil, irrad;\n"
            "TEX base, TX, texture[0], 2D;\n"
            "ADD kil, base.w, cut.w;\n"
            "KIL kil;\n";
    text += NormalBlock(options);
    // Negates z for the cube lookup, as kReflect does for the reflected vector.
    text += "MOV pN.z, -pN.z;\n"
            "TEX irrad, pN, texture[3], CUBE;\n"
            "MOV result.color.xyz, irrad;\n"
            "MOV result.color.w, base.w;\n";
    return text + kEnd;
}

std::string PrintFilterProgram(const CPrintProgramOptions&)
{
    std::string text = kHeader;
    text += "ATTRIB TX = fragment.texcoord[0];\n"
            "PARAM const = {0.0, 0.5, 1.0, -0.00390625};\n"
            "PARAM scale = program.local[0];\n"
            "TEMP base, kil;\n"
            "TEX base, TX, texture[0], 2D;\n"
            "ADD kil, base.w, const.w;\n"
            "KIL kil;\n"
            "MUL result.color.xyz, base, scale;\n"
            "MOV result.color.w, base.w;\n";
    return text + kEnd;
}

std::string PrintReflectionProgramMultiPass(const CPrintProgramOptions& options)
{
    std::string text = kHeader;
    text += kFrame;
    text += kEye;
    text += kConst;
    // Maps a specular alpha of 0 to 1 onto level positions 0 to n - 1; with five levels an alpha
    // of 0.6 gives h = 2.4.
    text += "PARAM levels = {" + ProgramNumber(double(options.reflectionLevels - 1)) +
            ", 0.0, 0.0, -0.00390625};\n";
    text += "PARAM level = program.local[0];\n";
    text += NormalBlockDeclarations(options);
    text += "TEMP spec, h, colour, kil, R, refl, w;\n"
            "TEX spec, TX, texture[2], 2D;\n"
            "MUL h, spec.w, levels.x;\n";
    // KIL discards when any component is negative, so three tests fit in one vector; w is set to 0
    // and never discards. The other branch makes the same tests one at a time.
    if (options.intel) {
        text += "TEX colour, TX, texture[0], 2D;\n"
                "SUB kil.x, h.x, level.x;\n"
                "SUB kil.y, level.z, h.x;\n"
                "ADD kil.z, colour.w, levels.w;\n"
                "MOV kil.w, const.x;\n"
                "KIL kil;\n";
    } else {
        text += "SUB kil, h, level.x;\n"
                "KIL kil;\n"
                "SUB kil, level.z, h;\n"
                "KIL kil;\n"
                "TEX colour, TX, texture[0], 2D;\n"
                "ADD kil, colour.w, levels.w;\n"
                "KIL kil;\n";
    }
    text += NormalBlock(options);
    text += kReflect;
    // The weight falls linearly from 1 at the level itself to 0 one level away, so the two passes
    // that keep a fragment sum to 1.
    text += "TEX refl, R, texture[3], CUBE;\n"
            "MUL refl, refl, spec;\n"
            "SUB w, level.y, h;\n"
            "ABS w, w;\n"
            "SUB w, const.z, w;\n"
            "MUL result.color.xyz, refl, w;\n";
    return text + kEnd;
}

std::string PrintReflectionProgramSinglePass(const CPrintProgramOptions& options)
{
    // The selectors below cover exactly five levels.
    const int levels = kSinglePassLevels;
    std::string text = kHeader;
    text += kFrame;
    text += kEye;
    text += kConst;
    // The factor stays just under n - 1, 3.999 for five levels, because the last selector demands
    // h < 4; a full alpha of 1 would otherwise match no selector and come out black.
    text += "PARAM levels = {" + ProgramNumber(double(options.reflectionLevels) - 1.001) +
            ", 0.0, 0.0, -0.00390625};\n"
            "PARAM lower = {0, 1, 2, 3};\n"
            "PARAM upper = {1, 2, 3, 4};\n";
    text += NormalBlockDeclarations(options);
    text += "TEMP spec, colour, kil, R, h, sel, above, f, sum, mix;\n"
            "TEMP refl0, refl1, refl2, refl3, refl4;\n"
            "TEX spec, TX, texture[2], 2D;\n"
            "TEX colour, TX, texture[0], 2D;\n"
            "ADD kil, colour.w, levels.w;\n"
            "KIL kil;\n";
    text += NormalBlock(options);
    text += kReflect;
    for (int l = 0; l < levels; ++l)
        text += "TEX refl" + std::to_string(l) + ", R, texture[" + std::to_string(3 + l) + "], CUBE;\n";
    // One selector becomes 1: h = 2.4 passes SGE as 1, 1, 1, 0 and SLT as 0, 0, 1, 1, leaving 0,
    // 0, 1, 0. The fraction 0.4 then mixes level 3 into level 2.
    text += "MUL h, spec.w, levels.x;\n"
            "SGE sel, h, lower;\n"
            "SLT above, h, upper;\n"
            "MUL sel, sel, above;\n"
            "FRC f, h;\n";
    static const char* const kSelector[] = {"x", "y", "z", "w"};
    for (int j = 0; j + 1 < levels; ++j) {
        const std::string lo = "refl" + std::to_string(j);
        const std::string hi = "refl" + std::to_string(j + 1);
        text += "LRP mix, f.x, " + hi + ", " + lo + ";\n";
        // The first pair starts the sum with MUL, since sum holds no value yet; later pairs add to
        // it.
        if (j == 0)
            text += std::string("MUL sum, mix, sel.") + kSelector[j] + ";\n";
        else
            text += std::string("MAD sum, mix, sel.") + kSelector[j] + ", sum;\n";
    }
    text += "MUL result.color.xyz, sum, spec;\n";
    return text + kEnd;
}

std::string PrintGratingProgram(const CPrintProgramOptions& options)
{
    std::string text = kHeader;
    text += kFrame;
    text += kEye;
    text += "ATTRIB I = fragment.texcoord[5];\n";
    text += kConst;
    text += "PARAM grat = {0.48828125, 1.57079632679, 3.14159265358979, -0.00390625};\n"
            "PARAM grat2 = {0.1, -0.05, 0.0, 0.0};\n"
            "PARAM spacingScale = program.local[0];\n"
            "PARAM light = program.local[1];\n"
            "PARAM control = program.local[2];\n";
    text += NormalBlockDeclarations(options);
    text += "TEMP g, m, dir, t, cs, Gn, En, H, delta, hard, rad, inten, dG, cross, w, col, kil;\n"
            // The light behind the surface lights nothing.
            "DP3 kil, I, -N;\n"
            "KIL kil;\n"
            "TEX g, TX, texture[0], 2D;\n"
            "TEX m, TX, texture[4], 2D;\n"
            // A double grating takes its second direction pair and the
            // default spacing and haze.
            "MOV dir, g;\n"
            "CMP dir.xy, control.y, g, g.zwzw;\n"
            "CMP dir.zw, control.x, g, control;\n"
            "SUB t.x, const.z, dir.x;\n"
            "SUB t.y, dir.y, const.y;\n"
            "CMP t.z, t.y, -grat.y, grat.y;\n"
            "MUL t.x, t.x, t.z;\n"
            "SCS cs.xy, t.x;\n"
            "MUL Gn, T, cs.x;\n"
            "MAD Gn, B, cs.y, Gn;\n"
            "DP3 En.w, E, E;\n"
            "RSQ En.w, En.w;\n"
            "MUL En.xyz, E, En.w;\n"
            "DP3 H.w, I, I;\n"
            "RSQ H.w, H.w;\n"
            "MUL H.xyz, I, H.w;\n"
            "ADD H.xyz, H, En;\n"
            "DP3 delta.x, Gn, H;\n"
            "ABS delta.x, delta.x;\n"
            "SUB hard.x, const.z, dir.w;\n"
            "MIN hard.x, light.z, hard.x;\n"
            "MAD rad.x, dir.w, grat2.x, light.y;\n"
            // Full intensity inside radius x hardness, none from the radius
            // out, a linear ramp between.
            "MUL t.x, rad.x, hard.x;\n"
            "SUB t.y, rad.x, t.x;\n"
            "RCP t.y, t.y;\n"
            "SUB t.z, rad.x, delta.x;\n"
            "MUL_SAT inten.x, t.z, t.y;\n"
            "SLT t.w, delta.x, t.x;\n"
            "CMP inten.x, -t.w, const.z, inten.x;\n"
            "SGE t.w, delta.x, rad.x;\n"
            "CMP inten.x, -t.w, const.x, inten.x;\n"
            "MUL inten.x, inten.x, light.x;\n";
    text += NormalBlock(options);
    // Spacing times its scale, 0.4 x 1.6 = 0.64 with the defaults, sets how fast the wavelength
    // changes with direction. The absolute value makes both sides of the grating show the same
    // colours. A wavelength of 0.55 lands at 0.55 / 2.048 = 0.269 in the spectrum texture, and the
    // mask then tints the result.
    text += "MUL dG, Gn, dir.z;\n"
            "MUL dG, dG, spacingScale.x;\n"
            "XPD cross, H, pN;\n"
            "DP3 w.x, cross, dG;\n"
            "ABS w.x, w.x;\n"
            // Texture coordinate 1 stands for a wavelength of 2.048 micrometres.
            "MUL w, w.x, grat.x;\n"
            "TEX col, w, texture[3], 2D;\n"
            "MUL col, col, m;\n"
            "MUL result.color, col, inten.x;\n";
    return text + kEnd;
}

}  // namespace OrvalisSDK
