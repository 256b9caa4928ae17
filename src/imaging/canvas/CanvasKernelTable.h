#pragma once
// The 8-bit canvas's kernel table: one constant row of image primitives per channel count
// (1 to 4). CCanvasU8::m_kernels points at the row of its channel count; the row travels with
// the pixel memory. The 2-channel row holds only the allocator. An entry is a function or null.
// Argument pattern of every entry: pointers at a canvas's ROI origin (a channel pointer at that
// channel), row steps in bytes, roi = width and height in pixels. Contracts: imaging/kernels/*.h.

#include <cstdint>

#include "imaging/kernels/KernelTypes.h"
#include "imaging/kernels/NoiseKernels.h"

namespace OrvalisSDK {

struct CanvasKernelRowU8 {
    using u8 = std::uint8_t;
    using KSize = Kernels::KSize;
    using KPoint = Kernels::KPoint;
    using KRect = Kernels::KRect;

    // 0: pixel memory for width x height pixels, 32-byte aligned rows; *step = row step.
    //    Free with Kernels::FreeImage. Null and step 0 for an empty or too large image.
    u8* (*allocate)(int width, int height, int* step);
    // 1: whole src into dst at (left, top), the rest of dst by replicated edges (top before left).
    void (*copyReplicateBorder)(const u8* src, int srcStep, KSize srcSize, u8* dst, int dstStep,
                                KSize dstSize, int top, int left);
    // 2: uniform noise low..high added in place; *seed advanced.
    void (*addUniformNoise)(u8* dst, int step, KSize roi, u8 low, u8 high, std::uint32_t* seed);
    // 3: Gaussian noise (mean, deviation) added in place; *seed advanced.
    void (*addGaussianNoise)(u8* dst, int step, KSize roi, u8 mean, u8 deviation, std::uint32_t* seed);
    // 4: box mean over mask with anchor (reads the border around roi).
    void (*boxFilter)(const u8* src, int srcStep, u8* dst, int dstStep, KSize roi, KSize mask, KPoint anchor);
    // 5: fixed Gaussian, mask code 33 or 55 (reads the border).
    void (*gaussFilter)(const u8* src, int srcStep, u8* dst, int dstStep, KSize roi, int maskCode);
    // 6: integer kernel as a convolution, divided by divisor (reads the border).
    void (*filterInt)(const u8* src, int srcStep, u8* dst, int dstStep, KSize roi, const std::int32_t* kernel,
                      KSize kernelSize, KPoint anchor, int divisor);
    // 7: resample srcRect of the src image (src at the image origin) into dstRoi.
    void (*resize)(const u8* src, KSize srcSize, int srcStep, KRect srcRect, u8* dst, int dstStep,
                   KSize dstRoi, double xFactor, double yFactor, int interpolation);
    // 8: shear with shift: x' = x + xShear * y + xShift, y' = y + yShear * x + yShift.
    void (*shear)(const u8* src, KSize srcSize, int srcStep, KRect srcRect, u8* dst, int dstStep,
                  KRect dstRect, double xShear, double yShear, double xShift, double yShift,
                  int interpolation);
    // 9: mirror in place, axis 0 top-bottom, 1 left-right, 2 both.
    void (*mirror)(u8* dst, int step, KSize roi, int axis);
    // 10: alpha composition with constant alphas, types 0 over .. 5 plus.
    void (*alphaCompConst)(const u8* src1, int step1, u8 alpha1, const u8* src2, int step2, u8 alpha2,
                           u8* dst, int dstStep, KSize roi, int type);
    // 11: d = (d * (255 - w) + s * w) / 255.
    void (*blendImage)(const u8* src, int srcStep, u8* dst, int dstStep, KSize roi, u8 weight);
    // 12: 11 where the 1-channel mask is non-zero.
    void (*blendImageMasked)(const u8* src, int srcStep, u8* dst, int dstStep, KSize roi, u8 weight,
                             const u8* mask, int maskStep);
    // 13: d = (k * w + d * (255 - w)) / 255, colour[c] = k (N bytes).
    void (*blendColour)(const u8* colour, u8* dst, int dstStep, KSize roi, u8 weight);
    // 14: 13 where the mask is non-zero.
    void (*blendColourMasked)(const u8* colour, u8* dst, int dstStep, KSize roi, u8 weight, const u8* mask,
                              int maskStep);
    // 15: 11 with w the pixel's byte of a 1-channel weight image.
    void (*blendImageWeighted)(const u8* src, int srcStep, u8* dst, int dstStep, KSize roi, const u8* weights,
                               int weightStep);
    // 16: 13 with per-pixel weights.
    void (*blendColourWeighted)(const u8* colour, u8* dst, int dstStep, KSize roi, const u8* weights,
                                int weightStep);
    // 17: colour to grey, 0.299 / 0.587 / 0.114 (3 and 4 channels only; unused by the canvas).
    void (*colourToGrey)(const u8* src, int srcStep, u8* dst, int dstStep, KSize roi);
    // 18: dst = dst * src / 255 as (p + p / 256 + 1) / 256.
    void (*mulScale)(const u8* src, int srcStep, u8* dst, int dstStep, KSize roi);
    // 19: dst = ~dst.
    void (*bitNot)(u8* dst, int step, KSize roi);
    // 20: dst = dst & src.
    void (*bitAnd)(const u8* src, int srcStep, u8* dst, int dstStep, KSize roi);
    // 21: dst = saturate(dst + src), scale factor (0).
    void (*addSat)(const u8* src, int srcStep, u8* dst, int dstStep, KSize roi, int scaleFactor);
    // 22: dst = saturate(dst - src), scale factor (0).
    void (*subSat)(const u8* src, int srcStep, u8* dst, int dstStep, KSize roi, int scaleFactor);
    // 23: minimum over the non-zero mask cells (reads the border).
    void (*erode)(const u8* src, int srcStep, u8* dst, int dstStep, KSize roi, const u8* mask, KSize maskSize,
                  KPoint anchor);
    // 24: maximum over the non-zero mask cells (reads the border).
    void (*dilate)(const u8* src, int srcStep, u8* dst, int dstStep, KSize roi, const u8* mask,
                   KSize maskSize, KPoint anchor);
    // 25: 1-channel mask, 255 where src1 op src2 holds for every channel (ops 0..4), else 0.
    void (*compare)(const u8* src1, int step1, const u8* src2, int step2, u8* dst, int dstStep, KSize roi,
                    int op);
    // 26: one channel set to value (dst at that channel).
    void (*setChannel)(u8 value, u8* dst, int dstStep, KSize roi);
    // 27: copy.
    void (*copy)(const u8* src, int srcStep, u8* dst, int dstStep, KSize roi);
    // 28: copy where the 1-channel mask is non-zero.
    void (*copyMasked)(const u8* src, int srcStep, u8* dst, int dstStep, KSize roi, const u8* mask,
                       int maskStep);
    // 29: 1-channel plane into one channel (dst at that channel).
    void (*copyPlaneToChannel)(const u8* src, int srcStep, u8* dst, int dstStep, KSize roi);
    // 30: one channel (src at that channel) out to a 1-channel plane.
    void (*copyChannelToPlane)(const u8* src, int srcStep, u8* dst, int dstStep, KSize roi);
    // 31: 16-bit to byte (no canvas reaches it).
    void (*scaleU16ToU8)(const std::uint16_t* src, int srcStep, u8* dst, int dstStep, KSize roi);
    // 32: float to byte: <= lower 0, >= upper 255, else (v - lower) * 255 / (upper - lower) rounded
    //     half to even (the canvas passes -1, 1).
    void (*scaleF32ToU8)(const float* src, int srcStep, u8* dst, int dstStep, KSize roi, float lower,
                         float upper);
};

// Primitives the 8-bit operations call besides the table, per channel count. Rows for 1, 3
// and 4 channels are full unless noted; the 2-channel row holds only what the operations that
// work on 2-channel canvases use (mean2, mean3, minMax, applyLut, scaleByFactors,
// modulateFractalNoise).
struct CanvasDirectKernelsU8 {
    using u8 = std::uint8_t;
    using KSize = Kernels::KSize;

