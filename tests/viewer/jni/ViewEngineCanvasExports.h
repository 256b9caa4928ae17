/*
 * Declares the native methods of the Java canvas class so that tests can call them without a VM.
 * The VM binds a native method by its symbol name, so C linkage and the exact spelling matter. The
 * second parameter is the canvas object itself, whose int fields carry the handles of its engine
 * and reporters. The calls build on each other: NativeAttachReporters and NativeAttachGL fill
 * those fields, the other calls look them up, and NativeDetachGL clears the engine's.
 */
#pragma once
// The canvas exports as the host's VM finds them, for tests that call them directly.

#include <jni.h>

extern "C" {
void Java_ViewEngineCanvas_NativeAttachGL(JNIEnv*, jobject, jobject, jint);
void Java_ViewEngineCanvas_NativeDetachGL(JNIEnv*, jobject);
void Java_ViewEngineCanvas_NativePaintGL(JNIEnv*, jobject);
void Java_ViewEngineCanvas_NativeResizedGL(JNIEnv*, jobject, jdouble, jdouble);
void Java_ViewEngineCanvas_NativeSetClipGL(JNIEnv*, jobject, jint, jint, jint, jint);
void Java_ViewEngineCanvas_NativeTakeSnapshot(JNIEnv*, jobject);
void Java_ViewEngineCanvas_NativeSetTargetEnabled(JNIEnv*, jobject, jboolean);
void Java_ViewEngineCanvas_NativeMouseButtonDown(JNIEnv*, jobject, jfloat, jfloat, jint, jint);
void Java_ViewEngineCanvas_NativeMouseButtonUp(JNIEnv*, jobject, jfloat, jfloat, jint);
void Java_ViewEngineCanvas_NativeMouseDoubleClick(JNIEnv*, jobject, jfloat, jfloat, jint, jint);
jboolean Java_ViewEngineCanvas_NativePanelTakesDoubleClick(JNIEnv*, jobject, jfloat, jfloat);
void Java_ViewEngineCanvas_NativeMouseDelta(JNIEnv*, jobject, jfloat, jfloat, jfloat, jfloat);
void Java_ViewEngineCanvas_NativeMouseWheelDelta(JNIEnv*, jobject, jfloat);
void Java_ViewEngineCanvas_NativeSceneZoom(JNIEnv*, jobject, jfloat);
void Java_ViewEngineCanvas_NativeResetView(JNIEnv*, jobject);
// The Java method is overloaded, so JNI adds the argument types after a double underscore; _2
// stands for the semicolon ending the String type.
jboolean Java_ViewEngineCanvas_NativeSetEnvironment__Ljava_lang_String_2(JNIEnv*, jobject, jstring);
// Here _3 stands for the bracket of an array type, so _3BI reads as a byte array and an int.
jboolean Java_ViewEngineCanvas_NativeSetEnvironment___3BI(JNIEnv*, jobject, jbyteArray, jint);
// The byte array receives a zero-terminated name when the load succeeds; it may be null.
jboolean Java_ViewEngineCanvas_NativeLoadModelFromDisk(JNIEnv*, jobject, jstring, jbyteArray);
jstring Java_ViewEngineCanvas_NativeGetModelLoadReason(JNIEnv*, jobject);
jstring Java_ViewEngineCanvas_NativeGetEnvironmentLoadReason(JNIEnv*, jobject);
void Java_ViewEngineCanvas_NativeSetColouredBackdrop(JNIEnv*, jobject, jboolean, jfloat, jfloat, jfloat);
void Java_ViewEngineCanvas_NativeSetImageBackdrop(JNIEnv*, jobject, jboolean, jobject);
jint Java_ViewEngineCanvas_NativeNumSupportedFormats(JNIEnv*, jobject);
jstring Java_ViewEngineCanvas_NativeGetSupportedFormat(JNIEnv*, jobject, jint);
void Java_ViewEngineCanvas_NativeHUDSetExclusive(JNIEnv*, jobject, jboolean, jstring);
void Java_ViewEngineCanvas_NativeHUDSetProgress(JNIEnv*, jobject, jfloat);
void Java_ViewEngineCanvas_NativeSetHUDFilenameLabel(JNIEnv*, jobject, jstring);
void Java_ViewEngineCanvas_NativeSetShowHUD(JNIEnv*, jobject, jboolean);
void Java_ViewEngineCanvas_NativeAttachReporters(JNIEnv*, jobject);
// Answers -1.0 when no reporter is found and 0.0 for a fresh one.
jdouble Java_ViewEngineCanvas_NativeGetModelLoadProgress(JNIEnv*, jobject);
jdouble Java_ViewEngineCanvas_NativeGetEnvironmentLoadProgress(JNIEnv*, jobject);
jboolean Java_ViewEngineCanvas_NativeModelLoadIsFinished(JNIEnv*, jobject);
jboolean Java_ViewEngineCanvas_NativeEnvironmentLoadIsFinished(JNIEnv*, jobject);
void Java_ViewEngineCanvas_NativeResetProgress(JNIEnv*, jobject);
}
