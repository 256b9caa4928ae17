#include "shaders/CMirrorShader.h"

namespace OrvalisSDK {

namespace {

// Pass 1 with fade. Local parameter 0 holds (opacity, fade size, fade
// position, 0), 1 the lookup scale and 2 the lookup offset; unit 0 holds the
// captured picture. The lookup is flipped vertically and wrapped into 0..1;
// the alpha fades from 1 - opacity to 1 around the fade position.
const char kFadeProgram[] = "!!ARBfp1.0\n"
                            "ATTRIB TX = fragment.texcoord[0];\n"
                            "PARAM colour = {1.0, 0.0, 0.0, 0.5};\n"
                            "PARAM reflectParams = program.local[0];\n"
                            "PARAM scale = program.local[1];\n"
                            "PARAM offset = program.local[2];\n"
                            "OUTPUT oCol = result.color;\n"
                            "TEMP tex, flip, alpha, fadeScale, current;\n"
                            "MOV flip, TX;\n"
                            "SUB flip.y, 1.0, flip.y;\n"
                            "MUL flip, scale, flip;\n"
                            "SUB flip, flip, offset;\n"
                            "FRC flip, flip;\n"
                            "TEX tex, flip, texture[0], 2D;\n"
                            "MOV oCol, tex;\n"
                            "SUB alpha.x, reflectParams.z, TX.y;\n"
                            "RCP current.x, reflectParams.y;\n"
                            "MUL current.x, alpha.x, current.x;\n"
                            "SUB fadeScale.x, 1.0, reflectParams.y;\n"
                            "RCP fadeScale.x, fadeScale.x;\n"
                            "MUL fadeScale.x, fadeScale.x, 4.0;\n"
                            "MUL current.x, current.x, fadeScale.x;\n"
                            "ADD alpha.x, current.x, 0.5;\n"
                            "MAX alpha.x, alpha.x, 0.0;\n"
                            "MIN alpha.x, alpha.x, 1.0;\n"
                            "SUB alpha.x, 1.0, alpha.x;\n"
                            "MUL alpha.x, alpha.x, reflectParams.x;\n"
                            "SUB oCol.a, 1.0, alpha.x;\n"
                            "END\n";

// Pass 1 without fade: the same lookup without wrapping, alpha 1 - opacity.
const char kFadelessProgram[] = "!!ARBfp1.0\n"
                                "ATTRIB TX = fragment.texcoord[0];\n"
                                "PARAM colour = {1.0, 0.0, 0.0, 0.5};\n"
                                "PARAM reflectParams = program.local[0];\n"
                                "PARAM scale = program.local[1];\n"
                                "PARAM offset = program.local[2];\n"
                                "OUTPUT oCol = result.color;\n"
                                "TEMP tex, flip;\n"
                                "MOV flip, TX;\n"
                                "SUB flip.y, 1.0, flip.y;\n"
                                "MUL flip, scale, flip;\n"
                                "SUB flip, flip, offset;\n"
                                "TEX tex, flip, texture[0], 2D;\n"
                                "MOV oCol, tex;\n"
                                "SUB oCol.a, 1.0, reflectParams.x;\n"
                                "END\n";

}  // namespace

CMirrorShader::CMirrorShader()
{
    // Stamp 1, as a new entry: a program built later compares against it.
    m_stringParams["fadeProg"] = CShaderParam<std::string>(kFadeProgram);
    m_stringParams["fadelessProg"] = CShaderParam<std::string>(kFadelessProgram);
}

CMirrorShader::~CMirrorShader() = default;

const char* CMirrorShader::FadeProgramText()
{
    return kFadeProgram;
}

const char* CMirrorShader::FadelessProgramText()
{
    return kFadelessProgram;
}

ShaderParamNames CMirrorShader::ListParameterNames(int kind)
{
    switch (kind) {
    case PARAM_COLOUR: return {"colour"};
    case PARAM_FLOAT:
        return {"colourStrength", "reflectionOpacity", "fadeEnabled",
                "fadeSize",       "fadePosition",      "renderCoords"};
    case PARAM_STRING: return {"name", "fadeProg", "fadelessProg"};
    case PARAM_VECTOR: return {"normal", "position"};
    default: return {};
    }
}

unsigned CMirrorShader::NumRenderPasses(CRenderer*)
{
    return 1;
}

bool CMirrorShader::IsTransparent()
{
    return false;
}

bool CMirrorShader::UsesVertexAttributes()
{
    return false;
}

void CMirrorShader::Render(int& result, int, CRenderBucket*, CRenderer*)
{
    // Both passes draw through the renderer's services, which arrive with the
    // render layer's resources; until then there is nothing to draw.
    result = 0;
}

void CMirrorShader::Update(int& result, CRenderSupport*)
{
    result = 0;
}

void CMirrorShader::SetReflectionScale(double x, double y)
{
    m_reflectionScale[0] = x;
    m_reflectionScale[1] = y;
}

void CMirrorShader::SetReflectionOffset(double x, double y)
{
    m_reflectionOffset[0] = x;
    m_reflectionOffset[1] = y;
}

void CMirrorShader::ReflectionScale(double& x, double& y) const
{
    x = m_reflectionScale[0];
    y = m_reflectionScale[1];
}

void CMirrorShader::ReflectionOffset(double& x, double& y) const
{
    x = m_reflectionOffset[0];
    y = m_reflectionOffset[1];
}

}  // namespace OrvalisSDK
