#pragma once
// The renderer's lighting environment: six irradiance cube faces, five levels
// of increasingly blurred reflection faces (level 0 the sharpest), spectrum
// images by index and the point lights. The setters only store images; the
// next Update turns what is present into GL textures and gives the images
// up. Textures are made without owner and belong to this object.
//
// Everything runs on the thread that drains render commands (the setters
// through render commands, Update and the accessors from shaders while they
// draw); there is no lock. Update, CreateTextures and ReleaseTextures need
// the context the textures live in to be current. The destructor makes no
// GL call, so the renderer runs ReleaseTextures with its context current
// before it drops the environment.

#include <map>
#include <memory>

#include "core/memory/CPtr.h"
#include "imaging/canvas/CCanvasU8.h"
#include "render/gl/CCubeTexture.h"
#include "render/gl/CGLResourceManager.h"
#include "render/gl/CTexture.h"
#include "scene/lighting/CLightSource.h"
#include "scene/shading/CShader.h"

namespace OrvalisSDK {

class CLightingEnv {
public:
    static constexpr int kFaces = 6;   // xpos, xneg, ypos, yneg, zpos, zneg
    static constexpr int kLevels = 5;  // reflection blur levels 0 to 4
    using Faces = CPtr<CCanvasU8>[kFaces];

    CLightingEnv();
    virtual ~CLightingEnv();
    CLightingEnv(const CLightingEnv&) = delete;
    CLightingEnv& operator=(const CLightingEnv&) = delete;

    // Each setter replaces what it names, marks the environment dirty and
    // counts one change.
    void SetIrradianceImages(const Faces& faces);
    // A level outside 0..4 is reported and ignored (nothing changes); false.
    bool SetReflectionImages(int level, const Faces& faces);
    void SetSpectrumImage(int index, const CPtr<CCanvasU8>& image);
    void SetPointLights(const CSphericalLightSourceList& lights);

    // Before a shader binds the textures: a pending rebind or change
    // releases the cube textures' GL objects (their CPU copies are kept, so
    // the next bind uploads them again); a change rebuilds every texture.
    void Update(const CPtr<CGLResourceManager>& resources);
    // When dirty: deletes the textures and builds new ones, through the
    // given manager, from the images present: the irradiance cube when its
    // six faces are usable, the spectrum texture from index 0, and each
    // reflection level whose own six faces are usable. A level that is
    // missing or bad costs only its own texture. With dropImages the images
    // are given up afterwards, used or not. A null manager is reported and
    // changes nothing.
    void CreateTextures(const CPtr<CGLResourceManager>& resources, bool dropImages);
    // Deletes every texture (GL objects included) and clears the dirty flag.
    void ReleaseTextures();

    // After the target was resized: the next Update uploads the cube
    // textures again.
    void RequestRebind() { m_rebind = true; }

    CCubeTexture* IrradianceTexture() const { return m_irradianceTexture.get(); }
    // Null for a level outside 0..4 or one without texture.
    CCubeTexture* ReflectionTexture(int level) const;
    CTexture* SpectrumTexture() const { return m_spectrumTexture.get(); }
    const CSphericalLightSourceList& PointLights() const { return m_pointLights; }

    // The reflection level of a blur amount (0 sharp, 1 the most blurred)
    // and the fraction towards the next level: level = 4 * blur truncated
    // and limited to 0..4, fraction = 4 * blur - level (so below 0 for a
    // negative blur, beyond 1 above a blur of 1).
    static void BlurToLevel(float blur, int& level, float& fraction);

    // What the next Update works from.
    bool IsDirty() const { return m_dirty; }
    bool IsRebindPending() const { return m_rebind; }
    const CDirtyStamp& ChangeCount() const { return m_changeCount; }
    const CPtr<CCanvasU8>& IrradianceImage(int face) const;
    const CPtr<CCanvasU8>& ReflectionImage(int level, int face) const;
    // Empty for an index without image.
    CPtr<CCanvasU8> SpectrumImage(int index) const;

private:
    void Changed();
    // A cube texture of the six faces when every face is present, 8-bit,
    // not empty and of face 0's channel count (1 to 4); else null.
    std::unique_ptr<CCubeTexture> MakeCube(CGLResourceManager* manager, const Faces& faces) const;
    static void Drop(Faces& faces);

    CPtr<CGLResourceManager> m_resources;  // the manager the textures are filed with
    Faces m_irradianceImages;
    Faces m_reflectionImages[kLevels];
    std::map<int, CPtr<CCanvasU8>> m_spectrumImages;
    std::unique_ptr<CCubeTexture> m_irradianceTexture;
    std::unique_ptr<CCubeTexture> m_reflectionTextures[kLevels];
    std::unique_ptr<CTexture> m_spectrumTexture;
    CSphericalLightSourceList m_pointLights;
    CDirtyStamp m_changeCount;
    bool m_dirty = true;
    bool m_rebind = false;
};

}  // namespace OrvalisSDK
