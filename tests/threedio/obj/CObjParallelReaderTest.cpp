#include "ThreedioTestSupport.h"

#include "threedio/io/C3DFileDataSource.h"
#include "threedio/io/C3DStringBufferSource.h"
#include "threedio/obj/CObjFormatImporter.h"
#include "threedio/obj/CObjParallelReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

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
    // Lines ending in carriage returns alone, continued ones among them, a line whose carriage
    // return fills the line buffer (its line feed is a line of its own), and a longer one.
    text += "vt 1 1\rvt 2 2\r\rf -1 \\\r -2 -3\r\rg cr \\ \r\r";
    text += "#" + std::string(65533, 'c') + "\r\n";
    text += "# \\" + std::string(70000, ' ') + "\rf 1 2 3\r";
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
    EXPECT_EQ(withError.first.line, 191);
}

TEST(CObjParallelReader, CutsOnlyWhereNoLineContinues)
{
    const std::string text = "a\nb \\\nc\nd\\ \r\ne";
    EXPECT_EQ(CObjParallelReader::SafeCut(text.data(), text.size()), 8u);
    EXPECT_EQ(CObjParallelReader::SafeCut(text.data(), 2), 2u);
    EXPECT_EQ(CObjParallelReader::SafeCut("no line feed", 12), 0u);
    EXPECT_EQ(CObjParallelReader::SafeCut("x \\\n", 4), 0u);
    const struct {
        const char* text;
        std::size_t from;
        std::size_t cut;
    } cases[] = {
        {"a\rb", 0, 2},          // a carriage return alone ends a line
        {"a\r", 0, 0},           // a line feed may follow it yet
        {"a\r\nb", 0, 3},        // the pair ends one line
        {"a\\\r\nb", 0, 0},      // ... which continues
        {"a\\\rb\rc", 0, 5},     // the continued line ends at its own carriage return
        {"a \\\r \r\rc", 0, 7},  // a line of white space alone does not continue
        {"a\nb\nc", 2, 4},       // line ends before from are not tried
        {"a\nbc", 2, 0},
        {"a\rb", 1, 2},  // a carriage return that ended the searched bytes is tried again
    };
    for (const auto& c : cases)
        EXPECT_EQ(CObjParallelReader::SafeCut(c.text, std::strlen(c.text), c.from), c.cut) << c.text;
}

// However long the lines and however they end, the bytes are searched for cuts and moved about a
// small, fixed number of times each: a chunk grows by doubling and only new bytes are searched.
// Text whose lines end in carriage returns alone is cut into chunks like any other.
TEST(CObjParallelReader, SearchesAndMovesEachByteAFewTimes)
{
    std::unique_ptr<C3DImportFactory> factory = MakeFactory();
    const std::size_t size = std::size_t(2) << 20;
    const std::string shapes[] = {
        "#" + std::string(size, 'x') + "\n",  // one long comment
        [&] {                                 // lines continued all along
            std::string text;
            while (text.size() < size)
                text += "f 1 2 \\\n";
            return text + "3\n";
        }(),
        [&] {  // carriage returns alone
            std::string text;
            while (text.size() < size)
                text += "v 1 2 3\r";
            return text;
        }(),
    };
    const std::size_t defaultChunk = CObjParallelReader::ChunkBytes();
    CObjParallelReader::SetChunkBytes(4096);
    for (const std::string& text : shapes) {
        C3DStringBufferSource* source = factory->CreateStringBufferSource(text.data(), text.size());
        CObjParallelReader reader(source, 2);
        std::size_t chunks = 0, lines = 0;
        reader.Run([&](const CObjStatementList& list) {
            ++chunks;
            CObjStatementList::CReader read(list);
            while (!read.AtEnd()) {
                const auto header = read.Read<CObjStatementList::CHeader>();
                lines += header.lines;
                if (header.kind == CObjStatementList::OBJ_POSITION)
                    read.Read<std::array<float, 3>>();
                else if (header.kind == CObjStatementList::OBJ_FACE)
                    for (auto n = read.Read<std::uint32_t>(); n > 0; --n)
                        read.Read<CObjStatementList::CCorner>();
                else if (header.kind != CObjStatementList::OBJ_NOTHING)
                    ADD_FAILURE() << "statement " << int(header.kind);
            }
            return true;
        });
        factory->DestroyStringBufferSource(source);
        EXPECT_FALSE(reader.Failed());
        EXPECT_LE(reader.BytesTouched(), 4 * text.size()) << text.substr(0, 12);
        if (text[0] != '#') {  // (the comment's pieces count as lines)
            EXPECT_EQ(lines, std::size_t(std::count(text.begin(), text.end(), '\n') +
                                         std::count(text.begin(), text.end(), '\r')))
                << text.substr(0, 12);
        }
        if (text[0] == 'v') {
            EXPECT_GT(chunks, 100u);
        }
    }
    CObjParallelReader::SetChunkBytes(defaultChunk);
}

}  // namespace
