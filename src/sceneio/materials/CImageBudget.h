#pragma once

#include "core/memory/CPtr.h"
#include "imaging/canvas/CCanvasU8.h"
#include "imaging/codecs/ImageLoader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace OrvalisSDK {

// The images of one load decoded within a side and a number of bytes for all of them: each
// decode may take what is left, a JPEG past it is decoded at a fraction of its size, and any
// other image is refused with a reason that names the bound. A buffer a decode holds only while
// it runs (a progressive JPEG's coefficients, an interlaced PNG's second raster) is bounded on
// its own by the budget's whole bytes, whatever share the image itself may take and whatever the
// canvases hold, and is free again for the next image: the decoded canvases count until the load
// ends. One load decodes on one thread at a time, so at its peak a load holds its canvases and
// one such buffer, at most twice the bytes.
class CImageBudget {
public:
    // side 0: no side bound; whose: what the bytes are for, as the reasons say it ("one load");
    // key: the byte limit's name in the image limits setting ("load"), for the reasons to say
    // how to raise it.
    CImageBudget(std::uint32_t side, std::uint64_t bytes, const char* whose, const char* key);

    // Decodes bytes with loader within the side (unless sided is false), its canvas within
    // share of the bytes left (all of them when share is 0) and the decode's own buffer within
    // the budget's bytes, counting what the canvas holds. Empty on failure, with failure set and,
    // when given, details set to the codec's own words.
    CPtr<CCanvasU8> Decode(ImageLoader& loader, const std::vector<uint8_t>& bytes,
                           ImageLoader::Failure& failure, std::uint64_t share = 0, bool sided = true,
                           std::string* details = nullptr);
    std::uint64_t Left() const { return m_bytes - m_used; }
    // The reason for a failure past a bound ("it is larger than ...", or the load allowance's
    // refusal for decoding work); empty for other failures.
    std::string BoundText(ImageLoader::Failure failure) const;
    // Why a decode failed, as a clause ("it is not a JPEG image that can be decoded"); format
    // names the decoder ("JPEG", "PNG"), details are the decoder's own words on what it could not
    // decode, told after the clause. Empty for Failure::none.
    std::string FailureText(ImageLoader::Failure failure, const char* format,
                            std::string details = std::string()) const;

private:
    std::uint32_t m_side;
    std::uint64_t m_bytes;
    std::uint64_t m_used = 0;
    const char* m_whose;
    const char* m_key;
};

}  // namespace OrvalisSDK
