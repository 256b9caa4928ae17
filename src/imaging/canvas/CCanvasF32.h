#pragma once
// CCanvasF32: the canvas with one 32-bit float per channel value, interleaved channels and
// 32-byte row steps. Height (relief) maps, the normal maps made from them, high-dynamic-range
// colour and the print shader's intermediate images live in float canvases. Values are plain
// floats throughout: nothing is saturated, clamped or rounded.
// Storage and copying live in CCanvasF32.cpp (paging in CCanvas); pixel, channel, noise,
// blend and arithmetic operations in CCanvasF32Ops.cpp; filters, resampling and geometry in
// CCanvasF32Filters.cpp; extremes, comparison statistics and the normal map in
// CCanvasF32Statistics.cpp; the HDR encodings and range packing in CCanvasF32Hdr.cpp; the
// canvas record in CCanvasF32Record.cpp. Every operation holds this canvas's lock and those
// of the other canvases it uses, all taken together in one fixed order (docs/locks.md).

#include "imaging/canvas/CCanvas.h"
#include "imaging/kernels/KernelTypes.h"

#include <cstddef>
#include <cstdint>

namespace OrvalisSDK {

class CCanvasU8;
struct CanvasKernelRowF32;
struct CanvasDirectKernelsF32;

class CCanvasF32 : public CCanvas {
public:
    CCanvasF32();
    // channels must be 1 to 4; another count or a size beyond the canvas limits leaves the
    // canvas without pixels (state 224). The content is not initialised.
    CCanvasF32(uint32_t width, uint32_t height, uint32_t channels);
    // Any canvas class: same width, height and channels and a copy of the whole image (bytes b
    // become 2b / 255 - 1), whatever the source's ROI. The physical size is the default
    // 1 x 1 mm, not the source's.
    explicit CCanvasF32(const CCanvas& source);
    CCanvasF32(const CCanvasF32& source);
    CCanvasF32& operator=(const CCanvasF32&) = delete;
    ~CCanvasF32() override;

    // --- storage (CCanvasF32.cpp) ---
    CCanvas* Clone() override;
    CCanvas* CloneEmptySized(uint32_t width, uint32_t height, uint32_t channels) override;
    CCanvas* CloneEmpty() override;
    // Reshapes to the source when both ROIs are whole images and the shapes differ; then
    // copies the ROI from a float source, or converts bytes b to 2b / 255 - 1. A source of
    // another channel count, or smaller than this ROI, is refused.
    void Copy(const CCanvas& source) override;
    const float* PixelF32(uint32_t x, uint32_t y, uint32_t channel) const override;
    float* PixelF32(uint32_t x, uint32_t y, uint32_t channel) override;
    const float* DataF32(uint32_t channel) const override;
    float* DataF32(uint32_t channel) override;

    // (Re)allocates to width x height x channels (kept when this canvas already owns pixels
    // of that shape); ROI the whole image. Returns whether the canvas now holds pixels (false
    // for a zero size, a channel count outside 1..4 and a size beyond the limits; the canvas
    // is then left empty).
    bool Allocate(uint32_t width, uint32_t height, uint32_t channels);
    // The whole source image into this canvas at (left, top), the rest of this ROI filled by
    // replicating the source's edge pixels. Refused unless the source is a float canvas of
    // this channel count and fits inside this ROI at that offset.
    void CopyWithBorder(const CCanvas& source, uint32_t left, uint32_t top);

