/*
 * Feeds OBJ text and files to CObjFormatImporter and compares the events it sends with an expected
 * trace. Most tests go through ObjTest::Run, which imports with a recording receiver and keeps the
 * materials and surface names for later checks. Model text comes from a string or from files in a
 * temporary folder, and two counting sources stand in for the real one to show how often a named
 * file is opened or read. Image wrappers and a pool reveal which textures were loaded and which
 * names were noted as unusable. The final tests cover progress reports and a source that is not
 * open.
 */
#include "ThreedioTestSupport.h"

#include "threedio/events/C3DProgressDispatcher.h"
#include "threedio/import/C3DImport.h"
#include "threedio/import/C3DTypeInfo.h"
#include "threedio/io/C3DFileDataSource.h"
#include "threedio/io/C3DStringBufferSource.h"
#include "threedio/materials/C3DImagePool.h"
#include "threedio/obj/CObjFormatImporter.h"

#include <clocale>
#include <gtest/gtest.h>

using namespace ThreedioTest;

namespace {

struct Imported {
    C3DImportResult result;
    std::string trace;
};

// Runs one import per call and keeps what the checks need. FromText and FromFile create a source,
// pass it to Run and destroy it afterwards, so a test that needs a source of its own calls Run
// directly.
class ObjTest : public ::testing::Test {
protected:
    std::unique_ptr<C3DImportFactory> factory = MakeFactory();
    TempFolder folder;

