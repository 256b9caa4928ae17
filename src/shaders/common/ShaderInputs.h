#pragma once
// Conforming the canvases and colours a user hands a shader to what its
// computations need. Every canvas helper works on a new canvas: a shader
// shares its input canvases with their owner and never changes them.

#include "core/colour/Colour.h"
#include "core/memory/CPtr.h"
#include "imaging/canvas/CCanvas.h"

#include <cstdint>

namespace OrvalisSDK {

class CCanvasU8;
class CCanvasF32;

// A clone of the canvas (null for null).
CPtr<CCanvas> CloneCanvas(const CPtr<CCanvas>& canvas);

// An 8-bit copy holding only the first channel (null for null or a canvas
// without pixels).
CPtr<CCanvasU8> FirstChannelU8(const CCanvas* canvas);

// An 8-bit three-channel copy: a one-channel canvas is replicated, the alpha
// of a four-channel one dropped, two channels give their first replicated.
CPtr<CCanvasU8> ColourChannelsU8(const CCanvas* canvas);

// A one-channel float copy of the first channel (bytes b read as 2b/255 - 1,
// as the float canvas reads them).
CPtr<CCanvasF32> FirstChannelF32(const CCanvas* canvas);

// A copy resampled to width x height (a plain clone when the size already
// matches); null for null.
CPtr<CCanvas> ResizedCopy(const CCanvas* canvas, uint32_t width, uint32_t height, int interpolation);

// The colour's RGB values for drawing: an RGB colour as it is, any other
// space through Colour::ToRGB, never its foreign channels read as RGB.
Colour DrawingRGB(const Colour& colour);

}  // namespace OrvalisSDK
