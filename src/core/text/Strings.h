#pragma once
// Text helpers used at the engine's boundaries. Inside the engine text is held in wide
// strings (whole code points: wchar_t is 32 bits here); files, archives and the host use
// UTF-8 narrow strings.

#include <string>

namespace OrvalisSDK {

// Decodes UTF-8. Invalid or truncated input, or an invalid code point, throws the UTF-8
// library's exception (a std::exception); nothing is returned half-decoded.
std::wstring Utf8ToWide(const std::string& text);

// Decodes UTF-8 for display: each invalid or truncated sequence becomes U+FFFD, so text
// from outside (a file name from the host) always decodes. Never throws.
std::wstring Utf8ToWideForDisplay(const std::string& text);

// Encodes as UTF-8. A value that is not a Unicode scalar value (a surrogate, or above
// U+10FFFF) throws the UTF-8 library's invalid-code-point exception.
std::string WideToUtf8(const std::wstring& text);

// Encodes UTF-16 code units as UTF-8 (the 16-bit string form of the binary archive). A
// high surrogate must be followed by a low one and a low one must not stand alone;
// otherwise the UTF-8 library's invalid-UTF-16 exception is thrown.
std::string Utf16ToUtf8(const std::u16string& units);

// Non-overlapping, case-sensitive occurrences of pattern in text, left to right.
// An empty pattern occurs 0 times.
unsigned CountOccurrences(const std::wstring& text, const std::wstring& pattern);

std::string IntToString(int value);
std::string UIntToString(unsigned value);
// Default stream formatting (six significant digits), classic locale.
std::string FloatToString(float value);

// Reads a float the way a wide string stream does (leading spaces skipped, trailing
// characters ignored); true when the read did not fail.
bool WideToFloat(const std::wstring& text, float& value);

// The file name's extension without its dot, lower-cased with the global locale; empty
// when the name has no dot and for "." and "..". Both slash kinds separate folders.
std::wstring PathExtension(const std::wstring& path);

std::wstring ToForwardSlashes(const std::wstring& path);

// Every separator turned into this platform's preferred one (the forward slash).
std::wstring NormalisePath(const std::wstring& path);

}  // namespace OrvalisSDK
