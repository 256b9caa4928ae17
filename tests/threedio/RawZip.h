#pragma once
// Zip files written byte by byte, for the shapes no zip tool makes: central records that list
// one entry's stored bytes under several names or repeat a name, and entries of many zero bytes
// deflated in about a kilobyte per megabyte, made without deflating them.

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace ThreedioTest {

class RawZip {
public:
    // Where an entry's local header lies and what the central directory says of it.
    struct Entry {
        std::uint32_t offset = 0;
        std::uint32_t crc = 0;
        std::uint32_t packed = 0;
        std::uint32_t size = 0;
        std::size_t nameLength = 0;
        std::uint16_t method = 8;  // 8 deflated, 0 stored as they are
    };

    // Stores the bytes deflated under name, listed in the central directory unless told not to.
    Entry Store(const std::string& name, const std::string& bytes, bool listed = true)
    {
        std::string packed(compressBound(uLong(bytes.size())) + 16, '\0');
        z_stream stream{};
        deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        stream.avail_in = uInt(bytes.size());
        stream.next_out = reinterpret_cast<Bytef*>(&packed[0]);
        stream.avail_out = uInt(packed.size());
        deflate(&stream, Z_FINISH);
        packed.resize(stream.total_out);
        deflateEnd(&stream);
        const std::uint32_t crc =
            std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
        return Add(name, packed, crc, std::uint32_t(bytes.size()), listed);
    }

    // Stores the bytes as they are (not deflated) under name.
    Entry StoreAsIs(const std::string& name, const std::string& bytes, bool listed = true)
    {
        const std::uint32_t crc =
            std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
        return Add(name, bytes, crc, std::uint32_t(bytes.size()), listed, 0);
    }

    // Stores megabytes MiB of zero bytes deflated: the deflated form of each megabyte after the
    // first is the same once the stream is flushed whole between them, so it is made once.
    Entry StoreZeros(const std::string& name, std::uint32_t megabytes, bool listed = true)
    {
        const std::string zeros(1 << 20, '\0');
        z_stream stream{};
        deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        const auto step = [&](const std::string& in, int flush) {
            std::string out(zeros.size() / 64 + 4096, '\0');
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
            stream.avail_in = uInt(in.size());
            stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
            stream.avail_out = uInt(out.size());
            deflate(&stream, flush);
            out.resize(out.size() - stream.avail_out);
            return out;
        };
        const std::string first = megabytes > 0 ? step(zeros, Z_FULL_FLUSH) : std::string();
        const std::string next = megabytes > 1 ? step(zeros, Z_FULL_FLUSH) : std::string();
        const std::string last = step(std::string(), Z_FINISH);
        deflateEnd(&stream);
        std::string packed = first;
        for (std::uint32_t i = 1; i < megabytes; ++i)
            packed += next;
        packed += last;
        const uLong megabyteCrc = crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), uInt(zeros.size()));
        uLong crc = 0;
        for (std::uint32_t i = 0; i < megabytes; ++i)
            crc = crc32_combine(crc, megabyteCrc, z_off_t(zeros.size()));
        return Add(name, packed, std::uint32_t(crc), megabytes << 20, listed);
    }

    // Lists a stored entry (again) under name, which must be as long as the name it was stored under.
    void List(const Entry& entry, const std::string& name)
    {
        Put(m_central, std::uint32_t(0x02014b50));
        Put(m_central, std::uint16_t(20));
        Put(m_central, std::uint16_t(20));
        Put(m_central, std::uint16_t(0));
        Put(m_central, entry.method);
        Put(m_central, std::uint32_t(0));
        Put(m_central, entry.crc);
        Put(m_central, entry.packed);
        Put(m_central, entry.size);
        Put(m_central, std::uint16_t(name.size()));
        for (int i = 0; i < 4; ++i)
            Put(m_central, std::uint16_t(0));
        Put(m_central, std::uint32_t(0));
        Put(m_central, entry.offset);
        m_central += name;
        ++m_listed;
    }

    std::string Bytes() const
    {
        std::string end;
        Put(end, std::uint32_t(0x06054b50));
        Put(end, std::uint32_t(0));
        Put(end, std::uint16_t(m_listed));
        Put(end, std::uint16_t(m_listed));
        Put(end, std::uint32_t(m_central.size()));
        Put(end, std::uint32_t(m_body.size()));
        Put(end, std::uint16_t(0));
        return m_body + m_central + end;
    }

    void Write(const std::string& path) const { std::ofstream(path, std::ios::binary) << Bytes(); }

private:
    template <class T>
    static void Put(std::string& out, T value)
    {
        for (std::size_t i = 0; i < sizeof value; ++i)
            out += char((std::uint64_t(value) >> (8 * i)) & 0xff);
    }

    Entry Add(const std::string& name, const std::string& packed, std::uint32_t crc, std::uint32_t size,
              bool listed, std::uint16_t method = 8)
    {
        Entry entry;
        entry.method = method;
        entry.offset = std::uint32_t(m_body.size());
        entry.crc = crc;
        entry.packed = std::uint32_t(packed.size());
        entry.size = size;
        entry.nameLength = name.size();
        Put(m_body, std::uint32_t(0x04034b50));
        Put(m_body, std::uint16_t(20));
        Put(m_body, std::uint16_t(0));
        Put(m_body, method);
        Put(m_body, std::uint32_t(0));
        Put(m_body, crc);
        Put(m_body, entry.packed);
        Put(m_body, size);
        Put(m_body, std::uint16_t(name.size()));
        Put(m_body, std::uint16_t(0));
        m_body += name + packed;
        if (listed)
            List(entry, name);
        return entry;
    }

    std::string m_body;
    std::string m_central;
    unsigned m_listed = 0;
};

}  // namespace ThreedioTest