    Imported FromText(const std::string& text, C3DImagePool* pool = nullptr)
    {
        C3DStringBufferSource* source = factory->CreateStringBufferSource(text.data(), text.size());
        Imported imported = Run(source, pool);
        factory->DestroyStringBufferSource(source);
        return imported;
    }
    // Files named inside the model are looked up from this path's folder, which a source made from
    // text does not have.
    Imported FromFile(const std::string& path, C3DImagePool* pool = nullptr)
    {
        C3DFileDataSource* source = factory->CreateFileDataSource(path.c_str());
        Imported imported = Run(source, pool);
        factory->DestroyFileDataSource(source);
        return imported;
    }
    Imported Run(C3DDataSource* source, C3DImagePool* pool)
    {
        RecordingDispatcher receiver;
        // A new importer for each run, so nothing remembered by one import can reach the next.
        CObjFormatImporter importer(factory.get());
        Imported imported{importer.Import(source, nullptr, &receiver, pool, nullptr), ""};
        imported.trace = receiver.trace;
        // Replacing the dispatcher frees the materials of the previous run, so pointers taken from
        // last->materials hold only until the next import.
        last.reset(new RecordingDispatcher);
        // The receiver dies at the end of this function, so its materials are moved out to outlive
        // it.
        std::swap(last->materials, receiver.materials);
        lastSurfaceNames.clear();
        // The names are copied out as text while the receiver, which recorded the trees, is still
        // alive.
        for (const C3DTagValueTree* tree : receiver.surfaceTrees)
            lastSurfaceNames.push_back(TreeText(tree, "name"));
        return imported;
    }
    std::unique_ptr<RecordingDispatcher> last;
    std::vector<std::string> lastSurfaceNames;
};

const char kSquare[] = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";

// The trace numbers positions, normals and texture coordinates from 0, while the file counts from
// 1. A polygon becomes a fan around its first corner, so "f 1 2 3 4" gives p0 p1 p2 and then p0 p2
// p3. A negative index counts back from the latest element: with three positions read, -3 is p0.
// An index of 0, or a position beyond those read, ends the import.
TEST_F(ObjTest, EventGrammarTable)
{
    struct Case {
        std::string text;
        // Code 0 is success and 3 a statement that could not be used.
        int code;
        int line;
        // After an error the open surface and object get no end events; the trace goes straight to
        // EI. In "f 1 2 3 9" the first triangle is already complete when the bad corner is met, so
        // it stays in the trace.
        const char* trace;
    } cases[] = {
        {"", 0, 0, "BI BO EO(defaultObj) EI"},
        {"# only a comment\n\n", 0, 0, "BI BO EO(defaultObj) EI"},
        {std::string(kSquare) + "f 1 2 3 4\n", 0, 0,
         "BI BO P0(0,0,0) P1(1,0,0) P2(1,1,0) P3(0,1,0) BS TS0=texcoord/1 BT p0 p1 p2 ET BT p0 p2 p3 ET "
         "ES(defaultMaterial,-,2) EO(defaultObj) EI"},
        // Relative indices name what was read before the line; p//n has no texture coordinate.
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 3\nf -3//-1 -2//1 -1//1\n", 0, 0,
         "BI BO P0(0,0,0) P1(1,0,0) P2(0,1,0) N0(0,0,1) BS TS0=texcoord/1 BT p0 n0 p1 n0 p2 n0 ET "
         "ES(defaultMaterial,-,2) EO(defaultObj) EI"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.5 0.25 9\nf 1/1 2/1 3/1\n", 0, 0,
         "BI BO P0(0,0,0) P1(1,0,0) P2(0,1,0) T0(0.5,0.25) BS TS0=texcoord/1 BT p0 t0/0 p1 t0/0 p2 t0/0 ET "
         "ES(defaultMaterial,-,2) EO(defaultObj) EI"},
        // A texture coordinate or normal reaching back before the first is left out; the face stands.
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.5 0.25\nf 1/-9/-9 2/-1/-2 3/1\n", 0, 0,
         "BI BO P0(0,0,0) P1(1,0,0) P2(0,1,0) T0(0.5,0.25) BS TS0=texcoord/1 BT p0 p1 t0/0 p2 t0/0 ET "
         "ES(defaultMaterial,-,2) EO(defaultObj) EI"},
        // A continued face line gives the joined line's triangles.
        {std::string(kSquare) + "f 1 2 \\\n3 4\n", 0, 0,
         "BI BO P0(0,0,0) P1(1,0,0) P2(1,1,0) P3(0,1,0) BS TS0=texcoord/1 BT p0 p1 p2 ET BT p0 p2 p3 ET "
         "ES(defaultMaterial,-,2) EO(defaultObj) EI"},
        // Errors: complete triangles so far, then EndImport with the line.
        {std::string(kSquare) + "f 1 2\n", 3, 5,
         "BI BO P0(0,0,0) P1(1,0,0) P2(1,1,0) P3(0,1,0) BS TS0=texcoord/1 EI"},
        {std::string(kSquare) + "f 1 2 3 9\n", 3, 5,
         "BI BO P0(0,0,0) P1(1,0,0) P2(1,1,0) P3(0,1,0) BS TS0=texcoord/1 BT p0 p1 p2 ET EI"},
        {std::string(kSquare) + "f 0 1 2\n", 3, 5,
         "BI BO P0(0,0,0) P1(1,0,0) P2(1,1,0) P3(0,1,0) BS TS0=texcoord/1 EI"},
        {std::string(kSquare) + "f -5 1 2\n", 3, 5,
         "BI BO P0(0,0,0) P1(1,0,0) P2(1,1,0) P3(0,1,0) BS TS0=texcoord/1 EI"},
        {std::string(kSquare) + "f 1/1 2/1 3/1\n", 3, 5,
         "BI BO P0(0,0,0) P1(1,0,0) P2(1,1,0) P3(0,1,0) BS TS0=texcoord/1 EI"},
        {std::string(kSquare) + "f 1//7 2 3\n", 3, 5,
         "BI BO P0(0,0,0) P1(1,0,0) P2(1,1,0) P3(0,1,0) BS TS0=texcoord/1 EI"},
        {std::string(kSquare) + "f 99999999999999999999 1 2\n", 3, 5,
         "BI BO P0(0,0,0) P1(1,0,0) P2(1,1,0) P3(0,1,0) BS TS0=texcoord/1 EI"},
        {"v 1 2\n", 3, 1, "BI BO EI"},
        {"vt 1\n", 3, 1, "BI BO EI"},
        // Two line feeds are two lines: the error names the right one.
        {"\n\n\nv 1\n", 3, 4, "BI BO EI"},
        {"\r\n\r\nv 1\n", 3, 3, "BI BO EI"},
        {"# a\\\ncomment\nv 1\n", 3, 3, "BI BO EI"},
    };
    for (const Case& c : cases) {
        const Imported imported = FromText(c.text);
        EXPECT_EQ(imported.result.code, c.code) << c.text;
        EXPECT_EQ(imported.result.line, c.line) << c.text;
        EXPECT_EQ(imported.trace, c.trace) << c.text;
    }
}

