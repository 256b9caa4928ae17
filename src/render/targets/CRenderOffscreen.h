#pragma once
// A render target that draws into framebuffer objects instead of a window:
// its own GL context (an offscreen one needing no window system) or one
// adopted from the embedding code, its own capability record and resource
// manager, and a framebuffer with a rectangle colour texture. With
// multisampling, frames go into multisampled renderbuffers and Present
// resolves them into the texture. Depth and stencil share one combined
// renderbuffer. Everything filed with the manager is released inside this
// target's context when the context goes (teardown or adopting another).

#include "core/memory/CPtr.h"
#include "render/targets/CRenderTarget.h"

#include <memory>

namespace OrvalisSDK {

namespace Platform {
struct PlatformGLContext;
}

class CGLResourceManager;
class CRenderSupport;
class CTextureBase;

class CRenderOffscreen : public CRenderTarget {
public:
    // With a null external context the target attaches its own at once; an
    // external one is adopted (reported as 4 samples, never deleted here).
    CRenderOffscreen(int32_t requestedSamples, int32_t width, int32_t height, bool multisample,
                     Platform::PlatformGLContext* external = nullptr);
    ~CRenderOffscreen() override;

    bool IsValid() override;
    // 0 with a context and complete framebuffers; 9 when no context could be
    // made; 16 when the framebuffers could not be made.
    int32_t Attach() override;
    int32_t Activate() override;
    int32_t Deactivate() override;
    // Off releases the context from this thread; on does nothing. Always 0.
    int32_t SetCurrent(bool on) override;
    void BindFramebuffer(CRenderSupport& support) override;
    uint32_t Width() override;
    uint32_t Height() override;
    int32_t NumSamples() override;
    int32_t Flush(bool finish) override;
    int32_t Present(bool finish) override;
    CCanvasU8* ReadPixels(int32_t x, int32_t y, int32_t w, int32_t h) override;
    uintptr_t NativeHandle() override;

    // The rectangle texture frames end up in (3 channels, no owner: listed
    // with ResourceManager() as a naked texture). The target owns it; it is
    // replaced by a resize that changes the size. Null before the first
    // framebuffer creation and without framebuffer objects.
    virtual CTextureBase* ColourTexture();
    // A size of 0 (or below) is refused with an assertion report and changes
    // nothing; a new size rebuilds the framebuffers. The render framebuffer
    // is bound afterwards.
    virtual void Resize(int32_t width, int32_t height);
    // Made with the first framebuffer creation; empty before.
    virtual CPtr<CRenderSupport> Support();
    // Made with the first framebuffer creation over Support(); empty before.
    // A renderer on this target shares it. Whatever is filed in it is
    // deleted (ReleaseAll) inside this target's context at teardown.
    virtual CPtr<CGLResourceManager> ResourceManager();

    // Adopts handle (see the constructor) or, with null, attaches a context
    // of its own when there is none; then builds the framebuffers. 0, or the
    // first failure (9 no context, 16 no framebuffers).
    int32_t SetContext(Platform::PlatformGLContext* handle);

    class CImpl;

private:
    // Owned; a member that is complete once built, so a SetContext that throws in the
    // constructor still frees it.
    std::unique_ptr<CImpl> m_impl;
};

}  // namespace OrvalisSDK
