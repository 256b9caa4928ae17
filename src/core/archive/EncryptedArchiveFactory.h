#pragma once

#include <string>
#include <vector>

namespace OrvalisSDK {

class CArrayEncryptedArchive;
class CTgxEncryptedArchive;

// The key every environment package is enciphered with, as 16 hex digits. A build may set
// another (CMake cache variable QUEN_ARCHIVE_KEY); the environment variable
// QUENBRIDGE_ARCHIVE_KEY overrides both at run time. Producers and readers of packages
// must agree on it.
inline constexpr char kDefaultArchiveKeyText[] = "3c91e40b77d25a18";

// Key text to key bytes: an even number of hex digits, 2 to 112 (1 to 56 bytes, the
// cipher's range). False, and key untouched, for anything else.
bool ParseArchiveKey(const std::string& text, std::vector<unsigned char>& key);

// The build's key text: the QUEN_ARCHIVE_KEY setting, else kDefaultArchiveKeyText.
const char* BuildArchiveKeyText();

// The key in force: QUENBRIDGE_ARCHIVE_KEY when set and well formed, else the build's key.
// A malformed variable is reported once through LogMessage and ignored.
std::vector<unsigned char> ArchiveKey();

// New enciphered archives keyed with ArchiveKey(); the caller owns the result. The file
// variant throws kArchiveError when the file cannot be opened. The vector must outlive
// the memory archive.
CTgxEncryptedArchive* CreateEncryptedFileArchive(const std::wstring& path, bool write);
CArrayEncryptedArchive* CreateEncryptedMemoryArchive(std::vector<unsigned char>* data, bool write);

}  // namespace OrvalisSDK