TEST_F(ObjTest, AFaceOnAPositionTooFarToDrawFailsWithItsLine)
{
    // 1e39 does not fit a float (read as an infinity); 1e30 does, but no extent around it does.
    // Unused, they do no harm.
    for (const char* far : {"v 1e39 0 0\n", "v 1e30 0 0\n"}) {
        // The extreme vertex is number 5 and the face uses 1 to 3, so it is read without
        // complaint.
        const Imported unused = FromText(std::string(kSquare) + far + "f 1 2 3\n");
        EXPECT_EQ(unused.result.code, 0) << far;
        EXPECT_NE(unused.trace.find("BT p0 p1 p2 ET"), std::string::npos) << unused.trace;
    }

    const std::string notFinite = "the face uses vertex 5, whose coordinates are not all finite numbers";
    const std::string tooLarge =
        "the face uses vertex 5, which has a coordinate too large to draw (beyond 1e18)";
    // Each vertex has its bad value in one coordinate, over x, y and z and with both signs: -2e18
    // is refused for its size just as a positive value would be.
    const std::pair<const char*, std::string> cases[] = {
        {"v 0 1e39 0\n", notFinite}, {"v 0 0 -1e39\n", notFinite}, {"v 0 0 nan\n", notFinite},
        {"v 1e30 0 0\n", tooLarge},  {"v 0 -2e18 0\n", tooLarge},
    };
    for (const auto& c : cases) {
        const Imported used = FromText(std::string(kSquare) + c.first + "f 1 2 3\nf 1 2 5\n");
        EXPECT_EQ(used.result.code, 3) << c.first;
        EXPECT_EQ(used.result.line, 7) << c.first;
        EXPECT_EQ(used.result.reason, c.second) << c.first;
    }
    // Up to the limit a coordinate is drawn.
    EXPECT_EQ(FromText(std::string(kSquare) + "v 0 0 1e18\nf 1 2 5\n").result.code, 0);
}

TEST_F(ObjTest, SurfacesSplitOnGroupsAndOtherMaterials)
{
    // Five faces make four surfaces. Naming defaultMaterial while it is already in use does not
    // split, so the first surface holds two triangles. Changing to red starts a second one under
    // the same group name, and a new group starts the third.
    const Imported imported =
        FromText(std::string(kSquare) + "g first\nf 1 2 3\nusemtl defaultMaterial\nf 1 3 4\n"
                                        "usemtl red\nf 1 2 3\ng second\nf 1 2 4\ns\nf 2 3 4\n");
    EXPECT_EQ(imported.result.code, 0);
    EXPECT_NE(imported.trace.find("ES(defaultMaterial,-,2) BS TS0=texcoord/1 BT p0 p1 p2 ET ES(red,-,2) BS"),
              std::string::npos)
        << imported.trace;
    // The bare "s" ends the surface of group second, and the face after it goes to one with the
    // default name.
    EXPECT_EQ(lastSurfaceNames, (std::vector<std::string>{"first", "first", "second", "defaultSurf"}));
}

TEST_F(ObjTest, NormalsAreUnitLengthAndNumbersIgnoreTheLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because the text setlocale returns may be overwritten by the next call to
    // it.
    const std::string saved = previous ? previous : "C";
    // German writes decimals with a comma, so number reading that followed the locale would stop
    // at the point in 1.5.
    const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    // The normal 3 0 4 has length 5 and becomes 0.6, 0, 0.8. One of length zero cannot be scaled
    // and stays zero. Hexadecimal 0x10 is read as 16, and 1e400 overflows to infinity.
    const Imported imported = FromText("v 1.5 -2.25e1 +.5\nvn 0 0 0\nvn 3 0 4\nv 0x10 inf 1e400\n");
    // The locale belongs to the whole process, so it is put back before the checks and later tests
    // do not inherit it.
    std::setlocale(LC_NUMERIC, saved.c_str());
    // Fails when the locale could not be set, since the run would then prove nothing about it.
    EXPECT_TRUE(german) << "the de_DE.UTF-8 locale is installed by the install script";
    EXPECT_NE(imported.trace.find("P0(1.5,-22.5,0.5) N0(0,0,0) N1(0.6,0,0.8) P1(16,inf,inf)"),
              std::string::npos)
        << imported.trace;
}

