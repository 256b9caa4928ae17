/*
 * Exercises the file and string sources and sinks against real files in a temporary folder: how
 * lines are split and counted, where seeking may go, why an open fails, and which neighbouring
 * files a source or sink will reach by relative name. Line tests go through ReadAll, which turns a
 * source into a list of counts and texts to compare with a table. Objects made by the factory go
 * back to the factory, while those from OpenRelative go back to the source or sink that opened
 * them, and before it is destroyed.
 */
#include "ThreedioTestSupport.h"

#include "threedio/io/C3DFileDataSink.h"
#include "threedio/io/C3DFileDataSource.h"
#include "threedio/io/C3DStringBufferSink.h"
#include "threedio/io/C3DStringBufferSource.h"
#include "threedio/io/FileSystemUtilities.h"

#include <cerrno>
#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace ThreedioTest;

namespace {

// The count is the number of bytes the line took from the source, its ending included, while the
// text leaves the ending out: "a\r\n" gives 3 and "a".
struct Line {
    int count;
    std::string text;
    bool operator==(const Line& other) const { return count == other.count && text == other.text; }
};

std::ostream& operator<<(std::ostream& out, const Line& line)
{
    return out << line.count << ":" << line.text;
}

// Reads until a count of zero or less, so the end and an error look alike here. The guard stops a
// source that never ends, which also means that input of more than 100 lines would be cut short
// without notice.
std::vector<Line> ReadAll(C3DDataSource* source, int bufferSize = 65536)
{
    std::vector<Line> lines;
    std::vector<char> buffer(std::size_t(bufferSize) + 1);
    for (int guard = 0; guard < 100; ++guard) {
        const int count = source->ReadLine(buffer.data(), bufferSize);
        if (count <= 0)
            break;
        lines.push_back({count, buffer.data()});
    }
    return lines;
}

class SourceTest : public ::testing::Test {
protected:
    std::unique_ptr<C3DImportFactory> factory = MakeFactory();
    TempFolder folder;

    std::vector<Line> FileLines(const std::string& bytes, int bufferSize = 65536)
    {
        C3DFileDataSource* source = factory->CreateFileDataSource(folder.Write("f.txt", bytes).c_str());
        EXPECT_TRUE(source->IsOpen());
        std::vector<Line> lines = ReadAll(source, bufferSize);
        // Once the lines are used up, a null buffer of size 0 must give -1 without being written
        // to.
        EXPECT_EQ(source->ReadLine(nullptr, 0), -1);
        factory->DestroyFileDataSource(source);
        return lines;
    }
};

TEST_F(SourceTest, FileReadLineTable)
{
    using L = std::vector<Line>;
    EXPECT_EQ(FileLines("a\nb\n"), (L{{2, "a"}, {2, "b"}}));
    EXPECT_EQ(FileLines("a\r\nb\r\n"), (L{{3, "a"}, {3, "b"}}));
    EXPECT_EQ(FileLines("a\rb\r"), (L{{2, "a"}, {2, "b"}}));
    EXPECT_EQ(FileLines("a\nlast"), (L{{2, "a"}, {4, "last"}}));
    // A blank line still counts its ending, 1 or 2 bytes, which keeps it apart from the end of the
    // file.
    EXPECT_EQ(FileLines("\n\r\n"), (L{{1, ""}, {2, ""}}));
    EXPECT_EQ(FileLines("\n\n"), (L{{1, ""}, {1, ""}}));
    // A line longer than the buffer arrives in pieces.
    EXPECT_EQ(FileLines("abcdefg\n", 4), (L{{3, "abc"}, {3, "def"}, {2, "g"}}));
    // A buffer of 4 takes three characters and the terminator, so "ab\r" fills it. The line feed
    // left behind then reads as a blank line of count 1.
    EXPECT_EQ(FileLines("ab\r\nc", 4), (L{{3, "ab"}, {1, ""}, {1, "c"}}))
        << "a carriage return in the last place";
    // The default buffer of 65536 holds 65535 characters and the terminator. The second piece has
    // the remaining 4465 characters plus the line feed, 4466 in all.
    const std::string longLine(70000, 'x');
    const L pieces = FileLines(longLine + "\n");
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].count, 65535);
    EXPECT_EQ(pieces[1].count, 70000 - 65535 + 1);
}

