#pragma once
// The float canvas's kernel table: one constant row of image primitives per channel count
// (1 to 4), the float instantiations of the same kernel templates the 8-bit table uses.
// CCanvasF32::m_kernels points at the row of its channel count. The 2-channel row holds only
// the allocator. Argument pattern of every entry: pointers at a canvas's ROI origin (a channel
// pointer at that channel), row steps in bytes, roi = width and height in pixels.
// Contracts: imaging/kernels/*.h.

#include <cstdint>

#include "imaging/kernels/KernelTypes.h"
#include "imaging/kernels/NoiseKernels.h"

namespace OrvalisSDK {

struct CanvasKernelRowF32 {
    using u8 = std::uint8_t;
    using KSize = Kernels::KSize;
    using KPoint = Kernels::KPoint;
    using KRect = Kernels::KRect;

    // 0: pixel memory for width x height pixels, 32-byte aligned rows; *step = row step.
    //    Free with Kernels::FreeImage. Null and step 0 for an empty or too large image.
    float* (*allocate)(int width, int height, int* step);
    // 1: whole src into dst at (left, top), the rest of dst by replicated edges (top before left).
    void (*copyReplicateBorder)(const float* src, int srcStep, KSize srcSize, float* dst, int dstStep,
                                KSize dstSize, int top, int left);
    // 2: uniform noise in place (no float operation uses it: the canvas draws its own).
    void (*addUniformNoise)(float* dst, int step, KSize roi, float low, float high, std::uint32_t* seed);
    // 3: Gaussian noise (mean, deviation) added in place; *seed advanced.
    void (*addGaussianNoise)(float* dst, int step, KSize roi, float mean, float deviation,
                             std::uint32_t* seed);
    // 4: box mean over mask with anchor (reads the border around roi).
    void (*boxFilter)(const float* src, int srcStep, float* dst, int dstStep, KSize roi, KSize mask,
                      KPoint anchor);
    // 5: fixed Gaussian, mask code 33 or 55 (reads the border).
    void (*gaussFilter)(const float* src, int srcStep, float* dst, int dstStep, KSize roi, int maskCode);
    // 6: float kernel as a convolution (reads the border).
    void (*filterFloat)(const float* src, int srcStep, float* dst, int dstStep, KSize roi,
                        const float* kernel, KSize kernelSize, KPoint anchor);
    // 7: resample srcRect of the src image (src at the image origin) into dstRoi.
    void (*resize)(const float* src, KSize srcSize, int srcStep, KRect srcRect, float* dst, int dstStep,
                   KSize dstRoi, double xFactor, double yFactor, int interpolation);
    // 8: shear (no float operation uses it).
    void (*shear)(const float* src, KSize srcSize, int srcStep, KRect srcRect, float* dst, int dstStep,
                  KRect dstRect, double xShear, double yShear, double xShift, double yShift,
                  int interpolation);
    // 9: dst = dst + src (scale factor 0).
    void (*add)(const float* src, int srcStep, float* dst, int dstStep, KSize roi, int scaleFactor);
    // 10: dst = dst - src (scale factor 0).
    void (*sub)(const float* src, int srcStep, float* dst, int dstStep, KSize roi, int scaleFactor);
    // 11: c0 * red + c1 * green + c2 * blue into a 1-channel image (3 and 4 channels only).
    void (*colourToGrey)(const float* src, int srcStep, float* dst, int dstStep, KSize roi,
                         const float* coefficients);
    // 12: dst = dst * src.
    void (*mul)(const float* src, int srcStep, float* dst, int dstStep, KSize roi);
    // 13: minimum over the non-zero mask cells (reads the border).
    void (*erode)(const float* src, int srcStep, float* dst, int dstStep, KSize roi, const u8* mask,
                  KSize maskSize, KPoint anchor);
    // 14: maximum over the non-zero mask cells (reads the border).
    void (*dilate)(const float* src, int srcStep, float* dst, int dstStep, KSize roi, const u8* mask,
                   KSize maskSize, KPoint anchor);
    // 15: 1-channel byte mask, 255 where src1 op src2 holds for every channel (ops 0..4), else 0.
    void (*compare)(const float* src1, int step1, const float* src2, int step2, u8* dst, int dstStep,
                    KSize roi, int op);
    // 16: copy.
    void (*copy)(const float* src, int srcStep, float* dst, int dstStep, KSize roi);
    // 17: copy where the 1-channel byte mask is non-zero.
    void (*copyMasked)(const float* src, int srcStep, float* dst, int dstStep, KSize roi, const u8* mask,
                       int maskStep);
    // 18: 1-channel plane into one channel (dst at that channel).
    void (*copyPlaneToChannel)(const float* src, int srcStep, float* dst, int dstStep, KSize roi);
    // 19: one channel (src at that channel) out to a 1-channel plane.
    void (*copyChannelToPlane)(const float* src, int srcStep, float* dst, int dstStep, KSize roi);
    // 20: byte to float, lower + b * (upper - lower) / 255 (the canvas passes -1, 1).
    void (*scaleU8ToF32)(const u8* src, int srcStep, float* dst, int dstStep, KSize roi, float lower,
                         float upper);
    // 21: from 2-byte elements. No canvas class has them, so the entry stays empty.
    void (*convertU16)(const std::uint16_t* src, int srcStep, float* dst, int dstStep, KSize roi);
};

// Primitives the float operations call besides the table, per channel count. Every row is
// full except that compareConst is missing for 2 channels; the operations themselves decide
// which of them a 2-channel canvas may use.
struct CanvasDirectKernelsF32 {
    using u8 = std::uint8_t;
    using KSize = Kernels::KSize;

