#include "sceneio/materials/CImageBudget.h"

#include "core/memory/CLoadAllowance.h"
#include "sceneio/materials/CImageLimits.h"

#include <algorithm>
#include <cctype>

namespace OrvalisSDK {

namespace {

std::string SizeText(std::uint64_t bytes)
{
    constexpr std::uint64_t kMegabyte = std::uint64_t(1) << 20;
    if (bytes >= kMegabyte && bytes % kMegabyte == 0)
        return std::to_string(bytes / kMegabyte) + " MB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

CImageBudget::CImageBudget(std::uint32_t side, std::uint64_t bytes, const char* whose, const char* key)
    : m_side(side), m_bytes(bytes), m_whose(whose ? whose : ""), m_key(key ? key : "")
{}

CPtr<CCanvasU8> CImageBudget::Decode(ImageLoader& loader, const std::vector<uint8_t>& bytes,
                                     ImageLoader::Failure& failure, std::uint64_t share, bool sided,
                                     std::string* details)
{
    std::string words;
    imagexx::decode_bounds bounds;
    bounds.max_side = sided ? m_side : 0;
    bounds.max_bytes = share == 0 ? Left() : std::min(share, Left());
    // One decode runs at a time and its buffer goes when it ends: it may take the whole of
    // the bytes beside the canvases, so a progressive print loads as large as a baseline one.
    bounds.max_buffer_bytes = m_bytes;
    if (bounds.max_bytes == 0) {
        // 0 would mean no bound at all.
        failure = ImageLoader::Failure::beyond_bytes;
        if (details)
            details->clear();
        return CPtr<CCanvasU8>();
    }
    CPtr<CCanvasU8> image = loader.Load(bytes, bounds, failure, details ? *details : words);
    if (image)
        m_used += std::min<std::uint64_t>(Left(), std::uint64_t(image->Width()) * image->Height() *
                                                      image->Channels());
    return image;
}

std::string CImageBudget::BoundText(ImageLoader::Failure failure) const
{
    if (failure == ImageLoader::Failure::beyond_side)
        return "it is larger than the " + std::to_string(m_side) + " pixels a side the graphics take";
    if (failure == ImageLoader::Failure::beyond_bytes)
        return "decoding it would pass the " + SizeText(m_bytes) + " safety limit on the images of " +
               m_whose + "; " + CImageLimits::RaiseHint(m_key);
    if (failure == ImageLoader::Failure::beyond_work) {
        // The allowance keeps the words of its refusal; a decode outside a load had one of its own.
        const CLoadAllowance* allowance = CLoadAllowance::Current();
        if (allowance && allowance->Refused())
            return allowance->Refusal();
        return "decoding it would take more work than one load may spend; " +
               CLoadAllowance::RaiseHint(CLoadAllowance::Kind::decode);
    }
    return std::string();
}

std::string CImageBudget::FailureText(ImageLoader::Failure failure, const char* format,
                                      std::string details) const
{
    switch (failure) {
    case ImageLoader::Failure::none: return std::string();
    case ImageLoader::Failure::too_large: return "the image is too large";
    case ImageLoader::Failure::out_of_memory: return "there is not enough memory to decode it";
    case ImageLoader::Failure::beyond_side:
    case ImageLoader::Failure::beyond_bytes:
    case ImageLoader::Failure::beyond_work: return BoundText(failure);
    case ImageLoader::Failure::not_decodable: break;
    }
    // The codec's words start a sentence of their own: lower its first letter, not an acronym's.
    if (details.size() > 1 && std::isupper(static_cast<unsigned char>(details[0])) &&
        std::islower(static_cast<unsigned char>(details[1])))
        details[0] = char(std::tolower(static_cast<unsigned char>(details[0])));
    while (!details.empty() && (details.back() == '.' || details.back() == '\n' || details.back() == ' '))
        details.pop_back();
    return std::string("it is not a ") + (format ? format : "") + " image that can be decoded" +
           (details.empty() ? "" : ": " + details);
}

}  // namespace OrvalisSDK
