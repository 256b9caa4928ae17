// The colour record and the colour profile record, through either device; the first input
// byte's second bit picks the record.
#include "FuzzSupport.h"

#include "core/colour/Colour.h"
#include "imaging/colour/CColourProfile.h"

using namespace OrvalisSDK;
using namespace OrvalisSDK::FuzzSupport;

// Loads one record, a colour or a profile, and takes a thrown const char* as a refusal. One byte
// carries both choices, bit 0 the device and bit 1 the record, so a plain colour starts with 0 and
// an enciphered profile with 3. MakeInput builds the seeds, and the profile ones are marked
// afterwards.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes stored;
    std::unique_ptr<CTgxBinaryArchive> archive = OpenInput(data, size, stored);
    if (!archive)
        return 0;
    try {
        // The first byte exists here, since an empty input gave a null archive above.
        if (data[0] & 2) {
            CColourProfile profile;
            profile.Load(*archive);
        } else {
            Colour colour;
            colour.Read(*archive);
        }
    } catch (const char*) {}
    return 0;
}

void QuenFuzzSeeds(SeedSet& seeds)
{
    for (Device device : {Device::Plain, Device::Enciphered}) {
        const std::string prefix = device == Device::Plain ? "plain-" : "enciphered-";
        Colour cmyk(CLR_CMYK, 4u);
        seeds.Add(prefix + "cmyk",
                  MakeInput(device, [&](CTgxBinaryArchive& archive) { cmyk.Write(archive); }));
        Colour rgb;
        seeds.Add(prefix + "rgb", MakeInput(device, [&](CTgxBinaryArchive& archive) { rgb.Write(archive); }));
        Bytes profile =
            MakeInput(device, [&](CTgxBinaryArchive& archive) { CColourProfile().Save(archive); });
        // MakeInput puts only the device value, 0 or 1, in the first byte. Without the added bit
        // this seed would be read as a colour.
        profile[0] |= 2;
        seeds.Add(prefix + "profile-empty", profile);
        // Whole profiles: their headers and tags (the description among them) are read too.
        const std::unique_ptr<CColourProfile> whole[] = {NewSRGBProfile(), NewEmbeddedCMYKProfile()};
        const char* names[] = {"profile-srgb", "profile-cmyk"};
        for (int i = 0; i < 2; ++i) {
            Bytes record = MakeInput(device, [&](CTgxBinaryArchive& archive) { whole[i]->Save(archive); });
            record[0] |= 2;
            seeds.Add(prefix + names[i], record);
        }
    }
}
