/*
 * Copies a Java picture into a native canvas through JNI: it reads and checks the size, has the
 * object fill a new byte array, and imports those bytes with tightly packed rows. The steps before
 * the GetPixels call clear the exceptions they handle, while one raised by GetPixels is left for
 * the host.
 */
#include "viewer/jni/JavaImageToCanvas.h"

#include <limits>

#include "viewer/jni/JniAccess.h"

namespace OrvalisSDK {

CPtr<CCanvasU8> JavaImageToCanvas(JNIEnv* env, jobject image)
{
    if (env == nullptr || image == nullptr)
        return CPtr<CCanvasU8>();
    const int32_t width = GetIntField(env, image, "mWidth");
    const int32_t height = GetIntField(env, image, "mHeight");
    if (width < 1 || height < 1 || width > kMaxHostImageSide || height > kMaxHostImageSide)
        return CPtr<CCanvasU8>();
    const int64_t bytes = int64_t(width) * int64_t(height) * 3;
    // At the side cap, 16384 x 16384 x 3 is 805306368 bytes, which still fits; the test matters if
    // the cap is raised.
    if (bytes > int64_t(std::numeric_limits<jsize>::max()))
        return CPtr<CCanvasU8>();

    jclass type = env->GetObjectClass(image);
    if (type == nullptr)
        return CPtr<CCanvasU8>();
    jmethodID getPixels = env->GetMethodID(type, "GetPixels", "([B)V");
    env->DeleteLocalRef(type);
    if (getPixels == nullptr) {
        env->ExceptionClear();  // no such method: no picture, nothing for the host to see
        return CPtr<CCanvasU8>();
    }
    jbyteArray pixels = env->NewByteArray(static_cast<jsize>(bytes));
    if (pixels == nullptr) {
        env->ExceptionClear();
        return CPtr<CCanvasU8>();
    }
    env->CallVoidMethod(image, getPixels, pixels);
    CPtr<CCanvasU8> canvas;
    // JNI forbids fetching the elements while an exception is pending, so the import is skipped.
    if (!env->ExceptionCheck()) {
        if (jbyte* elements = env->GetByteArrayElements(pixels, nullptr)) {
            CPtr<CCanvasU8> made(new CCanvasU8());
            if (made->ImportRawData(uint32_t(width), uint32_t(height), 3,
                                    reinterpret_cast<const uint8_t*>(elements), size_t(width) * 3, 0))
                canvas = made;
            // JNI_ABORT frees the elements without copying them back, since they were only read.
            env->ReleaseByteArrayElements(pixels, elements, JNI_ABORT);
        }
    }
    env->DeleteLocalRef(pixels);
    return canvas;
}

}  // namespace OrvalisSDK
