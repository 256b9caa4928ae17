#pragma once
// Where the render engine gets the shaders it draws with itself: overlays,
// the depth-only pass after coincident groups and the flat colours of the
// group debug view. The concrete classes live in the shaders layer above,
// which installs its creators here once at start-up
// (RegisterSceneShaderCreators). An unset creator yields null; the engine
// then carries on without that shader (an overlay handle stays empty, a
// group gets no depth-only pass, a debug colour is not drawn, and without
// the pass shaders the start-up tests cannot run and nothing is peeled).

#include "core/colour/Colour.h"
#include "core/memory/CPtr.h"

namespace OrvalisSDK {

class CCanvas;
class COverlayShaderBase;
class CRenderPassShader;
class CShader;

// The renderer's program-driven pass shaders.
enum class EPassShader {
    DEPTH_PEEL,
    SHADER_DEPTH_ONLY,
    PEEL_TEST,
    TEST_FRAG_POS,
    COPY_TEXTURE,
    SHOW_DEPTH_TEXTURE,
    BLIT_TEXTURE,
};

class CRenderShaderCreators {
public:
    using OverlayCreator = COverlayShaderBase* (*)(const CPtr<CCanvas>& canvas,
                                                   const Colour& oneChannelColour, float x, float y,
                                                   float width, float height, float opacity);
    using ShaderCreator = CPtr<CShader> (*)();
    using ColourShaderCreator = CPtr<CShader> (*)(const Colour& colour);
    using PassShaderCreator = CPtr<CRenderPassShader> (*)(EPassShader kind);

    // Null uninstalls. Safe against concurrent use of the creators.
    static void SetOverlayCreator(OverlayCreator creator);
    static void SetDepthOnlyCreator(ShaderCreator creator);
    static void SetPlainColourCreator(ColourShaderCreator creator);
    static void SetPassShaderCreator(PassShaderCreator creator);

    // A new shader (the caller owns it), or null when no creator is set.
    static COverlayShaderBase* CreateOverlayShader(const CPtr<CCanvas>& canvas,
                                                   const Colour& oneChannelColour, float x, float y,
                                                   float width, float height, float opacity);
    static CPtr<CShader> CreateDepthOnlyShader();
    static CPtr<CShader> CreatePlainColourShader(const Colour& colour);
    static CPtr<CRenderPassShader> CreatePassShader(EPassShader kind);

    CRenderShaderCreators() = delete;
};

}  // namespace OrvalisSDK
