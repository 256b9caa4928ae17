/*
 * Holds the code render targets share: the default current switch, a region check that only
 * reports, and the pixel read that turns a GL rectangle into a canvas. Callers must bind the
 * framebuffer before ReadBoundPixels.
 */
#include "render/targets/CRenderTarget.h"

#include <GL/gl.h>

#include <memory>
#include <vector>

#include "core/reporting/CLogging.h"
#include "imaging/canvas/CCanvasU8.h"

namespace OrvalisSDK {

CRenderTarget::~CRenderTarget() = default;

int32_t CRenderTarget::SetCurrent(bool on)
{
    if (on)
        Activate();
    else
        Deactivate();
    return RENDER_OK;
}

void CRenderTarget::CheckReadRegion(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t width,
                                    uint32_t height)
{
    // Summed in 64 bits so that a large x + w cannot overflow. With width 640, x = 600 and w = 100
    // give 700, which is reported.
    const int64_t right = int64_t(x) + w;
    const int64_t top = int64_t(y) + h;
    if (x < 0 || right > int64_t(width))
        AssertionFailed("width - x <= w", SourcePathForReport(__FILE__), __LINE__);
    if (y < 0 || top > int64_t(height))
        AssertionFailed("height - y <= h", SourcePathForReport(__FILE__), __LINE__);
}

CCanvasU8* CRenderTarget::ReadBoundPixels(int32_t x, int32_t y, int32_t w, int32_t h, int32_t channels,
                                          unsigned readBuffer)
{
    static const GLenum formats[] = {GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB, GL_RGBA};
    // A read larger than any framebuffer GL can make is refused before allocating.
    const int32_t limit = 1 << 15;
    // Checked before channels indexes formats and before the buffer is allocated.
    if (w <= 0 || h <= 0 || w > limit || h > limit || channels < 1 || channels > 4)
        return nullptr;
    const size_t rowBytes = size_t(w) * size_t(channels);
    std::vector<uint8_t> pixels(rowBytes * size_t(h));

    GLint packAlignment = 4, unpackAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
    // Rows must be packed tightly: 5 RGB pixels take 15 bytes, and an alignment of 4 would step 16
    // per row and run past the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glReadBuffer(readBuffer);
    glReadPixels(x, y, w, h, formats[channels - 1], GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);

    // Frees the canvas when the import fails.
    std::unique_ptr<CCanvasU8> canvas(new CCanvasU8());
    if (!canvas->ImportRawData(uint32_t(w), uint32_t(h), uint32_t(channels), pixels.data(), rowBytes, 0))
        return nullptr;
    canvas->MirrorY();  // GL's rows run bottom-up
    return canvas.release();
}

}  // namespace OrvalisSDK
