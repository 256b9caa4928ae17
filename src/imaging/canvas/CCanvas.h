#pragma once
// CCanvas: the abstract raster image shared by the 8-bit and float canvases.
// It fixes the geometry every canvas has, the pixel address rule, the storage members
// (pixel memory owned by the canvas unless handed over with TakeData) and the list of
// virtual operations every concrete canvas implements. Canvases travel through CPtr.

#include "core/memory/CDataProxy.h"
#include "core/memory/CPtr.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace OrvalisSDK {

class CCanvas;
class CColourProfile;
class CTgxBinaryArchive;
class Colour;

// Colour argument and result of canvas operations: four floats, nominally 0..1.
struct CCanvasColour {
    float m_red = 0.0f;
    float m_green = 0.0f;
    float m_blue = 0.0f;
    float m_alpha = 1.0f;

    CCanvasColour() = default;
    CCanvasColour(float red, float green, float blue, float alpha)
        : m_red(red), m_green(green), m_blue(blue), m_alpha(alpha)
    {}
    explicit CCanvasColour(const Colour& colour);

    static CCanvasColour FromBytes(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);

    // The first n components from bytes (each / 255) or floats; missing colour
    // components become 0 and a missing alpha 1.
    void FromU8Pixel(const uint8_t* bytes, uint32_t n);
    void FromF32Pixel(const float* values, uint32_t n);
    // The first n components as bytes (component * 255 + 0.5, truncated; callers keep
    // components in 0..1) or floats.
    void ToU8Pixel(uint8_t* bytes, uint32_t n) const;
    void ToF32Pixel(float* values, uint32_t n) const;

    bool operator==(const CCanvasColour& other) const;
    bool operator!=(const CCanvasColour& other) const { return !(*this == other); }
};

// Keeps a canvas locked (and resident) for as long as any CPtr to it lives.
class CCanvasDataAccessor {
public:
    CCanvasDataAccessor(CCanvas* writable, const CCanvas& canvas);
    ~CCanvasDataAccessor();
    CCanvasDataAccessor(const CCanvasDataAccessor&) = delete;
    CCanvasDataAccessor& operator=(const CCanvasDataAccessor&) = delete;

    CCanvas* m_writable;  // null for read access
    const CCanvas* m_canvas;
    CDataProxyLocker m_lock;
};

// Per-pixel callback of RunCanvasOp; a canvas calls the overload of its element type
// once per pixel of its region of interest, with the pixel centre in millimetres.
class CCanvasOp {
public:
    virtual ~CCanvasOp() = default;
    virtual void Apply(uint8_t* pixel, uint32_t channels, uint32_t x, uint32_t y, float xMm, float yMm);
    virtual void Apply(float* pixel, uint32_t channels, uint32_t x, uint32_t y, float xMm, float yMm);
};

// Compare operators of CompareWithCanvas, CompareWithColour and Threshold.
enum ECanvasCompareOp {
    CNV_CMPOP_LT = 0,
    CNV_CMPOP_LE = 1,
    CNV_CMPOP_EQ = 2,
    CNV_CMPOP_GE = 3,
    CNV_CMPOP_GT = 4,
    CNV_CMPOP_NEQ = 5
};

// Interpolation codes of the resampling operations.
enum ECanvasInterpolation {
    CNV_INTERP_NEAREST = 1,
    CNV_INTERP_LINEAR = 2,
    CNV_INTERP_CUBIC = 4,
    CNV_INTERP_SUPER = 8
};

// Aspect modes of FitAspect.
enum ECanvasAspect {
    CNV_ASPECT_NONE = 0,
    CNV_ASPECT_FIT = 1,
    CNV_ASPECT_HEIGHT_FROM_WIDTH = 2,
    CNV_ASPECT_WIDTH_FROM_HEIGHT = 3
};

class CCanvas : public CDataProxy {
public:
    // The marker of an unused trace value.
    static constexpr float kNoTraceValue = -99.9f;
    // Size limits: a canvas whose sides or byte count would exceed these is refused
    // (its allocation fails cleanly, leaving no pixels) rather than wrapped.
    static constexpr uint32_t kMaxDimension = 1u << 18;
    static constexpr size_t kMaxBytes = size_t(1) << 31;
    // Row alignment of every canvas allocation.
    static constexpr size_t kRowAlignment = 32;

