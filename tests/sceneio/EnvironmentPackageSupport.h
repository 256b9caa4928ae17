#pragma once
// A writer of environment packages for tests: named members (small generated JPEG and PNG
// images, light and size texts) packed into a crypt file collection and enciphered with
// the archive key in force, in memory or into a file. FullEnvironment() lists every member
// a complete package holds; tests remove or replace members to make the broken ones.

#include "core/archive/CArrayEncryptedArchive.h"
#include "core/archive/CFileCollection.h"
#include "core/archive/CTgxBinaryArchive.h"
#include "core/archive/EncryptedArchiveFactory.h"
#include "core/memory/CompressedBlock.h"
#include "core/text/Strings.h"
#include "imaging/CodecTestSupport.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace OrvalisSDK {
namespace EnvironmentPackageTest {

using Bytes = std::vector<unsigned char>;

struct PackageMember {
    std::string name;
    Bytes data;
    bool compressed = false;
    // Marked compressed but stored as it is: extracting it throws.
    bool damaged = false;
};

inline Bytes TextBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// width x height RGB pixels of one colour.
inline Bytes SolidRgb(std::uint32_t width, std::uint32_t height, std::uint8_t r, std::uint8_t g,
                      std::uint8_t b)
{
    Bytes pixels;
    for (std::uint32_t i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), {r, g, b});
    return pixels;
}

// A JPEG of one colour.
inline Bytes SolidJpeg(std::uint32_t width, std::uint32_t height, std::uint8_t r, std::uint8_t g,
                       std::uint8_t b)
{
    CodecTest::JpegFixture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.pixels = SolidRgb(width, height, r, g, b);
    return CodecTest::EncodeJpeg(fixture);
}

// An RGB PNG of one colour.
inline Bytes SolidPng(std::uint32_t width, std::uint32_t height, std::uint8_t r, std::uint8_t g,
                      std::uint8_t b)
{
    CodecTest::PngFixture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.rows = SolidRgb(width, height, r, g, b);
    return CodecTest::EncodePng(fixture);
}

inline const char* const kFaceNames[6] = {"xpos", "xneg", "ypos", "yneg", "zpos", "zneg"};

// The colour the generated face `face` of a set has: sets differ in red (sky box 0,
// irradiance 1, blur levels 2 to 6), faces in green.
inline void FaceColour(int set, int face, std::uint8_t rgb[3])
{
    rgb[0] = std::uint8_t(20 + 30 * set);
    rgb[1] = std::uint8_t(20 + 40 * face);
    rgb[2] = 128;
}

// The member names of one face set: "xpos.jpg", or "<prefix>_xpos.jpg".
inline std::string FaceMember(const std::string& prefix, int face)
{
    const std::string name = std::string(kFaceNames[face]) + ".jpg";
    return prefix.empty() ? name : prefix + "_" + name;
}

inline std::string BlurPrefix(int level)
{
    char text[32];
    std::snprintf(text, sizeof text, "cubic_blur_%02d", 2 * level);
    return text;
}

// The package's members, in the order a producer writes them.
class EnvironmentPackage {
public:
    std::vector<PackageMember> members;

    // Replaces the member of that name, or appends it.
    void Set(const std::string& name, const Bytes& data, bool compressed = false)
    {
        for (PackageMember& member : members) {
            if (member.name == name) {
                member.data = data;
                member.compressed = compressed;
                return;
            }
        }
        members.push_back({name, data, compressed, false});
    }
    void Remove(const std::string& name)
    {
        for (auto it = members.begin(); it != members.end(); ++it) {
            if (it->name == name) {
                members.erase(it);
                return;
            }
        }
    }
    void AddFaces(int set, const std::string& prefix, std::uint32_t width, std::uint32_t height)
    {
        for (int face = 0; face < 6; ++face) {
            std::uint8_t rgb[3];
            FaceColour(set, face, rgb);
            Set(FaceMember(prefix, face), SolidJpeg(width, height, rgb[0], rgb[1], rgb[2]));
        }
    }

    // The collection through archive: directory, then the members' data. Offsets are
    // device positions, known in advance from the directory's stored length: every typed
    // value is one device call, a string one for its count and one per byte.
    void WriteTo(CTgxBinaryArchive& archive) const
    {
        std::vector<Bytes> stored;
        for (const PackageMember& member : members) {
            Bytes bytes = member.data;
            if (member.compressed && !member.damaged)
                CompressBlock(member.data, bytes);
            stored.push_back(bytes);
        }
        auto span = [&](unsigned length) { return std::uint32_t(archive.DeviceSpan(length)); };
        auto stringSpan = [&](const std::string& text) {
            return span(4) + std::uint32_t(text.size()) * span(1);
        };
        const std::string signature = WideToUtf8(kCryptSignature);
        std::uint32_t offset = std::uint32_t(archive.Tell()) + stringSpan(signature) + 2 * span(4);
        for (const PackageMember& member : members)
            offset += stringSpan(member.name) + span(1) + 4 * span(4);

        archive.WriteString(signature);
        archive.WriteInt(2);
        archive.WriteInt(std::int32_t(members.size()));
        for (std::size_t i = 0; i < members.size(); ++i) {
            archive.WriteInt(2);
            archive.WriteString(members[i].name);
            archive.WriteBool(members[i].compressed || members[i].damaged);
            archive.WriteUInt(std::uint32_t(members[i].data.size()));
            archive.WriteUInt(offset);
            archive.WriteUInt(std::uint32_t(stored[i].size()));
            offset += span(unsigned(stored[i].size()));
        }
        for (const Bytes& bytes : stored)
            archive.WriteRaw(bytes.data(), unsigned(bytes.size()));
    }

    // The package as a producer stores it: enciphered with the archive key in force.
    Bytes Write() const
    {
        Bytes out;
        std::unique_ptr<CArrayEncryptedArchive> archive(CreateEncryptedMemoryArchive(&out, true));
        WriteTo(*archive);
        archive.reset();
        return out;
    }

    // Writes the package to path; false when the file cannot be written.
    bool WriteFile(const std::string& path) const
    {
        const Bytes bytes = Write();
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            return false;
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        return std::fclose(file) == 0 && written;
    }
};

// The light file of one light at (1.5, 2, 3) with the values 0.1, 0.2, 0.3 and 7.
inline const char kOneLight[] = "# point lights\n2\n1\n1.5, 2, 3 0.1 0.2 0.3 7\n";

// Every member of a complete package: 16 x 16 sky-box faces, 8 x 8 irradiance and blur
// faces, a 16 x 2 spectrum, one light, a sky box of 35000 and a 24 x 12 thumbnail. The
// text members are stored compressed, as producers do with larger files.
inline EnvironmentPackage FullEnvironment()
{
    EnvironmentPackage package;
    package.AddFaces(0, "", 16, 16);
    package.AddFaces(1, "cubic_irradiance", 8, 8);
    for (int level = 0; level < 5; ++level)
        package.AddFaces(2 + level, BlurPrefix(level), 8, 8);
    package.Set("spectrum_00.png", SolidPng(16, 2, 200, 100, 50));
    package.Set("PointLightSources.txt", TextBytes(kOneLight), true);
    package.Set("boxSizeMM.txt", TextBytes("35000"), true);
    package.Set("thumbnail.png", SolidPng(24, 12, 10, 200, 30));
    return package;
}

}  // namespace EnvironmentPackageTest
}  // namespace OrvalisSDK