    // Every pixel becomes value[0..N-1].
    void (*setColour)(const u8* value, u8* dst, int dstStep, KSize roi);
    // Pixels whose 1-channel mask byte is non-zero become value.
    void (*setColourMasked)(const u8* value, u8* dst, int dstStep, KSize roi, const u8* mask, int maskStep);
    // dst = saturate(dst + value[c]) (scale factor 0).
    void (*addConst)(const u8* value, u8* dst, int step, KSize roi, int scaleFactor);
    // dst = saturate(dst - value[c]) (scale factor 0).
    void (*subConst)(const u8* value, u8* dst, int step, KSize roi, int scaleFactor);
    // dst = dst * value[c] / 255 as (p + p / 256 + 1) / 256.
    void (*mulConstScale)(const u8* value, u8* dst, int step, KSize roi);
    // 1-channel mask, 255 where src op value[c] holds for every channel (1 and 3 channels only).
    void (*compareConst)(const u8* src, int srcStep, const u8* value, u8* dst, int dstStep, KSize roi,
                         int op);
    // Histogram with evenly spaced levels per channel (see ArithmeticKernels.h).
    void (*histogramEven)(const u8* src, int step, KSize roi, std::int32_t* const* hist,
                          std::int32_t* const* levels, const int* nLevels, const int* lower,
                          const int* upper);
    // Threshold in place, op 0 raise below / 4 lower above; 4 channels leave the fourth alone.
    void (*threshold)(const u8* threshold, u8* dst, int step, KSize roi, int op);
    // Per-channel minimum and maximum (N bytes each).
    void (*minMax)(const u8* src, int step, KSize roi, u8* minOut, u8* maxOut);
    // Interleave N planes into one image (3 and 4 channels only).
    void (*interleavePlanes)(const u8* const* planes, const int* planeSteps, u8* dst, int dstStep, KSize roi);
    // dst = lut[dst] for every value.
    void (*applyLut)(const u8* lut256, u8* dst, int step, KSize roi);
    // dst = (dst + a) / 2, integer division.
    void (*mean2)(const u8* a, int aStep, u8* dst, int dstStep, KSize roi);
    // dst = (dst + a + b) / 3, integer division.
    void (*mean3)(const u8* a, int aStep, const u8* b, int bStep, u8* dst, int dstStep, KSize roi);
    // v = saturate(trunc(v * factors[x])) per pixel; factorsStep 0 reuses one row of factors.
    void (*scaleByFactors)(const float* factors, int factorsStep, u8* dst, int step, KSize roi);
    // Perlin modulation: v = saturate(trunc(v * FractalPerlinNoise(xm, ym, ...))), positions from
    // startMm in steps of xStepMm / yStepMm (sums of steps in float). Saturates, never wraps.
    void (*modulateFractalNoise)(u8* dst, int step, KSize roi, float xStepMm, float yStepMm, float startMm,
                                 const Kernels::SFractalNoise& params);
    // Erosion and dilation over a full mask of the ROI in place (image at its first pixel, roi
    // inside it), reading the image's own edge pixels; false where they cannot run (then the
    // row's erode and dilate over a bordered copy). Null for 2 channels.
    bool (*erodeRectInPlace)(u8* image, int step, KSize imageSize, Kernels::KRect roi, KSize mask,
                             Kernels::KPoint anchor);
    bool (*dilateRectInPlace)(u8* image, int step, KSize imageSize, Kernels::KRect roi, KSize mask,
                              Kernels::KPoint anchor);
};

class CanvasKernelTable {
public:
    // The row for 1 to 4 channels; null for any other count.
    static const CanvasKernelRowU8* RowU8(std::uint32_t channels);
    static const CanvasDirectKernelsU8* DirectU8(std::uint32_t channels);
};

}  // namespace OrvalisSDK