    // Row step and byte count of a width x height x channels x elemSize image with
    // 32-byte row steps; false (and 0, 0) when the size exceeds the limits. A width or
    // height of 0 gives step 0 and 0 bytes, and is valid.
    static bool CheckedLayout(uint64_t width, uint64_t height, uint64_t channels, uint64_t elemSize,
                              size_t& step, size_t& bytes);

    ~CCanvas() override;

    // --- virtual operations, in the order every canvas class implements them ---
    // Paging is the same for every element type (the pixel memory is packed as bytes), so
    // the base implements it.
    bool Compress() override;
    bool Decompress() override;
    size_t MemorySize() override;
    size_t DataSize() override;
    virtual void Trace(const char* name, float a = kNoTraceValue, float b = kNoTraceValue,
                       float c = kNoTraceValue) const;
    virtual CCanvas* Clone() = 0;
    virtual CCanvas* CloneEmptySized(uint32_t width, uint32_t height, uint32_t channels) = 0;
    virtual CCanvas* CloneEmpty() = 0;
    virtual void SetColourProfile(int tag);
    virtual int ColourProfile() const;
    virtual CCanvasColour GetPixel(uint32_t x, uint32_t y) const = 0;
    virtual void SetMaskedColour(const CCanvasColour& colour, const CCanvas& mask) = 0;
    virtual void SetWholeColour(const CCanvasColour& colour) = 0;
    virtual void SetPixel(uint32_t x, uint32_t y, const CCanvasColour& colour) = 0;
    virtual void CopyWithMask(const CCanvas& source, const CCanvas& mask) = 0;
    virtual void Copy(const CCanvas& source) = 0;
    virtual void RepChannel(uint32_t channels, uint32_t channelMask) = 0;
    virtual void GetChannel(uint32_t channel) = 0;
    virtual CCanvas* ExtractChannel(uint32_t channel) = 0;
    virtual void InsertChannel(const CCanvas& oneChannel, uint32_t channel) = 0;
    virtual void CopyChannel(const CCanvas& from, uint32_t fromChannel, uint32_t toChannel) = 0;
    // Planes to one colour image; the base reports "0" and answers false until a class
    // provides the colour-managed assembly.
    virtual bool CombineChannels(CCanvas* planes[], uint32_t count, const CCanvas* alpha,
                                 const CColourProfile* profile, int tag);
    virtual bool MergeSubBlock(const CCanvas& block, int32_t x, int32_t y) = 0;
    virtual void AddUniformNoise(const CCanvasColour& low, const CCanvasColour& high, uint32_t* seed) = 0;
    virtual void AddGaussianNoise(const CCanvasColour& mean, const CCanvasColour& deviation,
                                  uint32_t* seed) = 0;
    virtual void ModulatePerlinNoise(float persistence, float wavelength, float lacunarity, float scale,
                                     int octaves, float offset);
    virtual void GaussianFilter(int mask) = 0;
    virtual void BoxFilter(uint32_t width, uint32_t height) = 0;
    virtual void FilterKernel(uint32_t width, uint32_t height, const float* kernel) = 0;
    virtual void FilterGivenKernel(uint32_t width, uint32_t height, const int32_t* kernel, int divisor) = 0;
    virtual void SetInterpolation(int code);
    virtual void ClearInterpolation();
    virtual void Resize(uint32_t width, uint32_t height, int interpolation, int aspectMode) = 0;
    virtual void ResizeInto(CCanvas** dest, uint32_t width, uint32_t height, int interpolation,
                            int aspectMode) = 0;
    virtual void Rotate90() = 0;
    virtual void Rotate180() = 0;
    virtual void Rotate270() = 0;
    virtual void MirrorX() = 0;
    virtual void MirrorY() = 0;
    virtual void MirrorXY() = 0;
    virtual void Shear(const CCanvas& source, int shift, int interpolation) = 0;
    virtual void LerpToColourMasked(const CCanvasColour& colour, float t, const CCanvas& mask) = 0;
    virtual void LerpToCanvasMasked(const CCanvas& source, float t, const CCanvas& mask) = 0;
    virtual void LerpToColour(const CCanvasColour& colour, float t) = 0;
    virtual void LerpToCanvas(const CCanvas& source, float t) = 0;
    virtual bool LerpToColourWeighted(const CCanvasColour& colour, const CCanvas& weights) = 0;
    virtual bool LerpToCanvasWeighted(const CCanvas& source, const CCanvas& weights) = 0;
    virtual void AlphaComp(const CCanvas& other, float alphaA, float alphaB, int type) = 0;
    virtual void Mean2(const CCanvas& a, const CCanvas& b) = 0;
    virtual void Mean1(const CCanvas& a) = 0;
    virtual void Scale(float factor) = 0;
    virtual void AddColour(const CCanvasColour& colour) = 0;
    virtual void AddCanvas(const CCanvas& other) = 0;
    virtual void MultiplyColour(const CCanvasColour& colour) = 0;
    virtual void MultiplyCanvas(const CCanvas& other) = 0;
    virtual void SubColour(const CCanvasColour& colour) = 0;
    virtual void SubCanvas(const CCanvas& other) = 0;
    virtual void ColourToGrey(const float* coefs) = 0;
    virtual void CompareWithCanvas(CCanvas& result, const CCanvas& other, int op) = 0;
    virtual void CompareWithColour(CCanvas& result, const CCanvasColour& colour, int op) = 0;
    virtual void Threshold(const CCanvasColour& colour, int op) = 0;
    virtual void Not() = 0;
    virtual void And(const CCanvas& other) = 0;
    virtual void Dilate(uint32_t width, uint32_t height) = 0;
    virtual void Erode(uint32_t width, uint32_t height) = 0;
    virtual void HistogramEven(int32_t* hist[], int32_t* levels[], int32_t nLevels[], int32_t lower[],
                               int32_t upper[]) = 0;
    virtual void HistogramStretch() = 0;
    virtual uint32_t StatisticalMode(CCanvasColour& first, CCanvasColour& second, CCanvasColour& third) = 0;
    virtual void MinMax(CCanvasColour& min, CCanvasColour& max) = 0;
    virtual void Min(float& result, uint32_t channelMask, bool skipZeros) = 0;
    virtual void Max(float& result, uint32_t channelMask) = 0;
    virtual void Range(float& min, float& max) = 0;
    virtual float RootMeanSquareError(const CCanvas& other) = 0;
    virtual void Dither(int levels);
    virtual void CopyRawData(void* dest, size_t destStep) = 0;
    virtual void RunCanvasOp(CCanvasOp& op) = 0;
    virtual size_t AllocationSize();
    virtual void Save(CTgxBinaryArchive& archive) = 0;
    virtual bool Load(CTgxBinaryArchive& archive) = 0;
    virtual CPtr<CCanvasDataAccessor> ReadAccessor() const;
    virtual CPtr<CCanvasDataAccessor> WriteAccessor();
    virtual const uint8_t* PixelU8(uint32_t x, uint32_t y, uint32_t channel) const;
    virtual uint8_t* PixelU8(uint32_t x, uint32_t y, uint32_t channel);
    virtual const uint8_t* DataU8(uint32_t channel) const;
    virtual uint8_t* DataU8(uint32_t channel);
    virtual const int16_t* PixelS16(uint32_t x, uint32_t y, uint32_t channel) const;
    virtual int16_t* PixelS16(uint32_t x, uint32_t y, uint32_t channel);
    virtual const int16_t* DataS16(uint32_t channel) const;
    virtual int16_t* DataS16(uint32_t channel);
    virtual const float* PixelF32(uint32_t x, uint32_t y, uint32_t channel) const;
    virtual float* PixelF32(uint32_t x, uint32_t y, uint32_t channel);
    virtual const float* DataF32(uint32_t channel) const;
    virtual float* DataF32(uint32_t channel);

