// The canvas exports with a real engine on a window of a private X server; the
// host object is faked in memory and the drawing-surface lock hands out the
// server's window.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <thread>
#include <vector>

#include "FakeJniEnv.h"
#include "jni/ViewEngineCanvasExports.h"
#include "support/XvfbServer.h"
#include "viewer/jni/LockDrawingSurface.h"
#include "viewer/jni/NativeHandleTable.h"

using namespace OrvalisSDK;
using OrvalisSDK::TestSupport::FakeJniEnv;
using OrvalisSDK::TestSupport::XvfbServer;

namespace {

const char kWindowEngine[] = "mNativeEngine";

// What the fake surface lock hands out, and how often it was taken.
std::string g_display;
// Atomic because exports running on several threads open surfaces and read these at the same time.
std::atomic<uint64_t> g_window{0};
std::atomic<int> g_locks{0};

// Reads the globals at the time of the call, so a test can change the window that a later attach
// gets.
class TestSurface final : public Platform::HostDrawingSurface {
public:
    uint64_t Drawable() const override { return g_window; }
    std::string DisplayName() const override { return g_display; }
};

// Takes the place of the real lock on the Java drawing surface. Both arguments are ignored, which
// is why the tests can pass a null surface to NativeAttachGL.
std::unique_ptr<Platform::HostDrawingSurface> OpenTestSurface(void*, void*)
{
    ++g_locks;
    return std::make_unique<TestSurface>();
}

// One X server and one window serve the whole suite, while each test gets its own fake VM. The
// static part swaps the surface opener and puts the former one back, so code outside the suite
// meets the real lock again.
class ViewEngineCanvasWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Leaving s_server null is the signal for SetUp to skip each test.
        if (!XvfbServer::Installed())
            return;
        s_server = new XvfbServer;
        if (!s_server->Start()) {
            // A server that did not start is treated like one that is not installed.
            delete s_server;
            s_server = nullptr;
            return;
        }
        // 160 by 120 puts the pixel that CentreIs reads, 80,60, in the middle.
        s_window = s_server->CreateWindow(160, 120);
        g_display = s_server->DisplayName();
        s_previous = LockDrawingSurface::SetOpener(&OpenTestSurface);
    }
    static void TearDownTestSuite()
    {
        LockDrawingSurface::SetOpener(s_previous);
        delete s_server;
        // The derived thread suite runs these static functions again, so the pointer must not keep
        // naming a deleted server.
        s_server = nullptr;
    }
    void SetUp() override
    {
        if (s_server == nullptr)
            GTEST_SKIP() << "no private X server";
        // A test may have pointed g_window elsewhere, so each one starts from the real window.
        g_window = s_window;
    }

    // A canvas with reporters but no engine, the state of a host object before its first
    // NativeAttachGL.
    jobject NewCanvas()
    {
        jobject canvas = m_fake.NewObject({{kWindowEngine, 0},
                                           {"mNativeModelProgressReporter", 0},
                                           {"mNativeEnvironmentProgressReporter", 0}});
        Java_ViewEngineCanvas_NativeAttachReporters(Env(), canvas);
        return canvas;
    }
    // Returns the live field, so tests can both read the handle and plant a foreign one.
    jint& EngineField(jobject canvas) { return FakeJniEnv::Value(canvas).intFields[kWindowEngine]; }
    JNIEnv* Env() { return m_fake.Env(); }

    // Drawing reaches the window some time after the paint call, so this polls 50 times with 20 ms
    // pauses, about a second in all. A channel matches when it is less than 30 off, and a pixel
    // that cannot be read counts as no match.
    bool CentreIs(int r, int g, int b)
    {
        for (int attempt = 0; attempt < 50; ++attempt) {
            int pr = 0, pg = 0, pb = 0;
            if (s_server->WindowPixel(s_window, 80, 60, pr, pg, pb) && std::abs(pr - r) < 30 &&
                std::abs(pg - g) < 30 && std::abs(pb - b) < 30)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    FakeJniEnv m_fake;
    static XvfbServer* s_server;
    static uint64_t s_window;
    static LockDrawingSurface::Opener s_previous;
};

XvfbServer* ViewEngineCanvasWindow::s_server = nullptr;
uint64_t ViewEngineCanvasWindow::s_window = 0;
LockDrawingSurface::Opener ViewEngineCanvasWindow::s_previous = nullptr;

}  // namespace

