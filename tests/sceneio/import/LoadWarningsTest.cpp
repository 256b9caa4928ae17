// What a load says about the files a model names and cannot use: each named with why, in the
// words of the place it was looked for in, and past the first few one line counting the rest.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "sceneio/import/LoadModelFile.h"
#include "threedio/ThreedioTestSupport.h"
#include "threedio/collada/ColladaRecorder.h"
#include "threedio/zel/ZelContainerBuilder.h"

using namespace OrvalisSDK;

namespace {

// The face gives a texture coordinate for each corner and uses material a. There is no mtllib
// line, so each test puts its own in front and its library must define a for a texture to be
// looked for.
const std::string kTexturedTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nusemtl a\nf 1/1 2/1 3/1\n";

// Loads the model and joins its warnings, each closed by a newline, so callers can match a whole
// line or count newlines. The load itself must succeed, because an unusable file costs a warning
// and not the model. That check is non-fatal, so the text is still returned when it fails.
std::string Warnings(const std::string& path)
{
    std::vector<ModelLoadFailure> failures;
    std::vector<std::string> warnings;
    EXPECT_TRUE(bool(LoadModelFile(path, CPtr<CProgressReporter>(), &failures, &warnings))) << path;
    std::string text;
    for (const std::string& warning : warnings)
        text += warning + "\n";
    return text;
}

}  // namespace

TEST(LoadWarnings, RefusedAndMissingNamesSayWhyWhereTheyWereLookedFor)
{
    ThreedioTest::TempFolder folder;
    // A Zel container: its texture entry is missing, and so is nothing else.
    ThreedioTest::ZelContainerBuilder zel;
    zel.AddPlain("info.xml",
                 "<info><objfiles><objfile><filename>a.obj</filename></objfile></objfiles></info>");
    // The library is found and defines a, so the only name left unresolved is the texture inside
    // it.
    zel.AddPlain("a.obj", "mtllib box.mtl\n" + kTexturedTriangle);
    zel.AddPlain("box.mtl", "newmtl a\nmap_Kd nothere.png\n");
    const std::string container = folder.Write("model.zel", zel.Build());
    // An OBJ whose libraries are refused or missing.
    const std::string obj =
        folder.Write("m/model.obj", "mtllib ../../outside.mtl\nmtllib none.mtl\n" + kTexturedTriangle);
    // A COLLADA document whose references are refused or missing.
    const std::string node = "<node id=\"n\">" + ColladaTest::BoundTriangle() + "</node>";
    const std::string dae = folder.Write(
        "d/refs.dae",
        ColladaTest::Document(ColladaTest::TextureOnlyMaterial("t.png") + "<library_geometries>" +
                                  ColladaTest::TriangleGeometry("g") + "</library_geometries>",
                              node + "<node id=\"r1\"><instance_node url=\"../../outside.dae#n\"/></node>" +
                                  "<node id=\"r2\"><instance_node url=\"missing.dae#n\"/></node>"));
    // The texture exists but holds no bytes. The checks below search for lines and do not compare
    // the whole text, so a warning about this file would not disturb them.
    folder.Write("d/t.png", "");
    struct Case {
        std::string path;
        std::vector<std::string> lines;
    };
    // Each expected line starts after the model's path, which the loop puts in front. The
    // container speaks of entries while the loose files speak of files, though both report a plain
    // absence.
    const Case cases[] = {
        {container,
         {": the texture file nothere.png cannot be read (the container holds no entry of that name); drawn "
          "in "
          "its material's colour"}},
        {obj,
         {": the material library ../../outside.mtl cannot be read (it is not inside the model's folder or "
          "package); its materials are not defined",
          ": the material library none.mtl cannot be read (there is no such file); its materials are not "
          "defined"}},
        {dae,
         {": the referenced document ../../outside.dae cannot be read (it is not inside the model's folder "
          "or "
          "package); what it holds is left out",
          ": the referenced document missing.dae cannot be read (there is no such file); what it holds is "
          "left "
          "out"}},
    };
    for (const Case& c : cases) {
        const std::string warnings = Warnings(c.path);
        // The closing newline is part of the search, so a warning with extra words after the
        // expected ones does not match.
        for (const std::string& line : c.lines)
            EXPECT_NE(warnings.find(c.path + line + "\n"), std::string::npos) << warnings;
        // Both sides are booleans. The two loose models must mention a refused place, and the
        // container must not, since its missing entry is an absence and not an escape.
        EXPECT_EQ(warnings.find("not inside") != std::string::npos, c.path != container) << warnings;
    }
}

