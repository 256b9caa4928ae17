#include "sceneio/import/MatrixText.h"

#include <clocale>
#include <sstream>
#include <vector>

namespace OrvalisSDK {

bool ParseMatrixText(const std::string& text, CMatrix& matrix)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    std::vector<float> numbers;
    std::string word;
    while (in >> word) {
        std::istringstream one(word);
        one.imbue(std::locale::classic());
        float value = 0;
        if (!(one >> value) || !one.eof()) {
            matrix = CMatrix::Identity();
            return false;
        }
        numbers.push_back(value);
    }
    float m[16];
    if (numbers.size() == 16) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                m[r * 4 + c] = numbers[static_cast<size_t>(c * 4 + r)];
    } else if (numbers.size() == 9) {
        const CMatrix identity = CMatrix::Identity();
        for (int i = 0; i < 16; ++i)
            m[i] = identity[i];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m[r * 4 + c] = numbers[static_cast<size_t>(c * 3 + r)];
    } else {
        matrix = CMatrix::Identity();
        return false;
    }
    matrix = CMatrix(m);
    return true;
}

}  // namespace OrvalisSDK
