#pragma once
// The start-up test of fragment positions in framebuffer objects: writes
// the fragment's window position, scaled to bytes, as its colour.

#include "shaders/pass/CPassProgramShader.h"

namespace OrvalisSDK {

class CTestFragPosShader : public CPassProgramShader {
public:
    CTestFragPosShader();
    ~CTestFragPosShader() override;

    void Render(int& result, int pass, CRenderBucket* bucket, CRenderer* renderer) override;
};

}  // namespace OrvalisSDK
