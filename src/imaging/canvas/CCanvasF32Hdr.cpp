// CCanvasF32: the HDR colour encodings (shared exponent RGBE, range-compressed RGBM), the
// logarithmic range packing into bytes and the 8-bit log code of the whole canvas. These are
// plain per-pixel loops; every byte they store is held to 0..255 so that no out-of-range
// value lands on the far side of the scale.

#include "imaging/canvas/CCanvasF32.h"

#include "core/reporting/CLogging.h"
#include "imaging/canvas/CCanvasU8.h"
#include "imaging/canvas/LogEncoding.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace OrvalisSDK {

namespace {

// A code as a stored byte: truncated toward zero and held to 0..255; a NaN stores 0.
uint8_t CodeByte(float code)
{
    if (!(code > 0.0f))
        return 0;
    if (code >= 255.0f)
        return 255;
    return static_cast<uint8_t>(code);
}

bool AllFinite(const float* p)
{
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

float LargestOfThree(const float* p)
{
    const float m = p[1] > p[0] ? p[1] : p[0];
    return p[2] > m ? p[2] : m;
}

// 2^|n| by repeated squaring in float, inverted for a negative n.
float PowerOfTwo(int n)
{
    unsigned k = static_cast<unsigned>(n < 0 ? -n : n);
    float result = 1.0f;
    float base = 2.0f;
    while (k != 0) {
        if (k & 1u)
            result *= base;
        base *= base;
        k >>= 1;
    }
    return n < 0 ? 1.0f / result : result;
}

// The two 8-bit destinations of an HDR encoding: rgb (3 channels) and one more channel, each an
// 8-bit canvas covering the ROI of the 3-channel source.
bool CheckHdrTargets(const CCanvas& source, const CCanvas& rgb, const CCanvas& extra,
                     const char* extraChannels, const char* extraElem)
{
    const bool rgbChannels = QUEN_CHECK(rgb.Channels() == 3, "rgb->Channels() == 3");
    const bool extraOne = QUEN_CHECK(extra.Channels() == 1, extraChannels);
    const bool rgbBytes = QUEN_CHECK(rgb.ElemSize() == 1, "rgb->ElemSize() == 1");
    const bool extraBytes = QUEN_CHECK(extra.ElemSize() == 1, extraElem);
    const bool sourceChannels = QUEN_CHECK(source.Channels() == 3, "Channels() == 3");
    if (!rgbChannels || !extraOne || !rgbBytes || !extraBytes || !sourceChannels || !source.HasPixels())
        return false;
    // Destinations are not allocated here: one smaller than the ROI is refused, not overrun.
    auto covers = [&](const CCanvas& target) {
        return target.HasPixels() && target.ROIWidth() >= source.ROIWidth() &&
               target.ROIHeight() >= source.ROIHeight();
    };
    return QUEN_CHECK(covers(rgb) && covers(extra), "targets cover ROI");
}

// The 4-channel 8-bit source of a decoding.
bool IsFourChannelBytes(const CCanvas& source, const char* text)
{
    return QUEN_CHECK(source.Channels() == 4, text) && source.ElemSize() == 1 && source.HasPixels();
}

}  // namespace

void CCanvasF32::CreateRGBandE(CCanvas& rgb, CCanvas& e)
{
    CDataProxyLocker lock({this, &rgb, &e});
    Trace("CreateRGBandE");
    if (!CheckHdrTargets(*this, rgb, e, "e->Channels() == 1", "e->ElemSize() == 1"))
        return;
    for (uint32_t y = 0; y < m_roiHeight; ++y) {
        for (uint32_t x = 0; x < m_roiWidth; ++x) {
            const float* p = PixelF32(x, y, 0);
            uint8_t* out = rgb.PixelU8(x, y, 0);
            uint8_t* exponent = e.PixelU8(x, y, 0);
            out[0] = out[1] = out[2] = *exponent = 0;
            const float m = LargestOfThree(p);
            // A black pixel, or one that no exponent can describe, stores four zero bytes.
            if (!AllFinite(p) || double(m) < 1e-32)
                continue;
            int power = 0;
            const double f = std::frexp(double(m), &power);
            const float s = float(f) * 256.0f / m;
            for (int c = 0; c < 3; ++c)
                out[c] = CodeByte(s * p[c]);
            const int code = power + 128;
            *exponent = static_cast<uint8_t>(code > 255 ? 255 : code);
        }
    }
}

void CCanvasF32::FromRGBE(const CCanvas& rgbe)
{
    CDataProxyLocker lock({this, Proxy(rgbe)});
    Trace("FromRGBE");
    if (!IsFourChannelBytes(rgbe, "rgbe.Channels() == 4") || !Allocate(rgbe.ROIWidth(), rgbe.ROIHeight(), 3))
        return;
    for (uint32_t y = 0; y < m_height; ++y) {
        for (uint32_t x = 0; x < m_width; ++x) {
            const uint8_t* in = rgbe.PixelU8(x, y, 0);
            const float g = PowerOfTwo(int(in[3]) - 128);
            float* out = PixelF32(x, y, 0);
            for (int c = 0; c < 3; ++c)
                out[c] = float(in[c]) * g / 255.0f;
        }
    }
}

void CCanvasF32::CreateRGBandM(CCanvas& rgb, CCanvas& m)
{
    CDataProxyLocker lock({this, &rgb, &m});
    Trace("CreateRGBandM");
    if (!CheckHdrTargets(*this, rgb, m, "m->Channels() == 1", "m->ElemSize() == 1"))
        return;
    for (uint32_t y = 0; y < m_roiHeight; ++y) {
        for (uint32_t x = 0; x < m_roiWidth; ++x) {
            const float* p = PixelF32(x, y, 0);
            uint8_t* out = rgb.PixelU8(x, y, 0);
            uint8_t* multiplier = m.PixelU8(x, y, 0);
            out[0] = out[1] = out[2] = *multiplier = 0;
            if (!AllFinite(p) || double(LargestOfThree(p)) < 1e-32)
                continue;
            // Components above 8 hold at 255; negative ones (no real fourth root) store 0.
            for (int c = 0; c < 3; ++c)
                out[c] = CodeByte(255.0f * std::pow(p[c] * 0.125f, 0.25f));
            *multiplier = 255;
        }
    }
}

void CCanvasF32::FromRGBM(const CCanvas& rgbm)
{
    CDataProxyLocker lock({this, Proxy(rgbm)});
    Trace("FromRGBM");
    if (!IsFourChannelBytes(rgbm, "rgbm.Channels() == 4") || !Allocate(rgbm.ROIWidth(), rgbm.ROIHeight(), 3))
        return;
    for (uint32_t y = 0; y < m_height; ++y) {
        for (uint32_t x = 0; x < m_width; ++x) {
            const uint8_t* in = rgbm.PixelU8(x, y, 0);
            float* out = PixelF32(x, y, 0);
            for (int c = 0; c < 3; ++c)
                out[c] = 8.0f * std::pow(float(in[c]) / 255.0f, 4.0f);
        }
    }
}

CCanvasU8* CCanvasF32::CompressRange(const float* scale, const float* reference)
{
    CDataProxyLocker lock(this);
    Trace("CompressRange");
    if (!QUEN_ASSERT(scale != NULL && reference != NULL))
        return nullptr;
    auto packed = std::make_unique<CCanvasU8>();
    if (!m_data)
        return packed.release();
    if (!packed->Allocate(m_width, m_height, m_channels, 0))
        return nullptr;
    CDataProxyLocker packedLock(packed.get());
    // Pixels outside this ROI's extent get no code; they are 0 rather than undefined.
    for (uint32_t y = 0; y < m_height; ++y)
        std::memset(packed->PixelU8(0, y, 0), 0, size_t(m_width) * m_channels);
    const float log10Of2 = std::log10(2.0f);
    for (uint32_t c = 0; c < m_channels; ++c)
        for (uint32_t y = 0; y < m_roiHeight; ++y)
            for (uint32_t x = 0; x < m_roiWidth; ++x) {
                const float v = *PixelF32(x, y, c);
                *packed->PixelU8(x, y, c) = CodeByte(std::log10(v / reference[c]) * scale[c] / log10Of2);
            }
    return packed.release();
}

void CCanvasF32::ExpandRange(const CCanvas& packed, const float* scale, const float* reference)
{
    CDataProxyLocker lock({this, Proxy(packed)});
    Trace("ExpandRange");
    if (!QUEN_ASSERT(scale != NULL && reference != NULL) || packed.ElemSize() != 1 || !packed.HasPixels())
        return;
    if (!Allocate(packed.ROIWidth(), packed.ROIHeight(), packed.Channels()))
        return;
    for (uint32_t y = 0; y < m_height; ++y)
        for (uint32_t x = 0; x < m_width; ++x) {
            const uint8_t* in = packed.PixelU8(x, y, 0);
            float* out = PixelF32(x, y, 0);
            for (uint32_t c = 0; c < m_channels; ++c)
                out[c] = std::pow(2.0f, float(in[c]) / scale[c]) * reference[c];
        }
}

CCanvasU8* CCanvasF32::EncodeToU8()
{
    CDataProxyLocker lock(this);
    if (!m_data)
        return new CCanvasU8();
    auto codes = std::make_unique<CCanvasU8>(m_width, m_height, m_channels, 0);
    if (!codes->HasPixels())
        return nullptr;
    CDataProxyLocker codesLock(codes.get());
    const float* image = reinterpret_cast<const float*>(m_data);
    const size_t values = size_t(m_width) * m_channels;
    for (uint32_t y = 0; y < m_height; ++y) {
        const float* in = image + size_t(y) * (m_step / sizeof(float));
        uint8_t* out = codes->PixelU8(0, y, 0);
        for (size_t i = 0; i < values; ++i)
            out[i] = LogEncode(2.0f * in[i] - 1.0f);
    }
    return codes.release();
}

}  // namespace OrvalisSDK
