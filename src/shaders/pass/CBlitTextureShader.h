#pragma once
// Composites a peeled frame into the target, either as is (tile mode 0) or
// downsampled 2 x 2 into one of four quadrants (tile modes 1 to 4).

#include "shaders/pass/CPassProgramShader.h"

namespace OrvalisSDK {

class CBlitTextureShader : public CPassProgramShader {
public:
    CBlitTextureShader();
    ~CBlitTextureShader() override;

    void Render(int& result, int pass, CRenderBucket* bucket, CRenderer* renderer) override;

    // texture is not owned; width and height are the source image's,
    // origin the target region's.
    using CRenderPassShader::SetSource;
    void SetSource(CTextureBase* texture, int unit, int mode, int originX, int originY, int width,
                   int height) override;

private:
    std::string ProgramText() const;

    CTextureBase* m_source = nullptr;  // the renderer's
    int m_unit = 999;
    int m_mode = 0;
    int m_originX = 0, m_originY = 0;
    int m_width = 0, m_height = 0;
    int m_offsetX = 0, m_offsetY = 0;
};

}  // namespace OrvalisSDK
