#pragma once
// A render target over the host's window: a GL context of its own on the
// window (GLX, drawing through a child window that follows the host window's
// size), or an external context supplied by the embedding code.

#include "render/targets/CNativeWindowDesc.h"
#include "render/targets/CRenderTarget.h"

#include <functional>
#include <memory>

namespace OrvalisSDK {

class CRenderWindow : public CRenderTarget {
public:
    // No GL work: the context is made by Attach.
    CRenderWindow(const CNativeWindowDesc& desc, int32_t requestedSamples);
    ~CRenderWindow() override;

    bool IsValid() override;
    // 0 with a context (also when one exists already: the window keeps one
    // context), 9 when no pixel format or context could be made.
    int32_t Attach() override;
    int32_t Activate() override;
    int32_t Deactivate() override;
    void Update() override;
    void BindFramebuffer(CRenderSupport& support) override;
    uint32_t Width() override;
    uint32_t Height() override;
    int32_t NumSamples() override;
    int32_t Flush(bool finish) override;
    int32_t Present(bool finish) override;
    // The back buffer as a 3-channel canvas; null without a context.
    CCanvasU8* ReadPixels(int32_t x, int32_t y, int32_t w, int32_t h) override;
    uintptr_t NativeHandle() override;
    // exposed runs on a thread of the window system's whenever part of the window was
    // uncovered (a dialog or another window in front went away) and needs its frame again;
    // until it is called again, with an empty function to stop, or the target goes. It must
    // not wait for whoever ends the watch. Nothing without an own context.
    void WatchExposures(std::function<void()> exposed);

    class CImpl;

private:
    std::unique_ptr<CImpl> m_impl;  // owned
};

}  // namespace OrvalisSDK
