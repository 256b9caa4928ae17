#pragma once

#include "threedio/C3DNonCopyable.h"

#include <cstdint>

namespace OrvalisSDK {

// Text the layer writes (the XML form of tag-value trees).
class C3DDataSink : public C3DNonCopyable {
public:
    virtual void Close() = 0;
    // The count written, or -1.
    virtual std::int64_t Write(const char* text, std::uint64_t length) = 0;
    virtual bool Seek(std::uint64_t offset) = 0;
    virtual std::uint64_t Tell() const = 0;
    virtual C3DDataSink* OpenRelative(const char* name) = 0;
    virtual void ReleaseRelative(C3DDataSink* sink) = 0;
    virtual bool IsOpen() const = 0;
};

}  // namespace OrvalisSDK
