/*
 * Keeps one set of image limits for the whole program, read through Current and replaced through
 * Set. The byte limits can come from text or from a variable, both read by the same syntax, and
 * the side limits from the graphics.
 */
#include "sceneio/materials/CImageLimits.h"

#include "core/text/CLimitsText.h"
#include "core/threads/CSharedSetting.h"
#include "render/gl/CRenderSupport.h"

namespace OrvalisSDK {

namespace {
CSharedSetting<CImageLimits> g_limits{CImageLimits()};

const char kVariable[] = "QUENBRIDGE_IMAGE_LIMITS";
const char kPlaceholder[] = "MB";

// The syntax points into limits, so limits must outlive it. The unit is 1048576 bytes, so 2 stands
// for 2097152. The sides have no key here and cannot be set by text.
CLimitsText::Syntax LimitsSyntax(CImageLimits& limits)
{
    constexpr std::uint64_t kMegabyte = std::uint64_t(1) << 20;
    CLimitsText::Syntax syntax;
    syntax.limits = {{"load", &limits.loadBytes, kMegabyte}, {"package", &limits.packageBytes, kMegabyte}};
    syntax.placeholder = kPlaceholder;
    syntax.number = "a number of megabytes";
    return syntax;
}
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
    // Starting from the current limits keeps the byte limits as they are; a size of 0 or less
    // leaves its side unchanged.
    CImageLimits limits = Current();
    if (support.MAX_TEXTURE_SIZE > 0)
        limits.textureSide = static_cast<std::uint32_t>(support.MAX_TEXTURE_SIZE);
    if (support.MAX_CUBE_MAP_TEXTURE_SIZE > 0)
        limits.faceSide = static_cast<std::uint32_t>(support.MAX_CUBE_MAP_TEXTURE_SIZE);
    Set(limits);
}

const char* CImageLimits::VariableName()
{
    return kVariable;
}

bool CImageLimits::Parse(const std::string& text, CImageLimits& limits, std::string& error)
{
    return CLimitsText::Parse(text, LimitsSyntax(limits), error);
}

bool CImageLimits::ApplyVariable(std::string& error)
{
    return CLimitsText::ApplyVariable(kVariable, Current(), LimitsSyntax, Set, error);
}

std::string CImageLimits::RaiseHint(const char* key)
{
    return CLimitsText::RaiseHint("--image-limits", kVariable, key, kPlaceholder);
}

}  // namespace OrvalisSDK
