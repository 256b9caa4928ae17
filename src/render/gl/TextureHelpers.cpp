/*
 * Turns canvases into texture levels and picks the GL formats they are uploaded with. For a canvas
 * texture the path is CanvasTextureSize for the sides, CanvasLevel or CanvasFloatLevel for level
 * 0, then AppendMipChain for the smaller levels. CreateCanvasTexture chooses between the 8-bit and
 * the float texture class by element size. Level data is tightly packed, row after row, and an
 * empty level means that there is no data. The functions keep no state between calls.
 */
#include "render/gl/TextureHelpers.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/reporting/CLogging.h"
#include "imaging/canvas/CCanvas.h"
#include "imaging/canvas/CCanvasU8.h"
#include "render/gl/CFloatTexture.h"
#include "render/gl/CGLResourceManager.h"
#include "render/gl/CRenderSupport.h"
#include "render/gl/CTexture.h"

namespace OrvalisSDK {

unsigned NearestPowerOfTwo(unsigned n)
{
    if (n == 0)
        return 0;
    // The search starts at 2^27, so the largest answer is 2^28 (for every n
    // from 1.5 * 2^27 up); signed arithmetic keeps that monotonic.
    int64_t b = int64_t(1) << 27;
    const int64_t a = n;
    // Ends with b as the largest power of two not above n, at most 2^27.
    while (b > a)
        b >>= 1;
    // Goes up only when the higher power is strictly nearer: 7 gives 8, but 6 lies midway between
    // 4 and 8 and gives 4.
    if (b < a && 2 * b - a < a - b)
        return static_cast<unsigned>(2 * b);
    return static_cast<unsigned>(b);
}

bool IsPowerOfTwo(unsigned n)
{
    // Clearing the lowest set bit leaves 0 when there was only one: 8 & 7 is 0, 12 & 11 is 8. Zero
    // passes too.
    return (n & (n - 1)) == 0;
}

void CanvasTextureSize(unsigned width, unsigned height, unsigned maxSize, bool rectangle, unsigned& outWidth,
                       unsigned& outHeight)
{
    if (!rectangle) {
        // Limited first, then rounded, each side on its own, so the aspect can change: with a
        // limit of 2048, 800 x 700 becomes 1024 x 512.
        outWidth = NearestPowerOfTwo(std::min(maxSize, width));
        outHeight = NearestPowerOfTwo(std::min(maxSize, height));
        return;
    }
    outWidth = width;
    outHeight = height;
    // A zero side has no aspect: it stays zero.
    if (width == 0 || height == 0) {
        outWidth = std::min(width, maxSize);
        outHeight = std::min(height, maxSize);
        return;
    }
    const float aspect = float(width) / float(height);
    // The longer side is set to the limit and the other follows the aspect: 4000 x 1000 with a
    // limit of 2048 gives 2048 x 512. A square canvas takes the second branch.
    if (width > height && width > maxSize) {
        outWidth = maxSize;
        outHeight = static_cast<unsigned>(float(maxSize) / aspect);
    } else if (height > maxSize) {
        outHeight = maxSize;
        outWidth = static_cast<unsigned>(aspect * float(maxSize));
    }
}

CTextureFormat ByteTextureFormat(unsigned channels, bool luminance)
{
    switch (channels) {
    case 1:
        // The same single byte is read as grey or as coverage, depending on the flag.
        return luminance ? CTextureFormat{GL_LUMINANCE8, GL_LUMINANCE} : CTextureFormat{GL_ALPHA8, GL_ALPHA};
    case 2: return {GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA};
    case 3: return {GL_RGB8, GL_RGB};
    case 4: return {GL_RGBA8, GL_RGBA};
    // The empty format has internal 0, which CTexture::UploadLevels takes as nothing to upload.
    default: return {};
    }
}

CTextureFormat CubeTextureFormat(unsigned channels)
{
    // Two-channel faces are luminance-alpha, like 2D textures: their data
    // holds two bytes per texel, not the three an RGB upload would read.
    return ByteTextureFormat(channels, true);
}

GLenum FloatTexturePixelFormat(GLenum internal, unsigned channels)
{
    // HILO storage has to be uploaded with its own pixel format; by its channel count it would get
    // luminance-alpha.
    if (internal == GL_HILO16_NV)
        return GL_HILO_NV;
    switch (channels) {
    case 1: return GL_LUMINANCE;
    case 2: return GL_LUMINANCE_ALPHA;
    case 3: return GL_RGB;
    default: return GL_RGBA;
    }
}

// Nominal sizes for the memory count, rounded up to whole bytes: GL_RGB12 has 36 bits and counts
// as 5. The driver may store a texture differently.
unsigned BytesPerTexel(GLenum internal)
{
    switch (internal) {
    case GL_ALPHA:
    case GL_LUMINANCE:
    case GL_ALPHA4:
    case GL_ALPHA8:
    case GL_LUMINANCE4:
    case GL_LUMINANCE8:
    case GL_LUMINANCE4_ALPHA4:
    case GL_LUMINANCE6_ALPHA2:
    case GL_INTENSITY:
    case GL_INTENSITY8:
    case GL_RGBA2: return 1;
    case GL_LUMINANCE_ALPHA:
    case GL_ALPHA12:
    case GL_ALPHA16:
    case GL_LUMINANCE12:
    case GL_LUMINANCE16:
    case GL_LUMINANCE8_ALPHA8:
    case GL_LUMINANCE12_ALPHA4:
    case GL_INTENSITY12:
    case GL_INTENSITY16:
    case GL_RGB4:
    case GL_RGB5:
    case GL_RGBA4:
    case GL_RGB5_A1: return 2;
    case GL_RGB:
    case GL_LUMINANCE12_ALPHA12:
    case GL_RGB8: return 3;
    case GL_LUMINANCE16_ALPHA16:
    case GL_RGB10:
    case GL_RGBA8:
    case GL_RGB10_A2:
    case GL_HILO16_NV:
    case GL_LUMINANCE32F_ARB:
    case GL_LUMINANCE_ALPHA16F_ARB: return 4;
    case GL_RGB12: return 5;
    case GL_RGB16:
    case GL_RGBA12:
    case GL_RGB16F_ARB:
    case GL_FLOAT_RGB16_NV: return 6;
    case GL_RGBA16:
    case GL_LUMINANCE_ALPHA32F_ARB: return 8;
    case GL_RGB32F_ARB:
    case GL_FLOAT_RGB32_NV: return 12;
    case GL_RGBA32F_ARB: return 16;
    // An unlisted format is reported and counts as 0 bytes, so a new internal format needs an
    // entry here.
    default: QUEN_ASSERT(0); return 0;
    }
}

// Chooses by precision first and vendor second. The 8-bit log-encoded format is the fallback
// wherever nothing better applies, and the two flags returned with the format mark log encoding
// and real float storage.
CFloatTextureFormat ChooseFloatTextureFormat(int32_t vendor, unsigned channels, unsigned precisionBits,
                                             bool hiloTextures, bool floatTextures)
{
    if (channels < 1 || channels > 4)
        return {};
    const unsigned c = channels - 1;
    static const GLenum kLog8[4] = {GL_LUMINANCE8, GL_LUMINANCE8_ALPHA8, GL_RGB8, GL_RGBA8};
    static const GLenum kInt12[4] = {GL_LUMINANCE12, GL_LUMINANCE12_ALPHA12, GL_RGB12, GL_RGBA12};
    static const GLenum kInt16[4] = {GL_LUMINANCE16, GL_LUMINANCE16_ALPHA16, GL_RGB16, GL_RGBA16};
    static const GLenum kFloat32[4] = {GL_LUMINANCE32F_ARB, GL_LUMINANCE_ALPHA32F_ARB, GL_RGB32F_ARB,
                                       GL_RGBA32F_ARB};
    const CFloatTextureFormat logEncoded{kLog8[c], true, false};
    // Above 16 bits only float storage will do; vendor and HILO support are not considered.
    if (precisionBits > 16)
        return floatTextures ? CFloatTextureFormat{kFloat32[c], false, true} : logEncoded;
    if (precisionBits <= 8)
        return logEncoded;
    // Within 9 to 16 bits, 10 selects the 12-bit format and 13 the 16-bit one.
    if (vendor == 1)  // ATI: integer formats of the precision
        return {precisionBits <= 12 ? kInt12[c] : kInt16[c], false, false};
    if (vendor == 2 && channels == 2 && hiloTextures)  // NVIDIA: two 16-bit values
        return {GL_HILO16_NV, false, false};
    return logEncoded;
}

namespace {

// The display's profile, and the intent every texture conversion uses.
constexpr int kMonitorProfileTag = 3;
constexpr int kRelativeColorimetric = 2;

// The sum is made in unsigned, so 255 and 255 give 255 without wrapping. Halves are cut off: 1 and
// 2 give 1.
inline uint8_t Average(uint8_t a, uint8_t b)
{
    return static_cast<uint8_t>((unsigned(a) + b) >> 1);
}
inline uint8_t Average(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    return static_cast<uint8_t>((unsigned(a) + b + c + d) >> 2);
}
inline float Average(float a, float b)
{
    return (a + b) * 0.5f;
}
inline float Average(float a, float b, float c, float d)
{
    return (a + b + c + d) * 0.25f;
}

// Builds each level from the one before by a 2 x 2 box average until 1 x 1 or the level limit. An
// odd last row or column is left out: 5 x 3 gives 2 x 1, then 1 x 1.
template <class T>
void AppendMipLevels(std::vector<TextureLevel<T>>& levels, unsigned width, unsigned height, unsigned channels)
{
    if (levels.empty() || width == 0 || height == 0 || channels == 0)
        return;
    // The loops index by the given shape, so a last level of another size would be read out of
    // bounds.
    if (!QUEN_ASSERT(levels.back().size() == size_t(width) * height * channels))
        return;
    unsigned w = width, h = height;
    while ((w > 1 || h > 1) && levels.size() < kMaxTextureLevels) {
        const unsigned nw = std::max(1u, w / 2), nh = std::max(1u, h / 2);
        TextureLevel<T> dst(size_t(nw) * nh * channels);
        const TextureLevel<T>& src = levels.back();
        const size_t srcRow = size_t(w) * channels;
        for (unsigned y = 0; y < nh; ++y) {
            for (unsigned x = 0; x < nw; ++x) {
                for (unsigned k = 0; k < channels; ++k) {
                    T& out = dst[(size_t(y) * nw + x) * channels + k];
                    // With one column left, only pairs of rows are averaged. The loop condition
                    // ensures h is above 1 here, so row 2y + 1 exists.
                    if (w == 1) {
                        out = Average(src[size_t(2 * y) * srcRow + k], src[size_t(2 * y + 1) * srcRow + k]);
                    } else if (h == 1) {
                        out =
                            Average(src[size_t(2 * x) * channels + k], src[size_t(2 * x + 1) * channels + k]);
                    } else {
                        // For a 4-wide RGB level a row has 12 elements; x = 1, y = 0, k = 0
                        // averages elements 6, 9, 18 and 21.
                        const size_t top = size_t(2 * y) * srcRow + size_t(2 * x) * channels + k;
                        const size_t bottom = top + srcRow;
                        out = Average(src[top], src[top + channels], src[bottom], src[bottom + channels]);
                    }
                }
            }
        }
        // src refers into levels and push_back may move its storage, so the append waits until all
        // of dst is computed.
        levels.push_back(std::move(dst));
        w = nw;
        h = nh;
    }
}

}  // namespace

void AppendMipChain(ByteLevels& levels, unsigned width, unsigned height, unsigned channels)
{
    AppendMipLevels(levels, width, height, channels);
}

void AppendMipChain(FloatLevels& levels, unsigned width, unsigned height, unsigned channels)
{
    AppendMipLevels(levels, width, height, channels);
}

namespace {

// Produces level 0 in exactly the requested shape, or an empty level on failure, which callers
// take as no data. The canvas itself is only read; resizing and colour conversion work on a
// temporary copy.
template <class T>
TextureLevel<T> CopyCanvasLevel(CCanvas& canvas, unsigned width, unsigned height, int interpolation,
                                bool toMonitor)
{
    TextureLevel<T> level;
    const unsigned channels = canvas.Channels();
    if (width == 0 || height == 0 || channels == 0 || canvas.ElemSize() != sizeof(T) || !canvas.HasPixels())
        return level;
    CCanvas* source = &canvas;
    std::unique_ptr<CCanvas> copy;
    // A canvas with a partial region of interest goes through the resize even when its full size
    // matches.
    const bool sameSize = canvas.ROIIsWholeImage() && canvas.Width() == width && canvas.Height() == height;
    // A monitor conversion forces a copy at equal size too, because it changes pixels in place and
    // the canvas belongs to the caller.
    if (toMonitor || !sameSize) {
        CCanvas* resized = nullptr;
        canvas.ResizeInto(&resized, width, height, interpolation, CNV_ASPECT_NONE);
        // Takes ownership, so the temporary is freed on each way out.
        copy.reset(resized);
        source = copy.get();
        if (source == nullptr)
            return level;
        // One- and two-channel canvases have no RGB to convert and pass through unchanged.
        if (toMonitor && (channels == 3 || channels == 4) && source->ElemSize() == 1)
            static_cast<CCanvasU8*>(source)->ConvertRGBColourProfile(kMonitorProfileTag,
                                                                     kRelativeColorimetric, nullptr);
    }
    // Anything but exactly the texture's shape would be copied past the level.
    if (source->ROIWidth() != width || source->ROIHeight() != height || source->Channels() != channels ||
        source->ElemSize() != sizeof(T) || !source->HasPixels())
        return level;
    const size_t rowElements = size_t(width) * channels;
    level.resize(rowElements * height);
    // The second argument is the row length in bytes: 8 RGBA float texels are 32 elements, so 128.
    source->CopyRawData(level.data(), rowElements * sizeof(T));
    return level;
}

}  // namespace

TextureLevel<uint8_t> CanvasLevel(CCanvas& canvas, unsigned width, unsigned height, int interpolation,
                                  bool toMonitor)
{
    return CopyCanvasLevel<uint8_t>(canvas, width, height, interpolation, toMonitor);
}

TextureLevel<float> CanvasFloatLevel(CCanvas& canvas, unsigned width, unsigned height, int interpolation)
{
    return CopyCanvasLevel<float>(canvas, width, height, interpolation, false);
}

CTextureBase* CreateCanvasTexture(CGLResourceManager* manager, const CShader* owner, unsigned index,
                                  const CDirtyStamp& stamp, CCanvas* canvas, int interpolation,
                                  unsigned maxSize, unsigned flags)
{
    // No texture is created here, so nothing gets filed in the slot.
    if (canvas == nullptr)
        return nullptr;
    // The luminance flag is forced on, so a one-channel canvas shows as grey rather than as alpha.
    if (canvas->ElemSize() == 1)
        return new CTexture(manager, owner, index, stamp, canvas, interpolation, maxSize,
                            flags | TEXTURE_LUMINANCE);
    // Any other element size goes to the float class, which is given no interpolation mode.
    return new CFloatTexture(manager, owner, index, stamp, canvas, maxSize, flags);
}

}  // namespace OrvalisSDK
