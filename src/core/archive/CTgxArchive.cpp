/*
 * Supplies the archives' shared error texts, their byte-order flags and the stream operators. Each
 * operator hands its value to one virtual typed call and returns the archive, so calls can be
 * chained while the subclass decides how the value is stored. Wide text is converted to UTF-8
 * before it is written and back after it is read.
 */
#include "core/archive/CTgxArchive.h"

#include "core/text/Strings.h"

#include <climits>
#include <cstring>

namespace OrvalisSDK {

const char* const kArchiveReadingError = "Reading error";
const char* const kArchiveWritingError = "Writing error";
const char* const kArchiveError = "Archive error";

static_assert(CHAR_BIT == 8 && sizeof(float) == 4 && sizeof(double) == 8,
              "the archive encoding assumes 8-bit bytes and IEEE single and double");

namespace {

int HostOrder()
{
    // In memory the probe is 01 00 on a little-endian host, giving 1, and 00 01 on a big-endian
    // one, giving 0.
    const std::uint16_t probe = 1;
    unsigned char first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 1 ? 1 : 0;
}

}  // namespace

CTgxArchive::CTgxArchive() : m_hostOrder(HostOrder()), m_archiveOrder(1) {}

CTgxArchive::~CTgxArchive() = default;

CTgxArchive& CTgxArchive::operator<<(bool value)
{
    WriteBool(value);
    return *this;
}
CTgxArchive& CTgxArchive::operator<<(std::int32_t value)
{
    WriteInt(value);
    return *this;
}
CTgxArchive& CTgxArchive::operator<<(std::uint32_t value)
{
    WriteUInt(value);
    return *this;
}
CTgxArchive& CTgxArchive::operator<<(float value)
{
    WriteFloat(value);
    return *this;
}

CTgxArchive& CTgxArchive::operator<<(const std::wstring& text)
{
    WriteString(WideToUtf8(text));
    return *this;
}

CTgxArchive& CTgxArchive::operator>>(bool& value)
{
    ReadBool(value);
    return *this;
}
CTgxArchive& CTgxArchive::operator>>(std::int32_t& value)
{
    ReadInt(value);
    return *this;
}
CTgxArchive& CTgxArchive::operator>>(std::uint32_t& value)
{
    ReadUInt(value);
    return *this;
}
CTgxArchive& CTgxArchive::operator>>(float& value)
{
    ReadFloat(value);
    return *this;
}

CTgxArchive& CTgxArchive::operator>>(std::wstring& text)
{
    std::string utf8;
    ReadString(utf8);
    // The assignment comes last, so text keeps its old value when the read or the conversion
    // throws.
    text = Utf8ToWide(utf8);
    return *this;
}

}  // namespace OrvalisSDK
