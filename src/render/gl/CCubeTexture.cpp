/*
 * Builds six square levels of bytes, one per cube face, from canvases and hands them to GL. The
 * constructor settles format and side from face 0, resamples the faces, adds mip levels and
 * registers the texture last. UploadLevels then reads the kept levels, and FreeLevels drops them
 * without touching size or format.
 */
#include "render/gl/CCubeTexture.h"

#include <GL/glext.h>

#include <algorithm>

#include "core/reporting/CLogging.h"
#include "imaging/canvas/CCanvas.h"
#include "render/gl/CRenderInitOptions.h"
#include "render/gl/CRenderSupport.h"

namespace OrvalisSDK {

CCubeTexture::CCubeTexture(CGLResourceManager* manager, const CShader* owner, unsigned index,
                           const CDirtyStamp& stamp, CCanvas* const faces[kFaces], unsigned flags)
    : CTextureBase(manager, owner, index, stamp, flags)
{
    SetTarget(GL_TEXTURE_CUBE_MAP);
    const bool mipmapped = (flags & TEXTURE_MIPMAP) != 0;
    SetMipmapped(mipmapped);
    CCanvas* first = faces != nullptr ? faces[0] : nullptr;
    // The null test has to come first: && stops there, so the later checks do not dereference a
    // missing face 0.
    const bool usable = QUEN_ASSERT(first != nullptr) && QUEN_ASSERT(first->ElemSize() == 1) &&
                        QUEN_ASSERT(first->Channels() >= 1 && first->Channels() <= 4);
    if (usable) {
        m_channels = first->Channels();
        m_format = CubeTextureFormat(m_channels);
        // With a limit of 2048, a face 0 that is 300 wide gives a side of 256, and one 5000 wide
        // is held to 2048.
        m_size = std::min(NearestPowerOfTwo(first->Width()), MaxFaceSize());
        if (mipmapped)
            m_size = std::min(m_size, kMaxMipmappedSide);
        const size_t faceBytes = size_t(m_size) * m_size * m_channels;
        for (unsigned f = 0; f < kFaces; ++f) {
            CCanvas* face = faces[f];
            TextureLevel<uint8_t> level0;
            const bool faceFits = QUEN_ASSERT(face != nullptr) && QUEN_ASSERT(face->ElemSize() == 1) &&
                                  QUEN_ASSERT(face->Channels() == m_channels);
            if (faceFits)
                level0 =
                    CanvasLevel(*face, m_size, m_size, CNV_INTERP_LINEAR, (flags & TEXTURE_TO_MONITOR) != 0);
            // Covers a rejected face and a resampling that gave another size. After this, each
            // face holds exactly faceBytes bytes, which is what the upload reads.
            if (level0.size() != faceBytes)
                level0.assign(faceBytes, 0);
            m_levelData[f].push_back(std::move(level0));
            if (mipmapped)
                AppendMipChain(m_levelData[f], m_size, m_size, m_channels);
        }
        // Face 0 can speak for all six, since every chain starts from the same side and channel
        // count.
        SetLevels(static_cast<unsigned>(m_levelData[0].size()));
    }
    Register();
}

CCubeTexture::~CCubeTexture() = default;

unsigned CCubeTexture::MaxFaceSize() const
{
    // The faces come from image files: a wide, one-pixel-high face would
    // otherwise ask for six squares of its width. Nothing above the texture
    // limit could be uploaded anyway.
    int32_t limit = CRenderInitOptions().maxTextureSize;
    if (CRenderSupport* support = Support())
        if (support->MaxTextureSize() > 0)
            limit = support->MaxTextureSize();
    unsigned side = 1;
    // Rounds the limit down to a power of two: for 3000, side 1024 is still within 1500 and
    // doubles to 2048, where the loop ends. Comparing with half the limit keeps the doubling from
    // overflowing.
    while (side <= unsigned(limit) / 2)
        side *= 2;
    return side;
}

void CCubeTexture::SetPriority(float priority)
{
    const GLuint name = Id();
    if (name != 0)
        glPrioritizeTextures(1, &name, &priority);
}

void CCubeTexture::SetLinearFiltering()
{
    ApplyFilters(Levels() > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR, GL_LINEAR, 1.0f);
}

unsigned CCubeTexture::UploadLevels()
{
    if (m_format.internal == 0)
        return 0;
    const unsigned texel = BytesPerTexel(m_format.internal);
    unsigned memory = 0;
    for (unsigned f = 0; f < kFaces; ++f) {
        for (unsigned j = 0; j < Levels(); ++j) {
            const bool held = j < m_levelData[f].size() && !m_levelData[f][j].empty();
            // Level 0 is passed on even without data, as a null pointer that makes GL reserve
            // storage. A missing higher level ends this face.
            if (j > 0 && !held)
                break;
            const unsigned side = j == 0 ? m_size : std::max(1u, m_size >> j);
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, static_cast<GLint>(j),
                         static_cast<GLint>(m_format.internal), static_cast<GLsizei>(side),
                         static_cast<GLsizei>(side), 0, m_format.format, GL_UNSIGNED_BYTE,
                         held ? m_levelData[f][j].data() : nullptr);
            memory += side * side * texel;
        }
    }
    return memory;
}

void CCubeTexture::FreeLevels()
{
    for (auto& face : m_levelData) {
        // clear alone would keep the capacity, so shrink_to_fit asks for the memory back.
        face.clear();
        face.shrink_to_fit();
    }
}

}  // namespace OrvalisSDK
