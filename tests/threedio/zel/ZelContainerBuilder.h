/*
 * Lays out a container as one string: header, directory, then the stored bytes of the entries back
 * to back. Callers set the public fields, append entries and may alter both until Build, which is
 * const and works out the directory size and offsets afresh on each call. UInt writes integers low
 * byte first and String puts a length before the text; only the size prefix of compressed data
 * runs high byte first.
 */
#pragma once
// Builds Zel containers for tests: the header, the entry directory and the entries' bytes, each
// stored plain or compressed, with knobs to break any part.

#include <cstdint>
#include <string>
#include <vector>
#include <zlib.h>

namespace ThreedioTest {

class ZelContainerBuilder {
public:
    struct Entry {
        std::string name;
        std::string bytes;   // as stored (compressed data already carries its size prefix)
        std::uint32_t kind;  // 1 plain, 2 with the compression fields
        bool compressed;
        std::uint32_t rawSize;
        std::int64_t offsetShift = 0;  // added to the offset written in the directory
    };

    std::string formatName = "Tarvik Object Crypt";
    std::uint32_t formatVersion = 1;
    std::uint8_t flag = 0;
    std::string collectionName = "Vendrik Crypt";
    std::uint32_t collectionVersion = 1;
    std::vector<Entry> entries;

    // The reference points into the vector, so it is valid only until the next entry is added;
    // make changes such as offsetShift at once.
    Entry& AddPlain(const std::string& name, const std::string& bytes, std::uint32_t kind = 1)
    {
        entries.push_back({name, bytes, kind, false, std::uint32_t(bytes.size())});
        return entries.back();
    }
    Entry& AddCompressed(const std::string& name, const std::string& raw)
    {
        // compressBound gives the worst-case size; compress2 then sets size to the bytes really
        // written, and the resize below cuts off the rest.
        uLongf size = compressBound(uLong(raw.size()));
        std::string packed(size, '\0');
        compress2(reinterpret_cast<Bytef*>(&packed[0]), &size, reinterpret_cast<const Bytef*>(raw.data()),
                  uLong(raw.size()), 9);
        packed.resize(size);
        const auto n = std::uint32_t(raw.size());
        // High byte first: a raw size of 258 becomes 00 00 01 02.
        const std::string prefix{char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
        entries.push_back({name, prefix + packed, 2, true, n});
        return entries.back();
    }

    std::string Build() const
    {
        std::string head;
        String(head, formatName);
        UInt(head, formatVersion);
        head += char(flag);
        String(head, collectionName);
        UInt(head, collectionVersion);
        UInt(head, std::uint32_t(entries.size()));
        // The first offset depends on the full directory length, so it is summed before any entry
        // is written. A name of two bytes takes 18 bytes for kind 1 and 23 for kind 2.
        std::size_t directory = 0;
        for (const Entry& entry : entries)
            directory += 4 + 4 + entry.name.size() + (entry.kind == 2 ? 5 : 0) + 8;
        std::uint64_t offset = head.size() + directory;
        std::string data;
        for (const Entry& entry : entries) {
            UInt(head, entry.kind);
            String(head, entry.name);
            // Only the kind decides whether these five bytes exist, matching the sum above;
            // compressed merely sets the flag's value.
            if (entry.kind == 2) {
                head += char(entry.compressed ? 1 : 0);
                UInt(head, entry.rawSize);
            }
            // The shift changes the written number alone. The running offset stays true, so later
            // entries still point at their own data.
            UInt(head, std::uint32_t(std::int64_t(offset) + entry.offsetShift));
            UInt(head, std::uint32_t(entry.bytes.size()));
            offset += entry.bytes.size();
            data += entry.bytes;
        }
        return head + data;
    }

    static void UInt(std::string& out, std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            out += char((value >> (8 * i)) & 0xFF);
    }
    static void String(std::string& out, const std::string& text)
    {
        UInt(out, std::uint32_t(text.size()));
        out += text;
    }
};

}  // namespace ThreedioTest
