/*
 * Holds one constant row per colour space and answers questions about channel counts, colour
 * types, device records and pixel layouts from it. The lookups start from FactsOfSpace and give a
 * neutral answer (0, an empty layout or false) when a code has no row. N-colour is the exception
 * to fixed rows: its colour type and device count follow the channel count passed in.
 */
#include "core/colour/ColourSpaceTable.h"

#include <iterator>

namespace OrvalisSDK {

namespace {

using Platform::IccSpace;

// space, channels, device words, device count, colour type, has ICC space, ICC space,
// converts pixels, pixel alpha, ICC name
constexpr ColourSpaceFacts kSpaces[] = {
    {CLR_GRAY, 1, true, 1, 1, true, IccSpace::Grey, true, false, L"GRAY"},
    {CLR_RGB, 3, true, 3, 2, true, IccSpace::Rgb, true, true, L"RGB "},
    {CLR_CMYK, 4, true, 4, 7, true, IccSpace::Cmyk, true, false, L"CMYK"},
    {CLR_SIXCOLOUR, 0, false, 6, 0, false, IccSpace::MultiChannel, false, false, nullptr},
    {CLR_NCOLOUR, 0, false, 0, 0, true, IccSpace::MultiChannel, false, false, nullptr},
    {CLR_LAB, 3, true, 3, 5, true, IccSpace::Lab, true, false, L"Lab "},
    {CLR_XYZ, 3, true, 3, 3, true, IccSpace::Xyz, false, false, L"XYZ "},
    {CLR_YXY, 3, true, 3, 4, true, IccSpace::Yxy, false, false, L"Yxy "},
};

// Colour types of the n-colour space by channel count: 3 inks, then 5 to 8.
int NColourType(unsigned channels)
{
    // 3 channels give type 6 and 5 to 8 give 8 to 11. Any other count, 4 included, has no type and
    // gives 0.
    if (channels == 3)
        return 6;
    return channels >= 5 && channels <= 8 ? int(channels) + 3 : 0;
}

}  // namespace

const ColourSpaceFacts* FactsOfSpace(int space)
{
    // The table is constexpr, so lookups work even from constructors of other files' statics, and
    // the returned pointer stays valid for the whole run.
    for (const ColourSpaceFacts& facts : kSpaces) {
        if (facts.space == space)
            return &facts;
    }
    return nullptr;
}

const ColourSpaceFacts* ColourSpaceFactsBegin()
{
    return std::begin(kSpaces);
}

const ColourSpaceFacts* ColourSpaceFactsEnd()
{
    return std::end(kSpaces);
}

unsigned ChannelsForSpace(int space)
{
    const ColourSpaceFacts* facts = FactsOfSpace(space);
    return facts ? facts->channels : 0;
}

int ColourTypeForSpace(int space, unsigned channels)
{
    const ColourSpaceFacts* facts = FactsOfSpace(space);
    if (!facts)
        return 0;
    // The n-colour row holds 0 as its type, so it must not be read for that space.
    return space == CLR_NCOLOUR ? NColourType(channels) : facts->colourType;
}

DeviceRecordLayout DeviceRecordLayoutOf(int space, unsigned channels)
{
    const ColourSpaceFacts* facts = FactsOfSpace(space);
    if (!facts)
        return {true, 0};
    // RGB gives 3 words whatever is passed; n-colour with 5 channels gives 5 bytes. The caller's
    // count is not limited here; Colour passes at most 8.
    return {facts->deviceWords, facts->deviceCount != 0 ? facts->deviceCount : channels};
}

bool DeviceRecordFormat(int space, unsigned channels, Platform::IccPixelFormat& format)
{
    const ColourSpaceFacts* facts = FactsOfSpace(space);
    // Refuses six-colour, which has no ICC space, and n-colour counts without a type, such as 4.
    // On false, format is left untouched.
    if (!facts || !facts->hasIccSpace || ColourTypeForSpace(space, channels) == 0)
        return false;
    const DeviceRecordLayout layout = DeviceRecordLayoutOf(space, channels);
    // The third value is bytes per channel: RGB gives 3 channels of 2 bytes, n-colour with 5
    // channels gives 5 of 1.
    format = {facts->iccSpace, layout.count, layout.words ? 2u : 1u, false};
    return true;
}

bool PixelFormatOfSpace(int space, bool alpha, Platform::IccPixelFormat& format)
{
    const ColourSpaceFacts* facts = FactsOfSpace(space);
    if (!facts || !facts->convertsPixels)
        return false;
    // Alpha is granted only where the row allows it: asked for with CMYK, the result still has
    // none, so the caller should look at format rather than at its own request.
    format = {facts->iccSpace, facts->channels, 1, alpha && facts->pixelAlpha};
    return true;
}

}  // namespace OrvalisSDK
