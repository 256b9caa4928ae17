// The XML text of tag-value trees: whatever reads is written again, and the written text reads
// back into the same tree.
#include "FuzzSupport.h"

#include "threedio/import/C3DImportFactory.h"
#include "threedio/io/C3DStringBufferSink.h"
#include "threedio/io/C3DStringBufferSource.h"
#include "threedio/values/C3DTagValueTree.h"
#include "threedio/values/C3DTagValueTreeConverter.h"
#include "threedio/values/TreeComparison.h"

#include <memory>

using namespace OrvalisSDK;
using namespace OrvalisSDK::FuzzSupport;

// Reads the input as XML into a tree, writes that tree out, reads the text into a second tree and
// compares the two. Input that does not read is simply dropped; once it has read, a failed write,
// a failed second read or a difference traps, which the fuzzer reports as a crash. The factory
// makes the converter and trees, and each goes back to it before it is destroyed.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::unique_ptr<C3DImportFactory> factory(CreateImportFactory());
    C3DTagValueTreeConverter* converter = factory->CreateTagValueTreeConverter();
    C3DTagValueTree* tree = factory->CreateTagValueTree();
    C3DStringBufferSource source(data, size);
    if (converter->ReadXml(&source, tree)) {
        C3DStringBufferSink sink;
        if (!converter->WriteXml(&sink, tree))
            __builtin_trap();
        // The sink must stay alive while its buffer is read again below.
        std::uint64_t length = 0;
        const char* text = sink.GetBuffer(&length);
        C3DStringBufferSource written(text, length);
        C3DTagValueTree* again = factory->CreateTagValueTree();
        if (!converter->ReadXml(&written, again) || !TreesEqual(tree, again, true))
            __builtin_trap();
        factory->DestroyTagValueTree(again);
    }
    factory->DestroyTagValueTree(tree);
    factory->DestroyTagValueTreeConverter(converter);
    return 0;
}

void QuenFuzzSeeds(SeedSet& seeds)
{
    // Mixes escaped characters, a numeric line break and text on both sides of a child element.
    seeds.Add("info", std::string("<?xml version=\"1.0\"?>\n<info>\nx\n<a>\n1 &lt; 2 &amp;&#10;3\n</a>\n"
                                  "<b>text <c>inner</c> after</b>\n</info>\n"));
    // Two elements side by side with no common root.
    seeds.Add("flat", std::string("<a>1</a><b>2</b>"));
    seeds.Add("one line", std::string("<?xml version=\"1.0\"?> <info>\t<a>1</a></info>"));
}
