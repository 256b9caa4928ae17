#pragma once
// A textured rectangle drawn in viewport coordinates, independent of the
// camera: a backdrop behind the scene or a control-panel widget in front of
// it. A CRenderOverlay is a shared handle on its shader: copies share it,
// and two handles are equal when they share the same shader. The shader
// dies with the last handle, which releases its GL resources through the
// engines' pending-delete sets.

#include "core/colour/Colour.h"
#include "core/memory/CPtr.h"
#include "render/overlays/COverlayShaderBase.h"

namespace OrvalisSDK {

class CCanvas;
class CRenderBucket;
class CVertexBufferObject;

class CRenderOverlay {
public:
    CRenderOverlay() = default;
    // Takes ownership of a new shader (null gives an empty handle).
    explicit CRenderOverlay(COverlayShaderBase* shader);
    explicit CRenderOverlay(const CPtr<COverlayShaderBase>& shader) : m_shader(shader) {}

    void Reset(COverlayShaderBase* shader);
    const CPtr<COverlayShaderBase>& Shader() const { return m_shader; }
    explicit operator bool() const { return static_cast<bool>(m_shader); }

    // An empty handle (no creator was installed) has no position, size or sizer: null and
    // empty answers, and the setters do nothing.
    float* Position() { return m_shader ? m_shader->Position() : nullptr; }
    float* Size() { return m_shader ? m_shader->Size() : nullptr; }
    void SetPosition(float x, float y)
    {
        if (m_shader)
            m_shader->SetPosition(x, y);
    }
    CPtr<CRenderOverlaySizer> Sizer() const
    {
        return m_shader ? m_shader->GetSizer() : CPtr<CRenderOverlaySizer>();
    }
    // Null installs a new default sizer.
    void SetSizer(const CPtr<CRenderOverlaySizer>& sizer)
    {
        if (m_shader)
            m_shader->SetSizer(sizer);
    }

    bool operator==(const CRenderOverlay& other) const { return m_shader.Get() == other.m_shader.Get(); }
    bool operator!=(const CRenderOverlay& other) const { return !(*this == other); }

    // A new bucket of the unit quad (two triangles, six vertices, not
    // indexed, texture row 0 at the top) drawn with this overlay's shader;
    // it owns buffer, which may be null (drawn from client memory). The
    // caller hands it on to the renderer.
    CRenderBucket* MakeBucket(const CPtr<CVertexBufferObject>& buffer) const;

private:
    CPtr<COverlayShaderBase> m_shader;
};

// Overlays over a new shader made through the overlay creator hook; an empty
// handle when no creator is installed. Opacity is clamped to 0..1 by the
// shader.
// A 1 x 1 three-channel canvas of the colour, drawn in that colour.
CRenderOverlay CreateColourOverlay(const Colour& colour, float x, float y, float width, float height,
                                   float opacity);
// The canvas in its own colours (one-channel colour opaque white).
CRenderOverlay CreateCanvasOverlay(const CPtr<CCanvas>& canvas, float x, float y, float width, float height,
                                   float opacity);
// The canvas; a one-channel canvas is drawn as coverage in colour.
CRenderOverlay CreateImageOverlay(const CPtr<CCanvas>& canvas, const Colour& colour, float x, float y,
                                  float width, float height, float opacity);

}  // namespace OrvalisSDK