    // --- geometry ---
    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    uint32_t Channels() const { return m_channels; }
    uint32_t ElemSize() const { return m_elemSize; }
    size_t Step() const { return m_step; }
    int32_t ROIX() const { return m_roiX; }
    int32_t ROIY() const { return m_roiY; }
    uint32_t ROIWidth() const { return m_roiWidth; }
    uint32_t ROIHeight() const { return m_roiHeight; }
    bool ROIIsWholeImage() const;
    bool HasPixels() const { return m_data != nullptr; }
    bool OwnsData() const { return m_ownsData; }

    // Copies size, element size, channels, step, ROI, physical size, tag and both
    // interpolation members; nothing when other is this canvas.
    void CopyGeometry(const CCanvas& other);
    // The ROI must stay inside the image: a region that leaves it is reported
    // ("ROI inside image") and not set.
    void SetROIOrigin(int32_t x, int32_t y);
    void SetROI(int32_t x, int32_t y, uint32_t width, uint32_t height);
    void SetPhysicalSize(float widthMm, float heightMm);
    float PhysicalWidth() const { return m_physWidthMm; }
    float PhysicalHeight() const { return m_physHeightMm; }
    void PixelsPerMm(float& x, float& y) const;
    int EffectiveInterpolation(const int& requested) const;
    // Adapts width and height to the aspect of w0 x h0 (modes of ECanvasAspect); nothing
    // when either pointer is null. A source without an aspect (width 0) leaves both alone.
    static void FitAspect(uint32_t w0, uint32_t h0, uint32_t* width, uint32_t* height, int mode);

