#pragma once
// CCanvasU8: the canvas with one unsigned byte per channel value, interleaved channels
// and 32-byte row steps. Paging is CCanvas's; storage and copying live in CCanvasU8.cpp,
// the pixel/channel/arithmetic operations in CCanvasU8Ops.cpp, the record in CCanvasU8Record.cpp;
// filters, resampling and geometry in CCanvasU8Filters.cpp; statistics and dithering
// in CCanvasU8Statistics.cpp; the colour-managed operations in CCanvasU8Colour.cpp.
// Every operation holds this canvas's lock and those of the other canvases it uses, all
// taken together in one fixed order (docs/locks.md).

#include "imaging/canvas/CCanvas.h"

#include <cstddef>
#include <cstdint>

namespace OrvalisSDK {

class CCanvasF32;
class CProgressReporter;
struct CanvasKernelRowU8;
struct CanvasDirectKernelsU8;

class CCanvasU8 : public CCanvas {
public:
    CCanvasU8();
    // channels must be 1 to 4; a size beyond the canvas limits leaves the canvas
    // without pixels (state 224).
    CCanvasU8(uint32_t width, uint32_t height, uint32_t channels, int tag);
    // Any canvas class: same size, channels, tag and physical size, pixels by Copy.
    explicit CCanvasU8(const CCanvas& source);
    CCanvasU8(const CCanvasU8& source);
    CCanvasU8& operator=(const CCanvasU8&) = delete;
    ~CCanvasU8() override;

    // --- storage (CCanvasU8.cpp) ---
    CCanvas* Clone() override;
    CCanvas* CloneEmptySized(uint32_t width, uint32_t height, uint32_t channels) override;
    CCanvas* CloneEmpty() override;
    void Copy(const CCanvas& source) override;

    // (Re)allocates to width x height x channels (kept when this canvas already owns
    // pixels of that shape); ROI the whole image; a non-zero tag is stored. Returns
    // whether the canvas now holds pixels (false for a zero size, a channel count
    // outside 1..4 and a size beyond the limits; the canvas is then left empty).
    bool Allocate(uint32_t width, uint32_t height, uint32_t channels, int tag);
    // The whole source image into this canvas at (left, top), the rest of this ROI filled
    // by replicating the source's edge pixels. Refused when this canvas is smaller than
    // source + offset or the channel counts differ.
    void CopyWithBorder(const CCanvas& source, uint32_t left, uint32_t top);

    // --- pixels, channels, arithmetic (CCanvasU8Ops.cpp) ---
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
    bool CombineChannels(CCanvas* planes[], uint32_t count, const CCanvas* alpha,
                         const CColourProfile* profile,
                         int tag) override;  // Colour
    // The block's ROI goes to ROI pixel (x, y); false (nothing copied) for another
    // channel count, negative offsets or a block that does not fit inside the ROI.
    bool MergeSubBlock(const CCanvas& block, int32_t x, int32_t y) override;
    void AddUniformNoise(const CCanvasColour& low, const CCanvasColour& high, uint32_t* seed) override;
    void AddGaussianNoise(const CCanvasColour& mean, const CCanvasColour& deviation, uint32_t* seed) override;
    void ModulatePerlinNoise(float persistence, float wavelength, float lacunarity, float scale, int octaves,
                             float offset) override;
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
    void CompareWithCanvas(CCanvas& result, const CCanvas& other, int op) override;
    void CompareWithColour(CCanvas& result, const CCanvasColour& colour, int op) override;
    void Threshold(const CCanvasColour& colour, int op) override;
    void Not() override;
    void And(const CCanvas& other) override;
    void CopyRawData(void* dest, size_t destStep) override;
    void RunCanvasOp(CCanvasOp& op) override;
    const uint8_t* PixelU8(uint32_t x, uint32_t y, uint32_t channel) const override;
    uint8_t* PixelU8(uint32_t x, uint32_t y, uint32_t channel) override;
    const uint8_t* DataU8(uint32_t channel) const override;
    uint8_t* DataU8(uint32_t channel) override;

    // --- record (CCanvasU8Record.cpp) ---
    void Save(CTgxBinaryArchive& archive) override;
    bool Load(CTgxBinaryArchive& archive) override;

    // --- filters, resampling, geometry (CCanvasU8Filters.cpp) ---
    void GaussianFilter(int mask) override;
    void BoxFilter(uint32_t width, uint32_t height) override;
    void FilterKernel(uint32_t width, uint32_t height, const float* kernel) override;
    void FilterGivenKernel(uint32_t width, uint32_t height, const int32_t* kernel, int divisor) override;
    void Resize(uint32_t width, uint32_t height, int interpolation, int aspectMode) override;
    // *dest must be null on entry; an occupied destination is reported ("*dest == NULL")
    // and left as it is.
    void ResizeInto(CCanvas** dest, uint32_t width, uint32_t height, int interpolation,
                    int aspectMode) override;
    void Rotate90() override;
    void Rotate180() override;
    void Rotate270() override;
    void MirrorX() override;
    void MirrorY() override;
    void MirrorXY() override;
    void Shear(const CCanvas& source, int shift, int interpolation) override;
    void Dilate(uint32_t width, uint32_t height) override;
    void Erode(uint32_t width, uint32_t height) override;

    // --- statistics and dithering (CCanvasU8Statistics.cpp) ---
    void HistogramEven(int32_t* hist[], int32_t* levels[], int32_t nLevels[], int32_t lower[],
                       int32_t upper[]) override;
    void HistogramStretch() override;
    uint32_t StatisticalMode(CCanvasColour& first, CCanvasColour& second, CCanvasColour& third) override;
    void MinMax(CCanvasColour& min, CCanvasColour& max) override;
    void Min(float& result, uint32_t channelMask, bool skipZeros) override;
    void Max(float& result, uint32_t channelMask) override;
    void Range(float& min, float& max) override;
    float RootMeanSquareError(const CCanvas& other) override;
    void Dither(int levels) override;

