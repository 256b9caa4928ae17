/*
 * Writes a file through a C stream that the constructor opens and Close or the destructor closes.
 * The path outlives the stream, so related files can still be opened after Close.
 */
#include "threedio/io/C3DFileDataSink.h"

#include "threedio/import/C3DImportFactory.h"
#include "threedio/io/PathUtilities.h"

namespace OrvalisSDK {

C3DFileDataSink::C3DFileDataSink(const char* path, C3DCommonFactory* factory)
    : m_path(path ? path : ""), m_factory(factory)
{
    if (path)
        m_file = std::fopen(path, "wb");
}

C3DFileDataSink::~C3DFileDataSink()
{
    Close();
}

void C3DFileDataSink::Close()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
}

std::int64_t C3DFileDataSink::Write(const char* text, std::uint64_t length)
{
    if (!m_file)
        return -1;
    // A failed write can give a count below length rather than -1, so callers must compare the
    // two.
    return std::int64_t(std::fwrite(text, 1, std::size_t(length), m_file));
}

bool C3DFileDataSink::Seek(std::uint64_t offset)
{
    return m_file && fseeko(m_file, off_t(offset), SEEK_SET) == 0;
}

std::uint64_t C3DFileDataSink::Tell() const
{
    if (!m_file)
        return 0;
    const off_t at = ftello(m_file);
    return at < 0 ? 0 : std::uint64_t(at);
}

C3DDataSink* C3DFileDataSink::OpenRelative(const char* name)
{
    std::string folder = m_path;
    FolderOfPath(folder);
    std::string resolved;
    // The folder serves as both limit and starting point, so a sink in out/a can name files only
    // within out/a.
    if (m_path.empty() || !name || !ContainPath(folder, folder, name, resolved))
        return nullptr;
    if (m_factory)
        return m_factory->CreateFileDataSink(resolved.c_str());
    return new C3DFileDataSink(resolved.c_str(), nullptr);
}

void C3DFileDataSink::ReleaseRelative(C3DDataSink* sink)
{
    // The cast requires a sink that came from OpenRelative of a file sink.
    if (m_factory)
        m_factory->DestroyFileDataSink(static_cast<C3DFileDataSink*>(sink));
    else
        delete sink;
}

}  // namespace OrvalisSDK
