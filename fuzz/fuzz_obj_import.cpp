// OBJ with its MTL library: the input is the OBJ text, then (after the first zero byte) the
// library that every "mtllib" of it opens; textures open as the library's bytes too.
#include "FuzzSupport.h"

#include "threedio/events/C3DDataDispatcher.h"
#include "threedio/import/C3DImport.h"
#include "threedio/import/C3DImportFactory.h"
#include "threedio/io/C3DStringBufferSource.h"
#include "threedio/materials/C3DImagePool.h"

#include <algorithm>
#include <cstring>
#include <memory>

using namespace OrvalisSDK;
using namespace OrvalisSDK::FuzzSupport;

namespace {

// Receives everything, keeps nothing but a count, and reads every tree and material it is given.
class SinkDispatcher : public C3DDataDispatcher {
public:
    explicit SinkDispatcher(unsigned mode) : m_mode(mode) {}
    unsigned GetDispatchMode() override { return m_mode; }
    void BeginImport() override {}
    void EndImport(const C3DTagValueTree*) override {}
    void BeginObject() override {}
    void EndObject(const C3DTagValueTree*) override {}
    void BeginSurface() override {}
    void EndSurface(bool, bool, const char*, const char*, const C3DTagValueTree*) override {}
    void BeginTriangle() override { ++triangles; }
    void EndTriangle(const C3DTagValueTree*) override {}
    std::size_t triangles = 0;

private:
    unsigned m_mode;
};

class NoImages : public C3DImageWrapper {
public:
    ImageHandle DecodeImage(C3DDataSource* source, const char*) override { return source->Size() + 1; }
    void ReleaseImage(ImageHandle) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    const std::size_t split = std::find(text, text + size, '\0') - text;
    const std::string obj(text, split);
    const std::string mtl = split < size ? std::string(text + split + 1, size - split - 1) : std::string();
    std::unique_ptr<C3DImportFactory> factory(CreateImportFactory());
    TwoFileSource source(obj, mtl);
    NoImages images;
    C3DImagePool* pool = factory->CreateImagePool(&images);
    // Both the indexed stream and, through the caching dispatcher, the replay by value.
    C3DImport* registry = factory->CreateImport();
    for (unsigned mode : {7u, 1u}) {
        SinkDispatcher receiver(mode);
        source.Seek(0);
        registry->Import(&source, registry->FindFormat("obj"), nullptr, &receiver, pool, nullptr);
    }
    factory->DestroyImport(registry);
    factory->DestroyImagePool(pool);
    return 0;
}

void QuenFuzzSeeds(SeedSet& seeds)
{
    seeds.Add("square", std::string("mtllib a.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\n"
                                    "g side\nusemtl red\nf 1/1/1 2/1/1 3/1/1 4/1/1\nf -1 -2 -3\n") +
                            '\0' + "newmtl red\nKd 1 0 0\nNs 50\nd 0.5\nillum 2\nmap_Kd -s 1 1 1 tex.png\n");
    seeds.Add("continued", std::string("v 1 2 3\r\nv 4 5 6\rv 7 8 9\n\nf 1 \\\n2 3\n"));
    seeds.Add("cr-only", std::string("v 1 2 3\rv 4 5 6\rv 7 8 9\r\rf 1 \\\r2 3\rusemtl a\rf -1 -2 -3\r"));
    // Positions past what can be drawn: too large, past the float range, not a number.
    seeds.Add("far-positions", std::string("v 0 0 0\nv 1e30 0 0\nv 0 1e39 0\nv 0 0 nan\nv -2e18 1 1\n"
                                           "f 1 2 5\nf 1 3 4\nf 5 4 3\n"));
}
