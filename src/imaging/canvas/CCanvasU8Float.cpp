// CCanvasU8: the float canvas made from 8-bit log codes, the inverse of CCanvasF32::EncodeToU8.

#include "imaging/canvas/CCanvasU8.h"

#include "imaging/canvas/CCanvasF32.h"
#include "imaging/canvas/LogEncoding.h"

#include <memory>

namespace OrvalisSDK {

CCanvasF32* CCanvasU8::DecodeToF32()
{
    CDataProxyLocker lock(this);
    if (!m_data)
        return new CCanvasF32();
    auto values = std::make_unique<CCanvasF32>(m_width, m_height, m_channels);
    if (!values->HasPixels())
        return nullptr;
    CDataProxyLocker valuesLock(values.get());
    // The value of every code, computed once.
    const float* table = LogDecodeTable();
    float decoded[256];
    for (int b = 0; b < 256; ++b)
        decoded[b] = (table[b] + 1.0f) * 0.5f;
    const size_t count = size_t(m_width) * m_channels;
    for (uint32_t y = 0; y < m_height; ++y) {
        const uint8_t* in = RowAt(y);
        float* out = reinterpret_cast<float*>(ImageOrigin(*values) + size_t(y) * values->Step());
        for (size_t i = 0; i < count; ++i)
            out[i] = decoded[in[i]];
    }
    return values.release();
}

}  // namespace OrvalisSDK
