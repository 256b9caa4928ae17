#pragma once
// An 8-bit cube map made from six canvases in the face order +X, -X, +Y, -Y,
// +Z, -Z. The face size is the nearest power of two of face 0's width, at
// most the largest power of two within the support's maximum texture size;
// the channel count is face 0's. Every face is resampled to that square.

#include <cstdint>
#include <vector>

#include "render/gl/CTextureBase.h"
#include "render/gl/TextureHelpers.h"

namespace OrvalisSDK {

class CCanvas;

class CCubeTexture : public CTextureBase {
public:
    static constexpr unsigned kFaces = 6;

    // A face that is null, not 8-bit or of another channel count than face 0
    // is reported and uploaded as zeros; a face 0 of that kind or with a
    // channel count outside 1..4 leaves the whole cube without data.
    CCubeTexture(CGLResourceManager* manager, const CShader* owner, unsigned index, const CDirtyStamp& stamp,
                 CCanvas* const faces[kFaces], unsigned flags);
    ~CCubeTexture() override;

    // Passed to GL without being stored: Priority() stays 0.
    void SetPriority(float priority) override;
    // Linear (mip-mapped with more than one level); anisotropy 1.
    void SetLinearFiltering() override;
    unsigned Width() const override { return m_size; }
    unsigned Height() const override { return m_size; }
    unsigned Channels() const override { return m_channels; }
    GLenum InternalFormat() const { return m_format.internal; }

protected:
    unsigned UploadLevels() override;
    void FreeLevels() override;

private:
    unsigned MaxFaceSize() const;

    unsigned m_size = 0;
    unsigned m_channels = 0;
    ByteLevels m_levelData[kFaces];
    CTextureFormat m_format;
};

}  // namespace OrvalisSDK
