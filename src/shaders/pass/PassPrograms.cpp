/*
 * Builds ARB fragment programs as strings, splicing options such as unit, target, flip and offsets
 * into the text, so a changed option means a new program. The two depth-comparing programs share a
 * head that samples the stored layer and brings the fragment's own depth into the same form; each
 * then adds its own test and KIL. The blit functions divide a target into four quadrants, and the
 * program and the scissor box must be asked for with the same mode and size.
 */
#include "shaders/pass/PassPrograms.h"

#include "render/frame/CRenderer.h"
#include "shaders/common/ProgramText.h"

namespace OrvalisSDK {

namespace {

const char kInv255[] = "0.003921568627450980392156862745098";
// Weights of the four packed channels, coarsest first: 1, 1/255, 1/65535 and 1/16777215. A DP4
// with them turns a packed texel back into one depth.
const char kDecode[] = "PARAM dec = {1.0, 0.003921568627450980392156862745098, "
                       "1.5259021896696421759365224689097e-5, 5.9604648328104515558750364705942e-8};\n";

std::string Target(const std::string& target)
{
    return target.empty() ? std::string("RECT") : target;
}

std::string Sampler(int unit, const std::string& target)
{
    // Unit 3 with an empty target gives "texture[3], RECT", the tail of a TEX instruction.
    return "texture[" + std::to_string(unit) + "], " + Target(target);
}

// o = the fragment's depth packed into four channels; uses temps e, r, t.
std::string EncodeDepth()
{
    // The text before this must declare o. Each channel takes the whole steps of the remainder
    // left by the channel before it: depth 0.5 gives 127.5 and so 127, its remainder gives 128.5
    // and so 128, then come 128 and 0. o holds these numbers divided by 255.
    std::string s = "PARAM mul = {1.0, 255.0, 65535.0, 16777215.0};\n"
                    "TEMP e, r, t;\n"
                    "MUL e.x, fragment.position.z, 255.0;\n"
                    "FLR e.x, e.x;\n"
                    "MUL e.x, e.x, ";
    s += kInv255;
    s += ";\n"
         "SUB r.x, fragment.position.z, e.x;\n"
         "MUL e.y, r.x, 65535.0;\n"
         "FLR e.y, e.y;\n"
         "MUL e.y, e.y, 1.5259021896696421759365224689097e-5;\n"
         "SUB r.y, r.x, e.y;\n"
         "MUL e.z, r.y, 16777215.0;\n"
         "FLR e.z, e.z;\n"
         "MUL e.z, e.z, 5.9604648328104515558750364705942e-8;\n"
         "SUB r.z, r.y, e.z;\n"
         "MUL t.x, fragment.position.z, 255.0;\n"
         "MUL t.y, r.x, 65535.0;\n"
         "MUL t.z, r.y, 16777215.0;\n"
         "MUL t.w, r.z, 4294967295.0;\n"
         "FLR t, t;\n"
         "MUL_SAT o, t, ";
    s += kInv255;
    s += ";\n";
    return s;
}

// Shared head of the two depth-comparing programs: tc, d, o and z set.
std::string PeelHead(const CPeelProgramOptions& options, bool declareFudge)
{
    std::string s = "!!ARBfp1.0\nOPTION ARB_precision_hint_nicest;\n";
    s += std::string("PARAM c = {-1.0, 255.0, ") + kInv255 + ", 0.5};\n";
    s += kDecode;
    if (declareFudge) {
        const std::string f = ProgramNumber(options.fudge);
        s += "PARAM fudge = {" + f + ", " + f + ", " + f + ", " + f + "};\n";
    }
    s += "PARAM size = program.local[0];\n"
         "TEMP tc, d, o, z, k;\n"
         "MOV tc, fragment.position;\n";
    // size is a program local, so the drawing code must set it before a flipped draw. With size.y
    // = 600, the pixel centre 0.5 becomes 599.5, which is again a centre.
    if (options.flip)
        s += "SUB tc.y, size.y, tc.y;\n";
    s += "TEX d, tc, " + Sampler(options.unit, options.target) + ";\n";
    if (options.directDepth) {
        s += "MOV o, fragment.position.z;\n"
             "MOV z, o;\n";
    } else {
        // The fragment's own depth is packed and unpacked like the stored one because the round
        // trip is not exact: 0.5 comes back as about 0.500015, and a raw 0.5 would differ from its
        // own stored copy.
        s += "DP4 d.x, d, dec;\n";
        s += EncodeDepth();
        s += "MUL z, o, 255.0;\n"
             "FLR z, z;\n";
        s += std::string("MUL z, z, ") + kInv255 + ";\n";
        s += "DP4 z.x, z, dec;\n";
    }
    return s;
}

}  // namespace

std::string PeelTestProgram(const CPeelProgramOptions& options)
{
    std::string s = PeelHead(options, true);
    // k is 1 where the two depths lie within fudge of each other and 0 elsewhere. Shifting by 0.5
    // makes that 0.5 or -0.5, and KIL discards on a negative component, so keepEqual only decides
    // which side gets the minus sign.
    s += "SUB k, z.x, d.x;\n"
         "ABS k, k;\n"
         "SGE k, fudge, k;\n";
    s += options.keepEqual ? "SUB k, k, c.w;\n" : "SUB k, c.w, k;\n";
    s += "KIL k;\n"
         "MOV result.color, o;\n"
         "END\n";
    return s;
}

std::string DepthPeelProgram(const CPeelProgramOptions& options)
{
    const bool fudged = options.fudge > 0.0f;
    std::string s = PeelHead(options, fudged);
    if (fudged)
        s += "SUB d.x, d.x, fudge.x;\n";
    // Keeps only fragments nearer than the stored depth less fudge. With 0.5 stored and a fudge of
    // 0.001, depth 0.4995 gives 0.5 - 1 and is discarded, while 0.498 gives 0.5 - 0 and stays.
    s += "SGE k, z.x, d.x;\n"
         "SUB k, c.w, k;\n"
         "KIL k;\n"
         "MOV result.color, o;\n"
         "END\n";
    return s;
}

std::string ShaderDepthOnlyProgram(bool floatOutput)
{
    std::string s = "!!ARBfp1.0\nOPTION ARB_precision_hint_nicest;\n";
    if (floatOutput)
        return s + "MOV result.color, fragment.position.z;\nEND\n";
    s += std::string("PARAM c = {-1.0, 255.0, ") + kInv255 + ", 0.0};\n";
    s += "TEMP o;\n";
    s += EncodeDepth();
    // Brings the channels to whole bytes with the same steps PeelHead applies to z, so both sides
    // of a later comparison are quantised alike.
    s += "MUL o, o, 255.0;\n"
         "FLR o, o;\n"
         "MUL result.color, o, c.z;\n"
         "END\n";
    return s;
}

std::string TestFragPosProgram()
{
    // A position of 10.5 becomes 10.5/255 + 0.001, about 10.75 in byte steps. Positions above 255
    // exceed 1 and are clamped in a fixed-point target.
    return std::string("!!ARBfp1.0\nPARAM c = {") + kInv255 +
           ", 0.001, 0.0, 0.0};\n"
           "MAD result.color, fragment.position, c.x, c.y;\n"
           "END\n";
}

std::string CopyTextureProgram(const std::string& target, int unit)
{
    // The window position serves directly as the texture coordinate; a RECT target counts in
    // texels, so pixel and texel match one to one.
    return "!!ARBfp1.0\nTEX result.color, fragment.position, " + Sampler(unit, target) + ";\nEND\n";
}

std::string ShowDepthTextureProgram(const std::string& target, int unit, bool flip, int offsetX, int offsetY)
{
    std::string s = "!!ARBfp1.0\n";
    s += kDecode;
    s += "PARAM size = program.local[0];\n"
         "TEMP tc, d;\n";
    if (offsetX != 0 || offsetY != 0)
        s += "SUB tc, fragment.position, {" + ProgramNumber(offsetX) + ", " + ProgramNumber(offsetY) +
             ", 0.0, 0.0};\n";
    else
        s += "MOV tc, fragment.position;\n";
    // The offset has been taken off by now, so the mirroring works within the target's own height.
    if (flip)
        s += "SUB tc.y, size.y, tc.y;\n";
    s += "TEX d, tc, " + Sampler(unit, target) + ";\n";
    s += "DP4 d.x, d, dec;\n"
         "MOV result.color, d.x;\n"
         "END\n";
    return s;
}

void BlitTileQuadrant(int mode, int width, int height, int& qx, int& qy)
{
    // The tile passes' own quarters: the blit writes each where it was drawn.
    CRenderer::TileQuadrant(mode, width, height, qx, qy);
}

CBlitScissor BlitTileScissor(int mode, int ox, int oy, int w, int h)
{
    // For odd sizes the near half is rounded up while the far half starts at the rounded-down
    // middle. With w = 5, mode 3 covers columns 0 to 2 and mode 4 starts at column 2, so the two
    // share that column.
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    switch (mode) {
    case 1: return {ox, oy + h / 2, cw, h};
    case 2: return {ox + w / 2, oy + h / 2, w, h};
    case 3: return {ox, oy, cw, ch};
    case 4: return {ox + w / 2, oy, w, ch};
    default: return {ox, oy, w, h};
    }
}

std::string BlitTextureProgram(const CBlitProgramOptions& o)
{
    const std::string sampler = Sampler(o.unit, o.target);
    std::string s = "!!ARBfp1.0\n";
    // Any other mode is a plain copy, which uses neither origin, size nor offset.
    if (o.mode < 1 || o.mode > 4)
        return s + "TEX result.color, fragment.position, " + sampler + ";\nEND\n";
    int qx = 0, qy = 0;
    BlitTileQuadrant(o.mode, o.width, o.height, qx, qy);
    const bool even = o.width % 2 == 0 && o.height % 2 == 0;
    s += "PARAM mins = {" + ProgramNumber(qx + o.originX) + ", " + ProgramNumber(qy + o.originY) +
         ", 0.0, 0.0};\n";
    s += "TEMP p, tc, at, sum, texel, in, below;\n";
    if (o.offsetX != 0 || o.offsetY != 0)
        s += "SUB p, fragment.position, {" + ProgramNumber(o.offsetX) + ", " + ProgramNumber(o.offsetY) +
             ", 0.0, 0.0};\n";
    else
        s += "MOV p, fragment.position;\n";
    // One pixel of the quadrant stands for two texels each way. The offset was subtracted before
    // this doubling and is added back after it, so it is not doubled itself.
    s += "SUB tc, p, mins;\n"
         "MUL tc, tc, 2.0;\n";
    static const char* const kSteps[4] = {"0.0, 0.0", "1.0, 0.0", "1.0, 1.0", "0.0, 1.0"};
    if (even) {
        s += "ADD tc, tc, {" + ProgramNumber(o.offsetX + 0.5) + ", " + ProgramNumber(o.offsetY + 0.5) +
             ", 0.0, 0.0};\n";
        s += "TEX sum, tc, " + sampler + ";\n";
        // Starts at 1 because the texel of step 0 was already fetched straight into sum.
        for (int i = 1; i < 4; ++i) {
            s += std::string("ADD at, tc, {") + kSteps[i] + ", 0.0, 0.0};\n";
            s += "TEX texel, at, " + sampler + ";\n";
            s += "ADD sum, sum, texel;\n";
        }
        return s + "MUL result.color, sum, 0.25;\nEND\n";
    }
    // Far quadrants of an odd size start at the rounded-down middle, so their samples move back by
    // one texel to stay in line.
    const int oddX = (o.width % 2 != 0 && (o.mode == 2 || o.mode == 4)) ? -1 : 0;
    const int oddY = (o.height % 2 != 0 && (o.mode == 1 || o.mode == 2)) ? -1 : 0;
    s += "PARAM c = {-0.1, 1.0, 2.0, 0.25};\n"
         "PARAM half = {0.5, 0.5, 0.5, 0.5};\n";
    s += "PARAM limit = {" + ProgramNumber(o.width - 0.1) + ", " + ProgramNumber(o.height - 0.1) +
         ", 1.0, 1.0};\n";
    s += "ADD tc, tc, {" + ProgramNumber(oddX + o.offsetX) + ", " + ProgramNumber(oddY + o.offsetY) +
         ", 0.0, 0.0};\n";
    s += "MOV sum, {0.0, 0.0, 0.0, 0.0};\n";
    for (const char* step : kSteps) {
        s += std::string("ADD at, tc, {") + step + ", 0.0, 0.0};\n";
        // Weighs a sample 1 inside the source and 0 outside. With width 5 the limit is 4.9, so 4
        // passes and 5 fails; the -0.1 lets 0 pass and stops -1. The half texel is added only
        // after this test, to reach the texel's centre.
        s += "SGE in, at, c.x;\n"
             "SLT below, at, limit;\n"
             "MUL in, in, below;\n"
             "MUL in.x, in.x, in.y;\n"
             "ADD at, at, half;\n";
        s += "TEX texel, at, " + sampler + ";\n";
        s += "MAD sum, texel, in.x, sum;\n";
    }
    return s + "MUL result.color, sum, c.w;\nEND\n";
}

}  // namespace OrvalisSDK