    void (*setColour)(const float* value, float* dst, int dstStep, KSize roi);
    void (*setColourMasked)(const float* value, float* dst, int dstStep, KSize roi, const u8* mask,
                            int maskStep);
    void (*addConst)(const float* value, float* dst, int step, KSize roi, int scaleFactor);
    void (*subConst)(const float* value, float* dst, int step, KSize roi, int scaleFactor);
    void (*mulConst)(const float* value, float* dst, int step, KSize roi);
    // 1-channel byte mask, 255 where src op value[c] holds for every channel.
    void (*compareConst)(const float* src, int srcStep, const float* value, u8* dst, int dstStep, KSize roi,
                         int op);
    // Op 0 raises values below the threshold, 4 lowers values above; a fourth channel is left alone.
    void (*threshold)(const float* threshold, float* dst, int step, KSize roi, int op);
    void (*minMax)(const float* src, int step, KSize roi, float* minOut, float* maxOut);
    void (*mirror)(float* dst, int step, KSize roi, int axis);
    void (*rotate90)(const float* src, int srcStep, KSize srcSize, float* dst, int dstStep, bool clockwise);
    // d = t * s + (1 - t) * d, everywhere or where the mask byte is non-zero.
    void (*lerp)(const float* src, int srcStep, float* dst, int dstStep, KSize roi, float t);
    void (*lerpMasked)(const float* src, int srcStep, float* dst, int dstStep, KSize roi, float t,
                       const u8* mask, int maskStep);
    // d = (w * s + (255 - w) * d) / 255 with w the pixel's weight byte.
    void (*blendImageWeighted)(const float* src, int srcStep, float* dst, int dstStep, KSize roi,
                               const u8* weights, int weightStep);
    void (*blendColourWeighted)(const float* colour, float* dst, int dstStep, KSize roi, const u8* weights,
                                int weightStep);
    // dst = (a + dst + b) / 3.
    void (*mean3)(const float* a, int aStep, const float* b, int bStep, float* dst, int dstStep, KSize roi);
    void (*modulateFractalNoise)(float* dst, int step, KSize roi, float xStepMm, float yStepMm, float startMm,
                                 const Kernels::SFractalNoise& params);
    // Byte to float as table entry 20, for every channel count (copies from 8-bit canvases).
    void (*scaleU8ToF32)(const u8* src, int srcStep, float* dst, int dstStep, KSize roi, float lower,
                         float upper);
    // Erosion and dilation over a full mask of the ROI in place (image at its first pixel, roi
    // inside it), reading the image's own edge pixels; false where they cannot run (then the
    // row's erode and dilate over a bordered copy).
    bool (*erodeRectInPlace)(float* image, int step, KSize imageSize, Kernels::KRect roi, KSize mask,
                             Kernels::KPoint anchor);
    bool (*dilateRectInPlace)(float* image, int step, KSize imageSize, Kernels::KRect roi, KSize mask,
                              Kernels::KPoint anchor);
    // The fixed Gaussian (mask code 33 or 55) of the ROI in place, the same way; false where it
    // cannot run (then the row's gaussFilter over a bordered copy).
    bool (*gaussInPlace)(float* image, int step, KSize imageSize, Kernels::KRect roi, int maskCode);
};

// One channel of an NS-channel float image into one channel of an ND-channel one.
using ChannelCopyF32 = void (*)(const float* src, int srcStep, float* dst, int dstStep, Kernels::KSize roi);

class CCanvasF32KernelTable {
public:
    // The row for 1 to 4 channels; null for any other count.
    static const CanvasKernelRowF32* Row(std::uint32_t channels);
    static const CanvasDirectKernelsF32* Direct(std::uint32_t channels);
    // Null unless both counts are 1 to 4.
    static ChannelCopyF32 ChannelCopier(std::uint32_t sourceChannels, std::uint32_t destChannels);
};

}  // namespace OrvalisSDK