TEST_F(ViewEngineCanvasWindow, AttachPaintLoadAndDetach)
{
    jobject canvas = NewCanvas();
    Java_ViewEngineCanvas_NativeAttachGL(Env(), canvas, nullptr, 0);
    // Stops here if no engine was attached, because the checks below would then only meet the
    // empty answers.
    ASSERT_GT(EngineField(canvas), 0);
    // The fractions are dropped, giving the window's own 160 by 120.
    Java_ViewEngineCanvas_NativeResizedGL(Env(), canvas, 160.9, 120.2);

    Java_ViewEngineCanvas_NativeSetColouredBackdrop(Env(), canvas, JNI_TRUE, 0.0F, 1.0F, 0.0F);
    Java_ViewEngineCanvas_NativePaintGL(Env(), canvas);
    EXPECT_TRUE(CentreIs(0, 255, 0));

    // Valid indexes run from 0 to formats - 1, so -1 and formats are the nearest ones outside and
    // give an empty string.
    const jint formats = Java_ViewEngineCanvas_NativeNumSupportedFormats(Env(), canvas);
    EXPECT_GT(formats, 0);
    EXPECT_FALSE(FakeJniEnv::Ascii(Java_ViewEngineCanvas_NativeGetSupportedFormat(Env(), canvas, 0)).empty());
    EXPECT_EQ(FakeJniEnv::Ascii(Java_ViewEngineCanvas_NativeGetSupportedFormat(Env(), canvas, -1)), "");
    EXPECT_EQ(FakeJniEnv::Ascii(Java_ViewEngineCanvas_NativeGetSupportedFormat(Env(), canvas, formats)), "");

    // Package bytes: a size outside the array is refused before anything reads
    // it.
    jbyteArray bytes = m_fake.NewByteArray(32, 7);
    // The array holds 32 bytes: 33 is one too many, and the negative sizes would turn huge if
    // converted to an unsigned length.
    for (jint size : {33, -1, std::numeric_limits<jint>::max(), std::numeric_limits<jint>::min()})
        EXPECT_EQ(Java_ViewEngineCanvas_NativeSetEnvironment___3BI(Env(), canvas, bytes, size), JNI_FALSE)
            << size;
    EXPECT_EQ(Java_ViewEngineCanvas_NativeSetEnvironment___3BI(Env(), canvas, nullptr, 0), JNI_FALSE);
    // The size is right this time, so the refusal comes from the content, and it is this failure
    // whose reason is read next.
    EXPECT_EQ(Java_ViewEngineCanvas_NativeSetEnvironment___3BI(Env(), canvas, bytes, 32), JNI_FALSE)
        << "not a package";
    // The engine's reason for the host's status line.
    EXPECT_EQ(FakeJniEnv::Ascii(Java_ViewEngineCanvas_NativeGetEnvironmentLoadReason(Env(), canvas)),
              "the file is not an environment package enciphered with the engine's archive key");
    EXPECT_EQ(Java_ViewEngineCanvas_NativeSetEnvironment__Ljava_lang_String_2(Env(), canvas, nullptr),
              JNI_FALSE);

    // A model under a name beyond the 16-bit range loads; the name array gets its
    // terminator.
    char folder[] = "/tmp/quen-canvas-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // The four bytes are U+1F4E6 in UTF-8, the same character that path carries below as a UTF-16
    // surrogate pair. The load succeeds only if the pair is joined into this one sequence;
    // encoding each half by itself would name another file.
    const std::string wideName = std::string(folder) + "/box-\xf0\x9f\x93\xa6.obj";
    {
        std::ofstream out(wideName);
        // A square of two triangles, the smallest model this test needs.
        out << "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nf 1 2 3\nf 1 3 4\n";
    }
    // The folder name is plain ASCII, so widening it byte by byte gives correct UTF-16.
    std::u16string path(folder, folder + std::strlen(folder));
    path += u"/box-\U0001F4E6.obj";
    // A single byte has room for the terminator alone, so the load must turn 0x55 into 0 and write
    // nothing past it.
    jbyteArray name = m_fake.NewByteArray(1, 0x55);
    EXPECT_EQ(Java_ViewEngineCanvas_NativeLoadModelFromDisk(Env(), canvas, m_fake.NewString(path), name),
              JNI_TRUE);
    EXPECT_EQ(FakeJniEnv::Utf8Bytes(name), std::string(1, '\0'));
    EXPECT_EQ(FakeJniEnv::Ascii(Java_ViewEngineCanvas_NativeGetModelLoadReason(Env(), canvas)), "");
    // A failed load says why, naming the path tried; the next good load clears it.
    const std::string missing = std::string(folder) + "/none.obj";
    // The name array is null here, which a host that does not want the name may pass.
    EXPECT_EQ(Java_ViewEngineCanvas_NativeLoadModelFromDisk(
                  Env(), canvas, m_fake.NewString(std::u16string(missing.begin(), missing.end())), nullptr),
              JNI_FALSE);
    EXPECT_EQ(FakeJniEnv::Ascii(Java_ViewEngineCanvas_NativeGetModelLoadReason(Env(), canvas)),
              "there is no file " + missing);
    EXPECT_EQ(Java_ViewEngineCanvas_NativeLoadModelFromDisk(Env(), canvas, m_fake.NewString(path), nullptr),
              JNI_TRUE);
    EXPECT_EQ(FakeJniEnv::Ascii(Java_ViewEngineCanvas_NativeGetModelLoadReason(Env(), canvas)), "");
    // A lone surrogate is no name at all.
    EXPECT_EQ(Java_ViewEngineCanvas_NativeLoadModelFromDisk(
                  Env(), canvas, m_fake.NewString(std::u16string(1, 0xD83D)), nullptr),
              JNI_FALSE);
    // The file goes first, since rmdir removes only an empty folder.
    unlink(wideName.c_str());
    rmdir(folder);

    // Numbers the host should never send are clamped, not cast.
    const double nan = std::nan("");
    for (double side : {nan, std::numeric_limits<double>::infinity(), -1e300, 1e300})
        Java_ViewEngineCanvas_NativeResizedGL(Env(), canvas, side, side);
    // Back to the window's real size, so the input below works on a sensible view.
    Java_ViewEngineCanvas_NativeResizedGL(Env(), canvas, 160, 120);
    // The drag runs from x = 80 to 96, and 16 of 160 pixels is the 0.1 passed as the delta.
    Java_ViewEngineCanvas_NativeMouseButtonDown(Env(), canvas, 80, 60, 1, 0);
    Java_ViewEngineCanvas_NativeMouseDelta(Env(), canvas, 0.1F, 0.0F, 96, 60);
    Java_ViewEngineCanvas_NativeMouseButtonUp(Env(), canvas, 96, 60, 1);
    Java_ViewEngineCanvas_NativeMouseWheelDelta(Env(), canvas, 1.0F);
    Java_ViewEngineCanvas_NativeSceneZoom(Env(), canvas, 1.0F);
    Java_ViewEngineCanvas_NativeResetView(Env(), canvas);
    // A null text is accepted by this call.
    Java_ViewEngineCanvas_NativeHUDSetExclusive(Env(), canvas, JNI_FALSE, nullptr);
    Java_ViewEngineCanvas_NativeSetHUDFilenameLabel(Env(), canvas, m_fake.NewString(u"box.obj"));
    Java_ViewEngineCanvas_NativeSetColouredBackdrop(Env(), canvas, JNI_TRUE, 1.0F, 0.0F, 0.0F);
    Java_ViewEngineCanvas_NativePaintGL(Env(), canvas);
    EXPECT_EQ(m_fake.Pinned(), 0);

    // Detach twice; a paint afterwards neither draws nor takes the surface lock.
    Java_ViewEngineCanvas_NativeDetachGL(Env(), canvas);
    EXPECT_EQ(EngineField(canvas), 0);
    // Opening the surface raises this count, so an equal value afterwards proves that neither the
    // second detach nor the paint asked for it.
    const int locks = g_locks;
    Java_ViewEngineCanvas_NativeDetachGL(Env(), canvas);
    Java_ViewEngineCanvas_NativePaintGL(Env(), canvas);
    EXPECT_EQ(g_locks, locks);
    // Detaching removes only the engine; a lost reporter would read -1.0.
    EXPECT_GE(Java_ViewEngineCanvas_NativeGetModelLoadProgress(Env(), canvas), 0.0)
        << "the reporter lives on";
}

