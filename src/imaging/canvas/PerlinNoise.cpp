/*
 * Computes gradient noise from a fixed permutation table and sums octaves of it into a value from
 * 0 to scale. PerlinNoise3 finds the unit cell a point lies in, hashes the cell's eight corners
 * through the table and blends the corner gradients by the faded position inside the cell.
 * FractalPerlinNoise samples it in the plane z = 0, changing frequency and amplitude after each
 * octave. The only shared state is the table, which is constant.
 */
#include "imaging/canvas/PerlinNoise.h"

#include <cmath>

namespace OrvalisSDK {

namespace {

// The reference permutation of 0..255, stored twice so that indices up to 511 need no wrap.
constexpr int kBase[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,
    69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,
    94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136,
    171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122,
    60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161,
    1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169, 200, 196, 135, 130, 116, 188, 159, 86,
    164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124, 123, 5,   202, 38,  147, 118, 126,
    255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189, 28,  42,  223, 183, 170, 213,
    119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,   129, 22,  39,  253,
    19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,  242, 193,
    238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,
    222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

struct SPermutation {
    int p[512];
    // Before C++20 a constexpr constructor must initialise its members, hence p(); the loop then
    // overwrites the zeros.
    constexpr SPermutation() : p()
    {
        for (int i = 0; i < 512; ++i)
            p[i] = kBase[i & 255];
    }
};

constexpr SPermutation kPerm;

inline float Fade(float t)
{
    // 6t^5 - 15t^4 + 10t^3 gives 0 at 0, 0.5 at 0.5 and 1 at 1. Its first and second derivatives
    // are 0 at both ends, so neighbouring cells join without a crease.
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

inline float Lerp(float t, float a, float b)
{
    return a + t * (b - a);
}

inline float Grad(int hash, float x, float y, float z)
{
    // The low four bits pick two axes and their signs, so no gradient vectors are stored. Hash 151
    // gives h = 7: a is x, b is z and both sign bits are set, so the result is -x - z.
    const int h = hash & 15;
    const float a = h < 8 ? x : y;
    const float b = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1) ? -a : a) + ((h & 2) ? -b : b);
}

// floor(v) AND 255 for a whole-numbered float of any size; huge and non-finite values give 0
// instead of an out-of-range integer conversion.
inline int LatticeIndex(float whole)
{
    if (!(std::fabs(whole) < 1.0e30f))
        return 0;
    // fmod keeps the sign and the mask wraps negatives: -1 and -257 both give 255, so the lattice
    // runs on across 0 with period 256.
    return static_cast<int>(std::fmod(whole, 256.0f)) & 255;
}

}  // namespace

float PerlinNoise3(float x, float y, float z)
{
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const float fz = std::floor(z);
    const int X = LatticeIndex(fx);
    const int Y = LatticeIndex(fy);
    const int Z = LatticeIndex(fz);
    x -= fx;
    y -= fy;
    z -= fz;
    const float u = Fade(x);
    const float v = Fade(y);
    const float w = Fade(z);
    const int* P = kPerm.p;
    // Table values, Y and Z are at most 255, so A + 1 and AA + 1 reach at most 511, the last
    // entry. X + 1 = 256 reads the same value as index 0, which closes the period.
    const int A = P[X] + Y;
    const int AA = P[A] + Z;
    const int AB = P[A + 1] + Z;
    const int B = P[X + 1] + Y;
    const int BA = P[B] + Z;
    const int BB = P[B + 1] + Z;
    // Corners are blended along x, then y, then z; each Grad takes the offset from its own corner,
    // hence the - 1 on the far sides.
    return Lerp(w,
                Lerp(v, Lerp(u, Grad(P[AA], x, y, z), Grad(P[BA], x - 1, y, z)),
                     Lerp(u, Grad(P[AB], x, y - 1, z), Grad(P[BB], x - 1, y - 1, z))),
                Lerp(v, Lerp(u, Grad(P[AA + 1], x, y, z - 1), Grad(P[BA + 1], x - 1, y, z - 1)),
                     Lerp(u, Grad(P[AB + 1], x, y - 1, z - 1), Grad(P[BB + 1], x - 1, y - 1, z - 1))));
}

float FractalPerlinNoise(float x, float y, float persistence, float wavelength, float lacunarity, float scale,
                         int octaves, float offset)
{
    float frequency = 1.0f / wavelength;
    float amplitude = 1.0f;
    float sum = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        sum += PerlinNoise3(frequency * x + offset, frequency * y + offset, 0.0f) * amplitude;
        frequency *= lacunarity;
        amplitude *= persistence;
    }
    // The amplitudes are not normalised: persistence 0.5 over three octaves weighs 1 + 0.5 + 0.25
    // = 1.75, so large sums meet the clamp. A sum of 0.6 gives 0.8, while 1.2 gives 1.1 and is
    // held at 1.
    float r = sum * 0.5f + 0.5f;
    if (r > 1.0f)
        r = 1.0f;
    else if (!(r >= 0.0f))  // below 0, or NaN from a degenerate wavelength
        r = 0.0f;
    return scale * r;
}

}  // namespace OrvalisSDK