TEST(LoadWarnings, EverySkippedNameSaysWhy)
{
    ThreedioTest::TempFolder folder;
    // What the loop puts on disk: none creates nothing, bytes writes plain text, and locked writes
    // the same text and then removes all permissions.
    enum What { none, aFolder, aPipe, locked, bytes };
    struct Case {
        const char* format;  // "obj": a texture of a material library; "mtl": a library; "dae": a texture
        std::string name;    // as the model names it
        What what;           // what is there under that name
        std::string line;    // the warning, after the model's path
    };
    const std::string texture = "; drawn in its material's colour";
    const std::string library = "; its materials are not defined";
    // The outside.png case does exist on disk: written as c1/../outside.png it lands beside c1, so
    // the refusal is about place and not absence. In the noise.jpg case, 0x6e 0x6f are the letters
    // "no" that open the text written below. The "lib.mtl nothere.mtl" case names two libraries on
    // one line, and only the second may be reported.
    const Case cases[] = {
        {"obj", "nothere.png", none,
         ": the texture file nothere.png cannot be read (there is no such file)" + texture},
        {"obj", "../outside.png", bytes,
         ": the texture file ../outside.png cannot be read (it is not inside the model's folder or package)" +
             texture},
        {"obj", "dir.png", aFolder,
         ": the texture file dir.png cannot be read (it is a folder, not a file)" + texture},
        {"obj", "pipe.png", aPipe,
         ": the texture file pipe.png cannot be read (it is not a regular file)" + texture},
        {"obj", "locked.png", locked,
         ": the texture file locked.png cannot be read (it cannot be opened: permission denied)" + texture},
        {"obj", "noise.png", bytes,
         ": the texture file noise.png cannot be read (it is not a PNG image that can be decoded: "
         "not a PNG file"
         ")" +
             texture},
        {"obj", "noise.jpg", bytes,
         ": the texture file noise.jpg cannot be read (it is not a JPEG image that can be decoded: "
         "not a JPEG file: starts with 0x6e 0x6f"
         ")" +
             texture},
        {"obj", "pic.gif", bytes,
         ": the texture file pic.gif cannot be read (it is not a JPEG or PNG file)" + texture},
        {"mtl", "nothere.mtl", none,
         ": the material library nothere.mtl cannot be read (there is no such file)" + library},
        {"mtl", "dir.mtl", aFolder,
         ": the material library dir.mtl cannot be read (it is a folder, not a file)" + library},
        {"mtl", "lib.mtl nothere.mtl", none,
         ": the material library nothere.mtl cannot be read (there is no such file)" + library},
        {"dae", "nothere.png", none,
         ": the texture file nothere.png cannot be read (there is no such file)" + texture},
        {"dae", "dir.png", aFolder,
         ": the texture file dir.png cannot be read (it is a folder, not a file)" + texture},
        {"dae", "noise.png", bytes,
         ": the texture file noise.png cannot be read (it is not a PNG image that can be decoded: "
         "not a PNG file"
         ")" +
             texture},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own folder, so files of one cannot satisfy another. The counter moves
        // before the skip below, which keeps folder numbers equal to table positions.
        const std::string sub = "c" + std::to_string(index++) + "/";
        const std::string format = c.format;
        // The file the case is about, named at the end of the line.
        const std::string file = folder.path + "/" + sub + c.name.substr(c.name.rfind(' ') + 1);
        if (c.what == locked && geteuid() == 0)
            continue;  // nothing is locked to the superuser
        // Written for every format and before the named file, so the case's folder exists when a
        // name such as ../outside.png is resolved through it. Only an obj case names a texture
        // here. For the others it is just a valid library defining a.
        folder.Write(sub + "lib.mtl", "newmtl a\n" + (format == "obj" ? "map_Kd " + c.name + "\n" : ""));
        // Writing a file below the name turns the name itself into a folder.
        if (c.what == aFolder)
            folder.Write(sub + c.name + "/inside", "");
        else if (c.what == aPipe)
            ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
        else if (c.what != none)
            folder.Write(sub + c.name, "not an image at all, but bytes of text");
        // The mode is dropped only after the bytes are written. With mode 0 even the owner cannot
        // open the file, so the load finds a regular file it may not read.
        if (c.what == locked)
            chmod(file.c_str(), 0);
        std::string path;
        if (format == "dae") {
            path = folder.Write(
                sub + "model.dae",
                ColladaTest::Document(ColladaTest::TextureOnlyMaterial(c.name) + "<library_geometries>" +
                                          ColladaTest::TriangleGeometry("g") + "</library_geometries>",
                                      "<node id=\"n\">" + ColladaTest::BoundTriangle() + "</node>"));
        } else {
            // A library case puts its name straight on the mtllib line, while a texture case goes
            // through lib.mtl to reach map_Kd.
            path = folder.Write(sub + "model.obj", "mtllib " + (format == "mtl" ? c.name : "lib.mtl") + "\n" +
                                                       kTexturedTriangle);
        }
        // The whole text is compared, so a second warning, or the same one given twice, fails the
        // case.
        EXPECT_EQ(Warnings(path), path + c.line + "\n");
    }
}

