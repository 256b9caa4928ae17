#pragma once
// A shader's slot onto a texture the resource manager shares between every
// slot drawn from one canvas with the same settings: the view is filed under
// its own (owner, index) with its own stamp, and binding, filtering and the
// sizes go to the shared texture. The manager owns the shared texture and
// deletes it with its last view. Render thread only, as every texture.

#include "render/gl/CTextureBase.h"

namespace OrvalisSDK {

class CCanvas;

class CSharedTextureView : public CTextureBase {
public:
    // shared is the manager's; source the canvas it was made from (only
    // compared, never read).
    CSharedTextureView(CGLResourceManager* manager, const CShader* owner, unsigned index,
                       const CDirtyStamp& stamp, CTextureBase* shared, const CCanvas* source);
    // Hands the shared texture back to the manager (deleted with its last view).
    ~CSharedTextureView() override;

    void Bind() override { m_shared->Bind(); }
    void Reload() override { m_shared->Reload(); }
    void Release() override { m_shared->Release(); }
    void SetPriority(float priority) override { m_shared->SetPriority(priority); }
    float Priority() const override { return m_shared->Priority(); }
    bool IsMipmapped() const override { return m_shared->IsMipmapped(); }
    GLuint Id() const override { return m_shared->Id(); }
    GLenum Target() const override { return m_shared->Target(); }
    void SetLinearFiltering() override { m_shared->SetLinearFiltering(); }
    unsigned Width() const override { return m_shared->Width(); }
    unsigned Height() const override { return m_shared->Height(); }
    unsigned Channels() const override { return m_shared->Channels(); }
    unsigned Unit() const override { return m_shared->Unit(); }

    CTextureBase* Shared() const { return m_shared; }
    const CCanvas* Source() const { return m_source; }

protected:
    // The shared texture uploads and counts its own levels.
    unsigned UploadLevels() override { return 0; }
    void FreeLevels() override {}

private:
    CTextureBase* m_shared;
    const CCanvas* m_source;
};

}  // namespace OrvalisSDK
