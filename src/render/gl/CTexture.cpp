/*
 * Prepares 8-bit pixels on the CPU in the constructor and hands them to GL later, when the base
 * class's first Bind calls UploadLevels and then, unless the data is to be kept, FreeLevels. The
 * level count set at construction outlives the pixel copies, so the filter setters still choose by
 * it afterwards. They act on the bound texture, so Bind comes first.
 */
#include "render/gl/CTexture.h"

#include <algorithm>

#include "core/reporting/CLogging.h"
#include "imaging/canvas/CCanvas.h"
#include "render/gl/TextureHelpers.h"

namespace OrvalisSDK {

CTexture::CTexture(CGLResourceManager* manager, unsigned width, unsigned height, unsigned channels,
                   const CShader* owner, unsigned index, const CDirtyStamp& stamp, unsigned flags)
    : CTextureBase(manager, owner, index, stamp, flags),
      m_width(width),
      m_height(height),
      m_channels(channels),
      m_luminance((flags & TEXTURE_LUMINANCE) != 0)
{
    // GL_TEXTURE_2D is used only when both sides are powers of two: 640 x 512 becomes a rectangle
    // texture, 512 x 512 does not.
    const bool rectangle = (flags & TEXTURE_RECTANGLE) != 0 || !IsPowerOfTwo(width) || !IsPowerOfTwo(height);
    SetTarget(rectangle ? GL_TEXTURE_RECTANGLE_ARB : GL_TEXTURE_2D);
    Register();
}

CTexture::CTexture(CGLResourceManager* manager, const CShader* owner, unsigned index,
                   const CDirtyStamp& stamp, CCanvas* canvas, int interpolation, unsigned maxSize,
                   unsigned flags)
    : CTextureBase(manager, owner, index, stamp, flags), m_luminance((flags & TEXTURE_LUMINANCE) != 0)
{
    const bool rectangle = (flags & TEXTURE_RECTANGLE) != 0;
    // No power-of-two test is needed here, because CanvasTextureSize rounds the sides of a 2D
    // texture itself.
    SetTarget(rectangle ? GL_TEXTURE_RECTANGLE_ARB : GL_TEXTURE_2D);
    // Rectangle textures have no mip levels in GL.
    const bool mipmapped = (flags & TEXTURE_MIPMAP) != 0 && !rectangle;
    SetMipmapped(mipmapped);
    const bool usable = QUEN_ASSERT(canvas != nullptr) && QUEN_ASSERT(canvas->ElemSize() == 1) &&
                        QUEN_ASSERT(canvas->Channels() >= 1 && canvas->Channels() <= 4);
    // An unusable canvas leaves sides and channels at 0. ByteTextureFormat then has no format for
    // it and UploadLevels uploads nothing, but the texture is still registered in its slot.
    if (usable) {
        m_channels = canvas->Channels();
        CanvasTextureSize(canvas->Width(), canvas->Height(),
                          mipmapped ? std::min(maxSize, kMaxMipmappedSide) : maxSize, rectangle, m_width,
                          m_height);
        TextureLevel<uint8_t> level0 =
            CanvasLevel(*canvas, m_width, m_height, interpolation, (flags & TEXTURE_TO_MONITOR) != 0);
        // An empty level 0 keeps the computed size, so the upload allocates storage of that size
        // without content.
        if (!level0.empty()) {
            m_levelData.push_back(std::move(level0));
            if (mipmapped)
                AppendMipChain(m_levelData, m_width, m_height, m_channels);
        }
        // Counts the levels really built, with at least 1 so that level 0 is allocated even
        // without data. A mipmapped 8 x 4 canvas gives 8x4, 4x2, 2x1 and 1x1, so 4, if the level
        // limit allows it.
        SetLevels(static_cast<unsigned>(std::max<size_t>(1, m_levelData.size())));
    }
    Register();
}

CTexture::~CTexture() = default;

unsigned CTexture::UploadLevels()
{
    const CTextureFormat format = ByteTextureFormat(m_channels, m_luminance);
    if (format.internal == 0)
        return 0;
    // A null pointer for level 0 means storage without content; for a later level it ends the
    // chain.
    return UploadLevelChain(m_width, m_height, format.internal, format.format, GL_UNSIGNED_BYTE,
                            [this](unsigned i) -> const void* {
                                return i < m_levelData.size() && !m_levelData[i].empty()
                                           ? m_levelData[i].data()
                                           : nullptr;
                            });
}

void CTexture::FreeLevels()
{
    m_levelData.clear();
    m_levelData.shrink_to_fit();
}

void CTexture::SetLinearFiltering()
{
    // A mipmap filter on a texture with a single level would make it incomplete in GL, hence the
    // test.
    ApplyFilters(Levels() > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR, GL_LINEAR, MaxAnisotropy());
}

void CTexture::SetNearestFiltering()
{
    ApplyFilters(Levels() > 1 ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST, GL_NEAREST, MaxAnisotropy());
}

}  // namespace OrvalisSDK
