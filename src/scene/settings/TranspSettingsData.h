#pragma once
// How a model file asks for its transparent surfaces to be drawn. Filled by
// scene building, applied by the view engine to its rendering options.

namespace OrvalisSDK {

class TranspSettingsData {
public:
    TranspSettingsData() = default;
    TranspSettingsData(const TranspSettingsData&) = default;
    TranspSettingsData& operator=(const TranspSettingsData&) = default;
    virtual ~TranspSettingsData() = default;

    // 0 "LESS", 1 "BEST" (depth peeling).
    int m_accuracy = 1;
    // 0 "NEVER", 1 "ALWAYS", 2 "STATIC" (tiled transparency while no mouse
    // button is held).
    int m_antialiasMode = 2;
};

}  // namespace OrvalisSDK