TEST_F(ViewEngineCanvasWindow, FailedGLStartUpLeavesTheCanvasDetached)
{
    jobject canvas = NewCanvas();
    // Taken after NewCanvas, so the two reporters are already counted and a failed attach must add
    // nothing.
    const size_t entries = NativeHandleTable::Instance().Size();
    // Zero is no window in X, and the other id names no window this suite created. The first fails
    // with nothing to draw on, the second with a drawable the server does not know, and both must
    // leave the field at 0.
    for (uint64_t window : {uint64_t(0), uint64_t(0x7ffffff0)}) {
        g_window = window;
        Java_ViewEngineCanvas_NativeAttachGL(Env(), canvas, nullptr, 0);
        EXPECT_EQ(EngineField(canvas), 0) << window;
        EXPECT_EQ(NativeHandleTable::Instance().Size(), entries);
    }
}

// The engine field holds a reporter that belongs to another canvas. Attaching has to replace the
// number without shutting down or removing the object behind it.
TEST_F(ViewEngineCanvasWindow, AttachOverAnotherKindsHandleLeavesThatObject)
{
    jobject other = NewCanvas();
    const jint reporter = FakeJniEnv::Value(other).intFields["mNativeModelProgressReporter"];
    jobject canvas = NewCanvas();
    EngineField(canvas) = reporter;  // stale or forged
    Java_ViewEngineCanvas_NativeAttachGL(Env(), canvas, nullptr, 0);
    EXPECT_GT(EngineField(canvas), 0);
    EXPECT_NE(EngineField(canvas), reporter);
    // The other canvas still finds its reporter: 0.0 is a fresh one, -1.0 would mean it was
    // removed.
    EXPECT_EQ(Java_ViewEngineCanvas_NativeGetModelLoadProgress(Env(), other), 0.0);
    // The engine draws on the suite's window, so it has to go before the server does.
    Java_ViewEngineCanvas_NativeDetachGL(Env(), canvas);
}

