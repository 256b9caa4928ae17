#pragma once
// A texture of float data (relief, normal and intermediate images of the
// shaders, render-target storage). On the GPU it is held in a float or
// integer format or as 8-bit logarithmic codes of 2v - 1, as the vendor and
// the precision asked for decide (ChooseFloatTextureFormat); 32-bit float
// formats are filtered nearest only.

#include <cstdint>
#include <vector>

#include "render/gl/CTextureBase.h"
#include "render/gl/TextureHelpers.h"

namespace OrvalisSDK {

class CCanvas;

class CFloatTexture : public CTextureBase {
public:
    // Storage without data, for render targets. TEXTURE_MIPMAP is reported
    // ("m_mipped == false"), and so is a format that would be log-encoded
    // ("m_logEncode == false"); both go on.
    CFloatTexture(CGLResourceManager* manager, unsigned width, unsigned height, unsigned channels,
                  const CShader* owner, unsigned index, const CDirtyStamp& stamp, unsigned flags,
                  unsigned precisionBits);
    // From a float canvas (read only; resampled linearly when the texture
    // size differs). A null canvas, one of another element size or of a
    // channel count outside 1..4 is reported and gives a texture without data.
    CFloatTexture(CGLResourceManager* manager, const CShader* owner, unsigned index, const CDirtyStamp& stamp,
                  CCanvas* canvas, unsigned maxSize, unsigned precisionBits, unsigned flags);
    // The same with the support's default precision.
    CFloatTexture(CGLResourceManager* manager, const CShader* owner, unsigned index, const CDirtyStamp& stamp,
                  CCanvas* canvas, unsigned maxSize, unsigned flags);
    ~CFloatTexture() override;

    // Linear (mip-mapped with more than one level); nearest for a rectangle
    // target and for the nearest-only formats.
    void SetLinearFiltering() override;
    unsigned Width() const override { return m_width; }
    unsigned Height() const override { return m_height; }
    unsigned Channels() const override { return m_channels; }
    GLenum InternalFormat() const { return m_format.internal; }
    bool IsLogEncoded() const { return m_format.logEncoded; }
    bool IsNearestOnly() const { return m_format.nearestOnly; }

protected:
    unsigned UploadLevels() override;
    void FreeLevels() override;

private:
    void ChooseFormat(unsigned precisionBits);
    void FromCanvas(CCanvas* canvas, unsigned maxSize, unsigned precisionBits, unsigned flags);

    unsigned m_width = 0;
    unsigned m_height = 0;
    unsigned m_channels = 0;
    FloatLevels m_floatLevels;
    ByteLevels m_codeLevels;  // the log-encoded levels
    CFloatTextureFormat m_format;
};

}  // namespace OrvalisSDK
