/*
 * Fills a JNI function table with lambdas and hands out an env that points at it, so exports make
 * their ordinary calls against values in memory. A handle is the address of a FakeJavaValue kept
 * in m_values, and Self leads from the env pointer back to the fake's shared state: the pending
 * flag, the pin count and the interned field names. A test makes values, passes Env() to an export
 * and then reads the outcome from the values and the counters.
 */
#pragma once
// A JNIEnv without a Java VM, for calling exports directly: objects with int fields,
// byte and int arrays, and strings, each a FakeJavaValue passed as the JNI handle. Only the
// functions the exports use are present; any other call crashes the test at once. Field
// access and pinning may come from several threads; values are made on the test's thread. An object
// with a pixel source answers the image object's "GetPixels([B)V" with it.

#include <jni.h>

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace OrvalisSDK {
namespace TestSupport {

struct FakeJavaValue {
    std::map<std::string, jint> intFields;  // an object's "I" fields
    std::vector<jbyte> bytes;               // a byte[]
    std::vector<jint> ints;                 // an int[]
    std::u16string text;                    // a String
    bool isString = false;
    // The image object's GetPixels: fills the array (false: raises a Java exception).
    std::function<bool(std::vector<jbyte>&)> getPixels;
};

class FakeJniEnv {
public:
    FakeJniEnv()
    {
        // Must come before the assignments: it leaves each entry that is not set below as a null
        // pointer, which is what makes an unexpected call crash.
        std::memset(&m_table, 0, sizeof m_table);
        // An object doubles as its own class, so GetFieldID and GetMethodID can look up the fields
        // and the pixel source of that very object.
        m_table.GetObjectClass = [](JNIEnv*, jobject object) { return reinterpret_cast<jclass>(object); };
        m_table.DeleteLocalRef = [](JNIEnv*, jobject) {};
        m_table.ExceptionCheck = [](JNIEnv* env) -> jboolean {
            return Self(env).m_pending ? JNI_TRUE : JNI_FALSE;
        };
        m_table.ExceptionClear = [](JNIEnv* env) { Self(env).m_pending = false; };
        // A field exists only if the test put it in intFields beforehand. Otherwise the lookup
        // returns null and leaves an exception pending, as JNI does, until ExceptionClear is
        // called.
        m_table.GetFieldID = [](JNIEnv* env, jclass type, const char* name,
                                const char* signature) -> jfieldID {
            const FakeJavaValue* object = reinterpret_cast<FakeJavaValue*>(type);
            if (std::string(signature) != "I" || object->intFields.count(name) == 0) {
                Self(env).m_pending = true;  // NoSuchFieldError
                return nullptr;
            }
            // The ID is the address of the interned name. Set nodes do not move, so it stays valid
            // as names are added, and one name gives the same ID for different objects.
            return reinterpret_cast<jfieldID>(const_cast<std::string*>(&Self(env).Intern(name)));
        };
        m_table.GetIntField = [](JNIEnv* env, jobject object, jfieldID id) {
            // The map's operator[] inserts a zero when the name is absent, so even a read can
            // change the map and needs the lock.
            std::lock_guard<std::mutex> guard(Self(env).m_fieldsLock);
            return reinterpret_cast<FakeJavaValue*>(object)->intFields[*reinterpret_cast<std::string*>(id)];
        };
        m_table.SetIntField = [](JNIEnv* env, jobject object, jfieldID id, jint value) {
            std::lock_guard<std::mutex> guard(Self(env).m_fieldsLock);
            reinterpret_cast<FakeJavaValue*>(object)->intFields[*reinterpret_cast<std::string*>(id)] = value;
        };
        m_table.NewString = [](JNIEnv* env, const jchar* units, jsize length) -> jstring {
            FakeJavaValue& value = Self(env).NewValue();
            value.text.assign(reinterpret_cast<const char16_t*>(units), size_t(length));
            value.isString = true;
            return reinterpret_cast<jstring>(&value);
        };
        m_table.GetStringLength = [](JNIEnv*, jstring text) {
            return jsize(reinterpret_cast<FakeJavaValue*>(text)->text.size());
        };
        // The pointer leads into the value's own text, which must not change while it is in use.
        // The count stays raised until ReleaseStringChars.
        m_table.GetStringChars = [](JNIEnv* env, jstring text, jboolean* isCopy) -> const jchar* {
            if (isCopy != nullptr)
                *isCopy = JNI_TRUE;
            ++Self(env).m_pinned;
            return reinterpret_cast<const jchar*>(reinterpret_cast<FakeJavaValue*>(text)->text.c_str());
        };
        m_table.ReleaseStringChars = [](JNIEnv* env, jstring, const jchar*) { --Self(env).m_pinned; };
        m_table.NewByteArray = [](JNIEnv* env, jsize length) -> jbyteArray {
            return Self(env).NewByteArray(size_t(length), 0);
        };
        m_table.GetByteArrayElements = [](JNIEnv* env, jbyteArray array, jboolean* isCopy) -> jbyte* {
            if (isCopy != nullptr)
                *isCopy = JNI_FALSE;
            // An empty array counts as pinned too, although data() may be null for it.
            ++Self(env).m_pinned;
            return reinterpret_cast<FakeJavaValue*>(array)->bytes.data();
        };
        // The elements handed out were the array's own storage, so writes are already in place and
        // there is nothing to copy back for any mode.
        m_table.ReleaseByteArrayElements = [](JNIEnv* env, jbyteArray, jbyte*, jint) {
            --Self(env).m_pinned;
        };
        m_table.GetMethodID = [](JNIEnv* env, jclass type, const char* name,
                                 const char* signature) -> jmethodID {
            const FakeJavaValue* object = reinterpret_cast<FakeJavaValue*>(type);
            if (std::string(name) != "GetPixels" || std::string(signature) != "([B)V" || !object->getPixels) {
                Self(env).m_pending = true;  // NoSuchMethodError
                return nullptr;
            }
            // Any non-null pointer would do as the ID: GetPixels is the only method, and
            // CallVoidMethodV ignores the ID.
            return reinterpret_cast<jmethodID>(&Self(env));
        };
        // The C++ wrapper CallVoidMethod packs its arguments into a va_list and calls this entry,
        // so the plain variadic one can stay null.
        m_table.CallVoidMethodV = [](JNIEnv* env, jobject object, jmethodID, va_list args) {
            jbyteArray array = va_arg(args, jbyteArray);
            if (!reinterpret_cast<FakeJavaValue*>(object)->getPixels(
                    reinterpret_cast<FakeJavaValue*>(array)->bytes))
                Self(env).m_pending = true;
        };
        // Works for both array types because the New functions fill just one of the vectors: 3
        // bytes and 0 ints give 3.
        m_table.GetArrayLength = [](JNIEnv*, jarray array) {
            const FakeJavaValue* value = reinterpret_cast<FakeJavaValue*>(array);
            return jsize(value->bytes.size() + value->ints.size());
        };
        // The caller must keep start + length within the array, since the bytes are copied
        // straight into the vector.
        m_table.SetByteArrayRegion = [](JNIEnv*, jbyteArray array, jsize start, jsize length,
                                        const jbyte* source) {
            std::memcpy(reinterpret_cast<FakeJavaValue*>(array)->bytes.data() + start, source,
                        size_t(length));
        };
        m_table.SetIntArrayRegion = [](JNIEnv*, jintArray array, jsize start, jsize length,
                                       const jint* source) {
            // The start counts elements but memcpy counts bytes, hence the factor: two ints copy 8
            // bytes where jint has four.
            std::memcpy(reinterpret_cast<FakeJavaValue*>(array)->ints.data() + start, source,
                        size_t(length) * sizeof(jint));
        };
        m_env.functions = &m_table;
    }
    // A copy's env would still point at the table of the original, and the handles at the
    // original's values.
    FakeJniEnv(const FakeJniEnv&) = delete;
    FakeJniEnv& operator=(const FakeJniEnv&) = delete;

    JNIEnv* Env() { return &m_env; }

    // Values live as long as the fake.
    FakeJavaValue& NewValue() { return m_values.emplace_back(); }
    jobject NewObject(const std::map<std::string, jint>& fields)
    {
        FakeJavaValue& value = NewValue();
        value.intFields = fields;
        return reinterpret_cast<jobject>(&value);
    }
    // The default fill is a marker: bytes that still hold 0x55 after a call were not written.
    jbyteArray NewByteArray(size_t length, jbyte fill = 0x55)
    {
        FakeJavaValue& value = NewValue();
        value.bytes.assign(length, fill);
        return reinterpret_cast<jbyteArray>(&value);
    }
    jstring NewString(const std::u16string& text)
    {
        FakeJavaValue& value = NewValue();
        value.text = text;
        value.isString = true;
        return reinterpret_cast<jstring>(&value);
    }
    jintArray NewIntArray(size_t length)
    {
        FakeJavaValue& value = NewValue();
        // Elements start at -7 so that a test can tell an untouched one from a written 0 or -1.
        value.ints.assign(length, -7);
        return reinterpret_cast<jintArray>(&value);
    }
    // Needs a handle made by this fake and not null, as it is dereferenced unchecked.
    static FakeJavaValue& Value(void* handle) { return *reinterpret_cast<FakeJavaValue*>(handle); }
    static std::string Utf8Bytes(jbyteArray array)
    {
        const std::vector<jbyte>& bytes = Value(array).bytes;
        return std::string(bytes.begin(), bytes.end());
    }
    // A String's text, narrowed for comparison with ASCII texts.
    static std::string Ascii(jstring text)
    {
        const std::u16string& units = Value(text).text;
        return std::string(units.begin(), units.end());
    }
    bool ExceptionPending() const { return m_pending; }
    // Strings and arrays taken and not yet released.
    int Pinned() const { return m_pinned; }

private:
    static FakeJniEnv& Self(JNIEnv* env) { return *reinterpret_cast<FakeJniEnv*>(env); }
    const std::string& Intern(const std::string& name)
    {
        // Guards the insertion only. The returned reference remains good after unlocking because
        // names are not erased.
        std::lock_guard<std::mutex> guard(m_namesLock);
        return *m_names.insert(name).first;
    }

    JNIEnv m_env;  // first member: the exports' env pointer leads back to the fake
    JNINativeInterface_ m_table;
    // A deque does not move its elements when it grows at the end, so earlier handles survive
    // later NewValue calls.
    std::deque<FakeJavaValue> m_values;
    std::mutex m_namesLock;  // exports may run on several threads at once
    std::mutex m_fieldsLock;
    std::set<std::string> m_names;
    // One flag for the whole fake, where a real VM keeps pending exceptions per thread; an
    // exception raised on one thread shows on the others.
    std::atomic<bool> m_pending{false};
    std::atomic<int> m_pinned{0};
};

}  // namespace TestSupport
}  // namespace OrvalisSDK
