/*
 * Files a slot's view on construction and, on destruction, gives up its claim on the shared
 * texture through the manager, which decides when that texture is deleted.
 */
#include "render/gl/CSharedTextureView.h"

#include "render/gl/CGLResourceManager.h"

namespace OrvalisSDK {

CSharedTextureView::CSharedTextureView(CGLResourceManager* manager, const CShader* owner, unsigned index,
                                       const CDirtyStamp& stamp, CTextureBase* shared, const CCanvas* source)
    : CTextureBase(manager, owner, index, stamp, 0), m_shared(shared), m_source(source)
{
    Register();
}

CSharedTextureView::~CSharedTextureView()
{
    // After DetachFromManager the pointer is null, and the shared texture is then left alone.
    if (CGLResourceManager* manager = Manager())
        manager->DropSharedTexture(m_shared);
}

}  // namespace OrvalisSDK
