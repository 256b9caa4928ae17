/*
 * Chooses the key for enciphered archives and builds file and memory archives with it. Both Create
 * functions ask ArchiveKey, which tries the environment variable on every call and falls back to
 * the text compiled in. Either text goes through ParseArchiveKey, so one set of format rules
 * covers both.
 */
#include "core/archive/EncryptedArchiveFactory.h"

#include "core/archive/CArrayEncryptedArchive.h"
#include "core/archive/CTgxEncryptedArchive.h"
#include "core/reporting/CLogging.h"

#include <atomic>
#include <cstdlib>

namespace OrvalisSDK {

namespace {

constexpr const char* kKeyVariable = "QUENBRIDGE_ARCHIVE_KEY";
constexpr std::size_t kMaxKeyBytes = 56;

// Gives -1 for anything but a hex digit. It is constexpr because the static_assert below reaches
// it through IsKeyText.
constexpr int HexValue(char c)
{
    return (c >= '0' && c <= '9')   ? c - '0'
           : (c >= 'a' && c <= 'f') ? c - 'a' + 10
           : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                    : -1;
}

constexpr bool IsKeyText(const char* text)
{
    std::size_t n = 0;
    for (; text[n] != '\0'; ++n)
        if (HexValue(text[n]) < 0)
            return false;
    return n >= 2 && n <= 2 * kMaxKeyBytes && n % 2 == 0;
}

#ifdef QUEN_ARCHIVE_KEY_OVERRIDE
static_assert(IsKeyText(QUEN_ARCHIVE_KEY_OVERRIDE),
              "QUEN_ARCHIVE_KEY must be an even number of hex digits, 2 to 112");
constexpr const char* kBuildKeyText = QUEN_ARCHIVE_KEY_OVERRIDE;
#else
constexpr const char* kBuildKeyText = kDefaultArchiveKeyText;
#endif

}  // namespace

bool ParseArchiveKey(const std::string& text, std::vector<unsigned char>& key)
{
    // IsKeyText stops at the first NUL while text.size() counts past it, so an embedded NUL has to
    // be refused first.
    if (text.find('\0') != std::string::npos || !IsKeyText(text.c_str()))
        return false;
    std::vector<unsigned char> bytes(text.size() / 2);
    // The high digit comes first: "3c" gives 3 * 16 + 12 = 60.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(HexValue(text[2 * i]) * 16 + HexValue(text[2 * i + 1]));
    key.swap(bytes);
    return true;
}

const char* BuildArchiveKeyText()
{
    return kBuildKeyText;
}

std::vector<unsigned char> ArchiveKey()
{
    std::vector<unsigned char> key;
    // The one place the run-time override is read.
    if (const char* overrideText = std::getenv(kKeyVariable)) {
        if (ParseArchiveKey(overrideText, key))
            return key;
        // exchange returns the previous value, so only one thread logs even when several meet the
        // malformed variable at once.
        static std::atomic<bool> reported{false};
        if (!reported.exchange(true))
            LogMessage(std::string(kKeyVariable) + " is not 2 to 112 hex digits; the built-in key is used");
    }
    // The result needs no test: an override has passed the static_assert, and the default is 16
    // hex digits.
    ParseArchiveKey(kBuildKeyText, key);
    return key;
}

CTgxEncryptedArchive* CreateEncryptedFileArchive(const std::wstring& path, bool write)
{
    const std::vector<unsigned char> key = ArchiveKey();
    return new CTgxEncryptedArchive(path, write, key.data(), static_cast<unsigned>(key.size()));
}

CArrayEncryptedArchive* CreateEncryptedMemoryArchive(std::vector<unsigned char>* data, bool write)
{
    const std::vector<unsigned char> key = ArchiveKey();
    return new CArrayEncryptedArchive(data, write, key.data(), static_cast<unsigned>(key.size()));
}

}  // namespace OrvalisSDK
