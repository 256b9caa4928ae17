#pragma once
// Small text helpers the importers share. Texts are NUL-terminated UTF-8.

#include <cstdint>
#include <string>
#include <vector>

namespace OrvalisSDK {

// A new copy, freed with delete[]; null gives null.
char* CopyString(const char* text);
// In place: leading, then trailing white space (C library isspace) removed.
void TrimWhiteSpace(char* text);
void TrimWhiteSpace(std::string& text);
// Appends the tokens of text: maximal runs of characters not in delimiters. The delimiter right
// after a token goes with it; with keepEmpty every other delimiter adds an empty token.
void SplitString(const char* text, const char* delimiters, bool keepEmpty, std::vector<std::string>& tokens);
std::string ToLowerCase(const char* text);
// False when text is shorter than ending.
bool EndsWith(const char* text, const char* ending);
void ReplaceChar(std::string& text, char from, char to);
void ReplaceChar(char* text, char from, char to);
// Just after the last "." of a file name, or null when it has none.
const char* GetFileExtension(const char* name);
// Container integers are stored little-endian.
std::uint32_t HostOrder32(std::uint32_t stored);

}  // namespace OrvalisSDK