TEST_F(SourceTest, FileSeekReadAndDecodedPath)
{
    folder.Write("a b.obj", "0123456789");
    // The name on disk has a space; the escaped form finds it, and the source then reports the
    // decoded path.
    C3DFileDataSource* source = factory->CreateFileDataSource((folder.path + "/a%20b.obj").c_str());
    ASSERT_TRUE(source->IsOpen());
    EXPECT_EQ(std::string(source->GetPath()), folder.path + "/a b.obj");
    EXPECT_EQ(source->Size(), 10u);
    // A position must lie on an existing byte: with 10 bytes, 9 is the last one accepted. Reading
    // 16 bytes from there gives just the one left.
    EXPECT_FALSE(source->Seek(10));
    EXPECT_TRUE(source->Seek(9));
    char bytes[16] = {};
    EXPECT_EQ(source->Read(bytes, 16), 1);
    EXPECT_EQ(bytes[0], '9');
    EXPECT_TRUE(source->Seek(2));
    char line[16];
    // Takes "234" from position 2. Tell and the next Read must both carry on from 5, however far
    // the line reading may have looked ahead.
    EXPECT_EQ(source->ReadLine(line, 4), 3);
    EXPECT_EQ(source->Tell(), 5u);
    EXPECT_EQ(source->Read(bytes, 3), 3);
    EXPECT_EQ(std::string(bytes, 3), "567");
    source->Close();
    EXPECT_FALSE(source->IsOpen());
    EXPECT_EQ(source->Size(), 0u);
    EXPECT_EQ(source->Read(bytes, 1), -1);
    factory->DestroyFileDataSource(source);
}

TEST_F(SourceTest, FoldersAndMissingFilesDoNotOpenAndSayWhy)
{
    // Opening a pipe for reading normally waits for a writer, and none ever comes here, so the
    // source has to turn the pipe down without such an open or the test would hang.
    const std::string pipe = folder.path + "/pipe.obj";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::pair<std::string, const char*> cases[] = {
        {folder.path, "it is a folder, not a file"},
        {folder.path + "/missing.obj", "there is no such file"},
        {folder.path + "/missing/x.obj", "there is no such file"},
        {pipe, "it is not a regular file"},
    };
    for (const auto& c : cases) {
        C3DFileDataSource* source = factory->CreateFileDataSource(c.first.c_str());
        EXPECT_FALSE(source->IsOpen()) << c.first;
        EXPECT_EQ(source->OpenFailure(), c.second) << c.first;
        char line[8];
        EXPECT_EQ(source->ReadLine(line, 8), -1);
        factory->DestroyFileDataSource(source);
    }
    // A regular file that would not open: the error its open left, in words (a superuser opens
    // every file, so the error is given rather than made).
    const std::string file = folder.Write("locked.obj", "v 0 0 0\n");
    EXPECT_EQ(UnopenedFileReason(file, EACCES), "it cannot be opened: permission denied");
    EXPECT_EQ(UnopenedFileReason(file, EIO), "it cannot be opened: input/output error");
    // With no error number there is nothing to add, so the message ends before the colon.
    EXPECT_EQ(UnopenedFileReason(file, 0), "it cannot be opened");
    C3DFileDataSource* open = factory->CreateFileDataSource(file.c_str());
    EXPECT_EQ(open->OpenFailure(), "");
    factory->DestroyFileDataSource(open);
}

TEST_F(SourceTest, OpenRelativeStaysInsideTheModelFolder)
{
    folder.Write("m/sub/inner.mtl", "x");
    folder.Write("m/tex.jpg", "x");
    folder.Write("outside.txt", "x");
    C3DFileDataSource* model = factory->CreateFileDataSource(folder.Write("m/model.obj", "x").c_str());
    // Null and a source that is not open both count as a refusal. Whatever comes back, open or
    // not, must be released through the source that gave it.
    auto opens = [&](C3DDataSource* from, const char* name) {
        C3DDataSource* other = from->OpenRelative(name);
        const bool open = other && other->IsOpen();
        if (other)
            from->ReleaseRelative(other);
        return open;
    };
    EXPECT_TRUE(opens(model, "tex.jpg"));
    EXPECT_TRUE(opens(model, "sub\\inner.mtl"));
    EXPECT_FALSE(opens(model, "../outside.txt"));
    EXPECT_FALSE(opens(model, "/etc/passwd"));
    // No file has this name as written, and the decoded form climbs out of the folder, so both
    // tries fail.
    EXPECT_FALSE(opens(model, "%2e%2e/outside.txt"));
    EXPECT_FALSE(opens(model, "sub")) << "a folder is no file";
    // A file named by a named file may go back up to the model's folder, never above it.
    C3DDataSource* inner = model->OpenRelative("sub/inner.mtl");
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(opens(inner, "../tex.jpg"));
    EXPECT_FALSE(opens(inner, "../../outside.txt"));
    model->ReleaseRelative(inner);
    factory->DestroyFileDataSource(model);
}

