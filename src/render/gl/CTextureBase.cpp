/*
 * Carries a texture through its GL life: no name, named and uploaded, released, and possibly named
 * again. Bind drives this, and the other steps only reset the state it looks at: Reload clears the
 * uploaded mark and binds again, while Release and Abandon drop the name as well. Bytes added to
 * the manager's total at an upload are subtracted once, by Reload or ReleaseName, before m_memory
 * is cleared. Derived classes supply the pixels through UploadLevels and FreeLevels.
 */
#include "render/gl/CTextureBase.h"

#include <GL/glext.h>

#include "render/gl/CGLResourceManager.h"
#include "render/gl/CRenderSupport.h"
#include "render/gl/TextureHelpers.h"

namespace OrvalisSDK {

CTextureBase::CTextureBase(CGLResourceManager* manager, const CShader* owner, unsigned index,
                           const CDirtyStamp& stamp, unsigned flags)
    : m_manager(manager),
      m_owner(owner),
      m_index(index),
      m_stamp(stamp),
      m_keepData((flags & TEXTURE_KEEP_DATA) != 0)
{}

CTextureBase::~CTextureBase()
{
    // Runs while m_manager is still set, so that the counted bytes are given back before the slot
    // is cleared.
    ReleaseName();
    if (m_registered && m_manager != nullptr)
        m_manager->UnregisterTexture(m_owner, m_index, this);
}

void CTextureBase::Register()
{
    // m_registered stays false without a manager, and the destructor then skips unregistering.
    if (m_manager == nullptr)
        return;
    m_manager->RegisterTexture(m_owner, m_index, this);
    m_registered = true;
}

CRenderSupport* CTextureBase::Support() const
{
    return m_manager != nullptr ? m_manager->Support() : nullptr;
}

void CTextureBase::Bind()
{
    if (m_name == 0)
        glGenTextures(1, &m_name);
    if (m_name == 0)
        return;
    glBindTexture(Target(), m_name);
    // A newly generated name starts with GL's default priority, so the stored value is applied
    // again here.
    SetPriority(Priority());

    if (m_manager != nullptr)
        m_manager->TrackTexture(this);
    if (m_uploaded)
        return;
    // Set before the upload and kept even if UploadLevels returns 0, so a texture without a usable
    // format is not tried again at each Bind.
    m_uploaded = true;
    m_memory = 0;
    if (CRenderSupport* support = Support())
        m_unit = static_cast<unsigned>(support->CurrentTextureUnit());
    m_memory = UploadLevels();
    if (m_manager != nullptr) {
        m_manager->AddTextureMemory(static_cast<int>(m_memory));
        m_manager->CountTextureUpload();
    }
    // Without TEXTURE_KEEP_DATA the pixels exist only in GL from here on, and a later Reload or
    // Release loses them.
    if (!m_keepData)
        FreeLevels();
}

void CTextureBase::Reload()
{
    if (!m_uploaded)
        return;
    // The old bytes come off first, since Bind adds the new upload in full; the GL name is kept.
    if (m_manager != nullptr)
        m_manager->AddTextureMemory(-static_cast<int>(m_memory));
    m_memory = 0;
    m_uploaded = false;
    Bind();
}

void CTextureBase::Release()
{
    if (m_uploaded && m_name != 0)
        ReleaseName();
}

void CTextureBase::ReleaseName()
{
    if (m_name != 0)
        glDeleteTextures(1, &m_name);
    m_name = 0;
    // Does not depend on the name, because Abandon clears the name first and still needs the bytes
    // subtracted.
    if (m_uploaded && m_manager != nullptr)
        m_manager->AddTextureMemory(-static_cast<int>(m_memory));
    m_uploaded = false;
    m_memory = 0;
}

void CTextureBase::Abandon()
{
    // With the name at 0, ReleaseName skips glDeleteTextures and only resets the accounting.
    m_name = 0;
    ReleaseName();
}

void CTextureBase::SetPriority(float priority)
{
    m_priority = priority;
    // Without a name the value is just stored, and the next Bind passes it on.
    if (m_name != 0)
        glPrioritizeTextures(1, &m_name, &priority);
}

std::wstring CTextureBase::TargetName() const
{
    switch (Target()) {
    case GL_TEXTURE_1D: return L"1D";
    case GL_TEXTURE_3D: return L"3D";
    case GL_TEXTURE_RECTANGLE_ARB: return L"RECT";
    case GL_TEXTURE_CUBE_MAP: return L"CUBE";
    default: return L"2D";
    }
}

void CTextureBase::ApplyFilters(GLenum minFilter, GLenum magFilter, float anisotropy) const
{
    const GLenum target = Target();
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(magFilter));
    CRenderSupport* support = Support();
    // The anisotropy parameter is an invalid enum to a driver without the extension.
    if (support != nullptr && support->ANISOTROPY)
        glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
}

unsigned CTextureBase::TexelBytes(GLenum internal)
{
    return BytesPerTexel(internal);
}

float CTextureBase::MaxAnisotropy() const
{
    CRenderSupport* support = Support();
    // A value of 1 means no anisotropic filtering.
    return support != nullptr ? support->MAX_ANISOTROPY : 1.0f;
}

}  // namespace OrvalisSDK
