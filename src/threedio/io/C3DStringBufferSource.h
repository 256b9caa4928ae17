#pragma once

#include "threedio/io/C3DDataSource.h"

#include <string>

namespace OrvalisSDK {

// A copy of bytes in memory (zero bytes may occur; a zero byte ends the lines). Names no files.
class C3DStringBufferSource : public C3DDataSource {
public:
    C3DStringBufferSource(const void* data, std::uint64_t length);

    const char* GetPath() const override { return nullptr; }
    void Close() override {}
    C3DDataSource* OpenRelative(const char*) override { return nullptr; }
    std::string RelativeFailure(const char*) const override
    {
        return "the model was read from memory, which has no folder to find it in";
    }
    void ReleaseRelative(C3DDataSource* source) override { delete source; }
    bool IsOpen() const override { return true; }
    std::uint64_t Size() const override { return m_bytes.size(); }
    bool Seek(std::uint64_t offset) override;
    std::uint64_t Tell() const override { return m_position; }
    std::int32_t ReadLine(char* buffer, std::int32_t bufferSize) override;
    std::int64_t Read(void* buffer, std::uint64_t count) override;

private:
    std::string m_bytes;
    std::uint64_t m_position = 0;
};

}  // namespace OrvalisSDK
