// The description tag of a colour profile, read from its stored bytes.
#include "FuzzSupport.h"

#include "imaging/colour/CColourProfile.h"
#include "imaging/colour/ProfileDescriptionTag.h"
#include "platform/LcmsColour.h"

using namespace OrvalisSDK;
using namespace OrvalisSDK::FuzzSupport;

// Passes the input unchanged to DescriptionFromTag, with kMaxProfileDescription as its limit, and
// ignores the result. The seeds are the raw "desc" tags of an sRGB and a CMYK profile.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    DescriptionFromTag(data, size, kMaxProfileDescription);
    return 0;
}

void QuenFuzzSeeds(SeedSet& seeds)
{
    const std::unique_ptr<CColourProfile> profiles[] = {NewSRGBProfile(), NewEmbeddedCMYKProfile()};
    // Paired with profiles by index, so both arrays must keep the same order and length.
    const char* names[] = {"srgb-desc", "cmyk-desc"};
    for (int i = 0; i < 2; ++i) {
        const std::vector<std::uint8_t> tag = Platform::IccReadRawTag(profiles[i]->Handle(), "desc", 65536);
        seeds.Add(names[i], Bytes(tag.begin(), tag.end()));
    }
}