TEST_F(ViewEngineCanvasWindow, SecondAttachReplacesTheFirstAndTargetOffDetaches)
{
    jobject canvas = NewCanvas();
    Java_ViewEngineCanvas_NativeAttachGL(Env(), canvas, nullptr, 0);
    const jint first = EngineField(canvas);
    ASSERT_GT(first, 0);
    // No detach in between: the attach itself has to retire the engine already in the field.
    Java_ViewEngineCanvas_NativeAttachGL(Env(), canvas, nullptr, 0);
    EXPECT_GT(EngineField(canvas), 0);
    EXPECT_NE(EngineField(canvas), first);
    // Asked under the engine's own kind, so an empty answer means the first entry is gone.
    EXPECT_FALSE(NativeHandleTable::Instance().Lookup(first, HK_ENGINE));

    Java_ViewEngineCanvas_NativeSetTargetEnabled(Env(), canvas, JNI_TRUE);
    // Switching the target off acts as a detach and resets the field to 0, so the test needs no
    // NativeDetachGL of its own.
    Java_ViewEngineCanvas_NativeSetTargetEnabled(Env(), canvas, JNI_FALSE);
    EXPECT_EQ(EngineField(canvas), 0);
}

// The separate name lets these tests be selected by themselves; the inherited static set-up runs
// again and starts a new server for them.
class ViewEngineCanvasWindowThreads : public ViewEngineCanvasWindow {};