TEST_F(ObjTest, MaterialsComeAfterTheObjectInNameOrder)
{
    // The second "newmtl zeta" goes on with the first zeta and does not start afresh: Kd and Ns
    // stay and Tf is added. Spaces after a material name are dropped, the one inside "alpha beta"
    // is kept, and the -s option with its numbers is skipped to reach the file name.
    folder.Write("m/lib.mtl", "Ka 1 1 1\n"  // before any newmtl: ignored
                              "newmtl zeta\nKd 0.5 0.25 1\nNs 200\nd 0.25\nillum 1\n"
                              "newmtl alpha beta  \nKs 1 1\nNs -5\nillum 0\nmap_Kd -s 1 1 1 tex\\wood.png\n"
                              "newmtl zeta\nTf 0 1 0\n");
    folder.Write("m/tex/wood.png", "png");
    const std::string obj = folder.Write("m/model.obj", std::string("mtllib lib.mtl\n") + kSquare +
                                                            "usemtl alpha beta\nf 1 2 3\n");
    Imported imported = FromFile(obj);
    EXPECT_EQ(imported.result.code, 0);
    // Name order, not file order: zeta is defined first and sent last. Both come after the object
    // has ended, and zeta is sent although no face uses it.
    EXPECT_NE(imported.trace.find("ES(alpha beta,-,2) EO(defaultObj) M(alpha beta) M(zeta) EI"),
              std::string::npos)
        << imported.trace;
    ASSERT_EQ(last->materials.size(), 2u);
    const C3DCommonMaterial* alpha = last->materials[0].get();
    const C3DCommonMaterial* zeta = last->materials[1].get();
    // Starts at -1, which none of the expected results equals, so a getter that wrote nothing
    // would be caught.
    float value = -1, rgba[4];
    zeta->GetFloat(C3DCommonMaterial::FLOAT_SHININESS, &value);
    // Ns 200 gives a shininess of 1, and the -5 of the other material gives 0.
    EXPECT_EQ(value, 1);
    zeta->GetFloat(C3DCommonMaterial::FLOAT_TRANSPARENCY, &value);
    // The file states opacity, the material stores transparency: 1 - 0.25 = 0.75.
    EXPECT_EQ(value, 0.75f);
    EXPECT_EQ(zeta->GetShadingModel(), C3DCommonMaterial::SHADING_DIFFUSE);
    zeta->GetColour(C3DCommonMaterial::COLOUR_TRANSPARENT, rgba);
    // Tf 0 1 0 sets green to 1, and alpha is 1 as well, hence 2.
    EXPECT_EQ(rgba[1] + rgba[3], 2) << "changed by the statements after both newmtl";
    zeta->GetColour(C3DCommonMaterial::COLOUR_DIFFUSE, rgba);
    EXPECT_EQ(rgba[1], 0.25f);
    alpha->GetFloat(C3DCommonMaterial::FLOAT_SHININESS, &value);
    EXPECT_EQ(value, 0);
    alpha->GetColour(C3DCommonMaterial::COLOUR_SPECULAR, rgba);
    EXPECT_EQ(rgba[0], 0) << "too few values: ignored";
    EXPECT_EQ(alpha->GetShadingModel(), C3DCommonMaterial::SHADING_CONSTANT);
    int s = 0, t = 0, image = 0;
    alpha->GetWrap(&s, &t);
    EXPECT_EQ(s + t, 4);
    // The name keeps the backslash the library wrote.
    EXPECT_STREQ(alpha->GetTextureFile(2), "tex\\wood.png");
    EXPECT_STREQ(alpha->GetTextureCoordSet(2), "texcoord");
    alpha->GetTextureImage(2, &image);
    EXPECT_EQ(image, -1) << "no pool";
}

class NamingWrapper : public C3DImageWrapper {
public:
    // The handle is the size of the file, which tells a test which file was decoded: "png!" gives
    // 4 and "png" gives 3.
    ImageHandle DecodeImage(C3DDataSource* source, const char*) override { return source->Size(); }
    void ReleaseImage(ImageHandle) override {}
};

TEST_F(ObjTest, NamedFilesStayInsideTheModelFolder)
{
    // Both secret files really exist one level above the model, so a lookup that left the folder
    // would find them.
    folder.Write("secret.mtl", "newmtl stolen\n");
    folder.Write("secret.png", "png");
    folder.Write("m/ok.png", "png!");
    folder.Write("m/lib.mtl", "newmtl a\nmap_Kd ../secret.png\nnewmtl b\nmap_Kd ok.png\n");
    // Three ways out of the folder (a plain parent step, one in percent signs and an absolute
    // path), then a library that is allowed. The refused ones do not stop the import.
    const std::string obj = folder.Write("m/model.obj", "mtllib ../secret.mtl\nmtllib %2e%2e/secret.mtl\n"
                                                        "mtllib /etc/passwd\nmtllib lib.mtl\n");
    NamingWrapper wrapper;
    C3DImagePool* pool = factory->CreateImagePool(&wrapper);
    const Imported imported = FromFile(obj, pool);
    // No material named stolen appears, so nothing was read from the library outside.
    EXPECT_EQ(imported.trace, "BI BO EO(defaultObj) M(a) M(b) EI");
    int image = 0;
    last->materials[0]->GetTextureImage(2, &image);
    EXPECT_EQ(image, -1);
    last->materials[1]->GetTextureImage(2, &image);
    // Four bytes, so this is ok.png and not the three bytes of secret.png.
    EXPECT_EQ(pool->GetImage(image), 4u);
    factory->DestroyImagePool(pool);
}

