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

// The string's text as UTF-8, converted from its UTF-16 units, so characters beyond the
// 16-bit range arrive as the standard 4-byte sequences (the host's own modified UTF-8 would
// give two 3-byte halves that no UTF-8 reader accepts). False, with utf8 empty, for a null
// string, an unpaired surrogate or an embedded 0 character (which would cut a path short
// and name another file).
bool GetUtf8String(JNIEnv* env, jstring text, std::string& utf8);

// The text's UTF-8 bytes cut to leave room for a 0 byte, then the 0 byte: an array of length
// n >= 1 receives min(UTF-8 length, n - 1) bytes and the terminator; a shorter one nothing.
// The rest of the array is left as it was.
void CopyTerminatedUtf8ToByteArray(JNIEnv* env, jbyteArray array, const std::wstring& text);

// A window side from the host's double: truncated toward zero, with a value that is not a
// number, negative or -0 giving 0 and one above maxSide giving maxSide, so no conversion
// is undefined.
int32_t HostSideToInt(double value, int32_t maxSide);

// Element 0 of the array becomes value when the array has at least one element.
void SetFirstInt(JNIEnv* env, jintArray array, int32_t value);

}  // namespace OrvalisSDK
