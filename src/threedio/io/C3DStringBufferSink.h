#pragma once

#include "threedio/io/C3DDataSink.h"

#include <string>

namespace OrvalisSDK {

// Text collected in memory; writing after a Seek overwrites from there.
class C3DStringBufferSink : public C3DDataSink {
public:
    void Close() override {}
    std::int64_t Write(const char* text, std::uint64_t length) override;
    bool Seek(std::uint64_t offset) override;
    std::uint64_t Tell() const override { return m_position; }
    // Any name gives a new empty sink of its own: text written in memory has no folder to resolve against.
    C3DDataSink* OpenRelative(const char*) override { return new C3DStringBufferSink; }
    void ReleaseRelative(C3DDataSink* sink) override { delete sink; }
    bool IsOpen() const override { return true; }

    // The text written so far; valid until the next write.
    const char* GetBuffer(std::uint64_t* length) const;

private:
    std::string m_text;
    std::uint64_t m_position = 0;
};

}  // namespace OrvalisSDK