    // --- pixels, channels, noise, blends, arithmetic (CCanvasF32Ops.cpp) ---
    CCanvasColour GetPixel(uint32_t x, uint32_t y) const override;
    void SetMaskedColour(const CCanvasColour& colour, const CCanvas& mask) override;
    void SetWholeColour(const CCanvasColour& colour) override;
    void SetPixel(uint32_t x, uint32_t y, const CCanvasColour& colour) override;
    void CopyWithMask(const CCanvas& source, const CCanvas& mask) override;
    void RepChannel(uint32_t channels, uint32_t channelMask) override;
    void GetChannel(uint32_t channel) override;
    CCanvas* ExtractChannel(uint32_t channel) override;
    void InsertChannel(const CCanvas& oneChannel, uint32_t channel) override;
    void CopyChannel(const CCanvas& from, uint32_t fromChannel, uint32_t toChannel) override;
    // The block's ROI goes to ROI pixel (x, y); false (nothing copied) for another element
    // size or channel count, negative offsets or a block that does not fit inside the ROI.
    bool MergeSubBlock(const CCanvas& block, int32_t x, int32_t y) override;
    // Adds noise low.red .. high.red. *seed is read, not advanced: the library's seed (0, also
    // for a null seed) reads the canvas library's random table from its start, any other seed
    // restarts the process-wide generator from it. The table's lock is held throughout.
    void AddUniformNoise(const CCanvasColour& low, const CCanvasColour& high, uint32_t* seed) override;
    void AddGaussianNoise(const CCanvasColour& mean, const CCanvasColour& deviation, uint32_t* seed) override;
    void ModulatePerlinNoise(float persistence, float wavelength, float lacunarity, float scale, int octaves,
                             float offset) override;
    void Shear(const CCanvas& source, int shift, int interpolation) override;
    void LerpToColourMasked(const CCanvasColour& colour, float t, const CCanvas& mask) override;
    void LerpToCanvasMasked(const CCanvas& source, float t, const CCanvas& mask) override;
    void LerpToColour(const CCanvasColour& colour, float t) override;
    void LerpToCanvas(const CCanvas& source, float t) override;
    bool LerpToColourWeighted(const CCanvasColour& colour, const CCanvas& weights) override;
    bool LerpToCanvasWeighted(const CCanvas& source, const CCanvas& weights) override;
    void AlphaComp(const CCanvas& other, float alphaA, float alphaB, int type) override;
    void Mean2(const CCanvas& a, const CCanvas& b) override;
    void Mean1(const CCanvas& a) override;
    void Scale(float factor) override;
    void AddColour(const CCanvasColour& colour) override;
    void AddCanvas(const CCanvas& other) override;
    void MultiplyColour(const CCanvasColour& colour) override;
    void MultiplyCanvas(const CCanvas& other) override;
    void SubColour(const CCanvasColour& colour) override;
    void SubCanvas(const CCanvas& other) override;
    void ColourToGrey(const float* coefs) override;
    // result: an 8-bit canvas, reduced to its channel 0 first, that covers this ROI.
    void CompareWithCanvas(CCanvas& result, const CCanvas& other, int op) override;
    // Compares every channel (1, 3 and 4 channels; nothing for 2).
    void CompareWithColour(CCanvas& result, const CCanvasColour& colour, int op) override;
    void Threshold(const CCanvasColour& colour, int op) override;
    void Not() override;
    void And(const CCanvas& other) override;
    void CopyRawData(void* dest, size_t destStep) override;
    void RunCanvasOp(CCanvasOp& op) override;

    // --- filters, resampling, geometry (CCanvasF32Filters.cpp) ---
    void GaussianFilter(int mask) override;
    void BoxFilter(uint32_t width, uint32_t height) override;
    void FilterKernel(uint32_t width, uint32_t height, const float* kernel) override;
    void FilterGivenKernel(uint32_t width, uint32_t height, const int32_t* kernel, int divisor) override;
    void Resize(uint32_t width, uint32_t height, int interpolation, int aspectMode) override;
    // *dest must be null on entry; an occupied destination is reported ("*dest == NULL") and
    // left as it is. Always a new, resampled canvas (also for an unchanged size); nothing for
    // 2 channels.
    void ResizeInto(CCanvas** dest, uint32_t width, uint32_t height, int interpolation,
                    int aspectMode) override;
    void Rotate90() override;
    void Rotate180() override;
    void Rotate270() override;
    void MirrorX() override;
    void MirrorY() override;
    void MirrorXY() override;
    void Dilate(uint32_t width, uint32_t height) override;
    void Erode(uint32_t width, uint32_t height) override;

