/*
 * Holds an overlay's rectangle and its sizer. The sizer is set at construction and a null one is
 * replaced by a fresh default, so GetSizer has one to give.
 */
#include "render/overlays/COverlayShaderBase.h"

#include "render/overlays/CDefaultOverlaySizer.h"

namespace OrvalisSDK {

COverlayShaderBase::COverlayShaderBase(float x, float y, float width, float height)
    : m_sizer(new CDefaultOverlaySizer), m_position{x, y}, m_size{width, height}
{}

COverlayShaderBase::~COverlayShaderBase() = default;

void COverlayShaderBase::SetSizer(const CPtr<CRenderOverlaySizer>& sizer)
{
    if (sizer)
        m_sizer = sizer;
    else
        m_sizer.Reset(new CDefaultOverlaySizer);
}

}  // namespace OrvalisSDK
