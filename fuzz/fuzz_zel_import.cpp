// Zel containers: the input is the whole container; its OBJ, MTL and "info.xml" entries are
// read from it, plain or inflated.
#include "FuzzSupport.h"
#include "threedio/zel/ZelContainerBuilder.h"

#include "threedio/events/C3DDataDispatcher.h"
#include "threedio/import/C3DImportFactory.h"
#include "threedio/io/C3DStringBufferSource.h"
#include "threedio/zel/CZelFormatImporter.h"

#include <memory>

using namespace OrvalisSDK;
using namespace OrvalisSDK::FuzzSupport;

namespace {

// Checks the stream stays balanced: every object it ends was begun.
class BalanceDispatcher : public C3DDataDispatcher {
public:
    // The importer asks this receiver for its mode; the object callbacks below count, and the
    // other callbacks take their data and do nothing with it.
    unsigned GetDispatchMode() override { return 7; }
    void BeginImport() override {}
    void EndImport(const C3DTagValueTree*) override {}
    void BeginObject() override { ++open; }
    void EndObject(const C3DTagValueTree*) override
    {
        // Lowering the count before the test makes an end without a begin go from 0 to -1 and
        // trap, which the fuzzer reports as a crash. Begin, begin, end, end runs 1, 2, 1, 0 and
        // passes. An object still open when the import finishes is not caught.
        if (--open < 0)
            __builtin_trap();
    }
    void BeginSurface() override {}
    void EndSurface(bool, bool, const char*, const char*, const C3DTagValueTree*) override {}
    void BeginTriangle() override {}
    void EndTriangle(const C3DTagValueTree*) override {}
    int open = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Declared before the importer that is given its raw pointer, so it is destroyed after it.
    // Everything here is built anew for each input, so the count starts at 0 and no input affects
    // the next.
    std::unique_ptr<C3DImportFactory> factory(CreateImportFactory());
    C3DStringBufferSource container(data, size);
    BalanceDispatcher receiver;
    CZelFormatImporter importer(factory.get());
    // The result is ignored, since refusing a malformed container is a normal outcome here.
    importer.Import(&container, nullptr, &receiver, nullptr, nullptr);
    return 0;
}

void QuenFuzzSeeds(SeedSet& seeds)
{
    // Two objects are listed, but the plain container below has no b.obj entry, so that seed also
    // covers a listing that finds nothing; the compressed one holds both.
    const std::string info = "<info>\n<objfiles>\n<objfile>\n<filename>a.obj</filename>\n<printable_area>\n"
                             "<frontmaterial>front</frontmaterial>\n</printable_area>\n</objfile>\n"
                             "<objfile>\n<filename>b.obj</filename>\n</objfile>\n</objfiles>\n</info>\n";
    const std::string obj = "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl front\nf 1 2 3\n";
    ThreedioTest::ZelContainerBuilder plain;
    plain.AddPlain("info.xml", info);
    plain.AddPlain("a.obj", obj);
    plain.AddPlain("m.mtl", "newmtl front\nKd 1 0 0\n", 2);
    seeds.Add("plain", plain.Build());
    ThreedioTest::ZelContainerBuilder packed;
    packed.AddCompressed("info.xml", info);
    packed.AddCompressed("a.obj", obj);
    packed.AddCompressed("b.obj", obj);
    packed.AddCompressed("m.mtl", "newmtl front\nKd 1 0 0\n");
    seeds.Add("compressed", packed.Build());
    // One line with its declaration, listing one entry again and again: the copies a flat
    // receiver gets.
    std::string repeated = "<?xml version=\"1.0\"?><info><objfiles>";
    // Eight listings share the single a.obj entry added below.
    for (int i = 0; i < 8; ++i)
        repeated += "<objfile><filename>a.obj</filename></objfile>";
    ThreedioTest::ZelContainerBuilder listed;
    listed.AddPlain("info.xml", repeated + "</objfiles></info>");
    listed.AddPlain("a.obj", obj);
    listed.AddPlain("m.mtl", "newmtl front\nKd 1 0 0\n");
    seeds.Add("repeated", listed.Build());
}
