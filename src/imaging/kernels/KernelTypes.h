#pragma once
// Shared vocabulary of the image kernels: sizes, rectangles, codes and row addressing.
// Every kernel takes raw pixel pointers at a region's origin plus a row step in BYTES;
// elements of a pixel are interleaved (channel c of pixel x is element x * N + c).

#include <cstddef>
#include <cstdint>

namespace OrvalisSDK {
namespace Kernels {

struct KSize {
    int width = 0;
    int height = 0;
};

struct KPoint {
    int x = 0;
    int y = 0;
};

struct KRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Resampling and shear interpolation codes.
enum EInterpolation : int {
    kInterNearest = 1,
    kInterLinear = 2,
    kInterCubic = 4,
    kInterSuper = 8,
};

// Comparison operators: 255 where "a op b" holds for every channel, else 0.
enum ECompareOp : int {
    kCmpLess = 0,
    kCmpLessEq = 1,
    kCmpEq = 2,
    kCmpGreaterEq = 3,
    kCmpGreater = 4,
};

// Threshold operators of ThresholdInPlace (any other code changes nothing).
enum EThresholdOp : int {
    kThreshRaiseBelow = 0,  // values below the threshold become the threshold
    kThreshLowerAbove = 4,  // values above the threshold become the threshold
};

// Mirror axes.
enum EMirrorAxis : int {
    kMirrorTopBottom = 0,
    kMirrorLeftRight = 1,
    kMirrorBoth = 2,
};

// Alpha composition types (constant alphas).
enum EAlphaCompType : int {
    kAlphaOver = 0,
    kAlphaIn = 1,
    kAlphaOut = 2,
    kAlphaAtop = 3,
    kAlphaXor = 4,
    kAlphaPlus = 5,
};

// Fixed Gaussian mask codes.
enum EGaussMask : int {
    kGauss3x3 = 33,
    kGauss5x5 = 55,
};

// Address of row y of an image whose rows are `step` bytes apart.
template <typename T>
inline T* RowAt(T* base, int step, int y)
{
    return reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(base) +
                                static_cast<std::ptrdiff_t>(step) * y);
}
template <typename T>
inline const T* RowAt(const T* base, int step, int y)
{
    return reinterpret_cast<const T*>(reinterpret_cast<const unsigned char*>(base) +
                                      static_cast<std::ptrdiff_t>(step) * y);
}

// True when a region has something to do (width and height both positive).
inline bool HasArea(KSize s)
{
    return s.width > 0 && s.height > 0;
}

}  // namespace Kernels
}  // namespace OrvalisSDK
