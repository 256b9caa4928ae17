#pragma once
// Common ground of the renderer's program-driven pass shaders: one opaque
// pass, the fragment program kept in the "debug_frag_prog" string so that it
// can be read and replaced like any shader program, and the drawing frame of
// the textured ones.

#include <string>

#include "render/frame/CRenderPassShader.h"

namespace OrvalisSDK {

class CGPUProgram;
class CTextureBase;

class CPassProgramShader : public CRenderPassShader {
public:
    ~CPassProgramShader() override;

    unsigned NumRenderPasses(CRenderer* renderer) override;
    bool IsTransparent() override;
    bool UsesVertexAttributes() override;
    void Update(int& result, CRenderSupport* support) override;

protected:
    explicit CPassProgramShader(const char* className);

    // String "name", "debug_frag_prog".
    ShaderParamNames ListParameterNames(int kind) override;

    // The "debug_frag_prog" entry as the program under index 1 (an absent
    // entry is inserted empty); null without a resource manager.
    CGPUProgram* UpkeepProgram(CRenderer& renderer);
    // Vertex and fragment programs on, the renderer's position-only vertex
    // program and program bound; EndPrograms turns both off.
    static void BeginPrograms(CRenderer& renderer, CGPUProgram* program);
    static void EndPrograms();
    // Writes text into the entry directly with its stamp advanced (the
    // first text keeps stamp 1).
    void StoreProgramDirect(const std::string& text, bool advance);

    enum EFrameFlags { FRAME_CULL = 1, FRAME_NO_BLEND = 2, FRAME_OVERLAY = 4, FRAME_SIZE_PARAM = 8 };
    // Binds texture on unit with program, draws bucket (directly, or in a
    // colour overlay of overlaySize when FRAME_OVERLAY) and restores.
    void DrawTextured(CRenderer& renderer, CRenderBucket* bucket, CTextureBase* texture, int unit,
                      unsigned flags, float overlaySize);
    // Draws bucket in a colour overlay of the given size, or directly.
    void DrawInOverlay(CRenderer& renderer, CRenderBucket* bucket, float overlaySize);

    static std::string TargetNameOf(const CTextureBase* texture);

private:
    const char* m_className;
};

}  // namespace OrvalisSDK
