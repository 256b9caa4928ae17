// The canvas exports called directly with a host object faked in memory: what they answer
// without an engine, and how they treat the host's handles.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "FakeJniEnv.h"
#include "jni/ViewEngineCanvasExports.h"
#include "viewer/jni/NativeHandleTable.h"

using namespace OrvalisSDK;
using OrvalisSDK::TestSupport::FakeJniEnv;

namespace {

// The exports reach these int fields by name, so the spelling must match what they look up.
const char kEngine[] = "mNativeEngine";
const char kModelReporter[] = "mNativeModelProgressReporter";
const char kEnvironmentReporter[] = "mNativeEnvironmentProgressReporter";

// Builds a host object with the given handles; the reporters default to 0, meaning none attached.
jobject Canvas(FakeJniEnv& fake, jint engine, jint model = 0, jint environment = 0)
{
    return fake.NewObject({{kEngine, engine}, {kModelReporter, model}, {kEnvironmentReporter, environment}});
}

}  // namespace

// Runs the exports against four kinds of host object that lead to no engine, and expects the same
// harmless answers from each.
TEST(ViewEngineCanvasJNI, WithoutEngineEveryExportAnswersItsEmptyValue)
{
    FakeJniEnv fake;
    JNIEnv* env = fake.Env();
    // A handle of the wrong kind in the engine field must find nothing either.
    const int32_t diagnostics =
        NativeHandleTable::Instance().Register(HK_DIAGNOSTICS, std::make_shared<int>(1));
    // The four hosts are: handles of zero, numbers not expected in the table, a live handle of the
    // wrong kind, and an object without the fields. On a real VM a missing field raises
    // NoSuchFieldError, so the last case also needs the exports to leave no exception behind.
    for (jobject self : {Canvas(fake, 0), Canvas(fake, 987654, 987655, 987656),
                         Canvas(fake, diagnostics, diagnostics, diagnostics), fake.NewObject({})}) {
        jstring path = fake.NewString(u"/tmp/model.obj");
        // The filler 0x55 is no terminator, so a write into the array would show.
        jbyteArray name = fake.NewByteArray(4, 0x55);
        jbyteArray data = fake.NewByteArray(16);
        Java_ViewEngineCanvas_NativeAttachReporters(env,
                                                    nullptr);  // no object: nothing
        Java_ViewEngineCanvas_NativeDetachGL(env, self);
        Java_ViewEngineCanvas_NativePaintGL(env, self);
        Java_ViewEngineCanvas_NativeResizedGL(env, self, 640.9, 480.9);
        Java_ViewEngineCanvas_NativeSetClipGL(env, self, 0, 0, 10, 10);
        Java_ViewEngineCanvas_NativeTakeSnapshot(env, self);
        Java_ViewEngineCanvas_NativeSetTargetEnabled(env, self, JNI_FALSE);
        Java_ViewEngineCanvas_NativeMouseButtonDown(env, self, 1, 2, 1, 0);
        Java_ViewEngineCanvas_NativeMouseButtonUp(env, self, 1, 2, 1);
        Java_ViewEngineCanvas_NativeMouseDoubleClick(env, self, 1, 2, 1, 0);
        Java_ViewEngineCanvas_NativeMouseDelta(env, self, 0.1F, 0.1F, 3, 4);
        Java_ViewEngineCanvas_NativeMouseWheelDelta(env, self, 1.0F);
        Java_ViewEngineCanvas_NativeSceneZoom(env, self, 1.0F);
        Java_ViewEngineCanvas_NativeResetView(env, self);
        EXPECT_EQ(Java_ViewEngineCanvas_NativeSetEnvironment__Ljava_lang_String_2(env, self, path),
                  JNI_FALSE);
        // The size equals the array's length, so the refusal comes from the absent engine and not
        // from the size check.
        EXPECT_EQ(Java_ViewEngineCanvas_NativeSetEnvironment___3BI(env, self, data, 16), JNI_FALSE);
        EXPECT_EQ(Java_ViewEngineCanvas_NativeLoadModelFromDisk(env, self, path, name), JNI_FALSE);
        EXPECT_EQ(FakeJniEnv::Utf8Bytes(name), std::string(4, 0x55)) << "the array stays untouched";
        EXPECT_EQ(FakeJniEnv::Ascii(Java_ViewEngineCanvas_NativeGetModelLoadReason(env, self)), "");
        EXPECT_EQ(FakeJniEnv::Ascii(Java_ViewEngineCanvas_NativeGetEnvironmentLoadReason(env, self)), "");
        Java_ViewEngineCanvas_NativeSetColouredBackdrop(env, self, JNI_TRUE, 1, 0, 0);
        Java_ViewEngineCanvas_NativeSetImageBackdrop(env, self, JNI_TRUE, nullptr);
        EXPECT_EQ(Java_ViewEngineCanvas_NativeNumSupportedFormats(env, self), 0);
        EXPECT_EQ(FakeJniEnv::Ascii(Java_ViewEngineCanvas_NativeGetSupportedFormat(env, self, 0)), "");
        Java_ViewEngineCanvas_NativeHUDSetExclusive(env, self, JNI_TRUE, path);
        Java_ViewEngineCanvas_NativeHUDSetProgress(env, self, 50.0F);
        Java_ViewEngineCanvas_NativeSetHUDFilenameLabel(env, self, nullptr);
        Java_ViewEngineCanvas_NativeSetShowHUD(env, self, JNI_TRUE);
        // -1.0 separates no reporter from a load that has not begun, which reads 0.0.
        EXPECT_EQ(Java_ViewEngineCanvas_NativeGetModelLoadProgress(env, self), -1.0);
        EXPECT_EQ(Java_ViewEngineCanvas_NativeGetEnvironmentLoadProgress(env, self), -1.0);
        EXPECT_EQ(Java_ViewEngineCanvas_NativeModelLoadIsFinished(env, self), JNI_FALSE);
        EXPECT_EQ(Java_ViewEngineCanvas_NativeEnvironmentLoadIsFinished(env, self), JNI_FALSE);
        Java_ViewEngineCanvas_NativeResetProgress(env, self);
        // Checked for each host, so an early return that keeps a string or array pinned is tied to
        // the host that caused it.
        EXPECT_EQ(fake.Pinned(), 0);
    }
    // Reporters attached to a canvas whose fields hold another kind's handle replace the
    // fields, not the other object.
    jobject forged = Canvas(fake, diagnostics, diagnostics, diagnostics);
    Java_ViewEngineCanvas_NativeAttachReporters(env, forged);
    // The diagnostics entry survives because the old reporter is removed by number and kind
    // together; removal by number alone would have dropped it.
    EXPECT_NE(NativeHandleTable::Instance().Lookup(diagnostics, HK_DIAGNOSTICS), nullptr);
    // The attach put two new reporters in the table, and their numbers now exist only in these
    // fields.
    for (const char* field : {kModelReporter, kEnvironmentReporter})
        NativeHandleTable::Instance().Remove(FakeJniEnv::Value(forged).intFields[field]);
    NativeHandleTable::Instance().Remove(diagnostics);
    EXPECT_FALSE(fake.ExceptionPending());
}

