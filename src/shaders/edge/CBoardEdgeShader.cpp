/*
 * Holds the edge shader's parameters and its built-in fragment program, which mixes environment
 * light into an edge image under a mask. The program text is itself a parameter, so
 * SetFragmentProgram can replace it while GeneratedProgramText still returns the built-in one.
 * PutDefaultCanvas fills an empty picture entry so that the program has something to sample.
 */
#include "shaders/edge/CBoardEdgeShader.h"

#include "imaging/canvas/CCanvasU8.h"

namespace OrvalisSDK {

namespace {

// Unit 0 holds the irradiance cube, unit 1 the image and unit 2 the mask. LRP yields mask x
// irradiance + (1 - mask): mask 0.25 and irradiance 0.6 give 0.15 + 0.75 = 0.9, so an image value
// of 0.5 comes out as 0.45. The last MOV puts back the image's alpha, which the MUL had scaled
// too.
const char kEdgeProgram[] = "!!ARBfp1.0\n"
                            "PARAM const = {0.0, 0.5, 1.0, 2.0};\n"
                            "ATTRIB TX = fragment.texcoord[0];\n"
                            "ATTRIB N = fragment.texcoord[1];\n"
                            "TEMP irrad, base, mask, pN;\n"
                            "MOV pN, N;\n"
                            "MOV pN.z, -pN.z;\n"
                            "TEX irrad, pN, texture[0], CUBE;\n"
                            "TEX base, TX, texture[1], 2D;\n"
                            "TEX mask, TX, texture[2], 2D;\n"
                            "LRP irrad, mask, irrad, const.z;\n"
                            "MUL result.color, base, irrad;\n"
                            "MOV result.color.w, base.w;\n"
                            "END\n";

}  // namespace

CBoardEdgeShader::CBoardEdgeShader()
{
    SetFloat("version", 1.0f);
    SetString("debug_frag_prog", kEdgeProgram);
    SetString("wrap_st", "WRAP");
    SetColour("border_colour", Colour(0.0f, 0.0f, 0.0f, 1.0f, 0));
}

CBoardEdgeShader::~CBoardEdgeShader() = default;

const char* CBoardEdgeShader::GeneratedProgramText()
{
    return kEdgeProgram;
}

ShaderParamNames CBoardEdgeShader::ListParameterNames(int kind)
{
    switch (kind) {
    case PARAM_CANVAS: return {"image", "mask"};
    case PARAM_COLOUR: return {"border_colour"};
    case PARAM_FLOAT: return {"version"};
    case PARAM_STRING: return {"name", "debug_frag_prog", "wrap_st"};
    default: return {};
    }
}

std::string CBoardEdgeShader::GetFragmentProgram()
{
    // The shared hold covers the read; the text is returned by value, so it stays valid after the
    // lock is released.
    CSharedLockHolder hold(ParameterLock());
    std::string text;
    GetString("debug_frag_prog", text);
    return text;
}

void CBoardEdgeShader::SetFragmentProgram(const std::string& text)
{
    SetString("debug_frag_prog", text);
}

void CBoardEdgeShader::PutDefaultCanvas(const char* name)
{
    // The reference reaches the stored entry itself, so the default goes in without passing
    // through SetCanvas.
    CShaderParam<CPtr<CCanvas>>& entry = m_canvasParams[name];
    if (entry.Data())
        return;
    // White one-channel canvases become luminance textures: a white image
    // under a mask of 1, so a bare edge shows as white board lit by the
    // environment.
    CPtr<CCanvas> white(new CCanvasU8(2, 2, 1, 0));
    white->SetWholeColour(CCanvasColour(1.0f, 1.0f, 1.0f, 1.0f));
    entry.Data() = white;
}

unsigned CBoardEdgeShader::NumRenderPasses(CRenderer*)
{
    return 1;
}

bool CBoardEdgeShader::IsTransparent()
{
    return false;
}

bool CBoardEdgeShader::UsesVertexAttributes()
{
    return true;
}

void CBoardEdgeShader::Update(int& result, CRenderSupport*)
{
    result = 0;
}

}  // namespace OrvalisSDK
