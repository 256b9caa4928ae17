#pragma once
// A render target over one framebuffer object with texture or renderbuffer
// attachments. It owns only the framebuffer name; textures and renderbuffers
// belong to whoever made them. The offscreen target builds its framebuffers
// from it; the renderer uses it for its frame and peeling framebuffers.

#include <cstdint>

#include "render/targets/CRenderTarget.h"

namespace OrvalisSDK {

class CTextureBase;

class CRenderFBO : public CRenderTarget {
public:
    // Renderbuffer attachments (0: none). A depth renderbuffer of a combined
    // depth-stencil format is attached as the stencil buffer too.
    CRenderFBO(CRenderSupport* support, int32_t width, int32_t height, int32_t channels,
               unsigned colourRenderbuffer, unsigned depthRenderbuffer);
    // A colour texture (size and channels from it) and a depth renderbuffer.
    // Attaching binds the texture, which gives it its GL storage when it has
    // none yet. The texture must outlive this framebuffer.
    CRenderFBO(CRenderSupport* support, CTextureBase* colour, unsigned depthRenderbuffer);
    // One texture (size and channels from it), as the colour attachment when
    // colour is true, else as the depth attachment.
    CRenderFBO(CRenderSupport* support, CTextureBase* texture, bool colour);
    ~CRenderFBO() override;

    // Completeness: binds the framebuffer (it stays bound) and logs
    // "Framebuffer complete check failed : status = <status>" when incomplete.
    bool IsValid() override;
    // Attaches what the constructor was given: 0 when the framebuffer is
    // complete, 16 without framebuffer objects or when incomplete.
    int32_t Attach() override;
    int32_t Activate() override;
    int32_t Deactivate() override { return RENDER_OK; }
    int32_t SetCurrent(bool) override { return RENDER_OK; }
    void BindFramebuffer(CRenderSupport& support) override;
    uint32_t Width() override;
    uint32_t Height() override;
    int32_t NumSamples() override { return 1; }
    int32_t Flush(bool finish) override;
    int32_t Present(bool finish) override;
    // The colour attachment as a canvas of the framebuffer's channel count;
    // null without a colour attachment.
    CCanvasU8* ReadPixels(int32_t x, int32_t y, int32_t w, int32_t h) override;
    uintptr_t NativeHandle() override { return m_framebuffer; }

    // The result of the constructor's Attach.
    int32_t AttachResult() const { return m_attachResult; }
    // Forgets the framebuffer name without a GL call (its context is gone or
    // cannot be made current); the destructor then deletes nothing.
    void Abandon() { m_framebuffer = 0; }

private:
    void Generate();
    void TakeSizeFrom(const CTextureBase* texture);

    CRenderSupport* m_support;
    CTextureBase* m_colourTexture = nullptr;
    CTextureBase* m_depthTexture = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_channels = 0;
    unsigned m_framebuffer = 0;
    unsigned m_colourRenderbuffer = 0;
    unsigned m_depthRenderbuffer = 0;
    int32_t m_attachResult = RENDER_FRAMEBUFFER_FAILED;
};

}  // namespace OrvalisSDK
