#include "sceneio/materials/CImageLimits.h"

#include "core/threads/CSharedSetting.h"
#include "render/gl/CRenderSupport.h"

namespace OrvalisSDK {

namespace {
CSharedSetting<CImageLimits> g_limits{CImageLimits()};
}  // namespace

void CImageLimits::Set(const CImageLimits& limits)
{
    g_limits.Set(limits);
}

CImageLimits CImageLimits::Current()
{
    return g_limits.Get();
}

void CImageLimits::TakeGraphicsSides(const CRenderSupport& support)
{
    CImageLimits limits = Current();
    if (support.MAX_TEXTURE_SIZE > 0)
        limits.textureSide = static_cast<std::uint32_t>(support.MAX_TEXTURE_SIZE);
    if (support.MAX_CUBE_MAP_TEXTURE_SIZE > 0)
        limits.faceSide = static_cast<std::uint32_t>(support.MAX_CUBE_MAP_TEXTURE_SIZE);
    Set(limits);
}

}  // namespace OrvalisSDK
