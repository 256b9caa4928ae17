#pragma once
// The 8-bit logarithmic code of float values in -1..1: float canvas records, float textures
// of 16 bits of precision or fewer and the print shader's programs store values this way.
// Codes 0..127 hold negative values, 128 holds 0 and 129..255 positive values; the code
// spends most of its steps near 0, where the relief and normal data lie.

#include <cstdint>

namespace OrvalisSDK {

// The code of x, computed in single precision: 0 gives 128, 1.0 gives 255, -1.0 gives 0.
// Values beyond -1..1 take the code of the nearer end; a NaN takes the code of 0.
uint8_t LogEncode(float x);

// Fills table[0..255] with the value of each code (entry 128 exactly 0).
void BuildLogDecodeTable(float* table);

// The decode table (256 floats), built once on first use and read-only afterwards, so any
// thread may read it without a lock.
const float* LogDecodeTable();

inline float LogDecode(uint8_t code)
{
    return LogDecodeTable()[code];
}

}  // namespace OrvalisSDK
