/*
 * Checks the import registry from its caller's side: looking formats up, refusing requests,
 * running a small OBJ text through to a receiver, and filling default options. The fixture gives
 * each test a fresh factory and registry, and the sources and option trees a test makes go back to
 * that same factory before the registry does. Format descriptions come out of the registry and are
 * handed back to it, so descriptions built by hand are tried too and must be turned down. What
 * reached a receiver is read from its text trace.
 */
#include "ThreedioTestSupport.h"

#include "threedio/import/C3DImport.h"
#include "threedio/import/C3DTypeInfo.h"
#include "threedio/io/C3DFileDataSource.h"
#include "threedio/io/C3DStringBufferSource.h"

#include <gtest/gtest.h>

using namespace ThreedioTest;

namespace {

class RegistryTest : public ::testing::Test {
protected:
    // Must stay declared before the registry, whose initialiser calls it. The destructor's body
    // runs before members are destroyed, so the factory is still alive to take the registry back.
    std::unique_ptr<C3DImportFactory> factory = MakeFactory();
    C3DImport* registry = factory->CreateImport();
    ~RegistryTest() override { factory->DestroyImport(registry); }
};

TEST_F(RegistryTest, ListsTheThreeFormatsByExtension)
{
    EXPECT_EQ(factory->GetInterfaceVersion(), 4);
    ASSERT_EQ(registry->NumFormats(), 3u);
    EXPECT_EQ(registry->GetFormat(3), nullptr);
    EXPECT_EQ(registry->FindFormat("OBJ")->GetId(), 0);
    EXPECT_EQ(registry->FindFormat("zel")->GetId(), 1);
    EXPECT_EQ(registry->FindFormat("Zae")->GetId(), 2);
    // Two extensions lead to the same id, and the letters' case does not matter in a lookup.
    EXPECT_EQ(registry->FindFormat("dae")->GetId(), 2);
    EXPECT_EQ(registry->FindFormat(""), nullptr);
    EXPECT_EQ(registry->FindFormat("3ds"), nullptr);
    EXPECT_EQ(registry->FindFormat(nullptr), nullptr);
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(registry->GetFormat(i)->GetDispatchMode(), 7u);
    // Room for two letters and the terminator: a longer extension is cut to fit and still counts
    // as success, while an extension index past the last one fails.
    char buffer[3];
    EXPECT_TRUE(registry->GetFormat(2)->GetExtension(buffer, sizeof buffer, 1));
    EXPECT_STREQ(buffer, "za");
    EXPECT_FALSE(registry->GetFormat(2)->GetExtension(buffer, sizeof buffer, 2));
    EXPECT_EQ(registry->ReservedCount(), 0);
    EXPECT_FALSE(registry->ReservedCheck());
}

TEST_F(RegistryTest, RefusesInvalidRequestsBeforeAnyEvent)
{
    const char text[] = "v 0 0 0\n";
    C3DStringBufferSource* source = factory->CreateStringBufferSource(text, sizeof text - 1);
    RecordingDispatcher receiver;
    const C3DTypeInfo* obj = registry->FindFormat("obj");
    C3DTypeInfo foreign;  // a description this registry did not hand out
    // Zero is also the id of the OBJ format, so a check of the id's range alone would let this
    // description through.
    foreign.SetId(0);
    C3DTypeInfo negative;
    negative.SetId(-1);
    const C3DTypeInfo* invalid[] = {nullptr, &foreign, &negative};
    for (const C3DTypeInfo* format : invalid) {
        const C3DImportResult result = registry->Import(source, format, nullptr, &receiver, nullptr, nullptr);
        EXPECT_EQ(result.code, 4);
    }
    EXPECT_EQ(registry->Import(nullptr, obj, nullptr, &receiver, nullptr, nullptr).code, 4);
    EXPECT_EQ(registry->Import(source, obj, nullptr, nullptr, nullptr, nullptr).code, 4);
    C3DFileDataSource* closed = factory->CreateFileDataSource("/nonexistent/model.obj");
    const C3DImportResult result = registry->Import(closed, obj, nullptr, &receiver, nullptr, nullptr);
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.line, 0);
    EXPECT_EQ(receiver.trace, "");
    factory->DestroyFileDataSource(closed);
    factory->DestroyStringBufferSource(source);
}

TEST_F(RegistryTest, WrapsAReceiverOfAnotherModeInACachingDispatcher)
{
    const char text[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 2\nf 1//1 2//1 3//1\n";
    // Mode 7 is what the formats report, so that receiver gets the normals as one array event;
    // mode 1 gets a normal for each point instead. Either way the file's normal 0 0 2 arrives at
    // unit length, as 0,0,1.
    for (unsigned mode : {7u, 1u}) {
        C3DStringBufferSource* source = factory->CreateStringBufferSource(text, sizeof text - 1);
        auto* receiver = new RecordingDispatcher(mode);
        const C3DImportResult result =
            registry->Import(source, registry->FindFormat("obj"), nullptr, receiver, nullptr, nullptr);
        EXPECT_EQ(result.code, 0);
        const char* expected = mode == 7 ? "N0(0,0,1)" : "p0 W(0,0,1) p1";
        EXPECT_NE(receiver->trace.find(expected), std::string::npos) << receiver->trace;
        delete receiver;  // still the caller's: the import did not delete it
        factory->DestroyStringBufferSource(source);
    }
}

TEST_F(RegistryTest, DefaultOptionsComeFromTheFormatsImporter)
{
    C3DTagValueTree* options = factory->CreateTagValueTree();
    registry->GetDefaultOptions(options, registry->FindFormat("obj"));
    registry->GetDefaultOptions(options, registry->FindFormat("zel"));
    EXPECT_EQ(options->NumChildren(), 0u);
    registry->GetDefaultOptions(options, registry->FindFormat("dae"));
    EXPECT_NE(options->FindDeep("tempFolder"), nullptr);
    C3DTypeInfo foreign;
    foreign.SetId(7);
    const unsigned before = options->NumChildren();
    registry->GetDefaultOptions(options, &foreign);
    EXPECT_EQ(options->NumChildren(), before);
    factory->DestroyTagValueTree(options);
}

}  // namespace