    // --- storage ---
    // Frees owned pixel memory; m_ownsData is left as it was.
    void FreeData();
    // Takes over other's pixels and geometry (its own physical size kept); other no
    // longer owns them. Canvases of different element sizes are refused.
    void TakeData(CCanvas& other);
    // Every pixel (x, y) of the whole image with (x / cell + y / cell) odd has its first
    // min(channels, 3) channels multiplied by factor; cell 0 does nothing.
    void DarkenCheckerboard(float factor, uint32_t cellSize);

protected:
    // Empty canvas of the given element size; the concrete constructors call it.
    explicit CCanvas(uint32_t elemSize);
    CCanvas(uint32_t width, uint32_t height, uint32_t elemSize, uint32_t channels, int tag);

    // "U8: " or "F32: ": the class prefix of the trace text.
    virtual const char* TracePrefix() const = 0;
    // Frees a block from the canvas allocator.
    static void FreePixels(uint8_t* data);
    // Sets the geometry and allocates width x height x channels elements of this canvas's
    // element size (the caller has freed any owned pixels). kernels is the class's kernel row
    // for that channel count, null when the count is refused. A refused or failed allocation
    // empties the canvas. Returns whether the canvas now holds pixels.
    bool AllocatePixelStorage(uint32_t width, uint32_t height, uint32_t channels, const void* kernels);
    // No pixels, no size, no channels.
    void MakeEmpty();
    // The destructors' part: owned pixels freed directly (nobody else can hold the canvas
    // then, and a packed canvas is not paged in to be freed).
    void ReleaseStorageForDestruction();
    // Zeroes the bytes between each row's last pixel and the next row (whole image).
    void ZeroRowPadding();
    // The first byte of another canvas's pixel memory (its image origin, not its ROI).
    static uint8_t* ImageOrigin(const CCanvas& canvas) { return canvas.m_data; }
    // The lock target of another canvas passed by const reference (the lock is not
    // part of the canvas's value).
    static CDataProxy* Proxy(const CCanvas& canvas) { return const_cast<CCanvas*>(&canvas); }
    // Whether other's ROI is at least this canvas's ROI size, so a kernel over this ROI
    // stays inside other's pixels.
    bool Covers(const CCanvas& other) const;
    // Address of channel c of ROI pixel (x, y), by the interleaved address rule.
    uint8_t* Address(uint32_t x, uint32_t y, uint32_t channel) const;

    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_elemSize = 1;
    uint32_t m_channels = 0;
    size_t m_step = 0;
    int32_t m_roiX = 0;
    int32_t m_roiY = 0;
    uint32_t m_roiWidth = 0;
    uint32_t m_roiHeight = 0;
    int32_t m_colourProfile = 0;
    float m_physWidthMm = 1.0f;
    float m_physHeightMm = 1.0f;
    bool m_interpolationSet = false;
    int32_t m_interpolation = CNV_INTERP_LINEAR;

    // Storage (shared by the concrete classes).
    bool m_ownsData = false;
    uint8_t* m_data = nullptr;
    size_t m_dataSize = 0;
    std::vector<uint8_t> m_packed;
    const void* m_kernels = nullptr;  // the class's kernel row for m_channels
};

}  // namespace OrvalisSDK
