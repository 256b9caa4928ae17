/*
 * Adds uniform or normal noise to pixel rows in place, or multiplies the rows by fractal noise.
 * The two additive kernels load a generator from the caller's seed, draw one value per channel
 * element in row order, and store the state back at the end, so successive calls continue one
 * sequence. The modulating kernel uses no seed: it computes a row of factors from pixel positions
 * and hands it to ScaleByFactorsInPlace. Null pointers or an empty region return before pixels or
 * seed change.
 */
#include "imaging/kernels/NoiseKernels.h"

#include <cmath>
#include <type_traits>
#include <utility>
#include <vector>

#include "imaging/canvas/PerlinNoise.h"
#include "imaging/kernels/ArithmeticKernels.h"
#include "imaging/kernels/KernelMath.h"

namespace OrvalisSDK {
namespace Kernels {

namespace {

template <typename T>
constexpr bool kIsByte = std::is_same_v<T, std::uint8_t>;

// The noise generator: a 32-bit linear congruential step on the caller's seed, whose upper 24
// bits give a uniform value in [0, 1).
class NoiseGenerator {
public:
    explicit NoiseGenerator(std::uint32_t seed) : m_state(seed) {}
    std::uint32_t State() const { return m_state; }
    // Uniform in [0, 1).
    double Uniform()
    {
        // The unsigned arithmetic wraps modulo 2^32, which is the generator's modulus; a signed
        // state would overflow here.
        m_state = m_state * 1664525u + 1013904223u;
        return static_cast<double>(m_state >> 8) * (1.0 / 16777216.0);
    }
    // Standard normal value (Box-Muller; the second value of each pair is kept for the next call).
    double Normal()
    {
        if (m_hasSpare) {
            m_hasSpare = false;
            return m_spare;
        }
        const double u1 = 1.0 - Uniform();  // (0, 1]: the logarithm stays finite
        const double u2 = Uniform();
        // u1 is at least 2^-24, so r stays below about 5.77, which bounds how many deviations a
        // value can lie from the mean.
        const double r = std::sqrt(-2.0 * std::log(u1));
        const double a = 6.283185307179586 * u2;
        m_spare = r * std::sin(a);
        m_hasSpare = true;
        return r * std::cos(a);
    }

private:
    std::uint32_t m_state;
    double m_spare = 0.0;
    // The spare lives only as long as the generator: a call that needs three values draws four
    // uniforms and drops the fourth normal, and the next call starts a new pair.
    bool m_hasSpare = false;
};

}  // namespace

template <typename T, int N>
void AddUniformNoise(T* dst, int step, KSize roi, T low, T high, std::uint32_t* seed)
{
    if (!dst || !seed || !HasArea(roi))
        return;
    if (high < low)
        std::swap(low, high);
    NoiseGenerator gen(*seed);
    const int n = roi.width * N;
    for (int y = 0; y < roi.height; ++y) {
        T* d = RowAt(dst, step, y);
        for (int i = 0; i < n; ++i) {
            if constexpr (kIsByte<T>) {
                // With low 2 and high 5 the span is 4, and a uniform 0.75 gives offset 3, so noise
                // 5. Uniform stays below 1, so the truncated offset cannot reach the span.
                const int span = static_cast<int>(high) - static_cast<int>(low) + 1;
                const int noise = static_cast<int>(low) + static_cast<int>(gen.Uniform() * span);
                d[i] = Detail::SatU8(static_cast<int>(d[i]) + noise);
            } else {
                d[i] = d[i] + static_cast<T>(low + gen.Uniform() * (high - low));
            }
        }
    }
    *seed = gen.State();
}

template <typename T, int N>
void AddGaussianNoise(T* dst, int step, KSize roi, T mean, T deviation, std::uint32_t* seed)
{
    if (!dst || !seed || !HasArea(roi))
        return;
    NoiseGenerator gen(*seed);
    const double m = static_cast<double>(mean), s = static_cast<double>(deviation);
    const int n = roi.width * N;
    for (int y = 0; y < roi.height; ++y) {
        T* d = RowAt(dst, step, y);
        for (int i = 0; i < n; ++i) {
            const double v = static_cast<double>(d[i]) + m + s * gen.Normal();
            d[i] = Detail::FromAccum<T>(static_cast<float>(v));
        }
    }
    *seed = gen.State();
}

template <typename T, int N>
void ModulateFractalNoise(T* dst, int step, KSize roi, float xStepMm, float yStepMm, float startMm,
                          const SFractalNoise& params)
{
    if (!dst || !HasArea(roi))
        return;
    // Holds one factor per pixel, shared by its N channels, and is refilled for each row.
    std::vector<float> factors(static_cast<std::size_t>(roi.width));
    float ym = startMm;
    for (int y = 0; y < roi.height; ++y) {
        // Positions are running sums of the steps in float, as the canvas has always placed them.
        float xm = startMm;
        for (int x = 0; x < roi.width; ++x) {
            factors[static_cast<std::size_t>(x)] =
                FractalPerlinNoise(xm, ym, params.persistence, params.wavelength, params.lacunarity,
                                   params.scale, params.octaves, params.offset);
            xm += xStepMm;
        }
        ScaleByFactorsInPlace<T, N>(factors.data(), 0, RowAt(dst, step, y), step, KSize{roi.width, 1});
        ym += yStepMm;
    }
}

// The template bodies are visible only in this source, so callers elsewhere can link only to the
// combinations instantiated below.
#define QUEN_NOISE_TN(T, N)                                                     \
    template void AddUniformNoise<T, N>(T*, int, KSize, T, T, std::uint32_t*);  \
    template void AddGaussianNoise<T, N>(T*, int, KSize, T, T, std::uint32_t*); \
    template void ModulateFractalNoise<T, N>(T*, int, KSize, float, float, float, const SFractalNoise&);

#define QUEN_NOISE_N(N) QUEN_NOISE_TN(std::uint8_t, N) QUEN_NOISE_TN(float, N)

QUEN_NOISE_N(1)
QUEN_NOISE_N(2)
QUEN_NOISE_N(3)
QUEN_NOISE_N(4)

#undef QUEN_NOISE_N
#undef QUEN_NOISE_TN

}  // namespace Kernels
}  // namespace OrvalisSDK
