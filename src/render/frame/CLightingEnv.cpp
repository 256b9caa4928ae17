#include "render/frame/CLightingEnv.h"

#include "core/reporting/CLogging.h"
#include "render/gl/TextureHelpers.h"

namespace OrvalisSDK {

namespace {

// Cube maps keep their CPU copies so that a resize can have them uploaded
// again; every image is shown in the monitor's profile.
constexpr unsigned kCubeFlags = TEXTURE_KEEP_DATA | TEXTURE_TO_MONITOR;
constexpr unsigned kSpectrumFlags = TEXTURE_TO_MONITOR;
constexpr unsigned kSpectrumMaxSize = 1024;

const CPtr<CCanvasU8>& EmptyImage()
{
    static const CPtr<CCanvasU8> empty;
    return empty;
}

// The environment's own textures are filed without owner.
constexpr const CShader* kNoOwner = nullptr;
constexpr unsigned kNoIndex = 0;

template <class Texture>
void DeleteWithoutGL(std::unique_ptr<Texture>& texture)
{
    if (texture) {
        texture->Abandon();
        texture.reset();
    }
}

}  // namespace

CLightingEnv::CLightingEnv()
{
    m_changeCount.m_stamp = 0;
}

CLightingEnv::~CLightingEnv()
{
    // The context may be gone or another one current here: the GL names go
    // with their context, only the objects (and their filing) are freed.
    DeleteWithoutGL(m_irradianceTexture);
    for (std::unique_ptr<CCubeTexture>& texture : m_reflectionTextures)
        DeleteWithoutGL(texture);
    DeleteWithoutGL(m_spectrumTexture);
}

void CLightingEnv::Changed()
{
    m_dirty = true;
    m_changeCount.Touch();
}

void CLightingEnv::SetIrradianceImages(const Faces& faces)
{
    for (int f = 0; f < kFaces; ++f)
        m_irradianceImages[f] = faces[f];
    Changed();
}

bool CLightingEnv::SetReflectionImages(int level, const Faces& faces)
{
    if (!QUEN_ASSERT(level >= 0 && level < kLevels))
        return false;
    for (int f = 0; f < kFaces; ++f)
        m_reflectionImages[level][f] = faces[f];
    Changed();
    return true;
}

void CLightingEnv::SetSpectrumImage(int index, const CPtr<CCanvasU8>& image)
{
    m_spectrumImages[index] = image;
    Changed();
}

void CLightingEnv::SetPointLights(const CSphericalLightSourceList& lights)
{
    if (&lights != &m_pointLights)
        m_pointLights = lights;
    Changed();
}

void CLightingEnv::Update(const CPtr<CGLResourceManager>& resources)
{
    if (m_rebind || m_dirty) {
        if (m_irradianceTexture)
            m_irradianceTexture->Release();
        for (std::unique_ptr<CCubeTexture>& texture : m_reflectionTextures)
            if (texture)
                texture->Release();
        m_rebind = false;
    }
    if (m_dirty) {
        CreateTextures(resources, true);
        // Also when the manager was missing: the report is made once, and the
        // images stay for the next change.
        m_dirty = false;
    }
}

std::unique_ptr<CCubeTexture> CLightingEnv::MakeCube(CGLResourceManager* manager, const Faces& faces) const
{
    const CCanvasU8* first = faces[0].Get();
    if (first == nullptr)
        return nullptr;
    const uint32_t channels = first->Channels();
    if (channels < 1 || channels > 4)
        return nullptr;
    CCanvas* canvases[kFaces];
    for (int f = 0; f < kFaces; ++f) {
        CCanvasU8* face = faces[f].Get();
        if (face == nullptr || face->ElemSize() != 1 || face->Channels() != channels || face->Width() == 0 ||
            face->Height() == 0)
            return nullptr;
        canvases[f] = face;
    }
    return std::unique_ptr<CCubeTexture>(
        new CCubeTexture(manager, kNoOwner, kNoIndex, m_changeCount, canvases, kCubeFlags));
}

void CLightingEnv::Drop(Faces& faces)
{
    for (CPtr<CCanvasU8>& face : faces)
        face = CPtr<CCanvasU8>();
}

void CLightingEnv::CreateTextures(const CPtr<CGLResourceManager>& resources, bool dropImages)
{
    if (!m_dirty)
        return;
    if (!QUEN_CHECK(!resources.IsNull(), "renderer != NULL"))
        return;
    // The old textures go while the manager they are filed with is still held.
    ReleaseTextures();
    m_resources = resources;
    CGLResourceManager* manager = m_resources.Get();

    m_irradianceTexture = MakeCube(manager, m_irradianceImages);
    if (dropImages)
        Drop(m_irradianceImages);

    auto spectrum = m_spectrumImages.find(0);
    if (spectrum != m_spectrumImages.end()) {
        if (spectrum->second)
            m_spectrumTexture.reset(new CTexture(manager, kNoOwner, kNoIndex, m_changeCount,
                                                 spectrum->second.Get(), CNV_INTERP_LINEAR, kSpectrumMaxSize,
                                                 kSpectrumFlags));
        if (dropImages)
            spectrum->second = CPtr<CCanvasU8>();
    }

    // Each level stands on its own: a missing or bad level leaves a gap that
    // the consumers see as a null texture, not the loss of the levels after it.
    for (int level = 0; level < kLevels; ++level) {
        m_reflectionTextures[level] = MakeCube(manager, m_reflectionImages[level]);
        if (dropImages)
            Drop(m_reflectionImages[level]);
    }
}

void CLightingEnv::ReleaseTextures()
{
    m_irradianceTexture.reset();
    for (std::unique_ptr<CCubeTexture>& texture : m_reflectionTextures)
        texture.reset();
    m_spectrumTexture.reset();
    m_dirty = false;
}

CCubeTexture* CLightingEnv::ReflectionTexture(int level) const
{
    return level >= 0 && level < kLevels ? m_reflectionTextures[level].get() : nullptr;
}

void CLightingEnv::BlurToLevel(float blur, int& level, float& fraction)
{
    const float scaled = 4.0f * blur;
    // Compared before converting: a blur far out of range (or not a number)
    // must not reach the float-to-int conversion.
    if (scaled >= float(kLevels - 1))
        level = kLevels - 1;
    else if (scaled > -1.0f)
        level = static_cast<int>(scaled);  // towards zero: 0 for -1 < scaled < 1
    else
        level = 0;
    fraction = scaled - float(level);
}

const CPtr<CCanvasU8>& CLightingEnv::IrradianceImage(int face) const
{
    return face >= 0 && face < kFaces ? m_irradianceImages[face] : EmptyImage();
}

const CPtr<CCanvasU8>& CLightingEnv::ReflectionImage(int level, int face) const
{
    return level >= 0 && level < kLevels && face >= 0 && face < kFaces ? m_reflectionImages[level][face]
                                                                       : EmptyImage();
}

CPtr<CCanvasU8> CLightingEnv::SpectrumImage(int index) const
{
    auto it = m_spectrumImages.find(index);
    return it != m_spectrumImages.end() ? it->second : CPtr<CCanvasU8>();
}

}  // namespace OrvalisSDK
