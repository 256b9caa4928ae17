#pragma once

#include "threedio/io/C3DDataSink.h"

#include <cstdio>
#include <string>

namespace OrvalisSDK {

class C3DCommonFactory;

// A file written from the start (created or truncated). Files it names stay inside its folder.
class C3DFileDataSink : public C3DDataSink {
public:
    C3DFileDataSink(const char* path, C3DCommonFactory* factory);
    ~C3DFileDataSink() override;

    void Close() override;
    std::int64_t Write(const char* text, std::uint64_t length) override;
    bool Seek(std::uint64_t offset) override;
    std::uint64_t Tell() const override;
    C3DDataSink* OpenRelative(const char* name) override;
    void ReleaseRelative(C3DDataSink* sink) override;
    bool IsOpen() const override { return m_file != nullptr; }

private:
    std::string m_path;
    C3DCommonFactory* m_factory;
    std::FILE* m_file = nullptr;
};

}  // namespace OrvalisSDK
