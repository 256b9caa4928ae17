#pragma once
// Everything the engine knows about a colour space, in one row per space: its channel
// count, how it travels in the 8-byte device record, its colour-management colour type,
// the ICC space it is converted through, the 8-bit pixel layout the colour engine gives
// it and its name in an ICC profile header. Every question about a space is answered
// from this table, so adding a space is one row.

#include "core/colour/Colour.h"
#include "platform/LcmsColour.h"

namespace OrvalisSDK {

struct ColourSpaceFacts {
    int space;
    // Channels of the space; 0 where the colour itself gives the count (six- and n-colour).
    unsigned channels;
    // Device record: 16-bit words, or bytes, and how many (0: the colour's own count).
    bool deviceWords;
    unsigned deviceCount;
    // The colour type of the device record; 0 where it follows the channel count
    // (n-colour) or where the space has none.
    int colourType;
    // Whether the space can be handed to the colour engine at all, and through what.
    bool hasIccSpace;
    Platform::IccSpace iccSpace;
    // Whether 8-bit pixels of the space are converted (canvases), and whether such a
    // pixel may carry an alpha byte after its colour channels.
    bool convertsPixels;
    bool pixelAlpha;
    // The space's four-character name in an ICC profile header; nullptr where none.
    const wchar_t* iccName;
};

// The row of a space; nullptr for a code that names no space.
const ColourSpaceFacts* FactsOfSpace(int space);

// Every row, for lookups by another key (the ICC name).
const ColourSpaceFacts* ColourSpaceFactsBegin();
const ColourSpaceFacts* ColourSpaceFactsEnd();

// How a colour of the space with the given channel count travels in the device record:
// count 0 when it does not.
struct DeviceRecordLayout {
    bool words;
    unsigned count;
};
DeviceRecordLayout DeviceRecordLayoutOf(int space, unsigned channels);

// The layout a transform reads or writes one device record with; false when the space
// (with that many channels) has no colour type.
bool DeviceRecordFormat(int space, unsigned channels, Platform::IccPixelFormat& format);

// The 8-bit pixel layout of the space for canvas conversions; false when there is none.
bool PixelFormatOfSpace(int space, bool alpha, Platform::IccPixelFormat& format);

}  // namespace OrvalisSDK
