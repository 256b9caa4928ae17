/*
 * Holds one named value with its type and converts it on request. Each Set first calls Reset, and
 * m_type then tells which union member, or the text, is valid. Integer getters mostly go through
 * GetUInt64 and keep the low bits they need, while floating-point values take the truncation
 * helpers, which stay defined for every input. Strings are parsed anew on each numeric read, and
 * GetText writes a number's text into m_text, which numbers otherwise leave unused.
 */
#include "threedio/values/C3DTaggedTypeVariantImpl.h"

#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <strings.h>

namespace OrvalisSDK {

namespace {

// Decimal integer as atoi reads it (white space, sign, digits, stop at anything else), held in
// 64 bits; digits beyond the range saturate instead of overflowing.
std::int64_t ParseInteger(const char* text)
{
    if (!text)
        return 0;
    // The cast matters: isspace is undefined for negative char values, which bytes above 127 can
    // give.
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    std::uint64_t value = 0;
    // The negative range reaches one further than the positive one, so the limit depends on the
    // sign.
    const std::uint64_t limit = negative ? std::uint64_t(1) << 63 : (std::uint64_t(1) << 63) - 1;
    for (; *text >= '0' && *text <= '9'; ++text) {
        const unsigned digit = unsigned(*text - '0');
        // Tests before multiplying, so value * 10 + digit cannot pass the limit. With
        // 922337203685477580 read so far and a positive sign, a 7 still fits, but an 8 saturates.
        // Later digits are consumed and the value stays at the limit.
        if (value > (limit - digit) / 10) {
            value = limit;
            continue;
        }
        value = value * 10 + digit;
    }
    // The magnitude 2^63 has no positive 64-bit counterpart, so it is returned as the minimum
    // directly instead of being negated.
    if (negative)
        return value == (std::uint64_t(1) << 63) ? std::numeric_limits<std::int64_t>::min()
                                                 : -std::int64_t(value);
    return std::int64_t(value);
}

// Truncation toward zero that stays defined for values outside the target's range and NaN.
std::int64_t TruncateToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    // This constant rounds to 2^63 as a double, so every value that passes both range tests fits
    // the cast.
    if (value >= 9223372036854775807.0)
        return std::numeric_limits<std::int64_t>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

std::int32_t TruncateToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

std::uint64_t TruncateToUInt64(double value)
{
    if (std::isnan(value))
        return 0;
    // Negative values go through the signed conversion and wrap: -1.5 becomes -1 and then
    // 18446744073709551615, the same as an integer -1 gives.
    if (value < 0)
        return static_cast<std::uint64_t>(TruncateToInt64(value));
    if (value >= 18446744073709551615.0)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(value);
}

}  // namespace

// The name is copied before m_text is cleared, so a name that points into this value's own text is
// still read intact. Zeroing u64 clears all eight bytes before a narrower member is written.
void C3DTaggedTypeVariantImpl::Reset(const char* name, Type type)
{
    m_hasName = name != nullptr;
    m_name = name ? name : "";
    m_type = type;
    m_value.u64 = 0;
    m_text.clear();
    m_hasText = false;
}

// The type of the union member picks the Set overload, which carries the type over. From a value
// of type none, the target keeps the name and value it had.
void C3DTaggedTypeVariantImpl::CopyTo(C3DTaggedTypeVariant* other) const
{
    if (!other || other == this)
        return;
    const char* name = GetName();
    switch (m_type) {
    case TTV_NONE: break;
    case TTV_UINT32: other->Set(name, m_value.u32); break;
    case TTV_INT32: other->Set(name, m_value.i32); break;
    case TTV_UINT64: other->Set(name, m_value.u64); break;
    case TTV_INT64: other->Set(name, m_value.i64); break;
    case TTV_BOOL: other->Set(name, m_value.b); break;
    case TTV_FLOAT: other->Set(name, m_value.f); break;
    case TTV_DOUBLE: other->Set(name, m_value.d); break;
    // Passes null on, so a string without text does not turn into an empty string.
    case TTV_STRING: other->Set(name, m_hasText ? m_text.c_str() : nullptr); break;
    }
}

// A null text still makes a string value, but GetText then returns null and the numeric getters
// return zero.
void C3DTaggedTypeVariantImpl::Set(const char* name, const char* text)
{
    // The text may be this value's own name or text: copy it before resetting.
    std::string copy = text ? text : "";
    Reset(name, TTV_STRING);
    m_hasText = text != nullptr;
    m_text = std::move(copy);
}

void C3DTaggedTypeVariantImpl::Set(const char* name, double value)
{
    Reset(name, TTV_DOUBLE);
    m_value.d = value;
}

void C3DTaggedTypeVariantImpl::Set(const char* name, float value)
{
    Reset(name, TTV_FLOAT);
    m_value.f = value;
}

void C3DTaggedTypeVariantImpl::Set(const char* name, bool value)
{
    Reset(name, TTV_BOOL);
    m_value.b = value;
}

void C3DTaggedTypeVariantImpl::Set(const char* name, std::int64_t value)
{
    Reset(name, TTV_INT64);
    m_value.i64 = value;
}

void C3DTaggedTypeVariantImpl::Set(const char* name, std::uint64_t value)
{
    Reset(name, TTV_UINT64);
    m_value.u64 = value;
}

void C3DTaggedTypeVariantImpl::Set(const char* name, std::int32_t value)
{
    Reset(name, TTV_INT32);
    m_value.i32 = value;
}

void C3DTaggedTypeVariantImpl::Set(const char* name, std::uint32_t value)
{
    Reset(name, TTV_UINT32);
    m_value.u32 = value;
}

// An unnamed value gives null, which differs from an empty name. The pointer lasts until the next
// Set.
const char* C3DTaggedTypeVariantImpl::GetName() const
{
    return m_hasName ? m_name.c_str() : nullptr;
}

std::uint64_t C3DTaggedTypeVariantImpl::GetUInt64() const
{
    switch (m_type) {
    case TTV_NONE: return 0;
    case TTV_UINT32: return m_value.u32;
    // Widening through the signed type keeps the sign: -1 becomes all one bits, which GetInt64 and
    // GetInt32 turn back into -1.
    case TTV_INT32: return static_cast<std::uint64_t>(std::int64_t(m_value.i32));
    case TTV_UINT64: return m_value.u64;
    case TTV_INT64: return static_cast<std::uint64_t>(m_value.i64);
    case TTV_BOOL: return m_value.b ? 1 : 0;
    case TTV_FLOAT: return TruncateToUInt64(m_value.f);
    case TTV_DOUBLE: return TruncateToUInt64(m_value.d);
    case TTV_STRING: return static_cast<std::uint64_t>(ParseInteger(m_hasText ? m_text.c_str() : nullptr));
    }
    return 0;
}

// Floating-point values skip GetUInt64 here, so 1e19 clamps to the signed maximum instead of
// wrapping to a negative number.
std::int64_t C3DTaggedTypeVariantImpl::GetInt64() const
{
    switch (m_type) {
    case TTV_FLOAT: return TruncateToInt64(m_value.f);
    case TTV_DOUBLE: return TruncateToInt64(m_value.d);
    default: return static_cast<std::int64_t>(GetUInt64());
    }
}

// Keeps the low 32 bits: -1.0 gives 4294967295 and 4294967297.0 gives 1.
std::uint32_t C3DTaggedTypeVariantImpl::GetUInt32() const
{
    switch (m_type) {
    case TTV_FLOAT: return static_cast<std::uint32_t>(TruncateToInt64(m_value.f));
    case TTV_DOUBLE: return static_cast<std::uint32_t>(TruncateToInt64(m_value.d));
    default: return static_cast<std::uint32_t>(GetUInt64());
    }
}

// Floating-point values clamp, while integers and strings keep their low 32 bits: the double
// 3000000000 gives 2147483647, but the string "3000000000" gives -1294967296.
std::int32_t C3DTaggedTypeVariantImpl::GetInt32() const
{
    switch (m_type) {
    case TTV_FLOAT: return TruncateToInt32(m_value.f);
    case TTV_DOUBLE: return TruncateToInt32(m_value.d);
    default: return static_cast<std::int32_t>(static_cast<std::uint32_t>(GetUInt64()));
    }
}

bool C3DTaggedTypeVariantImpl::GetBool() const
{
    switch (m_type) {
    case TTV_NONE: return false;
    // The fraction is cut off first, so 0.5 counts as false.
    case TTV_FLOAT: return TruncateToInt32(m_value.f) != 0;
    case TTV_DOUBLE: return TruncateToInt32(m_value.d) != 0;
    case TTV_STRING:
        if (!m_hasText)
            return false;
        if (strcasecmp(m_text.c_str(), "true") == 0)
            return true;
        if (strcasecmp(m_text.c_str(), "false") == 0)
            return false;
        // Other words parse as 0 and are false, while "2" is true.
        return ParseInteger(m_text.c_str()) != 0;
    default: return GetUInt64() != 0;
    }
}

double C3DTaggedTypeVariantImpl::GetDouble() const
{
    switch (m_type) {
    case TTV_NONE: return 0;
    case TTV_UINT32: return m_value.u32;
    case TTV_INT32: return m_value.i32;
    case TTV_UINT64: return static_cast<double>(m_value.u64);
    case TTV_INT64: return static_cast<double>(m_value.i64);
    case TTV_BOOL: return m_value.b ? 1 : 0;
    case TTV_FLOAT: return m_value.f;
    case TTV_DOUBLE: return m_value.d;
    case TTV_STRING: return m_hasText ? std::atof(m_text.c_str()) : 0;
    }
    return 0;
}

// 64-bit integers are converted directly, because going through double could round twice. The
// 32-bit types fit a double exactly, so for them the detour changes nothing.
float C3DTaggedTypeVariantImpl::GetFloat() const
{
    switch (m_type) {
    case TTV_UINT64: return static_cast<float>(m_value.u64);
    case TTV_INT64: return static_cast<float>(m_value.i64);
    case TTV_FLOAT: return m_value.f;
    default: return static_cast<float>(GetDouble());
    }
}

// Numbers are formatted anew on each call, and the buffer is copied into m_text because it ends
// with the function.
const char* C3DTaggedTypeVariantImpl::GetText() const
{
    char buffer[512];
    switch (m_type) {
    case TTV_NONE: return nullptr;
    case TTV_STRING: return m_hasText ? m_text.c_str() : nullptr;
    case TTV_UINT32: std::snprintf(buffer, sizeof buffer, "%u", m_value.u32); break;
    case TTV_INT32: std::snprintf(buffer, sizeof buffer, "%d", m_value.i32); break;
    case TTV_UINT64: std::snprintf(buffer, sizeof buffer, "%" PRIu64, m_value.u64); break;
    case TTV_INT64: std::snprintf(buffer, sizeof buffer, "%" PRId64, m_value.i64); break;
    case TTV_BOOL: std::snprintf(buffer, sizeof buffer, "%d", m_value.b ? 1 : 0); break;
    case TTV_FLOAT: std::snprintf(buffer, sizeof buffer, "%.16g", double(m_value.f)); break;
    // A double needs 17 significant digits to be read back exactly; 48 are more than enough and
    // still fit the buffer easily.
    case TTV_DOUBLE: std::snprintf(buffer, sizeof buffer, "%.48g", m_value.d); break;
    }
    m_text = buffer;
    return m_text.c_str();
}

}  // namespace OrvalisSDK