    // --- own virtual operations ---
    virtual void LockedResize(uint32_t width, uint32_t height, int interpolation, int aspectMode);  // Filters
    virtual void ExtractColourDensity(const Colour& colour);                                        // Colour
    virtual bool IsBlank();  // Statistics
    virtual void MinMaxBytes(CCanvasColour& min, CCanvasColour& max, int& minX, int& minY, int& maxX,
                             int& maxY);  // Statistics
    // One channel of the region out as a plane: ROI height rows of ROI width bytes, destStep
    // bytes apart in dest (a buffer of destSize bytes). Reported and nothing written for a
    // channel the canvas does not have, a step shorter than a row, or a buffer too small.
    virtual void CopyRawDataPlanarChannel(void* dest, size_t destStep, uint32_t channel, size_t destSize);
    virtual void ExportMatchedData(void* dest, size_t destStep, const CColourProfile* destProfile);  // Colour
    // The region of a 3-channel (RGB) canvas as YUV 4:2:0 (Kernels::RgbToYuv420) into dest:
    // the Y plane (ROI width x ROI height bytes, rows ROI width apart), then the U plane and,
    // a quarter of the Y plane's size after it, the V plane (rows ROI width / 2 apart).
    // Reported and nothing written for another channel count or a destination smaller than
    // 1.5 x the region's pixel count.
    virtual void ExportYUVData(void* dest, size_t destSize);
    // Reallocates to width x height x channels and copies the interleaved rows, srcStep
    // bytes apart (srcStep must be at least width x channels). False when nothing was
    // imported (refused size or channel count, null source, short step).
    virtual bool ImportRawData(uint32_t width, uint32_t height, uint32_t channels, const uint8_t* src,
                               size_t srcStep, int tag);
    virtual void ImportMatchedData(uint32_t width, uint32_t height, uint32_t channels, const uint8_t* src,
                                   size_t srcStep, const CColourProfile* srcProfile, int tag);  // Colour
    // Copies ROI height rows of ROI width bytes, srcStep bytes apart in src (a buffer of
    // srcSize bytes), into one channel of the region. width and height are only traced: the
    // region decides what is copied. Reported and nothing copied for a channel the canvas
    // does not have, a step shorter than a row, or a buffer too small for the rows.
    virtual void ImportRawDataPlanarChannel(uint32_t width, uint32_t height, uint32_t channel,
                                            const uint8_t* src, size_t srcStep, size_t srcSize);
    virtual void ZeroPadBytes();
    virtual void SaveRecord(CTgxBinaryArchive& archive, CProgressReporter& reporter);
    // Reads a canvas record. Every header field is checked before anything is allocated
    // or read beyond it: a malformed record answers false. Archive read errors propagate.
    virtual bool LoadRecord(CTgxBinaryArchive& archive, CProgressReporter& reporter);
    virtual void FromCMYKSeparations(CCanvas* separations[], const int tags[], uint32_t count);  // Colour
    // For every ROI pixel, channel k < paletteChannels becomes
    // palette[paletteChannels * index + k]. paletteEntries is the number of entries the
    // palette holds: an index image with an index at or beyond it is refused whole.
    virtual void Depalettise(const CCanvas& index, const uint8_t* palette, uint32_t paletteChannels,
                             uint32_t paletteEntries);

    // A 3-channel canvas with a 1-channel alpha canvas of its size becomes 4-channel.
    void InsertAlpha(const CCanvas& alpha);
    // A new float canvas (caller owns) holding (LogDecode(b) + 1) / 2 for every byte b
    // (CCanvasU8Float.cpp).
    CCanvasF32* DecodeToF32();
    bool ConvertRGBColourProfile(int targetTag, int intent, const CColourProfile* sourceProfile);  // Colour

    // The byte run-length code of canvas records: decodes n bytes of in into out, which
    // holds capacity bytes. produced receives the bytes written. False when the output
    // would exceed capacity (nothing is written beyond it) or a run lacks its count.
    static bool DecodeByteRLE(uint8_t* out, size_t capacity, uint32_t& produced, const uint8_t* in,
                              uint32_t n);

protected:
    const char* TracePrefix() const override { return "U8: "; }
    // Sets the geometry and allocates through the kernel row of the channel count (the
    // caller has freed any owned pixels). A refused or failed allocation empties the canvas.
    bool AllocateStorage(uint32_t width, uint32_t height, uint32_t channels);
    // Whether a caller's plane of ROI-sized rows, step bytes apart in a buffer of size bytes,
    // can be read or written: reported (sizeReport for a short buffer) and false when not.
    bool PlaneFitsBuffer(const void* buffer, size_t step, size_t size, const char* sizeReport) const;
    // Channel c of the whole image into plane, a 1-channel canvas of this size.
    void CopyChannelToPlane(uint32_t channel, CCanvasU8& plane) const;
    // Row y of the whole image (null without pixels).
    uint8_t* RowAt(uint32_t y) const { return m_data ? m_data + size_t(y) * m_step : nullptr; }
    // The kernel row of this canvas's channel count (null while empty) and the primitives
    // the operations call besides the table (null while empty).
    const CanvasKernelRowU8* KernelRow() const { return static_cast<const CanvasKernelRowU8*>(m_kernels); }
    const CanvasDirectKernelsU8* DirectKernels() const;
};

}  // namespace OrvalisSDK
