#include "threedio/obj/ObjNumbers.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

namespace OrvalisSDK {

namespace {

locale_t CLocale()
{
    static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

double SlowParse(const char* begin, const char* end)
{
    // strtod stops at the first character it cannot use; copy so it never reads past end.
    char small[64];
    const std::size_t length = std::size_t(end - begin);
    if (length < sizeof small) {
        std::memcpy(small, begin, length);
        small[length] = 0;
        return strtod_l(small, nullptr, CLocale());
    }
    const std::string copy(begin, end);
    return strtod_l(copy.c_str(), nullptr, CLocale());
}

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

double ParseObjDouble(const char* begin, const char* end, const char** stop)
{
    // Decimal text whose digits fit an exact double (at most 2^53) with a small exponent is
    // converted with one correctly rounded multiplication or division, as strtod would round
    // it; every other form goes to strtod itself.
    const char* p = begin;
    if (stop)
        *stop = begin;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    std::uint64_t mantissa = 0;
    int digits = 0;
    int exponent = 0;
    const char* first = p;
    while (p < end && unsigned(*p - '0') < 10) {
        mantissa = mantissa * 10 + unsigned(*p - '0');
        ++digits;
        ++p;
    }
    if (p < end && *p == '.') {
        ++p;
        const char* fraction = p;
        while (p < end && unsigned(*p - '0') < 10) {
            mantissa = mantissa * 10 + unsigned(*p - '0');
            ++p;
        }
        digits += int(p - fraction);
        exponent -= int(p - fraction);
    }
    if (digits == 0 || digits > 19 || (p < end && (*p == 'x' || *p == 'X') && p - first == 1))
        return SlowParse(begin, end);  // "inf", "nan", hexadecimal, nothing, or many digits
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        bool negativeExponent = false;
        if (q < end && (*q == '+' || *q == '-'))
            negativeExponent = *q++ == '-';
        if (q < end && unsigned(*q - '0') < 10) {
            int value = 0;
            while (q < end && unsigned(*q - '0') < 10) {
                if (value < 10000)
                    value = value * 10 + (*q - '0');
                ++q;
            }
            exponent += negativeExponent ? -value : value;
            p = q;
        }
    }
    double result = 0;
    if (mantissa != 0) {
        if (mantissa > (std::uint64_t(1) << 53) || exponent < -22 || exponent > 22)
            return SlowParse(begin, end);
        result = static_cast<double>(mantissa);
        result = exponent < 0 ? result / kPowersOfTen[-exponent] : result * kPowersOfTen[exponent];
    }
    if (stop)
        *stop = p;
    return negative ? -result : result;
}

}  // namespace OrvalisSDK
