#pragma once
// The fragment program texts of the renderer's pass shaders. Depths travel
// between passes either unencoded (float colour targets) or packed into four
// 8-bit channels; both sides of every comparison go through the same chain,
// so equal depths compare equal.

#include <string>

namespace OrvalisSDK {

// Texture target names as programs spell them ("RECT", "2D"); "RECT" for an
// empty name.
struct CPeelProgramOptions {
    std::string target = "RECT";
    int unit = 0;
    float fudge = 0.0f;
    bool flip = true;
    bool directDepth = true;
    bool keepEqual = false;  // precision test only
};

std::string PeelTestProgram(const CPeelProgramOptions& options);
std::string DepthPeelProgram(const CPeelProgramOptions& options);
std::string ShaderDepthOnlyProgram(bool floatOutput);
std::string TestFragPosProgram();
std::string CopyTextureProgram(const std::string& target, int unit);
std::string ShowDepthTextureProgram(const std::string& target, int unit, bool flip, int offsetX, int offsetY);

struct CBlitProgramOptions {
    std::string target = "RECT";
    int unit = 0;
    int mode = 0;
    int originX = 0, originY = 0;
    int width = 0, height = 0;
    int offsetX = 0, offsetY = 0;
};

std::string BlitTextureProgram(const CBlitProgramOptions& options);

// The scissor box of a blit tile mode: x, y, width, height.
struct CBlitScissor {
    int x = 0, y = 0, width = 0, height = 0;
};
CBlitScissor BlitTileScissor(int mode, int originX, int originY, int width, int height);
// The target-space origin of the quadrant a tile mode writes.
void BlitTileQuadrant(int mode, int width, int height, int& qx, int& qy);

}  // namespace OrvalisSDK