// The model's text, whose named files all read as one library; counts how often one is opened.
class LibraryCountingSource : public C3DDataSource {
public:
    LibraryCountingSource(C3DImportFactory& factory, const std::string& text, const std::string& library)
        : m_factory(factory),
          m_text(factory.CreateStringBufferSource(text.data(), text.size())),
          m_library(library)
    {}
    // The text goes back to the factory that made it, so the factory must outlive this source.
    ~LibraryCountingSource() override { m_factory.DestroyStringBufferSource(m_text); }
    const char* GetPath() const override { return nullptr; }
    void Close() override { m_text->Close(); }
    // The name is ignored: any library a model asks for exists and has the same text. The caller
    // gets a new source each time and returns it through ReleaseRelative.
    C3DDataSource* OpenRelative(const char*) override
    {
        ++opened;
        return m_factory.CreateStringBufferSource(m_library.data(), m_library.size());
    }
    void ReleaseRelative(C3DDataSource* source) override
    {
        // The cast holds because OpenRelative hands out nothing but string buffer sources.
        m_factory.DestroyStringBufferSource(static_cast<C3DStringBufferSource*>(source));
    }
    bool IsOpen() const override { return m_text->IsOpen(); }
    std::uint64_t Size() const override { return m_text->Size(); }
    bool Seek(std::uint64_t offset) override { return m_text->Seek(offset); }
    std::uint64_t Tell() const override { return m_text->Tell(); }
    std::int32_t ReadLine(char* buffer, std::int32_t size) override { return m_text->ReadLine(buffer, size); }
    std::int64_t Read(void* buffer, std::uint64_t count) override { return m_text->Read(buffer, count); }

    int opened = 0;

private:
    C3DImportFactory& m_factory;
    C3DStringBufferSource* m_text;
    std::string m_library;
};

TEST_F(ObjTest, EachMaterialLibraryIsReadOncePerImport)
{
    // Thousands of statements naming two libraries read each once; the materials are those
    // of one reading.
    std::string text = kSquare;
    // Even rounds name other.mtl and odd ones lib.mtl, so each name comes up 2500 times and a name
    // is never repeated on the very next line.
    for (int i = 0; i < 5000; ++i)
        text += i % 2 ? "mtllib lib.mtl\n" : "mtllib other.mtl\n";
    text += "usemtl a\nf 1 2 3\n";
    LibraryCountingSource source(*factory, text, "newmtl a\nKd 1 0 0\nnewmtl b\n");
    const Imported imported = Run(&source, nullptr);
    EXPECT_EQ(imported.result.code, 0);
    // One opening for each of the two names.
    EXPECT_EQ(source.opened, 2);
    EXPECT_NE(imported.trace.find("EO(defaultObj) M(a) M(b) EI"), std::string::npos) << imported.trace;
    // The next import of the same importer reads them again.
    CObjFormatImporter importer(factory.get());
    // Two receivers for one importer, so the events of its second import can be looked at alone.
    RecordingDispatcher first, second;
    LibraryCountingSource once(*factory, "mtllib lib.mtl\nmtllib lib.mtl\n", "newmtl c\n");
    LibraryCountingSource again(*factory, "mtllib lib.mtl\n", "newmtl c\n");
    importer.Import(&once, nullptr, &first, nullptr, nullptr);
    importer.Import(&again, nullptr, &second, nullptr, nullptr);
    // One opening each: the repeated statement in the first model adds none. Had the importer
    // remembered lib.mtl from its first run, the second would not open it and would send no
    // material c.
    EXPECT_EQ(once.opened + again.opened, 2);
    EXPECT_NE(second.trace.find("M(c)"), std::string::npos) << second.trace;
}

