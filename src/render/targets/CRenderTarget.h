#pragma once
// What frames are drawn into: a host window, an offscreen surface or a
// framebuffer object. The renderer drives a target through this interface:
// create the context, make it current, bind the framebuffer, flush, present
// and read pixels back. Targets are used by one thread at a time.

#include <cstdint>

#include "core/memory/CNonCopyable.h"
#include "render/targets/ERenderResult.h"

namespace OrvalisSDK {

class CCanvasU8;
class CRenderSupport;

class CRenderTarget : public CNonCopyable {
public:
    virtual ~CRenderTarget();

    virtual bool IsValid() = 0;
    virtual int32_t Attach() = 0;
    virtual int32_t Activate() = 0;
    virtual int32_t Deactivate() = 0;
    virtual void Update() {}
    // Activate when on, Deactivate when off; always 0.
    virtual int32_t SetCurrent(bool on);
    virtual void BindFramebuffer(CRenderSupport& support) = 0;
    // A render region; every target ignores it.
    virtual void SetRenderRegion(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
    virtual int32_t OriginX() { return 0; }
    virtual int32_t OriginY() { return 0; }
    virtual uint32_t Width() = 0;
    virtual uint32_t Height() = 0;
    virtual int32_t NumSamples() = 0;
    virtual int32_t Flush(bool finish) = 0;
    virtual int32_t Present(bool finish) = 0;
    // A new canvas (owned by the caller) whose row 0 is the top of the region;
    // null when nothing can be read.
    virtual CCanvasU8* ReadPixels(int32_t x, int32_t y, int32_t w, int32_t h) = 0;
    // The GL context handle, or the framebuffer name of a framebuffer target.
    virtual uintptr_t NativeHandle() = 0;

protected:
    CRenderTarget() = default;

    // Reports a region that does not lie inside width x height (the read
    // still goes ahead: GL leaves pixels outside the buffer undefined).
    static void CheckReadRegion(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t width, uint32_t height);
    // Reads w x h pixels of the bound read framebuffer from readBuffer with
    // 1 to 4 channels (luminance, luminance-alpha, RGB, RGBA) into a canvas,
    // mirrored so that row 0 is the top. Null for an empty or oversized region.
    static CCanvasU8* ReadBoundPixels(int32_t x, int32_t y, int32_t w, int32_t h, int32_t channels,
                                      unsigned readBuffer);
};

}  // namespace OrvalisSDK
