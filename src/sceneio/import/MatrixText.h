#pragma once

#include <string>

#include "scene/maths/CMatrix.h"

namespace OrvalisSDK {

// Reads a matrix written column by column as 16 (or 9, for a 3 x 3 with no translation)
// numbers separated by runs of white space, into the engine's row layout. Any other count or a
// word that is not a number fails: the matrix is then the identity and the answer false.
bool ParseMatrixText(const std::string& text, CMatrix& matrix);

}  // namespace OrvalisSDK
