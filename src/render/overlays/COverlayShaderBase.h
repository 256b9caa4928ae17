#pragma once
// What the render engine needs of an overlay's shader: the rectangle the
// overlay is drawn in (units of the viewport, origin at the bottom left) and
// the sizer that places it. The shaders layer derives the drawing shader
// from this; the engine reaches it only through this interface and the
// overlay creator hook (CRenderShaderCreators).
//
// Position, size and sizer are not guarded by the parameter lock: they are
// written when the overlay is made or from the engine thread and read by the
// overlay pass on that same thread.

#include "core/memory/CPtr.h"
#include "render/overlays/CRenderOverlaySizer.h"
#include "scene/shading/CShader.h"

namespace OrvalisSDK {

class COverlayShaderBase : public CShader {
public:
    ~COverlayShaderBase() override;

    CPtr<CRenderOverlaySizer> GetSizer() const { return m_sizer; }
    // Null installs a new default sizer.
    void SetSizer(const CPtr<CRenderOverlaySizer>& sizer);

    float* Position() { return m_position; }
    float* Size() { return m_size; }
    void SetPosition(float x, float y)
    {
        m_position[0] = x;
        m_position[1] = y;
    }

protected:
    COverlayShaderBase(float x, float y, float width, float height);

private:
    CPtr<CRenderOverlaySizer> m_sizer;
    float m_position[2];
    float m_size[2];
};

}  // namespace OrvalisSDK
