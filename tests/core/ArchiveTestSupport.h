#pragma once
// Fixtures shared by the archive, collection and compressed-block tests: byte buffers, the
// text a failing call throws, and a private temporary file removed when the test ends.

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace ArchiveTest {

using Bytes = std::vector<unsigned char>;

// Runs f and returns the text it threw, or "" when it did not throw.
template <class F>
std::string ThrownText(F f)
{
    try {
        f();
    } catch (const char* text) {
        return text;
    }
    return "";
}

// An empty file made by mkstemp under /tmp (prefix names it), removed on destruction.
class TempFile {
public:
    explicit TempFile(const char* prefix = "quen-archive")
    {
        std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        const int fd = mkstemp(name.data());
        if (fd >= 0) {
            close(fd);
            made = true;
        }
        path = name.data();
    }
    ~TempFile() { std::remove(path.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool Made() const { return made; }
    std::wstring Wide() const { return std::wstring(path.begin(), path.end()); }
    Bytes Contents() const
    {
        Bytes out;
        if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
            int c;
            while ((c = std::fgetc(f)) != EOF)
                out.push_back(static_cast<unsigned char>(c));
            std::fclose(f);
        }
        return out;
    }

    std::string path;

private:
    bool made = false;
};

}  // namespace ArchiveTest
