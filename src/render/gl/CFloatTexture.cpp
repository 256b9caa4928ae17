/*
 * Keeps float images as texture levels, either as floats or as 8-bit log codes, and uploads
 * whichever the chosen format needs. One constructor only describes storage, while the other two
 * go through FromCanvas, which sets target, format, size and levels in that order. All three
 * register the texture at the end. At upload, m_format decides which of the two level lists is
 * read.
 */
#include "render/gl/CFloatTexture.h"

#include <algorithm>

#include "core/reporting/CLogging.h"
#include "imaging/canvas/CCanvas.h"
#include "imaging/canvas/LogEncoding.h"
#include "render/gl/CRenderSupport.h"

namespace OrvalisSDK {

namespace {

// LogEncode(2v - 1) of every value, with a one-entry memo: runs of equal
// values are encoded once.
TextureLevel<uint8_t> EncodeLevel(const TextureLevel<float>& values)
{
    TextureLevel<uint8_t> codes(values.size());
    // The memo starts with a ready pair: a value of 0.5 gives x = 0 and takes code 128 without a
    // call, so 128 has to agree with LogEncode(0). A NaN differs even from itself and is encoded
    // each time.
    float lastInput = 0.0f;
    uint8_t lastCode = 128;
    for (size_t i = 0; i < values.size(); ++i) {
        const float x = 2.0f * values[i] - 1.0f;
        if (x != lastInput) {
            lastInput = x;
            lastCode = LogEncode(x);
        }
        codes[i] = lastCode;
    }
    return codes;
}

}  // namespace

CFloatTexture::CFloatTexture(CGLResourceManager* manager, unsigned width, unsigned height, unsigned channels,
                             const CShader* owner, unsigned index, const CDirtyStamp& stamp, unsigned flags,
                             unsigned precisionBits)
    : CTextureBase(manager, owner, index, stamp, flags),
      m_width(width),
      m_height(height),
      m_channels(channels)
{
    // A side that is no power of two forces the rectangle target even without the flag: 640 x 512
    // becomes a rectangle, 512 x 512 stays 2D.
    const bool rectangle = (flags & TEXTURE_RECTANGLE) != 0 || !IsPowerOfTwo(width) || !IsPowerOfTwo(height);
    SetTarget(rectangle ? GL_TEXTURE_RECTANGLE_ARB : GL_TEXTURE_2D);
    const bool m_mipped = (flags & TEXTURE_MIPMAP) != 0;
    QUEN_ASSERT(m_mipped == false);
    ChooseFormat(precisionBits);
    const bool m_logEncode = m_format.logEncoded;
    QUEN_ASSERT(m_logEncode == false);
    Register();
}

CFloatTexture::CFloatTexture(CGLResourceManager* manager, const CShader* owner, unsigned index,
                             const CDirtyStamp& stamp, CCanvas* canvas, unsigned maxSize,
                             unsigned precisionBits, unsigned flags)
    : CTextureBase(manager, owner, index, stamp, flags)
{
    FromCanvas(canvas, maxSize, precisionBits, flags);
    Register();
}

CFloatTexture::CFloatTexture(CGLResourceManager* manager, const CShader* owner, unsigned index,
                             const CDirtyStamp& stamp, CCanvas* canvas, unsigned maxSize, unsigned flags)
    : CTextureBase(manager, owner, index, stamp, flags)
{
    CRenderSupport* support = Support();
    // Without a support object 12 bits are assumed. A negative setting is raised to 0 before the
    // cast, as -1 would turn into a huge unsigned precision.
    const int32_t precision = support != nullptr ? support->InitOptions().precisionBits : 12;
    FromCanvas(canvas, maxSize, static_cast<unsigned>(std::max(precision, 0)), flags);
    Register();
}

CFloatTexture::~CFloatTexture() = default;

// Reads m_channels, so the channel count must be set before the call. Without a support object the
// choice is made for an unknown vendor with neither HILO nor float textures.
void CFloatTexture::ChooseFormat(unsigned precisionBits)
{
    CRenderSupport* support = Support();
    const int32_t vendor = support != nullptr ? support->Vendor() : CRenderSupport::VENDOR_OTHER;
    const bool hilo = support != nullptr && support->HiloTextures();
    const bool floats = support != nullptr && support->TEXTURE_FLOAT;
    m_format = ChooseFloatTextureFormat(vendor, m_channels, precisionBits, hilo, floats);
}

void CFloatTexture::FromCanvas(CCanvas* canvas, unsigned maxSize, unsigned precisionBits, unsigned flags)
{
    const bool rectangle = (flags & TEXTURE_RECTANGLE) != 0;
    SetTarget(rectangle ? GL_TEXTURE_RECTANGLE_ARB : GL_TEXTURE_2D);
    // Rectangle targets have no mip levels in GL, so the flag is dropped for them.
    const bool mipmapped = (flags & TEXTURE_MIPMAP) != 0 && !rectangle;
    SetMipmapped(mipmapped);
    const bool usable = QUEN_ASSERT(canvas != nullptr) && QUEN_ASSERT(canvas->ElemSize() == sizeof(float)) &&
                        QUEN_ASSERT(canvas->Channels() >= 1 && canvas->Channels() <= 4);
    // The target is set by now, but size, channels and format keep their defaults.
    if (!usable)
        return;
    m_channels = canvas->Channels();
    ChooseFormat(precisionBits);
    CanvasTextureSize(canvas->Width(), canvas->Height(),
                      mipmapped ? std::min(maxSize, kMaxMipmappedSide) : maxSize, rectangle, m_width,
                      m_height);
    TextureLevel<float> level0 = CanvasFloatLevel(*canvas, m_width, m_height, CNV_INTERP_LINEAR);
    if (level0.empty())
        return;
    m_floatLevels.push_back(std::move(level0));
    if (mipmapped)
        AppendMipChain(m_floatLevels, m_width, m_height, m_channels);
    // The count is taken here because the float list may be emptied just below.
    SetLevels(static_cast<unsigned>(m_floatLevels.size()));
    if (m_format.logEncoded) {
        // Encoding comes after the mip chain, so the smaller levels are computed from the real
        // values and not from logarithmic codes. The floats are then dropped, leaving only one
        // list filled.
        for (const TextureLevel<float>& level : m_floatLevels)
            m_codeLevels.push_back(EncodeLevel(level));
        m_floatLevels.clear();
        m_floatLevels.shrink_to_fit();
    }
}

void CFloatTexture::SetLinearFiltering()
{
    if (Target() == GL_TEXTURE_RECTANGLE_ARB || m_format.nearestOnly)
        ApplyFilters(GL_NEAREST, GL_NEAREST, MaxAnisotropy());
    else
        ApplyFilters(Levels() > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR, GL_LINEAR, MaxAnisotropy());
}

unsigned CFloatTexture::UploadLevels()
{
    if (m_format.internal == 0)
        return 0;
    const GLenum pixelFormat = FloatTexturePixelFormat(m_format.internal, m_channels);
    const GLenum type = m_format.logEncoded ? GL_UNSIGNED_BYTE : GL_FLOAT;
    // The callback gives the data of level i, or null when there is none, as for render-target
    // storage. The pointers lead into this object's own lists, which must stay unchanged during
    // the call.
    return UploadLevelChain(m_width, m_height, m_format.internal, pixelFormat, type,
                            [this](unsigned i) -> const void* {
                                if (m_format.logEncoded)
                                    return i < m_codeLevels.size() && !m_codeLevels[i].empty()
                                               ? static_cast<const void*>(m_codeLevels[i].data())
                                               : nullptr;
                                return i < m_floatLevels.size() && !m_floatLevels[i].empty()
                                           ? static_cast<const void*>(m_floatLevels[i].data())
                                           : nullptr;
                            });
}

void CFloatTexture::FreeLevels()
{
    m_floatLevels.clear();
    m_floatLevels.shrink_to_fit();
    m_codeLevels.clear();
    m_codeLevels.shrink_to_fit();
}

}  // namespace OrvalisSDK