TEST_F(SourceTest, OpenRelativeTriesTheNameAsWrittenThenDecoded)
{
    // Both spellings exist with different contents, so the text read shows which file was opened.
    // The folder really named "%2e%2e" does the same for dots: inner.txt is found in it as
    // written, while outside.txt is not there and its decoded path leaves the model's folder.
    folder.Write("m/lib%41.mtl", "written");
    folder.Write("m/libA.mtl", "decoded");
    folder.Write("m/a b.mtl", "space");
    folder.Write("m/%2e%2e/inner.txt", "inner");
    folder.Write("outside.txt", "outside");
    C3DFileDataSource* model = factory->CreateFileDataSource(folder.Write("m/model.obj", "x").c_str());
    struct Case {
        const char* name;
        const char* content;  // null: nothing opens
    } cases[] = {
        {"lib%41.mtl", "written"},
        {"libA.mtl", "decoded"},
        {"a%20b.mtl", "space"},
        {"a b.mtl", "space"},
        {"%2e%2e/inner.txt", "inner"},
        {"%2e%2e/outside.txt", nullptr},
        {"%2E%2E%2Foutside.txt", nullptr},
    };
    for (const Case& c : cases) {
        C3DDataSource* other = model->OpenRelative(c.name);
        char line[16] = {};
        const bool open = other && other->IsOpen() && other->ReadLine(line, sizeof line) > 0;
        EXPECT_EQ(open, c.content != nullptr) << c.name;
        if (open && c.content) {
            EXPECT_STREQ(line, c.content) << c.name;
        }
        if (other)
            model->ReleaseRelative(other);
    }
    factory->DestroyFileDataSource(model);
}

TEST_F(SourceTest, AModelOpenedByABareNameKeepsItsFilesBesideIt)
{
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    folder.Write("tex.jpg", "x");
    folder.Write("m.obj", "x");
    // The working folder belongs to the whole process. The result is therefore kept in a variable
    // and checked after changing back, since an ASSERT failing in between would return early and
    // leave later tests in this folder.
    ASSERT_EQ(chdir(folder.path.c_str()), 0);
    C3DFileDataSource* model = factory->CreateFileDataSource("m.obj");
    C3DDataSource* texture = model->OpenRelative("tex.jpg");
    const bool open = texture && texture->IsOpen();
    if (texture)
        model->ReleaseRelative(texture);
    factory->DestroyFileDataSource(model);
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_TRUE(open);
}

TEST_F(SourceTest, StringSourceLines)
{
    // The size drops the literal's own terminator but keeps the zero byte inside. That byte is
    // counted in the third line, 5 + 1 = 6, and nothing after it is returned as a line.
    const char bytes[] = "one\ntwo\r\nthree\0four";
    C3DStringBufferSource* source = factory->CreateStringBufferSource(bytes, sizeof bytes - 1);
    EXPECT_EQ(ReadAll(source), (std::vector<Line>{{4, "one"}, {5, "two"}, {6, "three"}}));
    EXPECT_EQ(source->GetPath(), nullptr);
    EXPECT_EQ(source->OpenRelative("x"), nullptr);
    // Having reached the end does not stick: seeking back makes the bytes readable again.
    EXPECT_TRUE(source->Seek(0));
    char read[4];
    EXPECT_EQ(source->Read(read, 4), 4);
    EXPECT_FALSE(source->Seek(sizeof bytes - 1));
    factory->DestroyStringBufferSource(source);
}

TEST_F(SourceTest, SinksWriteAndStayInsideTheirFolder)
{
    C3DStringBufferSink* text = factory->CreateStringBufferSink();
    text->Write("hello", 5);
    // Writing after a seek replaces bytes in place and does not cut off what follows, so the
    // length stays 5.
    text->Seek(1);
    text->Write("E", 1);
    std::uint64_t length = 0;
    EXPECT_STREQ(text->GetBuffer(&length), "hEllo");
    EXPECT_EQ(length, 5u);
    // A relative sink of a text sink is a new empty one, whatever the name.
    C3DDataSink* other = text->OpenRelative("../anything.xml");
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->IsOpen());
    EXPECT_EQ(other->Tell(), 0u);
    EXPECT_EQ(other->Write("x", 1), 1);
    EXPECT_STREQ(static_cast<C3DStringBufferSink*>(other)->GetBuffer(&length), "x");
    text->ReleaseRelative(other);
    EXPECT_STREQ(text->GetBuffer(&length), "hEllo");
    factory->DestroyStringBufferSink(text);

    C3DFileDataSink* file = factory->CreateFileDataSink((folder.path + "/out.xml").c_str());
    ASSERT_TRUE(file->IsOpen());
    EXPECT_EQ(file->Write("abc", 3), 3);
    EXPECT_EQ(file->Tell(), 3u);
    // Unlike the text sink, a file sink has a folder to keep to and returns null for a name that
    // leaves it.
    EXPECT_EQ(file->OpenRelative("../escape.txt"), nullptr);
    C3DDataSink* beside = file->OpenRelative("beside.txt");
    ASSERT_NE(beside, nullptr);
    EXPECT_TRUE(beside->IsOpen());
    file->ReleaseRelative(beside);
    factory->DestroyFileDataSink(file);
}

}  // namespace
