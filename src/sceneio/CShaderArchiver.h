#pragma once

#include "core/memory/CSingleton.h"

namespace OrvalisSDK {

// Registry of the shader creators used by scene building. A process-wide
// singleton; its creator table is filled in by scene building.
class CShaderArchiver : public CSingleton<CShaderArchiver> {
public:
    // Holds nothing that needs early release.
    void Cleanup() override;

protected:
    CShaderArchiver();
    ~CShaderArchiver() override;
};

}  // namespace OrvalisSDK
