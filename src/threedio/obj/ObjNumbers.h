#pragma once
// Number reading of OBJ and MTL statements: the C library's atof and strtol results, read the
// same under every locale (a host that sets a comma-decimal locale still reads "1.5").

#include <cstdint>

namespace OrvalisSDK {

// The value atof gives for the text from begin (stopping where atof stops), as a double.
double ParseObjDouble(const char* begin, const char* end);

// The integer strtol reads at the start of [begin, end): hasDigits false when there is none;
// values beyond 32 bits saturate.
std::int32_t ParseObjIndex(const char* begin, const char* end, bool& hasDigits);

}  // namespace OrvalisSDK
