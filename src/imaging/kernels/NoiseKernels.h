#pragma once
// Noise added in place, and modulation by fractal Perlin noise. Conventions as in PixelKernels.h.
// The noise generators are our own and deterministic: the same *seed gives the same noise on
// every machine. *seed is the generator state: it is read and advanced past every value drawn.
// Instantiated for T = uint8_t and float, N = 1, 2, 3, 4.

#include <cstdint>

#include "imaging/kernels/KernelTypes.h"

namespace OrvalisSDK {
namespace Kernels {

// Adds to every value (every channel, a fourth included) a noise value uniformly distributed
// over low..high: bytes add a whole number in low..high inclusive and saturate; floats add a
// value in [low, high). high < low swaps them.
template <typename T, int N>
void AddUniformNoise(T* dst, int step, KSize roi, T low, T high, std::uint32_t* seed);

// Adds to every value a normally distributed noise value of the given mean and standard
// deviation; bytes are rounded to nearest and saturated.
template <typename T, int N>
void AddGaussianNoise(T* dst, int step, KSize roi, T mean, T deviation, std::uint32_t* seed);

// Fractal noise parameters of FractalPerlinNoise (see imaging/canvas/PerlinNoise.h).
struct SFractalNoise {
    float persistence = 0.5f;
    float wavelength = 1.0f;
    float lacunarity = 2.0f;
    float scale = 1.0f;
    int octaves = 1;
    float offset = 0.0f;
};

// Multiplies every value of pixel (x, y) by f = FractalPerlinNoise(xm, ym, ...) where xm and ym
// start at startMm and grow by xStepMm per pixel and yStepMm per row, as float sums of steps.
// Bytes: v * f truncated toward zero and saturated to 0..255 (never wrapped); floats: v * f.
template <typename T, int N>
void ModulateFractalNoise(T* dst, int step, KSize roi, float xStepMm, float yStepMm, float startMm,
                          const SFractalNoise& params);

}  // namespace Kernels
}  // namespace OrvalisSDK
