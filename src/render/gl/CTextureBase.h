#pragma once
// Base of every GL texture of the engine (CTexture, CCubeTexture,
// CFloatTexture). A texture keeps CPU copies of its levels until its first
// upload, uploads itself lazily on its first Bind, counts its GPU memory with
// the resource manager and files itself there under its owner (the shader it
// belongs to) and slot index; a texture without owner (owner null, index 0)
// belongs to its creator. Textures are created, bound and deleted only on the
// thread that drains render commands, with the context current; they have no
// lock of their own.

#include <GL/gl.h>

#include <string>

#include "scene/shading/CShader.h"

namespace OrvalisSDK {

class CGLResourceManager;
class CRenderSupport;

class CTextureBase {
public:
    // Releases the GL texture (when it has a name) and unregisters.
    virtual ~CTextureBase();
    CTextureBase(const CTextureBase&) = delete;
    CTextureBase& operator=(const CTextureBase&) = delete;

    // Generates a name on first use, binds it to the active unit, re-applies
    // the priority and uploads when not yet uploaded. A texture whose name
    // cannot be generated stays unbound.
    virtual void Bind();
    // When uploaded: uploads again at once whatever CPU copies are held
    // (level 0 re-allocated without content when none are).
    virtual void Reload();
    // When uploaded and named: deletes the GL texture; the next Bind makes a
    // new one.
    virtual void Release();
    virtual void SetPriority(float priority);
    virtual float Priority() const { return m_priority; }
    virtual bool IsMipmapped() const { return m_mipmapped; }
    virtual GLuint Id() const { return m_name; }
    virtual GLenum Target() const { return m_target; }
    // The target as ARB program texts name it: "1D", "3D", "RECT", "CUBE", "2D".
    virtual std::wstring TargetName() const;
    // Linear filtering on the bound texture's target (mip-mapped when there
    // is more than one level), with the support's anisotropy.
    virtual void SetLinearFiltering() = 0;
    virtual unsigned Width() const = 0;
    virtual unsigned Height() const = 0;
    virtual unsigned Channels() const = 0;
    // The unit that was active at the last upload; unsigned(-1) before.
    virtual unsigned Unit() const { return m_unit; }

    const CShader* Owner() const { return m_owner; }
    unsigned Index() const { return m_index; }
    // The stamp of the canvas parameter the texture was built from.
    const CDirtyStamp& Stamp() const { return m_stamp; }
    bool IsUploaded() const { return m_uploaded; }
    // Bytes counted for the last upload; 0 when not uploaded.
    unsigned GPUMemory() const { return m_memory; }
    unsigned Levels() const { return m_levels; }
    CGLResourceManager* Manager() const { return m_manager; }

    // Forgets the GL name without a GL call (its context is gone or is not
    // current here); the destructor then makes no GL call.
    void Abandon();
    // The manager is going away before this (naked) texture: nothing is
    // unregistered or counted from now on.
    void DetachFromManager() { m_manager = nullptr; }

protected:
    CTextureBase(CGLResourceManager* manager, const CShader* owner, unsigned index, const CDirtyStamp& stamp,
                 unsigned flags);

    // Files the texture with the manager; the last step of every constructor.
    void Register();
    CRenderSupport* Support() const;
    // Uploads every level held with glTexImage2D on the bound texture and
    // returns the bytes counted.
    virtual unsigned UploadLevels() = 0;
    // The level loop of 2D and rectangle textures: uploads level 0 (without
    // content when levelData gives null) and each following level while
    // levelData(i) holds one, halving the size each time; the bytes counted.
    template <class LevelData>
    unsigned UploadLevelChain(unsigned width, unsigned height, GLenum internal, GLenum format, GLenum type,
                              LevelData levelData) const;
    // Frees the CPU copies of the levels.
    virtual void FreeLevels() = 0;
    // Filters on the bound target; anisotropy is set when the support has it.
    void ApplyFilters(GLenum minFilter, GLenum magFilter, float anisotropy) const;
    // The anisotropy of 2D and rectangle textures: the support's maximum.
    float MaxAnisotropy() const;
    // Level count for mip chains and uploads: 1 unless mipmapped.
    void SetLevels(unsigned levels) { m_levels = levels; }
    void SetMipmapped(bool mipmapped) { m_mipmapped = mipmapped; }
    void SetTarget(GLenum target) { m_target = target; }

    float m_priority = 0.0f;

private:
    void ReleaseName();
    // BytesPerTexel, kept out of this header's includes.
    static unsigned TexelBytes(GLenum internal);

    CGLResourceManager* m_manager;
    unsigned m_unit = unsigned(-1);
    bool m_mipmapped = false;
    const CShader* m_owner;
    unsigned m_index;
    CDirtyStamp m_stamp;
    bool m_keepData;
    GLenum m_target = GL_TEXTURE_2D;
    unsigned m_levels = 1;
    GLuint m_name = 0;
    bool m_uploaded = false;
    unsigned m_memory = 0;
    bool m_registered = false;
};

template <class LevelData>
unsigned CTextureBase::UploadLevelChain(unsigned width, unsigned height, GLenum internal, GLenum format,
                                        GLenum type, LevelData levelData) const
{
    const unsigned texel = TexelBytes(internal);
    unsigned memory = 0;
    unsigned w = width, h = height;
    for (unsigned i = 0; i < m_levels; ++i) {
        const void* data = levelData(i);
        if (i > 0 && data == nullptr)
            break;
        glTexImage2D(Target(), static_cast<GLint>(i), static_cast<GLint>(internal), static_cast<GLsizei>(w),
                     static_cast<GLsizei>(h), 0, format, type, data);
        memory += w * h * texel;
        w = w / 2 > 1 ? w / 2 : 1;
        h = h / 2 > 1 ? h / 2 : 1;
    }
    return memory;
}

}  // namespace OrvalisSDK
