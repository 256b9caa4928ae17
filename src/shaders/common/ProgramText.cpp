/*
 * Writes a double through a stream given the classic locale before output, since a new stream
 * starts with the global one.
 */
#include "shaders/common/ProgramText.h"

#include <locale>
#include <sstream>

namespace OrvalisSDK {

std::string ProgramNumber(double value)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << value;
    return text.str();
}

}  // namespace OrvalisSDK
