// Environment packages: the crypt collection and every member the loader reads (faces,
// spectrum, light file, box size, thumbnail), without a render engine; and the light
// file's text alone. The first byte's bit 1 picks which, its bit 0 the device; its bit 2 loads
// the package under low image limits and low load limits, so that faces are shared, scaled and
// refused, and members refused past what the package may unpack and decode.
#include "FuzzSupport.h"

#include "core/archive/CFileCollection.h"
#include "core/memory/CLoadAllowance.h"
#include "imaging/codecs/JpegLoader.h"
#include "imaging/codecs/PNGLoader.h"
#include "sceneio/EnvironmentPackageSupport.h"
#include "sceneio/environment/CEnvironmentLoader.h"
#include "sceneio/materials/CImageLimits.h"

using namespace OrvalisSDK;
using namespace OrvalisSDK::FuzzSupport;

namespace {

constexpr unsigned char kLightText = 2;
constexpr unsigned char kLowLimits = 4;

CImageLimits LimitsFor(unsigned char first)
{
    CImageLimits limits;
    if (first & kLowLimits) {
        limits.faceSide = 32;
        limits.packageBytes = 42 * 1024;
    }
    return limits;
}

CLoadAllowance::Limits LoadLimitsFor(unsigned char first)
{
    CLoadAllowance::Limits limits;
    if (first & kLowLimits) {
        limits.unpackBytes = 256 * 1024;
        limits.decodeBytes = 1024 * 1024;
    }
    return limits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] & kLightText) {
        CSphericalLightSourceList lights;
        CEnvironmentLoader::ParsePointLights(std::string(data + 1, data + size), &lights);
        return 0;
    }
    CImageLimits::Set(LimitsFor(data[0]));
    CLoadAllowance::SetLimits(LoadLimitsFor(data[0]));
    Bytes stored;
    std::unique_ptr<CTgxBinaryArchive> archive = OpenInput(data, size, stored);
    try {
        CFileCollection collection(archive.release());
        CEnvironmentLoader loader(CPtr<ImageLoader>(new JpegLoader), CPtr<ImageLoader>(new PNGLoader));
        CPtr<CCanvasU8> faces[CEnvironmentLoader::kFaces];
        float boxSize = 0;
        loader.Load(collection, faces, &boxSize, nullptr, nullptr);
    } catch (const char*) {
        // A directory that does not read: the loader's callers report false.
    }
    return 0;
}

void QuenFuzzSeeds(SeedSet& seeds)
{
    using namespace EnvironmentPackageTest;
    EnvironmentPackage package = FullEnvironment();
    EnvironmentPackage small;
    small.AddFaces(0, "", 2, 2);
    small.Set("boxSizeMM.txt", TextBytes("35000"));
    small.Set("PointLightSources.txt", TextBytes(kOneLight));
    for (Device device : {Device::Plain, Device::Enciphered}) {
        const std::string prefix = device == Device::Plain ? "plain-" : "enciphered-";
        seeds.Add(prefix + "full", MakeInput(device, [&](CTgxBinaryArchive& a) { package.WriteTo(a); }));
        seeds.Add(prefix + "sky-only", MakeInput(device, [&](CTgxBinaryArchive& a) { small.WriteTo(a); }));
    }
    // Faces past the low limits: each is decoded smaller.
    EnvironmentPackage large = FullEnvironment();
    large.AddFaces(0, "", 64, 64);
    Bytes bounded = MakeInput(Device::Enciphered, [&](CTgxBinaryArchive& a) { large.WriteTo(a); });
    bounded[0] |= kLowLimits;
    seeds.Add("enciphered-large-faces-low-limits", bounded);
    // Faces of hundreds of scans: past the decoding work of the package under the low limits.
    EnvironmentPackage manyScans = FullEnvironment();
    for (int face = 0; face < 6; ++face)
        manyScans.Set(FaceMember("", face), CodecTest::ManyScanJpeg(64, 4, face % 2 == 1));
    Bytes costly = MakeInput(Device::Enciphered, [&](CTgxBinaryArchive& a) { manyScans.WriteTo(a); });
    costly[0] |= kLowLimits;
    seeds.Add("enciphered-many-scan-faces-low-limits", costly);
    // Text members past the 1 MB they are read up to, inflated from a few kilobytes.
    EnvironmentPackage longText = FullEnvironment();
    longText.Set("boxSizeMM.txt", Bytes((std::size_t(1) << 20) + 1, '1'), true);
    seeds.Add("enciphered-long-box-size",
              MakeInput(Device::Enciphered, [&](CTgxBinaryArchive& a) { longText.WriteTo(a); }));
    seeds.Add("lights", std::string(1, char(kLightText)) + kOneLight);
    seeds.Add("lights-crlf",
              std::string(1, char(kLightText)) + "# c\r\n2\r\n2\r\n1,2,3,4,5,6,7\r\n8 9 10 11 12 13 14\r\n");
}