// A file source that counts the files opened through it and those of them read from.
class OpenCountingSource : public C3DDataSource {
public:
    // The counters are references handed on to every source opened from this one, so a whole tree
    // of files adds to the same two numbers.
    OpenCountingSource(C3DDataSource* inner, int& opened, int& read)
        : m_inner(inner), m_opened(opened), m_read(read)
    {}
    ~OpenCountingSource() override
    {
        // A source opened by name returns its inner source through the parent that opened it, so
        // it must be released before that parent goes. The outermost one has no owner and leaves
        // its inner source to whoever made it.
        if (m_owner)
            m_owner->m_inner->ReleaseRelative(m_inner);
    }
    const char* GetPath() const override { return m_inner->GetPath(); }
    void Close() override { m_inner->Close(); }
    C3DDataSource* OpenRelative(const char* name) override
    {
        C3DDataSource* inner = m_inner->OpenRelative(name);
        // A file that could not be opened is passed on as null and is not counted.
        if (!inner)
            return nullptr;
        ++m_opened;
        auto* source = new OpenCountingSource(inner, m_opened, m_read);
        source->m_owner = this;
        return source;
    }
    // Passed on so that notes about unusable files give the reason of the real source.
    std::string RelativeFailure(const char* name) const override { return m_inner->RelativeFailure(name); }
    // The destructor takes care of the inner source.
    void ReleaseRelative(C3DDataSource* source) override { delete source; }
    bool IsOpen() const override { return m_inner->IsOpen(); }
    std::uint64_t Size() const override { return m_inner->Size(); }
    bool Seek(std::uint64_t offset) override { return m_inner->Seek(offset); }
    std::uint64_t Tell() const override { return m_inner->Tell(); }
    std::int32_t ReadLine(char* buffer, std::int32_t size) override
    {
        Count();
        return m_inner->ReadLine(buffer, size);
    }
    std::int64_t Read(void* buffer, std::uint64_t count) override
    {
        Count();
        return m_inner->Read(buffer, count);
    }

private:
    // Adds one for a file at its first read, however many reads follow. The model itself has no
    // owner and is never counted.
    void Count()
    {
        if (m_owner && !m_counted)
            ++m_read;
        m_counted = true;
    }
    C3DDataSource* m_inner;
    int& m_opened;
    int& m_read;
    OpenCountingSource* m_owner = nullptr;
    bool m_counted = false;
};

TEST_F(ObjTest, ALibraryIsReadOnceHoweverItIsSpelledAndOnlyAMaterialsLastMapIsOpened)
{
    std::string mtl = "newmtl a\nKd 1 0 0\n";
    // Fifty maps that do not exist come before the usable one. Opening any of them would leave a
    // note in the pool.
    for (int i = 0; i < 50; ++i)
        mtl += "map_Kd missing" + std::to_string(i) + ".png\n";
    mtl += "map_Kd last.png\nnewmtl b\nmap_Kd gone.png\nmap_Kd last.png\n";
    folder.Write("m/a.mtl", mtl);
    folder.Write("m/last.png", "png!");
    std::string text = kSquare;
    // Two hundred spellings of m/a.mtl, none repeated. The numbered folders do not exist, so a
    // name such as "7/../a.mtl" works only if its steps are resolved before the file is looked
    // for.
    for (int i = 0; i < 100; ++i)
        text += "mtllib " + std::to_string(i) + "/../a.mtl\nmtllib ./" + std::to_string(i) + "/./../a.mtl\n";
    text += "usemtl a\nf 1 2 3\n";
    C3DFileDataSource* file = factory->CreateFileDataSource(folder.Write("m/model.obj", text).c_str());
    int opened = 0, read = 0;
    OpenCountingSource source(file, opened, read);
    NamingWrapper wrapper;
    C3DImagePool* pool = factory->CreateImagePool(&wrapper);
    const Imported imported = Run(&source, pool);
    EXPECT_EQ(imported.result.code, 0);
    // Textures do not add to this number, as NamingWrapper asks them only for their size.
    EXPECT_EQ(read, 1) << "the library once";
    // A spelling has to be opened before it can be recognised as the same file, so openings follow
    // the spellings while reading happens once.
    EXPECT_EQ(opened, 200 + 2) << "each spelling, then last.png for each material";
    EXPECT_EQ(pool->NumUnusableImages(), 0u) << pool->GetUnusableImageName(0);
    for (int m = 0; m < 2; ++m) {
        int image = 0;
        last->materials[m]->GetTextureImage(2, &image);
        EXPECT_EQ(pool->GetImage(image), 4u) << m;
    }
    factory->DestroyImagePool(pool);
    // source still points at this file when it is destroyed later, which works because an
    // outermost source does not touch its inner one on the way out.
    factory->DestroyFileDataSource(file);
}

