// The renderer's generated ARB vertex programs: texts assembled from fixed
// pieces per combination of vertex layout (kind 0 with tangent and
// binormal, kind 1 without), the unit whose texture matrix carries the
// model-to-world matrix, and the optional unit carrying a texture-coordinate
// transform; compiled once per combination and cached for the renderer's
// life.

#include <string>

#include "core/reporting/CLogging.h"
#include "render/frame/CRenderer.h"
#include "render/gl/CGPUProgram.h"
#include "render/gl/CRenderSupport.h"

namespace OrvalisSDK {

namespace {

// Source name reported by the unit range checks in the two program lookups below.
const char kRendererSource[] = "OrvalisCore/RenderEngine/Private/Source/Renderer";

// Replaces the first "%1" and the first "%2" of a piece.
std::wstring Substitute(std::wstring piece, const wchar_t* first, const wchar_t* second)
{
    // A missing marker leaves the piece unchanged. The search for %2 runs after %1 is replaced, so
    // the first replacement must not contain %2 itself.
    const size_t a = piece.find(L"%1");
    if (a != std::wstring::npos)
        piece.replace(a, 2, first);
    const size_t b = piece.find(L"%2");
    if (b != std::wstring::npos)
        piece.replace(b, 2, second);
    return piece;
}

// Built on the first call and then shared. It must open the program, because the !!ARBvp1.0 header
// has to be the very first text. Vertex arrays have to supply texture coordinates in attribute 8
// and normals in 9.
const std::wstring& AttribPiece()
{
    static const std::wstring piece = Substitute(L"!!ARBvp1.0\n\nATTRIB V  = vertex.position;\nATTRIB TX = "
                                                 L"vertex.attrib[%1];\nATTRIB N  = vertex.attrib[%2];\n",
                                                 L"8", L"9");
    return piece;
}

// Appended for kind 0 only, which needs tangents in attribute 10 and binormals in 11.
const std::wstring& FrameAttribPiece()
{
    static const std::wstring piece =
        Substitute(L"ATTRIB T  = vertex.attrib[%1];\nATTRIB B  = vertex.attrib[%2];\n", L"10", L"11");
    return piece;
}

const float* IdentityMatrix()
{
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    return identity;
}

// Unit numbers are written as plain decimal integers, which no locale changes.
std::wstring Decimal(long value)
{
    return std::to_wstring(value);
}

// Appends declarations first and instructions after them, since ARB programs must declare a name
// before using it. Each optional part is switched by the same condition in both halves; changing
// one half alone leaves an undeclared name or an unwritten output. A negative textureXformUnit
// means no texture-coordinate transform.
std::wstring BuildText(bool lit, int kind, unsigned model2worldUnit, int textureXformUnit, bool intel)
{
    const bool frame = kind == 0;
    std::wstring t = AttribPiece();
    if (frame)
        t += FrameAttribPiece();
    t += L"\nPARAM mvp[4]   = { state.matrix.mvp };\nPARAM camPos = program.local[0];\n";
    if (lit)
        t += L"PARAM lightPos = program.local[5];\n";
    // Locals 1 to 4 match the rows CachedProgram uploads. They replace ttMat only in the tangent
    // and binormal step; the coordinates themselves still go through ttMat.
    if (intel)
        t += L"PARAM texXform0 = program.local[1];\nPARAM texXform1 = program.local[2];\nPARAM texXform2 = "
             L"program.local[3];\nPARAM texXform3 = program.local[4];\n";
    // Unit 3, for example, gives state.matrix.texture[3]. The binding yields matrix rows, so one
    // DP4 per row transforms a vertex.
    t += L"PARAM\ttxMat[4] = { state.matrix.texture[" + Decimal(model2worldUnit) + L"] };\n";
    if (textureXformUnit >= 0)
        t += L"PARAM\tttMat[4] = { state.matrix.texture[" + Decimal(textureXformUnit) + L"] };\n";
    // The output numbers are fixed for every variant: kind 1 leaves texcoords 2 and 3 unused, and
    // oE stays in 4, so a fragment program reads it from the same place for both kinds.
    t += L"\nOUTPUT oV  = result.position;\nOUTPUT oTX = result.texcoord[0];\nOUTPUT oN  = "
         L"result.texcoord[1];\n";
    if (frame)
        t += L"OUTPUT oT  = result.texcoord[2];\nOUTPUT oB  = result.texcoord[3];\n";
    t += L"OUTPUT oE  = result.texcoord[4];\n";
    if (lit)
        t += L"OUTPUT oI  = result.texcoord[5];\n";
    t += L"\nTEMP rN;\nTEMP rN2;\n";
    if (frame)
        t += L"TEMP rT;\nTEMP rT2;\nTEMP rB;\nTEMP rB2;\n";
    // oE runs from the eye to the vertex in world space, so camPos must be a world position too.
    t += L"TEMP worldV;\n\nDP4 oV.x, mvp[0], V;\nDP4 oV.y, mvp[1], V;\nDP4 oV.z, mvp[2], V;\nDP4 oV.w, "
         L"mvp[3], "
         L"V;\n\nDP4 worldV.x, txMat[0], V;\nDP4 worldV.y, txMat[1], V;\nDP4 worldV.z, txMat[2], V;\nSUB oE, "
         L"worldV, camPos;\n";
    if (lit)
        t += L"SUB oI, worldV, lightPos;\n";
    // DP3 leaves out the translation, which must not affect a direction. The result is then
    // normalised: (0, 3, 4) has squared length 25, RSQ gives 0.2, and rN becomes (0, 0.6, 0.8).
    t += L"\nDP3 rN.x, txMat[0], N;\nDP3 rN.y, txMat[1], N;\nDP3 rN.z, txMat[2], N;\n\nDP3 rN2.w, rN, "
         L"rN;\nRSQ "
         L"rN2.w, rN2.w;\nMUL rN.xyz, rN2.w, rN;\n\n";
    if (frame)
        t += L"DP3 rT.x, txMat[0], T;\nDP3 rT.y, txMat[1], T;\nDP3 rT.z, txMat[2], T;\n\nDP3 rB.x, txMat[0], "
             L"B;\nDP3 rB.y, txMat[1], B;\nDP3 rB.z, txMat[2], B;\n\n";
    if (textureXformUnit < 0) {
        t += L"MOV oTX, TX;\n";
    } else {
        t += L"DP4 oTX.x, ttMat[0], TX;\nDP4 oTX.y, ttMat[1], TX;\nDP4 oTX.z, ttMat[2], TX;\nDP4 oTX.w, "
             L"ttMat[3], "
             L"TX;\n\n";
        if (frame) {
            // Keeps the old tangent, because rT is overwritten before the binormal is computed
            // from it. With rows (0, -1) and (1, 0), rT becomes -B and rB becomes the old T;
            // without the copy rB would also become -B.
            t += L"MOV rT2, rT;\n";
            if (intel)
                t += L"MUL rT, rT2, texXform0.x;\nMAD rT, rB, texXform0.y, rT;\nMUL rB2, rT2, "
                     L"texXform1.x;\nMAD "
                     L"rB, rB, texXform1.y, rB2;\n";
            else
                t += L"MUL rT, rT2, ttMat[0].x;\nMAD rT, rB, ttMat[0].y, rT;\nMUL rB2, rT2, ttMat[1].x;\nMAD "
                     L"rB, "
                     L"rB, ttMat[1].y, rB2;\n";
            // The transform may scale the axes, so both are brought back to unit length. Without a
            // transform they are passed on as the world matrix left them.
            t += L"DP3 rT2.w, rT, rT;\nRSQ rT2.w, rT2.w;\nMUL rT.xyz, rT2.w, rT;\n\nDP3 rB2.w, rB, rB;\nRSQ "
                 L"rB2.w, rB2.w;\nMUL rB.xyz, rB2.w, rB;\n\n";
        }
    }
    t += L"MOV oN,\trN;\n";
    if (frame)
        t += L"MOV oT,\trT;\nMOV oB,\trB;\n";
    t += L"\nEND\n";
    return t;
}

}  // namespace

// Only assembles text: it neither reads nor fills the program cache.
std::wstring CRenderer::BuildVertexProgramText(int kind, unsigned model2worldUnit, int textureXformUnit,
                                               bool intel)
{
    return BuildText(false, kind, model2worldUnit, textureXformUnit, intel);
}

std::wstring CRenderer::BuildLitVertexProgramText(int kind, unsigned model2worldUnit, int textureXformUnit,
                                                  bool intel)
{
    return BuildText(true, kind, model2worldUnit, textureXformUnit, intel);
}

// The slot is a reference to the caller's cache entry, so creating the program here also stores
// it. The slot must belong to exactly this combination, since an occupied one is reused without
// comparing the other arguments.
CGPUVertexProgram* CRenderer::CachedProgram(CGPUVertexProgram*& slot, bool lit, int kind,
                                            unsigned model2worldUnit, int textureXformUnit, bool identityRows,
                                            const float* textureXform)
{
    // Without program support or a resource manager there is no program, so callers must handle
    // null.
    if (!m_renderSupport || !m_renderSupport->PROGRAMS || !m_resourceManager)
        return nullptr;
    if (slot == nullptr) {
        const bool intel = m_renderSupport->Vendor() == CRenderSupport::VENDOR_INTEL;
        const std::wstring text =
            lit ? BuildLitVertexProgramText(kind, model2worldUnit, textureXformUnit, intel)
                : BuildVertexProgramText(kind, model2worldUnit, textureXformUnit, intel);
        slot = new CGPUVertexProgram(m_resourceManager.Get(), nullptr, 0, nullptr, text);
    }
    const CVector3 eye = m_view.Eye();
    // Set on every call, cached or not, because the eye and transform change while the text does
    // not. Programs are shared, so a draw with another transform needs a new call first. Local 5,
    // the light position of lit programs, is not set here.
    slot->SetLocalParameter(0, eye[0], eye[1], eye[2], 1.0f);
    // A null transform counts as the identity.
    const float* m = identityRows || textureXform == nullptr ? IdentityMatrix() : textureXform;
    // Gathers row r from column-major storage: a translation of 5 in x sits in m[12] and becomes
    // the w of local 1.
    for (unsigned r = 0; r < 4; ++r)
        slot->SetLocalParameter(r + 1, m[r], m[4 + r], m[8 + r], m[12 + r]);
    return slot;
}

CGPUVertexProgram* CRenderer::VertexProgram(int kind, unsigned model2worldUnit, int textureXformUnit,
                                            const float* textureXform)
{
    // Both checks are evaluated before either is reported, so two bad units give two reports. A
    // negative transform unit passes here and means none.
    const bool worldOk = model2worldUnit < static_cast<unsigned>(CUBE_TEX_SLOTS);
    const bool xformOk = textureXformUnit < CUBE_TEX_SLOTS;
    if (!worldOk)
        AssertionFailed("model2worldUnit < CUBE_TEX_SLOTS", kRendererSource, 1755);
    if (!xformOk)
        AssertionFailed("textureXformUnit < CUBE_TEX_SLOTS", kRendererSource, 1756);
    if (!worldOk || !xformOk || !QUEN_ASSERT(kind == 0 || kind == 1))
        return nullptr;
    // Reached only with valid indices. Unit -1 cannot index the third dimension, so programs
    // without a transform have their own table: kind 1 with world unit 2 uses
    // m_vertexPrograms[1][2].
    CGPUVertexProgram*& slot = textureXformUnit < 0
                                   ? m_vertexPrograms[kind][model2worldUnit]
                                   : m_xformVertexPrograms[kind][model2worldUnit][textureXformUnit];
    return CachedProgram(slot, false, kind, model2worldUnit, textureXformUnit, textureXformUnit < 0,
                         textureXform);
}

CGPUVertexProgram* CRenderer::LitVertexProgram(int kind, unsigned model2worldUnit, int textureXformUnit,
                                               const float* textureXform)
{
    const bool worldOk = model2worldUnit < static_cast<unsigned>(CUBE_TEX_SLOTS);
    // The lit programs always carry a texture transform: a negative unit
    // has no slot either.
    const bool xformOk = textureXformUnit >= 0 && textureXformUnit < CUBE_TEX_SLOTS;
    if (!worldOk)
        AssertionFailed("model2worldUnit < CUBE_TEX_SLOTS", kRendererSource, 2096);
    if (!xformOk)
        AssertionFailed("textureXformUnit < CUBE_TEX_SLOTS", kRendererSource, 2097);
    if (!worldOk || !xformOk || !QUEN_ASSERT(kind == 0 || kind == 1))
        return nullptr;
    // identityRows is false because a transform unit is always present; a null textureXform still
    // loads identity rows.
    return CachedProgram(m_litVertexPrograms[kind][model2worldUnit][textureXformUnit], true, kind,
                         model2worldUnit, textureXformUnit, false, textureXform);
}

}  // namespace OrvalisSDK
