#pragma once
// Number reading of OBJ and MTL statements: the C library's atof result, read the
// same under every locale (a host that sets a comma-decimal locale still reads "1.5").

#include <cstdint>

namespace OrvalisSDK {

// The value atof gives for the text from begin (stopping where atof stops, never past end),
// as a double; stop (when given) is where reading stopped, or begin.
double ParseObjDouble(const char* begin, const char* end, const char** stop = nullptr);

}  // namespace OrvalisSDK
