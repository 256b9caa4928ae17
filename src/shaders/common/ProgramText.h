#pragma once
// Numbers written into generated GPU program text. Program grammars know only
// the point as decimal mark, so numbers are formatted in the classic locale
// whatever locale the host process runs in.

#include <string>

namespace OrvalisSDK {

// The value as a stream writes it by default (six significant digits,
// "0.6", "1", "3.999"), always with a decimal point.
std::string ProgramNumber(double value);

}  // namespace OrvalisSDK
