#pragma once

#include "threedio/io/C3DDataSource.h"

#include <string>
#include <vector>

namespace OrvalisSDK {

class C3DCommonFactory;

// A regular file read through its own buffer; a FIFO, device or folder is refused without
// waiting on it. A source opened from a path alone is a top-level model: its folder becomes the
// root that every file it names, and every file those name, must stay inside.
class C3DFileDataSource : public C3DDataSource {
public:
    // Opens path; when that fails, the path with its %XX escapes decoded. Only for a path the
    // host gives: a name a file gives is resolved by ResolveContainedPath and opened by the
    // constructor below, so that no decoding happens after containment was judged.
    C3DFileDataSource(const char* path, C3DCommonFactory* factory);
    // A file a model names: resolvedPath is already held to rootFolder (ResolveContainedPath)
    // and is opened exactly as it is.
    C3DFileDataSource(const std::string& resolvedPath, const std::string& rootFolder,
                      C3DCommonFactory* factory);
    ~C3DFileDataSource() override;

    const char* GetPath() const override;
    void Close() override;
    C3DDataSource* OpenRelative(const char* name) override;
    void ReleaseRelative(C3DDataSource* source) override;
    bool IsOpen() const override { return m_fd >= 0; }
    std::string OpenFailure() const override { return m_fd >= 0 ? std::string() : m_openFailure; }
    std::uint64_t Size() const override { return m_size; }
    bool Seek(std::uint64_t offset) override;
    std::uint64_t Tell() const override;
    std::int32_t ReadLine(char* buffer, std::int32_t bufferSize) override;
    std::int64_t Read(void* buffer, std::uint64_t count) override;

    // The folder the files this source names must stay in.
    const std::string& RootFolder() const { return m_rootFolder; }

private:
    bool OpenFile(const std::string& path);
    bool Refill();

    std::string m_path;
    bool m_hasPath = false;
    std::string m_rootFolder;
    C3DCommonFactory* m_factory;
    int m_fd = -1;
    std::uint64_t m_size = 0;
    // Read buffer: bytes [m_bufferPos, m_bufferEnd) come from the file before m_fileOffset.
    std::vector<char> m_buffer;
    std::size_t m_bufferPos = 0;
    std::size_t m_bufferEnd = 0;
    std::uint64_t m_fileOffset = 0;
    bool m_readError = false;
    // Why the last open failed, in a few words.
    std::string m_openFailure;
};

}  // namespace OrvalisSDK
