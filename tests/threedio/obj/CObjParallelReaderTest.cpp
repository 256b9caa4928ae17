#include "ThreedioTestSupport.h"

#include "threedio/io/C3DFileDataSource.h"
#include "threedio/obj/CObjFormatImporter.h"
#include "threedio/obj/CObjParallelReader.h"

#include <gtest/gtest.h>

using namespace ThreedioTest;

namespace {

// Line ends of every kind, continuation lines, a line longer than the line buffer, a zero
// byte, comments ending in a backslash, and an error near the end.
std::string AwkwardObj(bool withError)
{
    std::string text = "# awkward\r\nmtllib none.mtl\n";
    for (int i = 0; i < 40; ++i) {
        text += "v " + std::to_string(i) + " 0.5 -1e-2\r\n";
        text += "vt 0." + std::to_string(i) + " 1\rvn 0 0 1\n\n";
    }
    text += "g one\nf 1/1/1 2/2/1 \\\n 3/3/1 \\\n\t4/4/1\r\n";
    text += "# comment \\\nf 1 2 3\n";
    text += "usemtl m\nf 5/5 6/6 7/7 8/8 9/9\n";
    std::string longFace = "f";
    for (int i = 0; i < 9000; ++i)
        longFace += " " + std::to_string(1 + i % 40) + "/" + std::to_string(1 + i % 40) + "/1";
    text += longFace + "\n";
    text += std::string("f 1 2 3") + '\0' + " 4\n";
    text += "s 2\nf -1 -2 -3\r\r\n\n";
    text += withError ? "f 1 2 41\nf 1 2 3\n" : "f 1 2 3\n";
    return text;
}

std::pair<C3DImportResult, std::string> ImportFile(C3DImportFactory* factory, const std::string& path)
{
    C3DFileDataSource* source = factory->CreateFileDataSource(path.c_str());
    RecordingDispatcher receiver;
    CObjFormatImporter importer(factory);
    const C3DImportResult result = importer.Import(source, nullptr, &receiver, nullptr, nullptr);
    factory->DestroyFileDataSource(source);
    return {result, receiver.trace};
}

TEST(CObjParallelReaderThreads, SendsExactlyTheSequentialEventStream)
{
    std::unique_ptr<C3DImportFactory> factory = MakeFactory();
    TempFolder folder;
    std::vector<std::string> files;
    for (bool withError : {false, true})
        files.push_back(folder.Write(withError ? "error.obj" : "good.obj", AwkwardObj(withError)));
    for (const char* name : {"spider.obj", "regr01.obj", "box_longline.obj"})
        files.push_back(std::string(QUEN_SHARED_TESTDATA_DIR) + "/models/OBJ/" + name);
    const std::size_t defaultChunk = CObjParallelReader::ChunkBytes();
    for (const std::string& file : files) {
        CObjFormatImporter::SetParallelThreshold(0);
        const auto sequential = ImportFile(factory.get(), file);
        CObjFormatImporter::SetParallelThreshold(1);
        for (std::size_t chunk : {std::size_t(1), std::size_t(13), std::size_t(4096), std::size_t(1) << 20}) {
            CObjParallelReader::SetChunkBytes(chunk);
            const auto parallel = ImportFile(factory.get(), file);
            EXPECT_EQ(parallel.first.code, sequential.first.code) << file << " chunk " << chunk;
            EXPECT_EQ(parallel.first.line, sequential.first.line) << file << " chunk " << chunk;
            EXPECT_TRUE(parallel.second == sequential.second) << file << " chunk " << chunk;
        }
    }
    CObjParallelReader::SetChunkBytes(defaultChunk);
    CObjFormatImporter::SetParallelThreshold(std::uint64_t(4) << 20);
    EXPECT_EQ(ImportFile(factory.get(), files[0]).first.code, 0);
    const auto withError = ImportFile(factory.get(), files[1]);
    EXPECT_EQ(withError.first.code, 3);
    EXPECT_EQ(withError.first.line, 178);
}

TEST(CObjParallelReader, CutsOnlyWhereNoLineContinues)
{
    const std::string text = "a\nb \\\nc\nd\\ \r\ne";
    EXPECT_EQ(CObjParallelReader::SafeCut(text.data(), text.size()), 8u);
    EXPECT_EQ(CObjParallelReader::SafeCut(text.data(), 2), 2u);
    EXPECT_EQ(CObjParallelReader::SafeCut("no line feed", 12), 0u);
    EXPECT_EQ(CObjParallelReader::SafeCut("x \\\n", 4), 0u);
}

}  // namespace