TEST_F(ObjTest, MapsOpenInTheOrderOfTheirLastStatement)
{
    // Image ids go by the order files are opened: one per map statement that is a slot's last.
    struct Case {
        const char* mtl;
        // Pairs of texture slot and expected image id.
        std::vector<std::pair<int, int>> slotIds;  // of the last material, by name order
        std::vector<const char*> poolNames;        // by image id
    };
    // In the first case material a takes ids 1 and 2, then b opens map_d, map_Ns and map_Ka as 3,
    // 4 and 5. The file a.png is used by two slots and gets an id for each. In the second case
    // map_Ka is named again after map_d, so y.png comes first and x.png is never opened.
    const Case cases[] = {
        {"newmtl a\nmap_Kd x.png\nmap_Ks y.png\n"
         "newmtl b\nmap_d a.png\nmap_Ns b.png\nmap_Ka a.png\n",
         {{4, 3}, {5, 4}, {0, 5}},
         {"x.png", "y.png", "a.png", "b.png", "a.png"}},
        // A slot named again opens where it was last named, once.
        {"newmtl b\nmap_Ka x.png\nmap_d y.png\nmap_Ka a.png\n", {{4, 1}, {0, 2}}, {"y.png", "a.png"}},
    };
    for (const char* image : {"x.png", "y.png", "a.png", "b.png"})
        folder.Write(std::string("m/") + image, image);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mtl);
        folder.Write("m/lib.mtl", c.mtl);
        const std::string obj = folder.Write("m/model.obj", std::string("mtllib lib.mtl\n") + kSquare);
        NamingWrapper wrapper;
        C3DImagePool* pool = factory->CreateImagePool(&wrapper);
        FromFile(obj, pool);
        // Guards the back() below, which needs at least one material.
        ASSERT_FALSE(last->materials.empty());
        for (const auto& slotId : c.slotIds) {
            int image = 0;
            // The last material by name is b in both cases.
            last->materials.back()->GetTextureImage(slotId.first, &image);
            EXPECT_EQ(image, slotId.second) << "slot " << slotId.first;
        }
        for (std::size_t id = 1; id <= c.poolNames.size(); ++id)
            EXPECT_STREQ(pool->GetImageName(int(id)), c.poolNames[id - 1]) << id;
        // The id after the last expected one is empty, so nothing more was opened.
        EXPECT_EQ(pool->GetImageName(int(c.poolNames.size() + 1)), nullptr);
        factory->DestroyImagePool(pool);
    }
}

