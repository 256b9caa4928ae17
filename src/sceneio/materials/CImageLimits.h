#pragma once

#include <cstdint>
#include <string>

namespace OrvalisSDK {

class CRenderSupport;

// The bounds on decoding the images that files name: a texture or environment face is never
// decoded larger than the graphics can take, and the images of one model load, and of one
// environment package, decode to no more than a set number of bytes. A small file can declare an
// image of gigabytes; nothing larger than the graphics take can be drawn anyway.
struct CImageLimits {
    // The largest texture side, and cube-map face side, the graphics take: set by whoever made
    // the graphics context (the render layer knows them); 0 while unknown, when only the
    // decoders' own limits hold.
    std::uint32_t textureSide = 0;
    std::uint32_t faceSide = 0;
    // Decoded bytes of the textures of one model load and of the images of one environment
    // package: far above a scene of real prints (a 2048-pixel print takes 16 MB) and a package
    // of 2048-pixel faces (an even share of the package bytes holds one), well below a gigabyte.
    std::uint64_t loadBytes = std::uint64_t(384) << 20;
    std::uint64_t packageBytes = std::uint64_t(512) << 20;

    // The limits of every load from now on (process-wide, like the importers' other settings).
    static void Set(const CImageLimits& limits);
    static CImageLimits Current();
    // Takes the texture and cube-map sides from the capabilities of a graphics context just made
    // (a side it does not report stays as it was).
    static void TakeGraphicsSides(const CRenderSupport& support);

    // The byte limits are safety limits, not a judgement of the scene: the render tool's
    // --image-limits and the variable QUENBRIDGE_IMAGE_LIMITS raise or lift them. The sides are
    // what the graphics take and are not a setting.
    static const char* VariableName();
    // Reads text of the form "load=MB,package=MB" (either, in any order; MB a number of
    // megabytes or "none" for no limit), or "none" alone for no byte limits, over limits.
    // Anything else answers false with a one-line reason in error and leaves limits as they were.
    static bool Parse(const std::string& text, CImageLimits& limits, std::string& error);
    // Sets the limits from the variable when it is set. A value that does not read is not
    // used: false, the limits unchanged, and the reason in error.
    static bool ApplyVariable(std::string& error);
    // The last words of a refusal past the byte limit key ("load", "package"): how to raise it.
    static std::string RaiseHint(const char* key);
};

}  // namespace OrvalisSDK
