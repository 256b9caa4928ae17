#pragma once

#include "threedio/C3DNonCopyable.h"

#include <cstdint>

namespace OrvalisSDK {

class C3DDataSource;

// Implemented by the receiver's side to decode the images materials name. A handle is a
// pointer-sized value of the implementation's choice; 0 means none.
class C3DImageWrapper : public C3DNonCopyable {
public:
    using ImageHandle = std::uintptr_t;

    // The decoded image from the source, given the file name's extension without the dot.
    virtual ImageHandle DecodeImage(C3DDataSource* source, const char* extension)
    {
        return (void)source, (void)extension, 0;
    }
    // Why the last DecodeImage gave no image, in a few words ("the image is too large"); null
    // when it gave one or does not say.
    virtual const char* DecodeFailure() const { return nullptr; }
    virtual ImageHandle ReservedImageQuery(ImageHandle image) { return image; }
    virtual bool ReservedImageCheck() { return false; }
    virtual void ReleaseImage(ImageHandle image) = 0;
};

}  // namespace OrvalisSDK
