#pragma once

#include <string>

namespace OrvalisSDK {

class C3DCommonMaterial;
class C3DImagePool;
class CShader;

// The shader-side name of a common-material wrap number, or null outside 0 to 3.
const char* WrapModeName(int number);
// The number of a shader-side wrap name; unknown or empty names count as clamp (0).
int WrapModeNumber(const std::string& name);

// Writes the 8-bit canvas parameter param of the shader into texture slot of the material: the
// canvas, converted to sRGB, goes into the pool under "<name>_<param>.png". Returns the
// pool id, or -1 when nothing was written.
int ExportTexture(CShader& shader, C3DCommonMaterial& material, C3DImagePool& pool, int slot,
                  const std::string& param, const std::string& wrapS, const std::string& wrapT);

}  // namespace OrvalisSDK
