#pragma once

#include "threedio/C3DNonCopyable.h"

#include <cstdint>
#include <string>

namespace OrvalisSDK {

// Bytes an importer reads: a file, a buffer, or an entry of a container. Files a model names
// are opened through OpenRelative, which resolves them against the source's own folder.
class C3DDataSource : public C3DNonCopyable {
public:
    // The source's path (UTF-8), or null.
    virtual const char* GetPath() const = 0;
    // What names the bytes the source reads within one load: sources over the same bytes answer
    // alike, so what was made of them once (a decoded texture, or the failure to decode it)
    // serves every later naming. The path by default; empty when the source cannot tell.
    virtual std::string Identity() const
    {
        const char* path = GetPath();
        return path ? path : std::string();
    }
    virtual void Close() = 0;
    // A new source for a file the model names, or null; released with ReleaseRelative.
    virtual C3DDataSource* OpenRelative(const char* name) = 0;
    virtual void ReleaseRelative(C3DDataSource* source) = 0;
    // Why OpenRelative gave no source for name, in a few words. A file source gives none only
    // for a name that leads out of the model's folder; sources without a folder say otherwise.
    virtual std::string RelativeFailure(const char* /*name*/) const { return kOutsideModel; }
    static constexpr const char* kOutsideModel = "it is not inside the model's folder or package";
    static constexpr const char* kNoSuchFile = "there is no such file";
    // Why the source is not open, in a few words ("there is no such file", "it is a folder, not a
    // file"); empty when it is open or the source cannot tell.
    virtual std::string OpenFailure() const { return std::string(); }
    virtual bool IsOpen() const = 0;
    virtual std::uint64_t Size() const = 0;
    virtual bool Seek(std::uint64_t offset) = 0;
    virtual std::uint64_t Tell() const = 0;
    // The next line without its line end, cut to bufferSize - 1 bytes (the rest follows on the
    // next call). A positive count of the bytes consumed (an empty line counts its line end),
    // 0 at the end of the data, -1 when the source is not open or cannot be read.
    virtual std::int32_t ReadLine(char* buffer, std::int32_t bufferSize) = 0;
    // Bytes read, or -1.
    virtual std::int64_t Read(void* buffer, std::uint64_t count) = 0;
};

}  // namespace OrvalisSDK