TEST_F(ObjTest, AnMtllibLineNamesOneFileElseEachOfItsNames)
{
    folder.Write("m/red.mtl", "newmtl red\nKd 1 0 0\n");
    folder.Write("m/green.mtl", "newmtl green\nKd 0 1 0\n");
    // A file whose name has a space in it, and which reads just like a line of two names.
    folder.Write("m/red green.mtl", "newmtl spaced\n");
    // Writing a file below it makes both.mtl a folder.
    folder.Write("m/both.mtl/inside", "");
    struct Case {
        std::string mtllib;
        const char* materials;  // as defined, by name
        // Name and reason of each library that could not be read, in the order they were tried.
        std::vector<std::pair<std::string, std::string>> unread;
    };
    // The line is first tried as one file name. If there is no such file it is split at spaces and
    // tabs, and each part is tried alone, so one bad part does not keep the others from loading. A
    // part named twice yields its material once, and a single name that fails is noted once, not
    // for both attempts.
    const Case cases[] = {
        {"red.mtl green.mtl", "green red ", {}},
        {"red.mtl\tgreen.mtl  red.mtl", "green red ", {}},
        // While a file has the whole name, that file is the library.
        {"red green.mtl", "spaced ", {}},
        {"red.mtl none.mtl ../green.mtl",
         "red ",
         {{"none.mtl", "there is no such file"},
          {"../green.mtl", "it is not inside the model's folder or package"}}},
        // A name that is there but cannot be read is not taken apart.
        {"both.mtl", "", {{"both.mtl", "it is a folder, not a file"}}},
        {"none.mtl", "", {{"none.mtl", "there is no such file"}}},
        // A line too long to be one file's name is still a line of names.
        {std::string(300, 'x') + ".mtl red.mtl",
         "red ",
         {{std::string(300, 'x') + ".mtl", "it cannot be opened: file name too long"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mtllib);
        // The faces use red and green even where a case defines neither, and the import still
        // succeeds.
        const std::string obj =
            folder.Write("m/model.obj", std::string("mtllib ") + c.mtllib + "\n" + kSquare +
                                            "usemtl red\nf 1 2 3\nusemtl green\nf 1 3 4\n");
        NamingWrapper wrapper;
        C3DImagePool* pool = factory->CreateImagePool(&wrapper);
        EXPECT_EQ(FromFile(obj, pool).result.code, 0);
        std::string names;
        // Puts a space after each name, which is why the expected lists end in one.
        for (const auto& material : last->materials)
            names += std::string(material->GetName()) + " ";
        EXPECT_EQ(names, c.materials);
        for (const auto& material : last->materials) {
            float rgba[4] = {};
            material->GetColour(C3DCommonMaterial::COLOUR_DIFFUSE, rgba);
            const std::string name = material->GetName();
            // Derived from the name, so a colour that slipped from one library into the other's
            // material would show. The material spaced sets no colour and is expected to have 0 in
            // both.
            const float red = name == "red" ? 1 : 0, green = name == "green" ? 1 : 0;
            EXPECT_EQ(rgba[0], red) << name;
            EXPECT_EQ(rgba[1], green) << name;
        }
        ASSERT_EQ(pool->NumUnusableImages(), c.unread.size());
        for (unsigned i = 0; i < c.unread.size(); ++i) {
            // The pool keeps notes on libraries as well as on images, and the kind tells them
            // apart.
            EXPECT_STREQ(pool->GetUnusableImageKind(i), "material library");
            EXPECT_EQ(pool->GetUnusableImageName(i), c.unread[i].first);
            EXPECT_EQ(pool->GetUnusableImageReason(i), c.unread[i].second);
        }
        factory->DestroyImagePool(pool);
    }
}

TEST_F(ObjTest, ARefusedOrMissingLibraryIsNotedWithWhy)
{
    const std::string obj =
        folder.Write("m/model.obj", "mtllib ../../x.mtl\nmtllib none.mtl\n" + std::string(kSquare));
    NamingWrapper wrapper;
    C3DImagePool* pool = factory->CreateImagePool(&wrapper);
    FromFile(obj, pool);
    // The same pool serves a second import, this time from text, and its note is added to the two
    // already there.
    FromText("mtllib a.mtl\n", pool);
    ASSERT_EQ(pool->NumUnusableImages(), 3u);
    const std::pair<std::string, std::string> noted[] = {
        {"../../x.mtl", "it is not inside the model's folder or package"},
        {"none.mtl", "there is no such file"},
        {"a.mtl", "the model was read from memory, which has no folder to find it in"},
    };
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(pool->GetUnusableImageKind(i), std::string("material library"));
        EXPECT_EQ(pool->GetUnusableImageName(i), noted[i].first);
        EXPECT_EQ(pool->GetUnusableImageReason(i), noted[i].second);
    }
    factory->DestroyImagePool(pool);
}

// Records the calls in order as letters, apart from the percentages.
class ProgressRecorder : public C3DProgressDispatcher {
public:
    void Begin() override { calls += "B"; }
    void End() override { calls += "E"; }
    void Percent(float percentage) override { percents.push_back(percentage); }
    std::string calls;
    std::vector<float> percents;
};

TEST_F(ObjTest, ProgressFollowsTheBytesReadAndTheEntryEndsIt)
{
    const std::string text = std::string(kSquare) + "f 1 2 3\n";
    C3DStringBufferSource* source = factory->CreateStringBufferSource(text.data(), text.size());
    C3DImport* registry = factory->CreateImport();
    RecordingDispatcher receiver;
    ProgressRecorder progress;
    // Goes through the registry instead of Run, because ending the progress is the work of this
    // entry and not of the importer.
    registry->Import(source, registry->FindFormat("obj"), nullptr, &receiver, nullptr, &progress);
    ASSERT_EQ(progress.percents.size(), 5u) << "once a line";
    // The first line has 8 of the 40 bytes, so the reports climb in steps of 20 percent.
    EXPECT_FLOAT_EQ(progress.percents[0], 100.0f * 8 / float(text.size()));
    EXPECT_FLOAT_EQ(progress.percents.back(), 100.0f);
    // Ended once and never begun: starting the display is left to the caller.
    EXPECT_EQ(progress.calls, "E");
    factory->DestroyImport(registry);
    factory->DestroyStringBufferSource(source);
}

TEST_F(ObjTest, AClosedSourceGivesEndImportOnly)
{
    // The factory returns a source even though the file does not exist; it is simply not open.
    C3DFileDataSource* source = factory->CreateFileDataSource((folder.path + "/none.obj").c_str());
    const Imported imported = Run(source, nullptr);
    EXPECT_EQ(imported.result.code, 2);
    // Not even BI is sent, so a receiver must be able to take an end without a beginning.
    EXPECT_EQ(imported.trace, "EI");
    factory->DestroyFileDataSource(source);
}

}  // namespace