// Host threads calling at once: paints, mouse input, resizes, loads and a
// detach in the middle; everything returns (no deadlock) and nothing is used
// after it is gone.
TEST_F(ViewEngineCanvasWindowThreads, MixedHostCallsFromSeveralThreads)
{
    jobject canvas = NewCanvas();
    Java_ViewEngineCanvas_NativeAttachGL(Env(), canvas, nullptr, 0);
    ASSERT_GT(EngineField(canvas), 0);
    const std::string modelPath = QUEN_TEST_DATA_DIR "/carton/carton.obj";
    // Made before the threads start, so they share one finished string.
    jstring model = m_fake.NewString(std::u16string(modelPath.begin(), modelPath.end()));
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        while (!stop)
            Java_ViewEngineCanvas_NativePaintGL(Env(), canvas);
    });
    threads.emplace_back([&] {
        // The width sweeps from 100 to 159, so paints meet a size that keeps changing.
        for (int i = 0; !stop; ++i) {
            Java_ViewEngineCanvas_NativeMouseButtonDown(Env(), canvas, 10, 10, 1, 0);
            Java_ViewEngineCanvas_NativeMouseDelta(Env(), canvas, 0.01F, 0.0F, 11, 10);
            Java_ViewEngineCanvas_NativeMouseButtonUp(Env(), canvas, 11, 10, 1);
            Java_ViewEngineCanvas_NativeResizedGL(Env(), canvas, 100 + i % 60, 80);
        }
    });
    threads.emplace_back([&] {
        // This thread ends after two loads and does not watch stop, so one may still be running
        // when the engine is detached.
        for (int i = 0; i < 2; ++i)
            Java_ViewEngineCanvas_NativeLoadModelFromDisk(Env(), canvas, model, nullptr);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The detach comes before stop is set, so the other threads go on calling for a moment and
    // meet the engine while it closes and the empty field after that.
    Java_ViewEngineCanvas_NativeDetachGL(Env(), canvas);
    // Must precede the joins: the first two threads loop until they see it.
    stop = true;
    for (std::thread& t : threads)
        t.join();
    // A late call must not bring the handle back.
    EXPECT_EQ(EngineField(canvas), 0);
}

// Two host threads attaching one canvas at once: one engine stays attached, the other is shut
// down rather than left in the table with its thread and window target.
TEST_F(ViewEngineCanvasWindowThreads, ConcurrentAttachesLeaveOneEngine)
{
    jobject canvas = NewCanvas();
    // Includes the canvas's two reporters but no engine yet.
    const size_t before = NativeHandleTable::Instance().Size();
    // The first round races on an empty field; the later ones race on a field that already holds
    // an engine, which has to be replaced as well.
    for (int round = 0; round < 3; ++round) {
        std::vector<std::thread> threads;
        for (int t = 0; t < 2; ++t)
            threads.emplace_back([&] { Java_ViewEngineCanvas_NativeAttachGL(Env(), canvas, nullptr, 0); });
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_GT(EngineField(canvas), 0) << round;
        // Still one above the start in each round: the two attaches leave a single engine, and the
        // one from the round before is gone.
        EXPECT_EQ(NativeHandleTable::Instance().Size(), before + 1) << round;
    }
    Java_ViewEngineCanvas_NativeDetachGL(Env(), canvas);
    // The field's handle was the last engine entry, so one detach brings the table back to its
    // starting size.
    EXPECT_EQ(NativeHandleTable::Instance().Size(), before);
}
