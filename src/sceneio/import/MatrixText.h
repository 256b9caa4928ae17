#pragma once

#include <string>
#include <vector>

#include "scene/maths/CMatrix.h"
#include "scene/settings/PrintableAreaData.h"

namespace OrvalisSDK {

// The numbers of a text separated by runs of white space (files from other tools indent and
// align their matrices); false when a word is not a number.
bool ParseNumberList(const std::string& text, std::vector<float>& numbers);

// A 4 x 4 matrix listed column by column (the translation in items 3, 7 and 11 lands in the
// fourth row, the engine's row-vector layout). Another count or a bad word gives the identity
// and false: a zero matrix would collapse whatever it places.
bool ParseMatrixText(const std::string& text, CMatrix& matrix);
// The same for a 3 x 3 matrix of 9 numbers.
bool ParseMatrixText(const std::string& text, PrintAreaMatrix& matrix);

}  // namespace OrvalisSDK