TEST(ViewEngineCanvasJNI, ReportersAreIssuedReplacedAndAnswerTheHost)
{
    FakeJniEnv fake;
    JNIEnv* env = fake.Env();
    jobject self = Canvas(fake, 0);
    // Counts are compared with this starting size, since other tests share the table.
    const size_t before = NativeHandleTable::Instance().Size();
    Java_ViewEngineCanvas_NativeAttachReporters(env, self);
    // A reference to the live fields, so reads after a later attach see the new numbers; model and
    // environment are copies of the first pair.
    auto& fields = FakeJniEnv::Value(self).intFields;
    const jint model = fields[kModelReporter];
    const jint environment = fields[kEnvironmentReporter];
    EXPECT_GT(model, 0);
    EXPECT_GT(environment, 0);
    EXPECT_NE(model, environment);
    // A fresh reporter answers 0.0 and is not finished.
    EXPECT_EQ(Java_ViewEngineCanvas_NativeGetModelLoadProgress(env, self), 0.0);
    EXPECT_EQ(Java_ViewEngineCanvas_NativeGetEnvironmentLoadProgress(env, self), 0.0);
    EXPECT_EQ(Java_ViewEngineCanvas_NativeModelLoadIsFinished(env, self), JNI_FALSE);

    // Attaching again releases the earlier pair: the table holds two entries for
    // this canvas.
    Java_ViewEngineCanvas_NativeAttachReporters(env, self);
    // The first attach adds two entries; the second adds two and removes two, which leaves two
    // above the start.
    EXPECT_EQ(NativeHandleTable::Instance().Size(), before + 2);
    EXPECT_NE(fields[kModelReporter], model);
    // The kind asked for is the right one, so an empty answer means the entry is gone.
    EXPECT_FALSE(NativeHandleTable::Instance().Lookup(model, HK_REPORTER));

    // A reporter handle is not an engine handle.
    fields[kEngine] = fields[kModelReporter];
    EXPECT_EQ(Java_ViewEngineCanvas_NativeNumSupportedFormats(env, self), 0);
    // Detaching must not take the reporter out of the table through the engine field; the progress
    // above -1.0 on the next line shows it is still there.
    Java_ViewEngineCanvas_NativeDetachGL(env, self);
    EXPECT_GT(Java_ViewEngineCanvas_NativeGetModelLoadProgress(env, self), -1.0);

    // The fields keep their old nonzero numbers after this, so the last check covers a stale
    // handle rather than an empty field.
    NativeHandleTable::Instance().Remove(fields[kModelReporter]);
    NativeHandleTable::Instance().Remove(fields[kEnvironmentReporter]);
    EXPECT_EQ(Java_ViewEngineCanvas_NativeGetModelLoadProgress(env, self), -1.0);
}

// Host threads attaching reporters to one canvas at once: each field ends with one reporter,
// and every reporter it held before is out of the table.
TEST(ViewEngineCanvasJNIThreads, ConcurrentReporterAttachesLeaveOnePair)
{
    FakeJniEnv fake;
    jobject self = Canvas(fake, 0);
    const size_t before = NativeHandleTable::Instance().Size();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Four threads with 500 attaches each register 4000 reporters, of which two may
            // remain. Env() is asked for inside the thread because a JNIEnv belongs to the thread
            // it was obtained on.
            for (int i = 0; i < 500; ++i)
                Java_ViewEngineCanvas_NativeAttachReporters(fake.Env(), self);
        });
    for (std::thread& thread : threads)
        thread.join();
    auto& fields = FakeJniEnv::Value(self).intFields;
    // If two threads read the same old handle and then both stored a new one, the overwritten
    // reporter would stay in the table with no field naming it, and the size would exceed this.
    EXPECT_EQ(NativeHandleTable::Instance().Size(), before + 2);
    // The fields must also name the two survivors: a count of two alone would pass with a field
    // pointing at a removed entry.
    EXPECT_TRUE(NativeHandleTable::Instance().Lookup(fields[kModelReporter], HK_REPORTER));
    EXPECT_TRUE(NativeHandleTable::Instance().Lookup(fields[kEnvironmentReporter], HK_REPORTER));
    NativeHandleTable::Instance().Remove(fields[kModelReporter]);
    NativeHandleTable::Instance().Remove(fields[kEnvironmentReporter]);
}
