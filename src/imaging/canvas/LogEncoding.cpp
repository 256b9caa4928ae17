#include "imaging/canvas/LogEncoding.h"

#include <cmath>

namespace OrvalisSDK {

namespace {

// 127 / log2(1001): the 127 codes on each side of 0 span log2(1000 * |x| + 1) from 0 to 1001.
constexpr float kCodesPerOctave = 12.741759f;
// log2(1001).
constexpr float kOctaves = 9.967226f;

}  // namespace

uint8_t LogEncode(float x)
{
    // Out-of-range values would give codes past either end, whose low byte lands on the
    // far side of the scale; they are held at the ends instead.
    if (std::isnan(x) || x == 0.0f)
        return 128;
    if (x > 1.0f)
        x = 1.0f;
    else if (x < -1.0f)
        x = -1.0f;
    const float s = x < 0.0f ? -1.0f : 1.0f;
    const float offset = x < 0.0f ? 127.0f : 128.0f;
    const float t = ((s * 0.001f + x) * s) * 1000.0f;
    const float code = std::log(t) * (1.0f / std::log(2.0f)) * (s * kCodesPerOctave) + offset;
    const int whole = static_cast<int>(code);
    return static_cast<uint8_t>(whole < 0 ? 0 : whole > 255 ? 255 : whole);
}

void BuildLogDecodeTable(float* table)
{
    for (int i = 0; i < 256; ++i) {
        // Single precision step by step, as the table is defined; only the power is taken in
        // double and rounded to float once, since the C library's float power is not correctly
        // rounded everywhere (entry 148 would differ from other readers' by two units).
        const float b = float(i) / 255.0f * 2.0f - 1.0f;
        const float exponent = std::fabs(b) * kOctaves;
        const float power = static_cast<float>(std::pow(2.0, double(exponent)));
        const float magnitude = power * 0.001f - 0.001f;
        table[i] = b >= 0.0f ? magnitude : -magnitude;
    }
    table[128] = 0.0f;
}

const float* LogDecodeTable()
{
    struct Table {
        float values[256];
        Table() { BuildLogDecodeTable(values); }
    };
    // A function-local static is built exactly once, even when threads race to it.
    static const Table table;
    return table.values;
}

}  // namespace OrvalisSDK