    // --- statistics (CCanvasF32Statistics.cpp) ---
    void HistogramEven(int32_t* hist[], int32_t* levels[], int32_t nLevels[], int32_t lower[],
                       int32_t upper[]) override;
    void HistogramStretch() override;
    uint32_t StatisticalMode(CCanvasColour& first, CCanvasColour& second, CCanvasColour& third) override;
    void MinMax(CCanvasColour& min, CCanvasColour& max) override;
    void Min(float& result, uint32_t channelMask, bool skipZeros) override;
    void Max(float& result, uint32_t channelMask) override;
    void Range(float& min, float& max) override;
    float RootMeanSquareError(const CCanvas& other) override;
    // Per-channel extremes of the ROI (1, 3 and 4 channels; 2 channels are reported).
    void MinMaxColour(CCanvasColour& min, CCanvasColour& max);
    // A new normal map (caller owns) of this 1-channel height map: 3 channels (x, y, z) when
    // withZ is 1, else 2, each component stored as n * 0.5 + 0.5. Null for a map narrower or
    // lower than 2 pixels, or without pixels.
    CCanvasF32* HeightToNormalMap(int withZ);

    // --- record (CCanvasF32Record.cpp) ---
    void Save(CTgxBinaryArchive& archive) override;
    // Every header field is checked before anything is allocated or read for it; false for a
    // malformed or truncated record (archive errors included).
    bool Load(CTgxBinaryArchive& archive) override;

    // --- own virtual operations (CCanvasF32Hdr.cpp, ZeroPadBytes in CCanvasF32.cpp) ---
    // This 3-channel canvas's ROI into 8-bit mantissas (rgb, 3 channels) and exponents (e,
    // 1 channel), both at least this ROI's size. Negative components store 0; a pixel with a
    // non-finite component stores four zero bytes.
    virtual void CreateRGBandE(CCanvas& rgb, CCanvas& e);
    virtual void FromRGBE(const CCanvas& rgbe);
    // Components above 8 store 255; negative or non-finite ones store 0.
    virtual void CreateRGBandM(CCanvas& rgb, CCanvas& m);
    virtual void FromRGBM(const CCanvas& rgbm);
    // A new 8-bit canvas (caller owns) of log2(v / reference[c]) * scale[c] per value, held to
    // 0..255 (a code that is not a number stores 0). Null without both arrays.
    virtual CCanvasU8* CompressRange(const float* scale, const float* reference);
    virtual void ExpandRange(const CCanvas& packed, const float* scale, const float* reference);
    virtual void ZeroPadBytes();

    // A new 8-bit canvas (caller owns) of LogEncode(2v - 1) for every value.
    CCanvasU8* EncodeToU8();

protected:
    const char* TracePrefix() const override { return "F32: "; }
    // Sets the geometry and allocates through the kernel row of the channel count (the caller
    // has freed any owned pixels). A refused or failed allocation empties the canvas.
    bool AllocateStorage(uint32_t width, uint32_t height, uint32_t channels);
    // The reshape rule of Copy and CopyWithMask.
    void ReshapeTo(const CCanvas& source);
    // The whole image of a source of this canvas's shape into the whole image.
    void CopyImage(const CCanvas& source);
    // size pixels from src (the source's element type, its row step) to dst (this canvas).
    void CopyRegion(const CCanvas& source, uint8_t* dst, const uint8_t* src, Kernels::KSize size);
    // Channel c of the whole image into plane, a 1-channel float canvas of this size.
    void CopyChannelToPlane(uint32_t channel, CCanvasF32& plane) const;
    const CanvasKernelRowF32* KernelRow() const { return static_cast<const CanvasKernelRowF32*>(m_kernels); }
    // Null while the canvas is empty.
    const CanvasDirectKernelsF32* DirectKernels() const;
    // Whether other is a float canvas with pixels, of the given channel count, whose ROI is at
    // least this ROI's size.
    bool IsF32Operand(const CCanvas& other, uint32_t channels) const;
    // Whether mask is an 8-bit 1-channel canvas with pixels covering this ROI.
    bool IsByteMask(const CCanvas& mask) const;
};

}  // namespace OrvalisSDK
