// The diagnostics exports called directly, with a host object faked in memory.
#include <gtest/gtest.h>

#include "FakeJniEnv.h"
#include "core/system/SystemInformation.h"
#include "core/text/Strings.h"
#include "viewer/diagnostics/DiagnosticVerdicts.h"
#include "viewer/jni/NativeHandleTable.h"

using namespace OrvalisSDK;
using OrvalisSDK::TestSupport::FakeJniEnv;

extern "C" {
// With C linkage the symbol name carries no parameter types, so the linker cannot notice a
// mismatch. Keep these signatures in step with the definitions by hand.
void Java_DiagnosticTestJNI_NativeAttachDiagnostics(JNIEnv*, jobject);
void Java_DiagnosticTestJNI_NativeDetachDiagnostics(JNIEnv*, jobject);
jint Java_DiagnosticTestJNI_GetMemoryRequirement(JNIEnv*, jobject);
jint Java_DiagnosticTestJNI_GetVideoMemoryRequirement(JNIEnv*, jobject);
jint Java_DiagnosticTestJNI_GetTextureUnitRequirement(JNIEnv*, jobject);
jint Java_DiagnosticTestJNI_GetNumSupportedChipsets(JNIEnv*, jobject);
jstring Java_DiagnosticTestJNI_GetSupportedChipset(JNIEnv*, jobject, jint);
jint Java_DiagnosticTestJNI_GetMemory(JNIEnv*, jobject);
jint Java_DiagnosticTestJNI_GetVideoMemory(JNIEnv*, jobject);
jint Java_DiagnosticTestJNI_GetNumTexUnits(JNIEnv*, jobject);
// The ending after the double underscore is JNI's encoding of the Java arguments, used to tell
// overloads apart: nothing for no arguments, _3I for int[], and _3B_3B for two byte[].
jint Java_DiagnosticTestJNI_NativeMemoryTest__(JNIEnv*, jobject);
jint Java_DiagnosticTestJNI_NativeMemoryTest___3I(JNIEnv*, jobject, jintArray);
jint Java_DiagnosticTestJNI_NativeVideoMemoryTest__(JNIEnv*, jobject);
jint Java_DiagnosticTestJNI_NativeVideoMemoryTest___3I(JNIEnv*, jobject, jintArray);
jint Java_DiagnosticTestJNI_NativeTextureUnitsTest__(JNIEnv*, jobject);
jint Java_DiagnosticTestJNI_NativeTextureUnitsTest___3I(JNIEnv*, jobject, jintArray);
jint Java_DiagnosticTestJNI_NativeMultitexturingSupportTest(JNIEnv*, jobject);
jint Java_DiagnosticTestJNI_NativeShaderSupportTest(JNIEnv*, jobject);
jint Java_DiagnosticTestJNI_NativeCubeMappingSupportTest(JNIEnv*, jobject);
jint Java_DiagnosticTestJNI_NativeAntialiasingSupportTest(JNIEnv*, jobject);
jint Java_DiagnosticTestJNI_NativeSupportTest(JNIEnv*, jobject);
jint Java_DiagnosticTestJNI_NativeFeatureTest(JNIEnv*, jobject);
jint Java_DiagnosticTestJNI_NativeOSTest__(JNIEnv*, jobject);
jint Java_DiagnosticTestJNI_NativeOSTest___3B_3B(JNIEnv*, jobject, jbyteArray, jbyteArray);
jint Java_DiagnosticTestJNI_NativeDriverTest__(JNIEnv*, jobject);
jint Java_DiagnosticTestJNI_NativeDriverTest___3B_3B(JNIEnv*, jobject, jbyteArray, jbyteArray);
jint Java_DiagnosticTestJNI_NativeOGLVersionTest__(JNIEnv*, jobject);
jint Java_DiagnosticTestJNI_NativeOGLVersionTest___3B(JNIEnv*, jobject, jbyteArray);
jstring Java_DiagnosticTestJNI_GetOSName(JNIEnv*, jobject);
jstring Java_DiagnosticTestJNI_GetOSVersion(JNIEnv*, jobject);
jstring Java_DiagnosticTestJNI_GetVendorName(JNIEnv*, jobject);
jstring Java_DiagnosticTestJNI_GetRenderer(JNIEnv*, jobject);
jstring Java_DiagnosticTestJNI_GetOGLVersion(JNIEnv*, jobject);
}

namespace {
// The int field in which the exports keep the handle; the spelling must match the name they look
// up.
const char kField[] = "mNativeDiagnostics";
}

