#pragma once
// Smooth procedural noise in millimetre space, used to modulate canvas pixels.
// Pure functions over a constant permutation table; safe from any thread.

namespace OrvalisSDK {

// Improved gradient noise in three dimensions, single precision, roughly -1..1; 0 at every
// integer lattice point.
float PerlinNoise3(float x, float y, float z);

// Sum of `octaves` noise samples at (frequency * x + offset, frequency * y + offset, 0), frequency
// starting at 1 / wavelength and growing by lacunarity, amplitude starting at 1 and shrinking by
// persistence; the sum s gives scale * clamp(s * 0.5 + 0.5, 0, 1). octaves <= 0 gives scale * 0.5.
float FractalPerlinNoise(float x, float y, float persistence, float wavelength, float lacunarity, float scale,
                         int octaves, float offset);

}  // namespace OrvalisSDK