TEST(LoadWarnings, PastTheFirstFewNamesOneLineCountsTheRest)
{
    // Seven textures and then one library, so a prefix of the list has a single kind until its
    // eighth element. The reason on t7.png must not show up in the counting line.
    const std::vector<UnusableImage> files = {
        {"t1.png", ""}, {"t2.png", ""}, {"t3.png", ""},    {"t4.png", ""},
        {"t5.png", ""}, {"t6.png", ""}, {"t7.png", "why"}, {"lib.mtl", "", "material library"}};
    struct Case {
        std::size_t files;
        std::size_t lines;
        const char* last;
    };
    // Five names are listed one by one, and one line stands for the rest. Six files give 5 + 1
    // lines and a singular "1 more", and seven still give 6 lines with "2 more". Eight leave t6,
    // t7 and the library, so the wording changes to "files" with a count for each kind.
    const Case cases[] = {
        {5, 5, "m: the texture file t5.png cannot be read; drawn in its material's colour"},
        {6, 6, "m: and 1 more texture file cannot be read"},
        {7, 6, "m: and 2 more texture files cannot be read"},
        {8, 6, "m: and 3 more files cannot be read (2 texture files, 1 material library)"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> warnings;
        AppendUnreadFileWarnings("m", std::vector<UnusableImage>(files.begin(), files.begin() + c.files),
                                 warnings);
        // Stops the test on a wrong size, because back() on an empty vector is undefined.
        ASSERT_EQ(warnings.size(), c.lines) << c.files;
        EXPECT_EQ(warnings.back(), c.last);
    }
    // A model naming hundreds of missing textures through the whole load.
    ThreedioTest::TempFolder folder;
    // The geometry is spelled out without the shared triangle, since here one set of vertices
    // serves 300 faces, each under its own material.
    std::string mtl, obj = "mtllib a.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\n";
    // Material i names t<i>.png, and none of these files is written, so there are 300 different
    // missing names.
    for (int i = 0; i < 300; ++i) {
        mtl += "newmtl m" + std::to_string(i) + "\nmap_Kd t" + std::to_string(i) + ".png\n";
        obj += "usemtl m" + std::to_string(i) + "\nf 1/1 2/1 3/1\n";
    }
    folder.Write("a.mtl", mtl);
    const std::string path = folder.Write("model.obj", obj);
    const std::string warnings = Warnings(path);
    // Five named textures and one counting line make six newlines, however many names are missing.
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 6) << warnings;
    // Named in the order the file names them.
    EXPECT_EQ(warnings.find(path + ": the texture file t0.png cannot be read"), 0u) << warnings;
    // Counting from t0, t4.png is the fifth and last texture to be named.
    EXPECT_NE(warnings.find(path + ": the texture file t4.png cannot be read"), std::string::npos)
        << warnings;
    // 300 missing less the 5 named leaves 295.
    EXPECT_NE(warnings.find(path + ": and 295 more texture files cannot be read\n"), std::string::npos)
        << warnings;
}
