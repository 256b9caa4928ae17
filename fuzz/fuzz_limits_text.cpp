// The safety limits as the render tool's options and the viewer's variables write them: the
// text is read over both settings' limits, which must stay as they were when it does not read.
#include "FuzzSupport.h"

#include "sceneio/import/CInstanceBudget.h"
#include "sceneio/materials/CImageLimits.h"

#include <cstdlib>

using namespace OrvalisSDK;
using namespace OrvalisSDK::FuzzSupport;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const CInstanceBudget::Limits counts;
    CInstanceBudget::Limits readCounts = counts;
    if (!CInstanceBudget::ParseLimits(text, readCounts, error) &&
        (readCounts.nodes != counts.nodes || readCounts.triangles != counts.triangles ||
         readCounts.surfaces != counts.surfaces || error.empty()))
        std::abort();
    const CImageLimits bytes;
    CImageLimits readBytes = bytes;
    error.clear();
    if (!CImageLimits::Parse(text, readBytes, error) &&
        (readBytes.loadBytes != bytes.loadBytes || readBytes.packageBytes != bytes.packageBytes ||
         error.empty()))
        std::abort();
    return 0;
}

void QuenFuzzSeeds(SeedSet& seeds)
{
    const char* texts[] = {"nodes=100000,triangles=3500000,surfaces=4096",
                           "none",
                           "triangles=none",
                           "load=384,package=512",
                           "load=18446744073709551615",
                           "nodes=1,nodes=2",
                           "x=1,",
                           ""};
    int index = 0;
    for (const char* text : texts)
        seeds.Add("limits-" + std::to_string(index++), std::string(text));
}
