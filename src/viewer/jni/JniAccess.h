#pragma once
// Small, checked steps every export takes with the host's objects: reading and writing the
// int handle fields, and handing texts and numbers back. Each leaves no Java exception of
// its own pending and does nothing with null objects or arrays.

#include <jni.h>

#include <cstdint>
#include <string>

namespace OrvalisSDK {

// The int field of that name; 0 when the object is null or has no such int field.
int32_t GetIntField(JNIEnv* env, jobject object, const char* name);
// False when the object is null or has no such int field.
bool SetIntField(JNIEnv* env, jobject object, const char* name, int32_t value);

// A Java string of the text, built from UTF-16 so characters beyond the 16-bit range arrive
// whole (the host's modified UTF-8 cannot carry them as standard UTF-8). Null on failure.
jstring NewJavaString(JNIEnv* env, const std::wstring& text);

// The text's UTF-8 bytes from index 0, at most as many as the array holds, no terminator;
// the rest of the array is left as it was.
void CopyUtf8ToByteArray(JNIEnv* env, jbyteArray array, const std::wstring& text);

// Element 0 of the array becomes value when the array has at least one element.
void SetFirstInt(JNIEnv* env, jintArray array, int32_t value);

}  // namespace OrvalisSDK
