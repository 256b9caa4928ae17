/*
 * Turns text into numbers and these into 4 x 4 or 3 x 3 matrices, transposing on the way; both
 * matrix parsers go through ParseNumberList.
 */
#include "sceneio/import/MatrixText.h"

#include <locale>
#include <sstream>

namespace OrvalisSDK {

bool ParseNumberList(const std::string& text, std::vector<float>& numbers)
{
    numbers.clear();
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    std::string word;
    while (in >> word) {
        std::istringstream one(word);
        // The classic locale keeps the decimal point a point, whatever the global locale.
        one.imbue(std::locale::classic());
        float value = 0;
        // The whole word must be used up: "1.5x" reads 1.5, leaves x and fails.
        if (!(one >> value) || one.peek() != std::char_traits<char>::eof())
            return false;
        numbers.push_back(value);
    }
    return true;
}

bool ParseMatrixText(const std::string& text, CMatrix& matrix)
{
    std::vector<float> numbers;
    if (!ParseNumberList(text, numbers) || numbers.size() != 16) {
        matrix = CMatrix::Identity();
        return false;
    }
    float m[16];
    // Item i goes to row i % 4, column i / 4: item 7 lands in m[13].
    for (int i = 0; i < 16; ++i)
        m[(i % 4) * 4 + i / 4] = numbers[static_cast<size_t>(i)];
    matrix = CMatrix(m);
    return true;
}

bool ParseMatrixText(const std::string& text, PrintAreaMatrix& matrix)
{
    std::vector<float> numbers;
    if (!ParseNumberList(text, numbers) || numbers.size() != 9) {
        matrix = PrintAreaTransform::IdentityMatrix();
        return false;
    }
    // Here item 5 lands in matrix[7], row 2, column 1.
    for (int i = 0; i < 9; ++i)
        matrix[static_cast<size_t>((i % 3) * 3 + i / 3)] = numbers[static_cast<size_t>(i)];
    return true;
}

}  // namespace OrvalisSDK
