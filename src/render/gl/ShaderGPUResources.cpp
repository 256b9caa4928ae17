/*
 * Looks up what a shader slot already holds, compares its stamp with the parameter's and rebuilds
 * only on a difference. The three texture functions share that decision in KeptTexture and differ
 * just in the callback that makes the new texture. The program function follows the same steps and
 * also reports compile errors. The pointers returned belong to the manager, and a later call with
 * a new stamp deletes the object behind them.
 */
#include "render/gl/ShaderGPUResources.h"

#include "core/reporting/CLogging.h"
#include "core/text/Strings.h"
#include "render/gl/CGLResourceManager.h"
#include "render/gl/CGPUProgram.h"
#include "render/gl/CSharedTextureView.h"
#include "render/gl/CTexture.h"
#include "render/gl/CTextureBase.h"
#include "render/gl/TextureHelpers.h"

namespace OrvalisSDK {

namespace {

std::wstring ProgramTextAsWide(const std::string& text)
{
    try {
        // A conversion failure must not escape into the render command. The fallback widens the
        // text byte by byte, so the compiler still gets it and the error is reported in the usual
        // way.
        return Utf8ToWide(text);
    } catch (...) {
        // Program texts are ASCII; anything else cannot compile anyway.
        return std::wstring(text.begin(), text.end());
    }
}

// The texture filed under (shader, index) when its stamp is current, else
// the old one erased and make() filed in its place.
template <class Make>
CTextureBase* KeptTexture(CGLResourceManager& manager, const CShader* shader, unsigned index,
                          const CDirtyStamp& stamp, Make make)
{
    // A match needs both a filed texture and an equal stamp; any difference counts as a change,
    // with no notion of newer or older.
    CTextureBase* texture = manager.FindTexture(shader, index);
    if (texture != nullptr && texture->Stamp() == stamp)
        return texture;
    // Erased before make() runs, because the new texture registers itself under the same shader
    // and index in its constructor.
    if (texture != nullptr)
        manager.EraseTexture(shader, index);
    // If make() gives null the slot stays empty, and the next call tries again.
    return make();
}

}  // namespace

CTextureBase* ShaderCanvasTexture(CGLResourceManager& manager, const CShader* shader, unsigned index,
                                  const CPtr<CCanvas>& canvas, const CDirtyStamp& stamp, int interpolation,
                                  unsigned maxSize, unsigned flags)
{
    // The callback runs inside KeptTexture, if at all, so capturing the arguments by reference is
    // enough.
    return KeptTexture(manager, shader, index, stamp, [&]() {
        return CreateCanvasTexture(&manager, shader, index, stamp, canvas.Get(), interpolation, maxSize,
                                   flags);
    });
}

CTextureBase* ShaderSharedCanvasTexture(CGLResourceManager& manager, const CShader* shader, unsigned index,
                                        const CPtr<CCanvas>& canvas, const CDirtyStamp& stamp,
                                        int interpolation, unsigned maxSize, unsigned flags)
{
    // Looked up before KeptTexture, which may delete this view; only the bool derived from it is
    // used later. The cast gives null for an empty slot or another kind of texture.
    const auto* view = dynamic_cast<const CSharedTextureView*>(manager.FindTexture(shader, index));
    // Compares addresses only. It matters just when the stamp differs: same canvas with a new
    // stamp means changed content, while another canvas may still join a texture that is already
    // shared.
    const bool changed = view != nullptr && view->Source() == canvas.Get();
    return KeptTexture(manager, shader, index, stamp, [&]() {
        return manager.ShareCanvasTexture(shader, index, stamp, canvas, interpolation, maxSize, flags,
                                          changed);
    });
}

CTextureBase* ShaderPictureTexture(CGLResourceManager& manager, const CShader* shader, unsigned index,
                                   const CPtr<CCanvas>& canvas, const CDirtyStamp& stamp, int interpolation,
                                   unsigned maxSize, unsigned flags)
{
    // The explicit return type is needed because the two returns, nullptr and a CTexture pointer,
    // have different types.
    return KeptTexture(manager, shader, index, stamp, [&]() -> CTextureBase* {
        // By now a texture with an outdated stamp has been erased, so clearing the canvas
        // parameter also removes its picture.
        if (!canvas)
            return nullptr;
        return new CTexture(&manager, shader, index, stamp, canvas.Get(), interpolation, maxSize, flags);
    });
}

CGPUProgram* ShaderFragmentProgram(CGLResourceManager& manager, const CShader* shader, unsigned index,
                                   const std::string& text, const CDirtyStamp& stamp,
                                   const CProgramErrorReport& report)
{
    CGPUProgram* program = manager.FindProgram(shader, index);
    // The stamp is compared rather than the text, so an unchanged program costs no string
    // comparison.
    if (program != nullptr && *program->SourceStamp() == stamp)
        return program;
    if (program != nullptr)
        manager.EraseProgram(shader, index);
    program =
        new CGPUFragmentProgram(&manager, shader, static_cast<int>(index), &stamp, ProgramTextAsWide(text));
    // Reached only after a compile, so a broken text is reported once and not at each draw. The
    // invalid program is returned as well, and callers can tell by IsValid.
    if (!program->IsValid()) {
        LogMessage(report.prefix + " line " + IntToString(program->ErrorPosition()) + " : " +
                   program->ErrorString());
        AssertionFailed("0", report.sourcePath, report.line);
    }
    return program;
}

}  // namespace OrvalisSDK
