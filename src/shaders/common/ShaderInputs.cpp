/*
 * Turns canvases and colours of varying layouts into the ones shader computations take. The
 * channel helpers convert to the wanted sample type in a private copy and pick channels from that,
 * and ColourChannelsU8 builds on FirstChannelU8 for one- and two-channel input. The channel
 * helpers answer null or pixel-less input with a null pointer, and a failed resampling can end in
 * null too, so callers have to check.
 */
#include "shaders/common/ShaderInputs.h"

#include "imaging/canvas/CCanvasF32.h"
#include "imaging/canvas/CCanvasU8.h"

#include <memory>

namespace OrvalisSDK {

CPtr<CCanvas> CloneCanvas(const CPtr<CCanvas>& canvas)
{
    return canvas ? CPtr<CCanvas>(canvas->Clone()) : CPtr<CCanvas>();
}

CPtr<CCanvasU8> FirstChannelU8(const CCanvas* canvas)
{
    if (canvas == nullptr || !canvas->HasPixels())
        return CPtr<CCanvasU8>();
    CPtr<CCanvasU8> copy(new CCanvasU8(*canvas));
    if (copy->Channels() == 2) {
        // GetChannel takes colour canvases only; pull the first channel out directly.
        CPtr<CCanvasU8> single(
            static_cast<CCanvasU8*>(copy->CloneEmptySized(copy->Width(), copy->Height(), 1)));
        single->CopyChannel(*copy, 0, 0);
        return single;
    }
    // GetChannel works in place on the private copy; a one-channel copy is already the answer.
    if (copy->Channels() > 1)
        copy->GetChannel(0);
    return copy;
}

CPtr<CCanvasU8> ColourChannelsU8(const CCanvas* canvas)
{
    if (canvas == nullptr || !canvas->HasPixels())
        return CPtr<CCanvasU8>();
    if (canvas->Channels() == 3)
        return CPtr<CCanvasU8>(new CCanvasU8(*canvas));
    CPtr<CCanvasU8> result;
    if (canvas->Channels() == 4) {
        CCanvasU8 source(*canvas);
        // The static_cast relies on CloneEmptySized making a canvas of its own class, which is why
        // it is called on the 8-bit copy and not on the input.
        result = CPtr<CCanvasU8>(
            static_cast<CCanvasU8*>(source.CloneEmptySized(source.Width(), source.Height(), 3)));
        for (uint32_t c = 0; c < 3; ++c)
            result->CopyChannel(source, c, c);
    } else {
        result = FirstChannelU8(canvas);
        if (result)
            result->RepChannel(3, 7);
    }
    // The input's profile is set explicitly on the canvas built above; the three-channel case has
    // already returned its direct copy.
    if (result)
        result->SetColourProfile(canvas->ColourProfile());
    return result;
}

CPtr<CCanvasF32> FirstChannelF32(const CCanvas* canvas)
{
    if (canvas == nullptr || !canvas->HasPixels())
        return CPtr<CCanvasF32>();
    CPtr<CCanvasF32> copy(new CCanvasF32(*canvas));
    if (copy->Channels() == 1)
        return copy;
    CPtr<CCanvasF32> single(
        static_cast<CCanvasF32*>(copy->CloneEmptySized(copy->Width(), copy->Height(), 1)));
    single->CopyChannel(*copy, 0, 0);
    single->SetPhysicalSize(canvas->PhysicalWidth(), canvas->PhysicalHeight());
    return single;
}

CPtr<CCanvas> ResizedCopy(const CCanvas* canvas, uint32_t width, uint32_t height, int interpolation)
{
    if (canvas == nullptr)
        return CPtr<CCanvas>();
    CCanvas* source = const_cast<CCanvas*>(canvas);  // resampling reads only
    if (canvas->Width() == width && canvas->Height() == height)
        return CPtr<CCanvas>(source->Clone());
    CCanvas* resized = nullptr;
    source->ResizeInto(&resized, width, height, interpolation, CNV_ASPECT_NONE);
    // The fallback serves two channels only; when resampling yields nothing for, say, three
    // channels, the caller gets null.
    if (resized == nullptr && canvas->Channels() == 2 && canvas->HasPixels()) {
        // Not every canvas class resamples two channels at once (float
        // normal maps of programmable drivers have two): resample each.
        CPtr<CCanvas> result(source->CloneEmptySized(width, height, 2));
        for (uint32_t c = 0; c < 2 && result && result->HasPixels(); ++c) {
            std::unique_ptr<CCanvas> plane(source->ExtractChannel(c));
            CCanvas* planeResized = nullptr;
            if (plane)
                plane->ResizeInto(&planeResized, width, height, interpolation, CNV_ASPECT_NONE);
            // Takes ownership at once, so the resized plane is freed on every path. A plane that
            // could not be extracted or resized leaves this empty, and the whole copy is given up.
            std::unique_ptr<CCanvas> keep(planeResized);
            if (!keep)
                return CPtr<CCanvas>();
            result->InsertChannel(*keep, c);
        }
        result->SetPhysicalSize(canvas->PhysicalWidth(), canvas->PhysicalHeight());
        return result;
    }
    return CPtr<CCanvas>(resized);
}

Colour DrawingRGB(const Colour& colour)
{
    if (colour.ColourSpace() == CLR_RGB && colour.NumChannels() == 3)
        return colour;
    Colour rgb = colour.ToRGB();
    // ToRGB answers opaque for what it converts; the colour's own alpha stays.
    float channels[3] = {rgb.Channel(0), rgb.Channel(1), rgb.Channel(2)};
    // The channels are read into a local array first because Set overwrites the object they come
    // from. A converted colour whose own alpha is 0.3 thus keeps 0.3.
    rgb.Set(channels, CLR_RGB, 3, colour.Alpha(), rgb.Profile());
    return rgb;
}

}  // namespace OrvalisSDK
