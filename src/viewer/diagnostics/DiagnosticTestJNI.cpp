// The native side of the host's diagnostics class. Each export finds the calling object's
// tester through its handle field; without one, int results are -1 and strings "". No
// exception leaves an export.

#include <jni.h>

#include <memory>

#include "viewer/diagnostics/DiagnosticTester.h"
#include "viewer/diagnostics/DiagnosticVerdicts.h"
#include "viewer/jni/JniAccess.h"
#include "viewer/jni/NativeHandleTable.h"

using namespace OrvalisSDK;

namespace {

// The Java class must declare an int field of exactly this name: the native side looks it up by
// this string, so renaming it on one side only breaks the link. The field holds a table handle
// rather than a pointer, and 0 means that no tester is attached.
const char kHandleField[] = "mNativeDiagnostics";

// Hands out a shared_ptr, so a tester found here stays alive until the caller drops it, even if
// another thread detaches the object in the meantime. The kind has to be the one
// NativeAttachDiagnostics registers with.
std::shared_ptr<DiagnosticTester> Tester(JNIEnv* env, jobject self)
{
    return NativeHandleTable::Instance().Find<DiagnosticTester>(GetIntField(env, self, kHandleField),
                                                                HK_DIAGNOSTICS);
}

// Runs call with the tester; -1 without one or when the call throws.
template <class Call>
jint WithTester(JNIEnv* env, jobject self, Call call)
{
    // The tester is held for the whole call, and the return sits inside the try, so a missing
    // tester and a throwing call both fall through to the -1 below. An int export can therefore
    // answer -1 without any test having run.
    try {
        if (std::shared_ptr<DiagnosticTester> tester = Tester(env, self))
            return call(*tester);
    } catch (...) {}
    return -1;
}

// The string counterpart of WithTester. The text starts empty and the Java string is made at a
// single place after the try, so success, a missing tester and a failed call all leave by the same
// return.
template <class Call>
jstring TextWithTester(JNIEnv* env, jobject self, Call call)
{
    std::wstring text;
    try {
        if (std::shared_ptr<DiagnosticTester> tester = Tester(env, self))
            text = call(*tester);
    } catch (...) {
        text.clear();
    }
    return NewJavaString(env, text);
}

// Unlinks the object from its tester; attach and detach both go through it. With 7 in the field,
// the field becomes 0 and then handle 7 is removed; a second call reads 0 and removes nothing, so
// detaching twice does no harm.
void ReleaseAttached(JNIEnv* env, jobject self)
{
    const int32_t handle = GetIntField(env, self, kHandleField);
    // Cleared before the removal, so the object does not go on naming a handle that is already out
    // of the table.
    SetIntField(env, self, kHandleField, 0);
    if (handle != 0)
        NativeHandleTable::Instance().Remove(handle, HK_DIAGNOSTICS);  // dies here, outside the table lock
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_DiagnosticTestJNI_NativeAttachDiagnostics(JNIEnv* env, jobject self)
{
    try {
        // Attaching again replaces the tester. The old one has to go first, because the field is
        // the only record of its handle and is about to be overwritten. If creating or registering
        // the new one throws, the field stays 0 and later int calls give -1.
        ReleaseAttached(env, self);
        std::shared_ptr<DiagnosticTester> tester = std::make_shared<DiagnosticTester>();
        const int32_t handle = NativeHandleTable::Instance().Register(HK_DIAGNOSTICS, tester);
        // A handle that could not be stored in the object could never be found or released again,
        // so its tester is taken back out of the table at once.
        if (!SetIntField(env, self, kHandleField, handle))
            NativeHandleTable::Instance().Remove(handle);
    } catch (...) {}
}

// The table's share keeps the tester alive between calls, so it stays registered until this call
// or the next attach.
JNIEXPORT void JNICALL Java_DiagnosticTestJNI_NativeDetachDiagnostics(JNIEnv* env, jobject self)
{
    try {
        ReleaseAttached(env, self);
    } catch (...) {}
}

JNIEXPORT jint JNICALL Java_DiagnosticTestJNI_GetMemoryRequirement(JNIEnv* env, jobject self)
{
    // The requirement is a constant and the tester goes unused, yet the call still passes through
    // WithTester: an object with nothing attached gets -1 here, as it does from the measuring
    // exports.
    return WithTester(env, self, [](DiagnosticTester&) { return DiagnosticVerdicts::kMemoryRequirementMB; });
}

JNIEXPORT jint JNICALL Java_DiagnosticTestJNI_GetVideoMemoryRequirement(JNIEnv* env, jobject self)
{
    return WithTester(env, self,
                      [](DiagnosticTester&) { return DiagnosticVerdicts::kVideoMemoryRequirementMB; });
}

JNIEXPORT jint JNICALL Java_DiagnosticTestJNI_GetTextureUnitRequirement(JNIEnv* env, jobject self)
{
    return WithTester(env, self,
                      [](DiagnosticTester&) { return DiagnosticVerdicts::kTextureUnitRequirement; });
}

JNIEXPORT jint JNICALL Java_DiagnosticTestJNI_GetNumSupportedChipsets(JNIEnv* env, jobject self)
{
    return WithTester(env, self, [](DiagnosticTester& t) { return t.NumSupportedChipsets(); });
}

JNIEXPORT jstring JNICALL Java_DiagnosticTestJNI_GetSupportedChipset(JNIEnv* env, jobject self, jint index)
{
    // The index is passed on unchanged, negative values included; this layer does not compare it
    // with NumSupportedChipsets.
    return TextWithTester(env, self, [index](DiagnosticTester& t) { return t.SupportedChipset(index); });
}

JNIEXPORT jint JNICALL Java_DiagnosticTestJNI_GetMemory(JNIEnv* env, jobject self)
{
    return WithTester(env, self, [](DiagnosticTester& t) { return t.Memory(); });
}

JNIEXPORT jint JNICALL Java_DiagnosticTestJNI_GetVideoMemory(JNIEnv* env, jobject self)
{
    return WithTester(env, self, [](DiagnosticTester& t) { return t.VideoMemory(); });
}

JNIEXPORT jint JNICALL Java_DiagnosticTestJNI_GetNumTexUnits(JNIEnv* env, jobject self)
{
    return WithTester(env, self, [](DiagnosticTester& t) { return t.NumTexUnits(); });
}

JNIEXPORT jint JNICALL Java_DiagnosticTestJNI_NativeMemoryTest__(JNIEnv* env, jobject self)
{
    return WithTester(env, self, [](DiagnosticTester& t) { return t.MemoryTest(); });
}

// In JNI names two underscores introduce the argument signature of an overloaded native, and _3I
// stands for int[]. The suffix must follow the Java declaration, or the method will not link.
JNIEXPORT jint JNICALL Java_DiagnosticTestJNI_NativeMemoryTest___3I(JNIEnv* env, jobject self, jintArray mb)
{
    // The test runs before the figure is read, and the verdict waits in a local while the array is
    // filled. If filling it throws, the verdict is lost and the result is -1; without a tester the
    // array is left untouched. Capturing by reference works because WithTester runs the lambda
    // before it returns.
    return WithTester(env, self, [&](DiagnosticTester& t) {
        const int32_t verdict = t.MemoryTest();
        SetFirstInt(env, mb, t.Memory());
        return verdict;
    });
}

JNIEXPORT jint JNICALL Java_DiagnosticTestJNI_NativeVideoMemoryTest__(JNIEnv* env, jobject self)
{
    return WithTester(env, self, [](DiagnosticTester& t) { return t.VideoMemoryTest(); });
}

JNIEXPORT jint JNICALL Java_DiagnosticTestJNI_NativeVideoMemoryTest___3I(JNIEnv* env, jobject self,
                                                                         jintArray mb)
{
    return WithTester(env, self, [&](DiagnosticTester& t) {
        const int32_t verdict = t.VideoMemoryTest();
        SetFirstInt(env, mb, t.VideoMemory());
        return verdict;
    });
}

JNIEXPORT jint JNICALL Java_DiagnosticTestJNI_NativeTextureUnitsTest__(JNIEnv* env, jobject self)
{
    return WithTester(env, self, [](DiagnosticTester& t) { return t.TextureUnitsTest(); });
}

JNIEXPORT jint JNICALL Java_DiagnosticTestJNI_NativeTextureUnitsTest___3I(JNIEnv* env, jobject self,
                                                                          jintArray units)
{
    return WithTester(env, self, [&](DiagnosticTester& t) {
        const int32_t verdict = t.TextureUnitsTest();
        SetFirstInt(env, units, t.NumTexUnits());
        return verdict;
    });
}

// No signature suffix here: JNI needs the long name only where a native method is overloaded.
JNIEXPORT jint JNICALL Java_DiagnosticTestJNI_NativeMultitexturingSupportTest(JNIEnv* env, jobject self)
{
    return WithTester(env, self, [](DiagnosticTester& t) { return t.MultitexturingSupportTest(); });
}

JNIEXPORT jint JNICALL Java_DiagnosticTestJNI_NativeShaderSupportTest(JNIEnv* env, jobject self)
{
    return WithTester(env, self, [](DiagnosticTester& t) { return t.ShaderSupportTest(); });
}

JNIEXPORT jint JNICALL Java_DiagnosticTestJNI_NativeCubeMappingSupportTest(JNIEnv* env, jobject self)
{
    return WithTester(env, self, [](DiagnosticTester& t) { return t.CubeMappingSupportTest(); });
}

JNIEXPORT jint JNICALL Java_DiagnosticTestJNI_NativeAntialiasingSupportTest(JNIEnv* env, jobject self)
{
    return WithTester(env, self, [](DiagnosticTester& t) { return t.AntialiasingSupportTest(); });
}

JNIEXPORT jint JNICALL Java_DiagnosticTestJNI_NativeSupportTest(JNIEnv* env, jobject self)
{
    return WithTester(env, self, [](DiagnosticTester& t) { return t.SupportTest(); });
}

JNIEXPORT jint JNICALL Java_DiagnosticTestJNI_NativeFeatureTest(JNIEnv* env, jobject self)
{
    return WithTester(env, self, [](DiagnosticTester& t) { return t.FeatureTest(); });
}

JNIEXPORT jint JNICALL Java_DiagnosticTestJNI_NativeOSTest__(JNIEnv* env, jobject self)
{
    return WithTester(env, self, [](DiagnosticTester& t) { return t.OSTest(); });
}

// The suffix _3B_3B stands for two byte[] arguments. A Java array cannot change its length, so the
// room for each text is fixed by the host before the call.
JNIEXPORT jint JNICALL Java_DiagnosticTestJNI_NativeOSTest___3B_3B(JNIEnv* env, jobject self, jbyteArray name,
                                                                   jbyteArray version)
{
    return WithTester(env, self, [&](DiagnosticTester& t) {
        const int32_t verdict = t.OSTest();
        CopyUtf8ToByteArray(env, name, t.OSName());
        CopyUtf8ToByteArray(env, version, t.OSVersion());
        return verdict;
    });
}

JNIEXPORT jint JNICALL Java_DiagnosticTestJNI_NativeDriverTest__(JNIEnv* env, jobject self)
{
    return WithTester(env, self, [](DiagnosticTester& t) { return t.DriverTest(); });
}

JNIEXPORT jint JNICALL Java_DiagnosticTestJNI_NativeDriverTest___3B_3B(JNIEnv* env, jobject self,
                                                                       jbyteArray vendor, jbyteArray renderer)
{
    // Same order as in the other array overloads: first the test, then the texts, then the saved
    // verdict.
    return WithTester(env, self, [&](DiagnosticTester& t) {
        const int32_t verdict = t.DriverTest();
        CopyUtf8ToByteArray(env, vendor, t.VendorName());
        CopyUtf8ToByteArray(env, renderer, t.Renderer());
        return verdict;
    });
}

JNIEXPORT jint JNICALL Java_DiagnosticTestJNI_NativeOGLVersionTest__(JNIEnv* env, jobject self)
{
    return WithTester(env, self, [](DiagnosticTester& t) { return t.OGLVersionTest(); });
}

JNIEXPORT jint JNICALL Java_DiagnosticTestJNI_NativeOGLVersionTest___3B(JNIEnv* env, jobject self,
                                                                        jbyteArray version)
{
    return WithTester(env, self, [&](DiagnosticTester& t) {
        const int32_t verdict = t.OGLVersionTest();
        CopyUtf8ToByteArray(env, version, t.OGLVersion());
        return verdict;
    });
}

// Reads the same OSName that the array form of NativeOSTest copies out, but does not run OSTest
// itself. The string exports below likewise read a value without starting the matching test.
JNIEXPORT jstring JNICALL Java_DiagnosticTestJNI_GetOSName(JNIEnv* env, jobject self)
{
    return TextWithTester(env, self, [](DiagnosticTester& t) { return t.OSName(); });
}

JNIEXPORT jstring JNICALL Java_DiagnosticTestJNI_GetOSVersion(JNIEnv* env, jobject self)
{
    return TextWithTester(env, self, [](DiagnosticTester& t) { return t.OSVersion(); });
}

JNIEXPORT jstring JNICALL Java_DiagnosticTestJNI_GetVendorName(JNIEnv* env, jobject self)
{
    return TextWithTester(env, self, [](DiagnosticTester& t) { return t.VendorName(); });
}

JNIEXPORT jstring JNICALL Java_DiagnosticTestJNI_GetRenderer(JNIEnv* env, jobject self)
{
    return TextWithTester(env, self, [](DiagnosticTester& t) { return t.Renderer(); });
}

JNIEXPORT jstring JNICALL Java_DiagnosticTestJNI_GetOGLVersion(JNIEnv* env, jobject self)
{
    return TextWithTester(env, self, [](DiagnosticTester& t) { return t.OGLVersion(); });
}

}  // extern "C"
