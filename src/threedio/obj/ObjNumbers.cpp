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

double ParseObjDouble(const char* begin, const char* end)
{
    // Decimal text with at most 15 significant digits and a small exponent is converted exactly
    // with one correctly rounded multiplication or division (as strtod would round it); every
    // other form goes to strtod itself.
    const char* p = begin;
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    std::uint64_t mantissa = 0;
    int digits = 0;
    int exponent = 0;
    bool any = false;
    const char* digitsStart = p;
    while (p < end && *p >= '0' && *p <= '9') {
        any = true;
        if (mantissa == 0 && *p == '0') {
            ++p;
            continue;
        }
        if (digits >= 15)
            return SlowParse(begin, end);
        mantissa = mantissa * 10 + unsigned(*p - '0');
        ++digits;
        ++p;
    }
    if (p < end && (*p == 'x' || *p == 'X') && p - digitsStart == 1)
        return SlowParse(begin, end);  // hexadecimal
    if (p < end && *p == '.') {
        ++p;
        while (p < end && *p >= '0' && *p <= '9') {
            any = true;
            if (mantissa == 0 && *p == '0') {
                --exponent;
                ++p;
                continue;
            }
            if (digits >= 15)
                return SlowParse(begin, end);
            mantissa = mantissa * 10 + unsigned(*p - '0');
            ++digits;
            --exponent;
            ++p;
        }
    }
    if (!any)
        return SlowParse(begin, end);  // "inf", "nan", or nothing at all
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        bool negativeExponent = false;
        if (q < end && (*q == '+' || *q == '-'))
            negativeExponent = *q++ == '-';
        if (q < end && *q >= '0' && *q <= '9') {
            int value = 0;
            while (q < end && *q >= '0' && *q <= '9') {
                if (value < 10000)
                    value = value * 10 + (*q - '0');
                ++q;
            }
            exponent += negativeExponent ? -value : value;
        }
    }
    double result = 0;
    if (mantissa != 0) {
        if (exponent < -22 || exponent > 22)
            return SlowParse(begin, end);
        result = static_cast<double>(mantissa);
        result = exponent < 0 ? result / kPowersOfTen[-exponent] : result * kPowersOfTen[exponent];
    }
    return negative ? -result : result;
}

std::int32_t ParseObjIndex(const char* begin, const char* end, bool& hasDigits)
{
    const char* p = begin;
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f'))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    hasDigits = false;
    std::int64_t value = 0;
    while (p < end && *p >= '0' && *p <= '9') {
        hasDigits = true;
        if (value < (std::int64_t(1) << 40))
            value = value * 10 + (*p - '0');
        ++p;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

}  // namespace OrvalisSDK
