/*
 * Small JNI helpers that move integers and text between Java objects and native code. Null
 * arguments and missing int fields are met with a neutral result instead of a crash, and text is
 * converted between wide, UTF-8 and UTF-16 forms on the way.
 */
#include "viewer/jni/JniAccess.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/text/Strings.h"

namespace OrvalisSDK {

namespace {

// The field's id on the object's class; a missing field's NoSuchFieldError is cleared.
jfieldID IntFieldId(JNIEnv* env, jobject object, const char* name)
{
    if (env == nullptr || object == nullptr || name == nullptr)
        return nullptr;
    jclass type = env->GetObjectClass(object);
    if (type == nullptr)
        return nullptr;
    jfieldID id = env->GetFieldID(type, name, "I");
    if (id == nullptr && env->ExceptionCheck())
        env->ExceptionClear();
    env->DeleteLocalRef(type);
    return id;
}

}  // namespace

int32_t GetIntField(JNIEnv* env, jobject object, const char* name)
{
    jfieldID id = IntFieldId(env, object, name);
    // A missing field and a field holding 0 both read as 0, so the caller cannot tell them apart.
    return id != nullptr ? env->GetIntField(object, id) : 0;
}

bool SetIntField(JNIEnv* env, jobject object, const char* name, int32_t value)
{
    jfieldID id = IntFieldId(env, object, name);
    if (id == nullptr)
        return false;
    env->SetIntField(object, id, value);
    return true;
}

jstring NewJavaString(JNIEnv* env, const std::wstring& text)
{
    if (env == nullptr)
        return nullptr;
    std::vector<jchar> units;
    units.reserve(text.size());
    for (wchar_t c : text) {
        uint32_t point = static_cast<uint32_t>(c);
        // Surrogate values and anything above the Unicode range are no characters by themselves,
        // so each becomes the replacement character U+FFFD.
        if (point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            point = 0xFFFD;
        if (point >= 0x10000) {
            // Characters above 0xFFFF need two UTF-16 units. U+1F600 less 0x10000 is 0xF600; its
            // upper bits give 0xD83D and its low ten bits 0xDE00.
            point -= 0x10000;
            units.push_back(static_cast<jchar>(0xD800 + (point >> 10)));
            units.push_back(static_cast<jchar>(0xDC00 + (point & 0x3FF)));
        } else {
            units.push_back(static_cast<jchar>(point));
        }
    }
    return env->NewString(units.data(), static_cast<jsize>(units.size()));
}

namespace {

// The text as UTF-8; empty when it holds a value that is no character.
std::string Utf8OrEmpty(const std::wstring& text)
{
    try {
        return WideToUtf8(text);
    } catch (...) {
        return std::string();
    }
}

}  // namespace

void CopyTerminatedUtf8ToByteArray(JNIEnv* env, jbyteArray array, const std::wstring& text)
{
    if (env == nullptr || array == nullptr)
        return;
    const jsize length = env->GetArrayLength(array);
    if (length < 1)
        return;
    std::string bytes = Utf8OrEmpty(text);
    // Leaves one byte for the terminator: "hello" into an array of 4 becomes "hel" and a zero.
    // Text that cannot be converted comes out as just the zero.
    bytes.resize(std::min(bytes.size(), size_t(length) - 1));
    bytes.push_back('\0');
    env->SetByteArrayRegion(array, 0, jsize(bytes.size()), reinterpret_cast<const jbyte*>(bytes.data()));
}

int32_t HostSideToInt(double value, int32_t maxSide)
{
    // Written as a negation so that NaN, which fails every comparison, also gives 0.
    if (!(value > 0.0))
        return 0;
    // Capped before the cast, because casting a double beyond the int range is undefined. With a
    // cap of 16384, 1e12 gives 16384 and 99.9 gives 99.
    return static_cast<int32_t>(std::trunc(std::min(value, double(maxSide))));
}

// Writes no terminator and leaves the bytes past the text as they were. Text that cannot be
// converted changes nothing, whereas CopyTerminatedUtf8ToByteArray then writes an empty string.
void CopyUtf8ToByteArray(JNIEnv* env, jbyteArray array, const std::wstring& text)
{
    if (env == nullptr || array == nullptr)
        return;
    std::string bytes;
    try {
        bytes = WideToUtf8(text);
    } catch (...) {
        return;
    }
    const jsize length = env->GetArrayLength(array);
    const jsize count =
        static_cast<jsize>(std::min<size_t>(bytes.size(), size_t(std::max<jsize>(length, 0))));
    if (count > 0)
        env->SetByteArrayRegion(array, 0, count, reinterpret_cast<const jbyte*>(bytes.data()));
}

bool GetUtf8String(JNIEnv* env, jstring text, std::string& utf8)
{
    utf8.clear();
    if (env == nullptr || text == nullptr)
        return false;
    const jsize length = env->GetStringLength(text);
    const jchar* chars = env->GetStringChars(text, nullptr);
    if (chars == nullptr) {
        if (env->ExceptionCheck())
            env->ExceptionClear();  // out of memory: the export fails instead
        return false;
    }
    // Copied so that the Java characters can be released before the conversion, which may throw.
    std::u16string units(reinterpret_cast<const char16_t*>(chars), size_t(std::max<jsize>(length, 0)));
    env->ReleaseStringChars(text, chars);
    // A zero inside the text would end it early wherever the result is read as a C string, so such
    // text is refused.
    if (units.find(u'\0') != std::u16string::npos)
        return false;
    try {
        utf8 = Utf16ToUtf8(units);
    } catch (...) {
        utf8.clear();
        return false;
    }
    return true;
}

// A null or empty array is passed over silently, so callers that do not want the value may pass
// null.
void SetFirstInt(JNIEnv* env, jintArray array, int32_t value)
{
    if (env == nullptr || array == nullptr || env->GetArrayLength(array) < 1)
        return;
    const jint element = value;
    env->SetIntArrayRegion(array, 0, 1, &element);
}

}  // namespace OrvalisSDK
