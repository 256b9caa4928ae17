// The native side of the host's canvas class. Every export finds its native objects through
// the calling object's handle fields and the process's handle table; without them it answers
// its fixed value (nothing, false, 0, "", -1.0) and does nothing else. No exception leaves an
// export. Texts from the host are read as UTF-16 and converted to UTF-8 here.

#include <jni.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/colour/Colour.h"
#include "core/text/Strings.h"
#include "scene/camera/CSceneController.h"
#include "viewer/engine/BasicProgressReporter.h"
#include "viewer/engine/StateLocked.h"
#include "viewer/engine/ViewEngine.h"
#include "viewer/jni/JavaImageToCanvas.h"
#include "viewer/jni/JniAccess.h"
#include "viewer/jni/LockDrawingSurface.h"
#include "viewer/jni/NativeHandleTable.h"
#include "viewer/panel/ViewerHUD.h"

using namespace OrvalisSDK;

namespace {

const char kEngineField[] = "mNativeEngine";
const char kModelReporterField[] = "mNativeModelProgressReporter";
const char kEnvironmentReporterField[] = "mNativeEnvironmentProgressReporter";

// The largest window side a resize passes on; anything beyond (or not a number) is the host's
// fault, not a size.
constexpr int32_t kMaxViewportSide = 32768;
constexpr uint32_t kFormatBufferSize = 1024;

using ReporterRef = CPtr<BasicProgressReporter>;

std::shared_ptr<ViewEngine> Engine(JNIEnv* env, jobject self)
{
    return NativeHandleTable::Instance().Find<ViewEngine>(GetIntField(env, self, kEngineField), HK_ENGINE);
}

// The reporter the field names; its table entry holds a shared reference of the engine's kind.
ReporterRef Reporter(JNIEnv* env, jobject self, const char* field)
{
    if (std::shared_ptr<ReporterRef> entry =
            NativeHandleTable::Instance().Find<ReporterRef>(GetIntField(env, self, field), HK_REPORTER))
        return *entry;
    return ReporterRef();
}

// Reading a handle field and writing it are one step under this lock: two host threads
// replacing one canvas's object each take out exactly what the other put in, so no object is
// left behind unnamed.
std::mutex& HandleFieldLock()
{
    static std::mutex lock;
    return lock;
}

// Writes handle into the field and takes what the field held out of the table when it is of
// that kind; the object goes when its last reference does, which may be the caller's. A field
// that cannot be written keeps its handle, and the new one leaves the table.
std::shared_ptr<void> ReplaceHandle(JNIEnv* env, jobject self, const char* field, EHandleKind kind,
                                    int32_t handle)
{
    int32_t previous = 0;
    {
        std::lock_guard<std::mutex> lock(HandleFieldLock());
        previous = GetIntField(env, self, field);
        if (!SetIntField(env, self, field, handle)) {
            if (handle != 0)
                NativeHandleTable::Instance().Remove(handle);
            return nullptr;
        }
    }
    return previous != 0 ? NativeHandleTable::Instance().Remove(previous, kind) : nullptr;
}

std::shared_ptr<void> TakeHandle(JNIEnv* env, jobject self, const char* field, EHandleKind kind)
{
    return ReplaceHandle(env, self, field, kind, 0);
}

// Runs call with the engine under the engine's state lock; nothing without an engine.
template <class Call>
void WithEngineLocked(JNIEnv* env, jobject self, Call call)
{
    try {
        if (std::shared_ptr<ViewEngine> engine = Engine(env, self)) {
            ViewEngine::StateLock lock = engine->LockState();
            call(*engine);
        }
    } catch (...) {}
}

template <class Call>
void WithHud(JNIEnv* env, jobject self, Call call)
{
    WithEngineLocked(env, self, [&](ViewEngine& engine) {
        if (StateLocked<ViewerHUD> hud = engine.GetHUD())
            call(*hud);
    });
}

template <class Call>
void WithController(JNIEnv* env, jobject self, Call call)
{
    WithEngineLocked(env, self, [&](ViewEngine& engine) {
        if (StateLocked<CSceneController> controller = engine.GetSceneController())
            call(*controller);
    });
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_ViewEngineCanvas_NativeAttachGL(JNIEnv* env, jobject self, jobject, jint samples)
{
    try {
        // An earlier engine of this canvas goes first, so two engines never draw into one
        // window; before the surface lock, since its shut-down may wait for a load to end.
        TakeHandle(env, self, kEngineField, HK_ENGINE).reset();
        // An engine another thread attached meanwhile is displaced by this one; it shuts down
        // after the surface lock is given back, for the same reason.
        std::shared_ptr<void> displaced;
        LockDrawingSurface surface(env, self);
        if (!surface.Locked())
            return;
        CNativeWindowDesc desc(surface.Window(), surface.DisplayName());
        ReporterRef environmentReporter = Reporter(env, self, kEnvironmentReporterField);
        ReporterRef modelReporter = Reporter(env, self, kModelReporterField);
        std::shared_ptr<ViewEngine> engine =
            ViewEngine::Create(desc, samples, CPtr<CProgressReporter>(environmentReporter),
                               CPtr<CProgressReporter>(modelReporter));
        if (!engine)
            return;  // the engine reported its failed GL start-up: the canvas stays detached
        if (StateLocked<ViewerHUD> hud = engine->GetHUD())
            hud->SetShowHUD(false);
        displaced = ReplaceHandle(env, self, kEngineField, HK_ENGINE,
                                  NativeHandleTable::Instance().Register(HK_ENGINE, engine));
    } catch (...) {}
}

JNIEXPORT void JNICALL Java_ViewEngineCanvas_NativeDetachGL(JNIEnv* env, jobject self)
{
    try {
        if (!Engine(env, self))
            return;
        std::shared_ptr<void> engine;
        {
            LockDrawingSurface surface(env, self);
            if (!surface.Locked())
                return;
            engine = TakeHandle(env, self, kEngineField, HK_ENGINE);
        }
        // The engine shuts down here, outside the host toolkit's lock: its thread may first
        // have to finish a long load, and the host's window must not freeze meanwhile.
        engine.reset();
    } catch (...) {}
}

JNIEXPORT void JNICALL Java_ViewEngineCanvas_NativePaintGL(JNIEnv* env, jobject self)
{
    try {
        std::shared_ptr<ViewEngine> engine = Engine(env, self);
        if (!engine)
            return;
        // While a load runs the engine only notes the paint (it draws right after the load)
        // and returns at once; the host toolkit's lock is not taken for it, so nothing the
        // host's window does waits for the load.
        if (engine->LoadInProgress()) {
            engine->Paint();
            return;
        }
        LockDrawingSurface surface(env, self);
        if (!surface.Locked())
            return;
        engine->Paint();
    } catch (...) {}
}

JNIEXPORT void JNICALL Java_ViewEngineCanvas_NativeResizedGL(JNIEnv* env, jobject self, jdouble width,
                                                             jdouble height)
{
    try {
        if (std::shared_ptr<ViewEngine> engine = Engine(env, self))
            engine->Resized(HostSideToInt(width, kMaxViewportSide), HostSideToInt(height, kMaxViewportSide));
    } catch (...) {}
}

JNIEXPORT void JNICALL Java_ViewEngineCanvas_NativeSetClipGL(JNIEnv*, jobject, jint, jint, jint, jint)
{
    // The window target draws the whole canvas; there is no clip to follow.
}

JNIEXPORT void JNICALL Java_ViewEngineCanvas_NativeTakeSnapshot(JNIEnv* env, jobject self)
{
    try {
        if (!Engine(env, self))
            return;
        LockDrawingSurface surface(env, self);
    } catch (...) {}
}

JNIEXPORT void JNICALL Java_ViewEngineCanvas_NativeSetTargetEnabled(JNIEnv* env, jobject self,
                                                                    jboolean enabled)
{
    try {
        std::shared_ptr<ViewEngine> engine = Engine(env, self);
        if (!engine)
            return;
        engine->SetTargetEnabled(enabled == JNI_TRUE);
        if (enabled != JNI_TRUE) {
            std::shared_ptr<void> entry = TakeHandle(env, self, kEngineField, HK_ENGINE);
            entry.reset();
            engine.reset();  // the last reference, unless another export still uses it
        }
    } catch (...) {}
}

JNIEXPORT void JNICALL Java_ViewEngineCanvas_NativeMouseButtonDown(JNIEnv* env, jobject self, jfloat x,
                                                                   jfloat y, jint button, jint modifiers)
{
    WithEngineLocked(env, self, [&](ViewEngine& e) { e.MouseButtonDown(x, y, button, modifiers); });
}

JNIEXPORT void JNICALL Java_ViewEngineCanvas_NativeMouseButtonUp(JNIEnv* env, jobject self, jfloat, jfloat,
                                                                 jint button)
{
    WithEngineLocked(env, self, [&](ViewEngine& e) { e.MouseButtonUp(button); });
}

JNIEXPORT void JNICALL Java_ViewEngineCanvas_NativeMouseDoubleClick(JNIEnv* env, jobject self, jfloat x,
                                                                    jfloat y, jint button, jint modifiers)
{
    WithEngineLocked(env, self, [&](ViewEngine& e) { e.MouseDoubleClick(x, y, button, modifiers); });
}

// Whether the control panel takes a double click at this point (view fractions, as for the mouse
// exports), so a host that acts on double clicks of its own leaves the panel's ones alone.
JNIEXPORT jboolean JNICALL Java_ViewEngineCanvas_NativePanelTakesDoubleClick(JNIEnv* env, jobject self,
                                                                             jfloat x, jfloat y)
{
    bool taken = false;
    WithHud(env, self, [&](ViewerHUD& hud) { taken = hud.MouseDoubleClick(x, y); });
    return taken ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_ViewEngineCanvas_NativeMouseDelta(JNIEnv* env, jobject self, jfloat dx, jfloat dy,
                                                              jfloat x, jfloat y)
{
    WithEngineLocked(env, self, [&](ViewEngine& e) { e.MouseDelta(dx, dy, x, y); });
}

JNIEXPORT void JNICALL Java_ViewEngineCanvas_NativeMouseWheelDelta(JNIEnv* env, jobject self, jfloat delta)
{
    WithEngineLocked(env, self, [&](ViewEngine& e) { e.MouseWheelDelta(delta * 120.0F); });
}

JNIEXPORT void JNICALL Java_ViewEngineCanvas_NativeSceneZoom(JNIEnv* env, jobject self, jfloat amount)
{
    WithController(env, self, [&](CSceneController& c) { c.Zoom(amount); });
}

JNIEXPORT void JNICALL Java_ViewEngineCanvas_NativeResetView(JNIEnv* env, jobject self)
{
    WithController(env, self, [](CSceneController& c) {
        c.DoubleClick(0, 0, 2, 0);
        c.DoubleClick(0, 0, 1, 0);
    });
}

JNIEXPORT jboolean JNICALL Java_ViewEngineCanvas_NativeSetEnvironment__Ljava_lang_String_2(JNIEnv* env,
                                                                                           jobject self,
                                                                                           jstring path)
{
    try {
        std::shared_ptr<ViewEngine> engine = Engine(env, self);
        std::string utf8;
        if (!engine || !GetUtf8String(env, path, utf8))
            return JNI_FALSE;
        return engine->SetEnvironment(utf8.c_str()) ? JNI_TRUE : JNI_FALSE;
    } catch (...) {
        return JNI_FALSE;
    }
}

JNIEXPORT jboolean JNICALL Java_ViewEngineCanvas_NativeSetEnvironment___3BI(JNIEnv* env, jobject self,
                                                                            jbyteArray data, jint size)
{
    try {
        std::shared_ptr<ViewEngine> engine = Engine(env, self);
        // A size beyond the array would have the loader read past the Java heap's block.
        if (!engine || data == nullptr || size < 0 || size > env->GetArrayLength(data))
            return JNI_FALSE;
        jbyte* bytes = env->GetByteArrayElements(data, nullptr);
        if (bytes == nullptr) {
            env->ExceptionClear();
            return JNI_FALSE;
        }
        bool ok = false;
        try {
            ok = engine->SetEnvironmentFromData(reinterpret_cast<const uint8_t*>(bytes), size);
        } catch (...) {
            ok = false;
        }
        env->ReleaseByteArrayElements(data, bytes, JNI_ABORT);
        return ok ? JNI_TRUE : JNI_FALSE;
    } catch (...) {
        return JNI_FALSE;
    }
}

JNIEXPORT jboolean JNICALL Java_ViewEngineCanvas_NativeLoadModelFromDisk(JNIEnv* env, jobject self,
                                                                         jstring path,
                                                                         jbyteArray environmentName)
{
    try {
        std::shared_ptr<ViewEngine> engine = Engine(env, self);
        std::string utf8;
        if (!engine || !GetUtf8String(env, path, utf8))
            return JNI_FALSE;
        std::wstring name;
        const bool ok = engine->LoadModelFromDisk(utf8.c_str(), name);
        CopyTerminatedUtf8ToByteArray(env, environmentName, name);
        return ok ? JNI_TRUE : JNI_FALSE;
    } catch (...) {
        return JNI_FALSE;
    }
}

// The engine's own words for the last model load, passed on as they are, so the host can tell its
// user why it failed or what a load that succeeded went on without; "" after a clean load, and
// without an engine.
JNIEXPORT jstring JNICALL Java_ViewEngineCanvas_NativeGetModelLoadReason(JNIEnv* env, jobject self)
{
    std::string text;
    try {
        if (std::shared_ptr<ViewEngine> engine = Engine(env, self))
            text = engine->ModelLoadReason();
    } catch (...) {
        text.clear();
    }
    return NewJavaString(env, Utf8ToWideForDisplay(text));
}

// The engine's own words for why the last environment package load failed ("the face xpos.jpg
// cannot be decoded: ..."); "" after a load that succeeded, a file that did not open, and
// without an engine.
JNIEXPORT jstring JNICALL Java_ViewEngineCanvas_NativeGetEnvironmentLoadReason(JNIEnv* env, jobject self)
{
    std::string text;
    try {
        if (std::shared_ptr<ViewEngine> engine = Engine(env, self))
            text = engine->EnvironmentLoadReason();
    } catch (...) {
        text.clear();
    }
    return NewJavaString(env, Utf8ToWideForDisplay(text));
}

JNIEXPORT void JNICALL Java_ViewEngineCanvas_NativeSetColouredBackdrop(JNIEnv* env, jobject self, jboolean on,
                                                                       jfloat r, jfloat g, jfloat b)
{
    WithEngineLocked(env, self,
                     [&](ViewEngine& e) { e.SetColouredBackdrop(on == JNI_TRUE, Colour(r, g, b, 1.0F, 0)); });
}

JNIEXPORT void JNICALL Java_ViewEngineCanvas_NativeSetImageBackdrop(JNIEnv* env, jobject self, jboolean on,
                                                                    jobject image)
{
    try {
        std::shared_ptr<ViewEngine> engine = Engine(env, self);
        if (!engine)
            return;
        // The host's image is read before the state lock: it runs host code.
        CPtr<CCanvasU8> canvas = JavaImageToCanvas(env, image);
        ViewEngine::StateLock lock = engine->LockState();
        engine->SetImageBackdrop(on == JNI_TRUE, canvas);
    } catch (...) {}
}

JNIEXPORT jint JNICALL Java_ViewEngineCanvas_NativeNumSupportedFormats(JNIEnv* env, jobject self)
{
    try {
        if (std::shared_ptr<ViewEngine> engine = Engine(env, self))
            return engine->NumSupportedFormats();
    } catch (...) {}
    return 0;
}

JNIEXPORT jstring JNICALL Java_ViewEngineCanvas_NativeGetSupportedFormat(JNIEnv* env, jobject self,
                                                                         jint index)
{
    std::string text;
    try {
        std::shared_ptr<ViewEngine> engine = Engine(env, self);
        if (engine && index >= 0) {
            std::vector<char> buffer(kFormatBufferSize, '\0');
            engine->GetSupportedFormat(buffer.data(), kFormatBufferSize, uint32_t(index));
            buffer.back() = '\0';
            text = buffer.data();
        }
    } catch (...) {
        text.clear();
    }
    return NewJavaString(env, Utf8ToWideForDisplay(text));
}

JNIEXPORT void JNICALL Java_ViewEngineCanvas_NativeHUDSetExclusive(JNIEnv* env, jobject self, jboolean on,
                                                                   jstring message)
{
    std::string utf8;
    const bool hasText = GetUtf8String(env, message, utf8);
    WithHud(env, self,
            [&](ViewerHUD& hud) { hud.SetExclusive(on == JNI_TRUE, hasText ? utf8.c_str() : nullptr); });
}

JNIEXPORT void JNICALL Java_ViewEngineCanvas_NativeHUDSetProgress(JNIEnv* env, jobject self, jfloat percent)
{
    WithHud(env, self, [&](ViewerHUD& hud) { hud.SetProgress(percent); });
}

JNIEXPORT void JNICALL Java_ViewEngineCanvas_NativeSetHUDFilenameLabel(JNIEnv* env, jobject self,
                                                                       jstring text)
{
    std::string utf8;
    GetUtf8String(env, text, utf8);  // a null text is no text
    WithHud(env, self, [&](ViewerHUD& hud) { hud.SetFilenameLabel(utf8); });
}

JNIEXPORT void JNICALL Java_ViewEngineCanvas_NativeSetShowHUD(JNIEnv* env, jobject self, jboolean show)
{
    WithEngineLocked(env, self, [&](ViewEngine& engine) { engine.ShowHUD(show == JNI_TRUE); });
}

JNIEXPORT void JNICALL Java_ViewEngineCanvas_NativeAttachReporters(JNIEnv* env, jobject self)
{
    try {
        NativeHandleTable& table = NativeHandleTable::Instance();
        for (const char* field : {kEnvironmentReporterField, kModelReporterField}) {
            auto entry = std::make_shared<ReporterRef>(new BasicProgressReporter());
            ReplaceHandle(env, self, field, HK_REPORTER, table.Register(HK_REPORTER, entry));
        }
    } catch (...) {}
}

JNIEXPORT jdouble JNICALL Java_ViewEngineCanvas_NativeGetModelLoadProgress(JNIEnv* env, jobject self)
{
    try {
        if (ReporterRef reporter = Reporter(env, self, kModelReporterField))
            return reporter->Percent();
    } catch (...) {}
    return -1.0;
}

JNIEXPORT jdouble JNICALL Java_ViewEngineCanvas_NativeGetEnvironmentLoadProgress(JNIEnv* env, jobject self)
{
    try {
        if (ReporterRef reporter = Reporter(env, self, kEnvironmentReporterField))
            return reporter->Percent();
    } catch (...) {}
    return -1.0;
}

JNIEXPORT jboolean JNICALL Java_ViewEngineCanvas_NativeModelLoadIsFinished(JNIEnv* env, jobject self)
{
    try {
        if (ReporterRef reporter = Reporter(env, self, kModelReporterField))
            return reporter->IsFinished() ? JNI_TRUE : JNI_FALSE;
    } catch (...) {}
    return JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_ViewEngineCanvas_NativeEnvironmentLoadIsFinished(JNIEnv* env, jobject self)
{
    try {
        if (ReporterRef reporter = Reporter(env, self, kEnvironmentReporterField))
            return reporter->IsFinished() ? JNI_TRUE : JNI_FALSE;
    } catch (...) {}
    return JNI_FALSE;
}

JNIEXPORT void JNICALL Java_ViewEngineCanvas_NativeResetProgress(JNIEnv* env, jobject self)
{
    try {
        for (const char* field : {kEnvironmentReporterField, kModelReporterField})
            if (ReporterRef reporter = Reporter(env, self, field))
                reporter->Reset();
    } catch (...) {}
}

}  // extern "C"
