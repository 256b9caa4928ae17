#pragma once
// The text of a profile's description tag, read from the tag's stored bytes. The bytes come
// from a profile file, an archive or the display: every count and offset in them is checked
// against the tag's size, and the text ends at its terminator.

#include <cstddef>
#include <cstdint>
#include <string>

namespace OrvalisSDK {

// The description held by a tag of one of the three types a description is stored in:
// "desc" (the ASCII part: its count at byte 8, the text from byte 12), "text" (the text
// from byte 8) and "mluc" (UTF-16 records: the en-US record, else the first English one,
// else the first). At most maxBytes bytes of ASCII text or maxChars characters of UTF-16
// text are read, and none past the first zero. ASCII text that is not UTF-8 is taken byte
// by byte. Empty for a tag too short for its type, of another type, or whose record does
// not lie inside it.
std::wstring DescriptionFromTag(const std::uint8_t* tag, std::size_t size, std::size_t maxChars);

}  // namespace OrvalisSDK
