#pragma once
// An 8-bit 2D or rectangle texture: either storage only (render targets draw
// or copy into it) or made from an 8-bit canvas, resampled to its texture
// size, optionally converted to the monitor profile and given a CPU mip
// chain. Channels 1 (luminance or alpha), 2 (luminance-alpha), 3 (RGB) and
// 4 (RGBA).

#include <cstdint>
#include <vector>

#include "render/gl/CTextureBase.h"
#include "render/gl/TextureHelpers.h"

namespace OrvalisSDK {

class CCanvas;

class CTexture : public CTextureBase {
public:
    // Storage without data; never mipmapped. Rectangle with TEXTURE_RECTANGLE
    // or when a side is not a power of two (0 counts as one), else 2D.
    CTexture(CGLResourceManager* manager, unsigned width, unsigned height, unsigned channels,
             const CShader* owner, unsigned index, const CDirtyStamp& stamp, unsigned flags);
    // From an 8-bit canvas (the canvas is only read). A null canvas, one of
    // another element size or of a channel count outside 1..4 is reported and
    // gives a texture without data.
    CTexture(CGLResourceManager* manager, const CShader* owner, unsigned index, const CDirtyStamp& stamp,
             CCanvas* canvas, int interpolation, unsigned maxSize, unsigned flags);
    ~CTexture() override;

    void SetLinearFiltering() override;
    // Nearest filtering (nearest mip-map filtering with more than one level).
    void SetNearestFiltering();
    unsigned Width() const override { return m_width; }
    unsigned Height() const override { return m_height; }
    unsigned Channels() const override { return m_channels; }
    bool IsLuminance() const { return m_luminance; }

protected:
    unsigned UploadLevels() override;
    void FreeLevels() override;

private:
    unsigned m_width = 0;
    unsigned m_height = 0;
    unsigned m_channels = 0;
    ByteLevels m_levelData;  // tight rows; empty: none held
    bool m_luminance = false;
};

}  // namespace OrvalisSDK
