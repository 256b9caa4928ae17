#pragma once
// Turns the host's image object (int fields "mWidth" and "mHeight", a method "GetPixels" that
// fills a byte array with width x height rows of RGB bytes) into a 3-channel canvas.

#include <jni.h>

#include <cstdint>

#include "core/memory/CPtr.h"
#include "imaging/canvas/CCanvasU8.h"

namespace OrvalisSDK {

// The largest side a host image may have; the pixel bytes are reckoned in 64 bits and must
// also fit one Java array.
constexpr int32_t kMaxHostImageSide = 16384;

// A null canvas for a null image, a side below 1 or above the cap, a failed array or a Java
// exception raised by GetPixels (which stays pending for the host).
CPtr<CCanvasU8> JavaImageToCanvas(JNIEnv* env, jobject image);

}  // namespace OrvalisSDK
