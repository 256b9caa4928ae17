#pragma once
// Helpers shared by the texture classes and their callers: texture sizes,
// the GL formats by channel count and precision, the memory count per texel,
// the CPU mip chain, the level copied out of a canvas, and the factory that
// turns a shader's canvas parameter into a texture.

#include <GL/gl.h>
#include <GL/glext.h>

#include "core/memory/CDefaultInitAllocator.h"

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace OrvalisSDK {

class CCanvas;
class CGLResourceManager;
class CShader;
class CTextureBase;
struct CDirtyStamp;

// Creation flags of the texture classes.
enum ETextureFlags : unsigned {
    TEXTURE_MIPMAP = 1,      // build a mip chain on the CPU
    TEXTURE_KEEP_DATA = 2,   // keep the CPU copies after upload
    TEXTURE_LUMINANCE = 4,   // a 1-channel CTexture is luminance (else alpha)
    TEXTURE_TO_MONITOR = 8,  // convert a 3- or 4-channel source to the monitor profile
    TEXTURE_RECTANGLE = 16   // a rectangle texture
};

// Levels kept per texture; mipmapped textures are thus at most 4096 a side.
constexpr unsigned kMaxTextureLevels = 13;
constexpr unsigned kMaxMipmappedSide = 1u << (kMaxTextureLevels - 1);

// 0 for 0; else the power of two nearest to n, the lower one on a tie;
// at most 2^28.
unsigned NearestPowerOfTwo(unsigned n);
bool IsPowerOfTwo(unsigned n);  // 0 counts as one

// The size of a texture made from a width x height canvas: a rectangle keeps
// the aspect within maxSize, a 2D texture takes the nearest powers of two of
// the sides capped at maxSize.
void CanvasTextureSize(unsigned width, unsigned height, unsigned maxSize, bool rectangle, unsigned& outWidth,
                       unsigned& outHeight);

// An internal format and the pixel format that goes with it; 0, 0 for a
// channel count the texture cannot hold.
struct CTextureFormat {
    GLenum internal = 0;
    GLenum format = 0;
};
// 8-bit formats of 2D and rectangle textures by channels (1 to 4).
CTextureFormat ByteTextureFormat(unsigned channels, bool luminance);
// 8-bit formats of cube faces: luminance, luminance-alpha, RGB, RGBA.
CTextureFormat CubeTextureFormat(unsigned channels);
// The pixel format that uploads data for a float texture's internal format.
GLenum FloatTexturePixelFormat(GLenum internal, unsigned channels);

// Bytes per texel of an internal format for the memory count; a format
// outside the table is reported ("0") and counts 0.
unsigned BytesPerTexel(GLenum internal);

// The GPU form of float data with channels c and precision p for a vendor of
// CRenderSupport::Vendor (1 ATI, 2 NVIDIA, anything else another vendor).
// The two-channel 16-bit format of one vendor is taken only where the driver
// offers it, and 32-bit float formats only with float textures; otherwise the
// log-encoded 8-bit formats serve.
struct CFloatTextureFormat {
    GLenum internal = 0;
    bool logEncoded = false;
    bool nearestOnly = false;
};
CFloatTextureFormat ChooseFloatTextureFormat(int32_t vendor, unsigned channels, unsigned precisionBits,
                                             bool hiloTextures, bool floatTextures);

// Level storage: elements are left uninitialised on resize, since every
// level is written whole right after it is sized (canvas copies are large).
template <class T>
using TextureLevel = std::vector<T, CDefaultInitAllocator<T>>;
using ByteLevels = std::vector<TextureLevel<uint8_t>>;
using FloatLevels = std::vector<TextureLevel<float>>;

// Appends the mip levels below levels[0] (width x height x channels, tight
// rows): each level halves both sides (not below 1) and averages 2 x 2
// blocks, or pairs once a side is 1; odd last rows and columns are dropped.
// Stops after the 1 x 1 level or at kMaxTextureLevels levels.
void AppendMipChain(ByteLevels& levels, unsigned width, unsigned height, unsigned channels);
void AppendMipChain(FloatLevels& levels, unsigned width, unsigned height, unsigned channels);

// Level 0 of a texture from a canvas, copied out with tight rows: the
// canvas's own pixels when it already has the size, else a copy resampled to
// width x height; a copy converted to the monitor profile when asked (8-bit
// canvases of 3 or 4 channels). The source canvas is never changed. Empty
// when the canvas cannot give exactly that size and channel count, when its
// elements are not of the level's type (bytes or floats), or for size 0.
TextureLevel<uint8_t> CanvasLevel(CCanvas& canvas, unsigned width, unsigned height, int interpolation,
                                  bool toMonitor);
TextureLevel<float> CanvasFloatLevel(CCanvas& canvas, unsigned width, unsigned height, int interpolation);

// The texture for a shader's canvas parameter, filed under (owner, index)
// with the parameter's stamp: a CTexture (flags with TEXTURE_LUMINANCE
// added) for a canvas of 1-byte elements, a CFloatTexture of the support's
// default precision for a float canvas; null for a null canvas.
CTextureBase* CreateCanvasTexture(CGLResourceManager* manager, const CShader* owner, unsigned index,
                                  const CDirtyStamp& stamp, CCanvas* canvas, int interpolation,
                                  unsigned maxSize, unsigned flags);

}  // namespace OrvalisSDK