TEST(DiagnosticTestJNI, WithoutTesterEveryExportAnswersItsEmptyValue)
{
    FakeJniEnv fake;
    JNIEnv* env = fake.Env();
    // Never attached, a forged handle, and an object without the field at all.
    for (jobject self :
         {fake.NewObject({{kField, 0}}), fake.NewObject({{kField, 12345}}), fake.NewObject({})}) {
        EXPECT_EQ(Java_DiagnosticTestJNI_GetMemoryRequirement(env, self), -1);
        EXPECT_EQ(Java_DiagnosticTestJNI_GetNumSupportedChipsets(env, self), -1);
        EXPECT_EQ(Java_DiagnosticTestJNI_NativeMemoryTest__(env, self), -1);
        EXPECT_EQ(Java_DiagnosticTestJNI_NativeOSTest__(env, self), -1);
        EXPECT_EQ(Java_DiagnosticTestJNI_NativeDriverTest__(env, self), -1);
        // A new array for each object, so that an earlier pass cannot have changed its marker.
        jintArray mb = fake.NewIntArray(1);
        EXPECT_EQ(Java_DiagnosticTestJNI_NativeMemoryTest___3I(env, self, mb), -1);
        // The marker survives: without a tester the export returns -1 and leaves the array alone.
        EXPECT_EQ(FakeJniEnv::Value(mb).ints[0], -7);
        // The answer is an empty String and not a null reference, which Ascii would dereference.
        EXPECT_EQ(FakeJniEnv::Ascii(Java_DiagnosticTestJNI_GetOSName(env, self)), "");
        EXPECT_EQ(FakeJniEnv::Ascii(Java_DiagnosticTestJNI_GetSupportedChipset(env, self, 0)), "");
        // Detaching must also cope with a zero, a forged or an absent handle.
        Java_DiagnosticTestJNI_NativeDetachDiagnostics(env, self);
        // Looking up the absent field raises an exception in the fake, so this holds only if the
        // export clears it. The flag stays set until cleared, so one check covers the calls before
        // it.
        EXPECT_FALSE(fake.ExceptionPending());
    }
}

