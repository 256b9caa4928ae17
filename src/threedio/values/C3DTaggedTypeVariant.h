#pragma once

#include "threedio/C3DNonCopyable.h"

#include <cstdint>

namespace OrvalisSDK {

// A named value of one of a few types. Every getter accepts every type and converts; a string
// value parses as the C library's atoi/atof would.
class C3DTaggedTypeVariant : public C3DNonCopyable {
public:
    enum Type {
        TTV_NONE = 0,
        TTV_UINT32 = 1,
        TTV_INT32 = 2,
        TTV_UINT64 = 3,
        TTV_INT64 = 4,
        TTV_BOOL = 5,
        TTV_FLOAT = 6,
        TTV_DOUBLE = 7,
        TTV_STRING = 8,
    };

    // Gives the other value this one's name, type and value; a value of type none copies nothing.
    virtual void CopyTo(C3DTaggedTypeVariant* other) const = 0;
    virtual void Set(const char* name, const char* text) = 0;
    virtual void Set(const char* name, double value) = 0;
    virtual void Set(const char* name, float value) = 0;
    virtual void Set(const char* name, bool value) = 0;
    virtual void Set(const char* name, std::int64_t value) = 0;
    virtual void Set(const char* name, std::uint64_t value) = 0;
    virtual void Set(const char* name, std::int32_t value) = 0;
    virtual void Set(const char* name, std::uint32_t value) = 0;
    virtual const char* GetName() const = 0;
    virtual std::uint32_t GetUInt32() const = 0;
    virtual std::int32_t GetInt32() const = 0;
    virtual std::uint64_t GetUInt64() const = 0;
    virtual std::int64_t GetInt64() const = 0;
    virtual bool GetBool() const = 0;
    virtual float GetFloat() const = 0;
    virtual double GetDouble() const = 0;
    // The text form; the pointer stays valid until the value is changed or formatted again.
    virtual const char* GetText() const = 0;
    virtual Type GetType() const = 0;
};

}  // namespace OrvalisSDK
