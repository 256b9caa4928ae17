#pragma once
// Draws one flat picture over (or, as a backdrop, under) the scene: a
// control-panel widget, a coloured backdrop or an image backdrop, as the
// overlay pass's unit quad inside the rectangle the overlay's sizer gives.
// A one-channel picture is drawn as coverage in "one_channel_colour", a
// colour picture in its own colours; both scaled by "opacity".

#include "core/colour/Colour.h"
#include "render/overlays/COverlayShaderBase.h"

namespace OrvalisSDK {

class COverlayShader : public COverlayShaderBase {
public:
    // The opacity is clamped to 0..1 (not a number counts as 0).
    COverlayShader(const CPtr<CCanvas>& canvas, const Colour& oneChannelColour, float x, float y, float width,
                   float height, float opacity);
    ~COverlayShader() override;

    // "overlay" with a canvas also records whether it has one channel; a
    // null canvas leaves that as it was.
    void SetCanvas(const std::string& name, const CPtr<CCanvas>& canvas) override;

    unsigned NumRenderPasses(CRenderer* renderer) override;
    bool IsTransparent() override;
    bool UsesVertexAttributes() override;
    void Render(int& result, int pass, CRenderBucket* bucket, CRenderer* renderer) override;
    void Update(int& result, CRenderSupport* support) override;

    bool IsOneChannel() const { return m_oneChannel; }

protected:
    // Canvas "overlay"; colour "one_channel_colour"; float "opacity"; string "name".
    ShaderParamNames ListParameterNames(int kind) override;

private:
    bool m_oneChannel = true;
};

}  // namespace OrvalisSDK