// Follows one object through attach, queries, a second attach and detach. The steps build on each
// other: the handle read first is the one that must be dead after the second attach.
TEST(DiagnosticTestJNI, AttachedTesterAnswersThroughItsHandle)
{
    FakeJniEnv fake;
    JNIEnv* env = fake.Env();
    jobject self = fake.NewObject({{kField, 0}});
    // The table is shared by the whole process and may hold entries of other tests, so the end is
    // compared with this count and not with zero.
    const size_t entriesBefore = NativeHandleTable::Instance().Size();
    Java_DiagnosticTestJNI_NativeAttachDiagnostics(env, self);
    const jint handle = FakeJniEnv::Value(self).intFields[kField];
    // Stops the test here, because the later checks mean nothing without a valid handle.
    ASSERT_GT(handle, 0);

    EXPECT_EQ(Java_DiagnosticTestJNI_GetMemoryRequirement(env, self), 1024);
    EXPECT_EQ(Java_DiagnosticTestJNI_GetVideoMemoryRequirement(env, self), 128);
    EXPECT_EQ(Java_DiagnosticTestJNI_GetTextureUnitRequirement(env, self), 4);
    EXPECT_EQ(Java_DiagnosticTestJNI_GetNumSupportedChipsets(env, self), 2);
    EXPECT_EQ(FakeJniEnv::Ascii(Java_DiagnosticTestJNI_GetSupportedChipset(env, self, 1)), "NVIDIA");
    // Two names have the indices 0 and 1, so 2 is the first one out of range and gives an empty
    // text.
    EXPECT_EQ(FakeJniEnv::Ascii(Java_DiagnosticTestJNI_GetSupportedChipset(env, self, 2)), "");
    // The expected value comes from the system function itself, so the check holds on a machine
    // with any amount of memory.
    EXPECT_EQ(Java_DiagnosticTestJNI_GetMemory(env, self), TotalPhysicalMemoryMB());
    // -1 under software rendering; a board that publishes its memory gives its megabytes.
    EXPECT_EQ(Java_DiagnosticTestJNI_GetVideoMemory(env, self), VideoMemoryMB());
    EXPECT_EQ(Java_DiagnosticTestJNI_NativeVideoMemoryTest__(env, self),
              DiagnosticVerdicts::VideoMemoryVerdict(VideoMemoryMB()));
    EXPECT_GE(Java_DiagnosticTestJNI_GetNumTexUnits(env, self), 4);

    // Numbers into int arrays: only when there is an element.
    jintArray mb = fake.NewIntArray(2);
    const jint memoryVerdict = Java_DiagnosticTestJNI_NativeMemoryTest___3I(env, self, mb);
    // Less than the required 1024 MB gives 2, otherwise 0: 512 would give 2 and 4096 would give 0.
    EXPECT_EQ(memoryVerdict, TotalPhysicalMemoryMB() < 1024 ? 2 : 0);
    EXPECT_EQ(FakeJniEnv::Value(mb).ints[0], TotalPhysicalMemoryMB());
    // Only the first element is written, however long the array is.
    EXPECT_EQ(FakeJniEnv::Value(mb).ints[1], -7);
    jintArray none = fake.NewIntArray(0);
    // An empty or null array just drops the number; the verdict comes back as usual.
    EXPECT_EQ(Java_DiagnosticTestJNI_NativeTextureUnitsTest___3I(env, self, none), 0);
    EXPECT_EQ(Java_DiagnosticTestJNI_NativeTextureUnitsTest___3I(env, self, nullptr), 0);
    // Reuses mb, so the check below also shows that the earlier memory amount is overwritten.
    EXPECT_EQ(Java_DiagnosticTestJNI_NativeVideoMemoryTest___3I(env, self, mb),
              DiagnosticVerdicts::VideoMemoryVerdict(VideoMemoryMB()));
    EXPECT_EQ(FakeJniEnv::Value(mb).ints[0], VideoMemoryMB());

    // Texts into byte arrays: as many bytes as fit, no terminator, the rest untouched.
    jbyteArray name = fake.NewByteArray(3);
    jbyteArray version = fake.NewByteArray(64);
    EXPECT_EQ(Java_DiagnosticTestJNI_NativeOSTest___3B_3B(env, self, name, version), 0);
    // "Linux" is cut to the array's three bytes.
    EXPECT_EQ(FakeJniEnv::Utf8Bytes(name), "Lin");
    const std::string release = WideToUtf8(OSVersionText());
    // The array is longer than the text, so only its front is compared.
    EXPECT_EQ(FakeJniEnv::Utf8Bytes(version).substr(0, release.size()), release);
    // The byte right behind the text still has the fill value, which a terminator would have
    // replaced. This needs a release text shorter than 64 bytes.
    EXPECT_EQ(FakeJniEnv::Utf8Bytes(version)[release.size()], 0x55);
    // Null arrays are allowed and leave the verdict as it was.
    EXPECT_EQ(Java_DiagnosticTestJNI_NativeOSTest___3B_3B(env, self, nullptr, nullptr), 0);
    EXPECT_EQ(FakeJniEnv::Ascii(Java_DiagnosticTestJNI_GetOSName(env, self)), "Linux");

    jbyteArray vendor = fake.NewByteArray(256, 0);
    jbyteArray renderer = fake.NewByteArray(256, 0);
    const jint driver = Java_DiagnosticTestJNI_NativeDriverTest___3B_3B(env, self, vendor, renderer);
    // The overload with arrays must judge exactly like the one without; the code itself depends on
    // the driver.
    EXPECT_EQ(driver, Java_DiagnosticTestJNI_NativeDriverTest__(env, self));
    const std::string vendorText = FakeJniEnv::Ascii(Java_DiagnosticTestJNI_GetVendorName(env, self));
    EXPECT_FALSE(vendorText.empty());
    // Compares only as many bytes as the text has, which works for an ASCII name of at most 256
    // characters.
    EXPECT_EQ(FakeJniEnv::Utf8Bytes(vendor).substr(0, vendorText.size()), vendorText);
    EXPECT_FALSE(FakeJniEnv::Ascii(Java_DiagnosticTestJNI_GetRenderer(env, self)).empty());

    jbyteArray glVersion = fake.NewByteArray(2);
    EXPECT_EQ(Java_DiagnosticTestJNI_NativeOGLVersionTest___3B(env, self, glVersion), 0);
    const std::string versionText = FakeJniEnv::Ascii(Java_DiagnosticTestJNI_GetOGLVersion(env, self));
    // Two bytes hold just the start of the version: a text beginning "4.5" would leave "4.".
    EXPECT_EQ(FakeJniEnv::Utf8Bytes(glVersion), versionText.substr(0, 2));
    EXPECT_EQ(Java_DiagnosticTestJNI_NativeOGLVersionTest__(env, self), 0);
    EXPECT_EQ(Java_DiagnosticTestJNI_NativeSupportTest(env, self), 0);
    EXPECT_EQ(Java_DiagnosticTestJNI_NativeShaderSupportTest(env, self), 0);
    EXPECT_EQ(Java_DiagnosticTestJNI_NativeMultitexturingSupportTest(env, self), 0);
    EXPECT_EQ(Java_DiagnosticTestJNI_NativeCubeMappingSupportTest(env, self), 0);
    // Antialiasing varies with the driver, so the two exports are only required to agree.
    EXPECT_EQ(Java_DiagnosticTestJNI_NativeFeatureTest(env, self),
              Java_DiagnosticTestJNI_NativeAntialiasingSupportTest(env, self));

    // A second attach replaces the first tester; detach clears the field and the entry.
    Java_DiagnosticTestJNI_NativeAttachDiagnostics(env, self);
    const jint second = FakeJniEnv::Value(self).intFields[kField];
    EXPECT_NE(second, handle);
    // The old handle must no longer resolve, so a copy of it kept elsewhere cannot reach the new
    // tester.
    EXPECT_EQ(NativeHandleTable::Instance().Lookup(handle, HK_DIAGNOSTICS), nullptr);
    Java_DiagnosticTestJNI_NativeDetachDiagnostics(env, self);
    EXPECT_EQ(FakeJniEnv::Value(self).intFields[kField], 0);
    // Shows that both testers left the table; had the second attach kept the first entry, the size
    // would be one higher.
    EXPECT_EQ(NativeHandleTable::Instance().Size(), entriesBefore);
    // The object now answers like one that was never attached.
    EXPECT_EQ(Java_DiagnosticTestJNI_GetMemory(env, self), -1);
    EXPECT_FALSE(fake.ExceptionPending());
}
