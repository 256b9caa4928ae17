// The render tool on what a careless user hands it: every bad input ends with one line naming the
// file and the reason, and a non-zero exit; what loads is drawn lit, in its colours.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>
#include <zlib.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "core/memory/CLoadAllowance.h"
#include "imaging/CodecTestSupport.h"
#include "imaging/codecs/PNGLoader.h"
#include "sceneio/EnvironmentPackageSupport.h"
#include "threedio/RawZip.h"
#include "threedio/ThreedioTestSupport.h"
#include "threedio/collada/ColladaRecorder.h"

using namespace OrvalisSDK;

namespace {

// Gives an empty string when the file cannot be opened, so a missing file and an empty one look
// alike to callers. Binary mode keeps the bytes as stored, which matters because PNG and zip files
// are read through here too.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The unnamed stream closes at the end of the statement, so the text is on disk before a tool run
// that follows. An existing file is replaced, and a failed write is not reported.
void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// What one run of the tool left behind. The status stays -1 unless the shell that ran it exited
// normally.
struct ToolRun {
    int status = -1;
    std::string lastLine;  // the last line on the error stream
    std::string errors;
};

// Runs the tool inside folder (so it names files as given) with its error stream caught; a run
// that hangs is stopped and fails on its status.
ToolRun RunTool(const std::string& folder, const std::string& arguments)
{
    const std::string errors = folder + "/stderr.txt";
    // The shell changes folder before it opens the error file, so folder has to be an absolute
    // path, and one without a single quote in it. The arguments are left unquoted, so one string
    // can carry several options.
    const std::string command = "cd '" + folder + "' && timeout 120 '" + QUEN_RENDER_TOOL + "' " + arguments +
                                " >/dev/null 2>'" + errors + "'";
    const int raw = std::system(command.c_str());
    ToolRun run;
    // This is the shell's exit status, which is that of timeout or the tool behind it. A run
    // stopped by timeout gives 124, a status none of the tests expects.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.errors = ReadText(errors);
    std::string line;
    for (char c : run.errors) {
        // A carriage return ends a line as well, so progress redrawn in place does not stick to
        // the message after it: "50%\rcannot load x\n" leaves "cannot load x". Empty lines are
        // skipped, so "\r\n" does not wipe the last line.
        if (c == '\n' || c == '\r') {
            if (!line.empty())
                run.lastLine = line;
            line.clear();
        } else {
            line += c;
        }
    }
    // Text without a closing newline still counts as the last line.
    if (!line.empty())
        run.lastLine = line;
    return run;
}

CPtr<CCanvasU8> ReadPng(const std::string& path)
{
    const std::string bytes = ReadText(path);
    PNGLoader loader;
    return loader.Load(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// The pixels that are not the green background, as RGB triples.
std::vector<std::array<int, 3>> ModelPixels(const CCanvasU8& image)
{
    // The list runs row by row and drops positions, so callers can count pixels and judge colours
    // but not tell where the model lies.
    std::vector<std::array<int, 3>> pixels;
    for (uint32_t y = 0; y < image.Height(); ++y)
        for (uint32_t x = 0; x < image.Width(); ++x) {
            const std::array<int, 3> p = {*image.PixelU8(x, y, 0), *image.PixelU8(x, y, 1),
                                          *image.PixelU8(x, y, 2)};
            // This fits only pictures rendered with --background 0,255,0. Small deviations still
            // count as background, while an edge pixel blended to, say, 20,235,20 counts as the
            // model.
            if (!(p[0] < 8 && p[1] > 247 && p[2] < 8))
                pixels.push_back(p);
        }
    return pixels;
}

const std::string kCube = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
                          "f 1 4 3\nf 1 3 2\nf 5 6 7\nf 5 7 8\nf 1 2 6\nf 1 6 5\n"
                          "f 4 8 7\nf 4 7 3\nf 1 5 8\nf 1 8 4\nf 2 3 7\nf 2 7 6\n";

// kCube scaled by s and moved by 3 s along x, with more lines after its vertices when given.
std::string ScaledCube(double s, const std::string& afterVertices = "")
{
    std::string text;
    for (const char* corner : {"0 0 0", "1 0 0", "1 1 0", "0 1 0", "0 0 1", "1 0 1", "1 1 1", "0 1 1"}) {
        double x = 0, y = 0, z = 0;
        std::sscanf(corner, "%lf %lf %lf", &x, &y, &z);
        char line[128];
        // The shift is applied before the scale, so the cube always lies three of its own edges
        // from the origin: with s = 0.7 the corner "1 1 0" becomes "v 2.8 0.7 0". Nine significant
        // digits are enough to carry a float without loss.
        std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", (x + 3) * s, y * s, z * s);
        text += line;
    }
    // No vertex line holds an 'f', so the first one found starts the faces. Extra vertices go in
    // between and take numbers from 9 on, which leaves the face indices 1 to 8 valid.
    return text + afterVertices + kCube.substr(kCube.find('f'));
}

// The framework builds a new fixture object for each test, so files written by one test are not in
// the folder member of another.
class RenderTool : public ::testing::Test {
protected:
    ThreedioTest::TempFolder folder;
};

TEST_F(RenderTool, BadInputsSayWhyInOneLineAndFail)
{
    using ColladaTest::Document;
    const std::string dir = folder.path;
    const std::string triangle =
        Document("<library_geometries>" + ColladaTest::TriangleGeometry("g") + "</library_geometries>",
                 "<node id=\"n\"><instance_geometry url=\"#g\"/></node>");
    // A well-formed document that shows a camera and no mesh, so the load fails for want of
    // geometry and not for a parse error.
    const std::string cameraOnly =
        Document("<library_cameras><camera id=\"c\"><optics><technique_common><perspective><yfov>45</yfov>"
                 "<znear>0.1</znear><zfar>100</zfar></perspective></technique_common></optics></camera>"
                 "</library_cameras>",
                 "<node id=\"n\"><instance_camera url=\"#c\"/></node>");
    // One row of the table: make receives the full path and puts the bad input there. A null make
    // marks the row that names no model and fails on writing the picture instead.
    struct Case {
        const char* file;
        std::function<void(const std::string&)> make;
        std::string lastLine;
    };
    // A file that is not there is named by the path tried, with the first missing folder.
    const std::string real = std::filesystem::canonical(dir).string();
    // Leaves the file absent. It is a real function, not null, so these rows still write to
    // out.png and not to the unwritable path. The expected messages use the canonical folder
    // because they quote the path with links resolved.
    const auto nothing = [](const std::string&) {};
    const Case cases[] = {
        {"m7.obj", nothing, "quenbridge-render: cannot load m7.obj: there is no file " + real + "/m7.obj"},
        {"o/tests/../data/m7.obj", nothing,
         "quenbridge-render: cannot load o/tests/../data/m7.obj: there is no file " + real +
             "/o/data/m7.obj (no folder " + real + "/o)"},
        {"zero.dae", [](const std::string& p) { WriteText(p, ""); },
         "quenbridge-render: cannot load zero.dae: the file is empty"},
        {"folder.dae", [](const std::string& p) { std::filesystem::create_directory(p); },
         "quenbridge-render: cannot load folder.dae: it is a folder, not a model file"},
        {"cut.zae",
         [&](const std::string& p) {
             // A zip archive keeps its directory of entries at the end, so cutting the file in
             // half removes what a reader needs to find them.
             ThreedioTest::WriteZip(
                 p, {{"manifest.xml", "<dae_root>cut.dae</dae_root>"}, {"cut.dae", triangle}});
             std::filesystem::resize_file(p, std::filesystem::file_size(p) / 2);
         },
         "quenbridge-render: cannot load cut.zae: the package could not be unpacked: it is not a zip "
         "archive, or it is cut short"},
        {"text.zae", [](const std::string& p) { WriteText(p, "not a zip archive\n"); },
         "quenbridge-render: cannot load text.zae: the package could not be unpacked: it is not a zip "
         "archive, or it is cut short"},
        {"plain.zae",
         [&](const std::string& p) {
             ThreedioTest::WriteZip(p, {{"other.dae", triangle}});
         },
         "quenbridge-render: cannot load plain.zae: the package has no manifest"},
        {"escape.zae",
         [&](const std::string& p) {
             // The manifest and the root document are in order here, so the refusal comes from the
             // third entry's name alone, although no document refers to it.
             ThreedioTest::WriteZip(
                 p,
                 {{"manifest.xml", "<dae_root>a.dae</dae_root>"}, {"a.dae", triangle}, {"../evil.dae", "x"}});
         },
         "quenbridge-render: cannot load escape.zae: the package could not be unpacked: an entry's name is "
         "absolute or leads out of the package"},
        {"rooted.zae",
         [&](const std::string& p) {
             ThreedioTest::WriteZip(p, {{"manifest.xml", "<dae_root>/etc/passwd</dae_root>"}});
         },
         "quenbridge-render: cannot load rooted.zae: the package could not be unpacked: its root document "
         "lies outside the package"},
        {"words.obj", [](const std::string& p) { WriteText(p, "Dear reader,\nthis is a letter.\n"); },
         "quenbridge-render: cannot load words.obj: the file holds no geometry"},
        {"empty.obj", [](const std::string& p) { WriteText(p, ""); },
         "quenbridge-render: cannot load empty.obj: the file is empty"},
        {"cameras.dae", [&](const std::string& p) { WriteText(p, cameraOnly); },
         "quenbridge-render: cannot load cameras.dae: the file holds no geometry"},
        {"", nullptr,
         "quenbridge-render: could not write /nonexistent/folder/x.png: No such file or directory"},
    };
    // All rows share one folder, so a picture left by one of them would also fail the check for
    // out.png in those after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (c.make)
            c.make(dir + "/" + c.file);
        const std::string out = c.make ? "out.png" : "/nonexistent/folder/x.png";
        const ToolRun run = RunTool(dir, std::string(c.file) + " -o " + out + " --size 32x24");
        // Status 1 stands for a model, package or picture that failed; a bad option value ends
        // with 2, as the tests of --size and --image-limits expect.
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.lastLine, c.lastLine);
        // Progress stops where the load stopped.
        EXPECT_EQ(run.errors.find("100%"), std::string::npos) << run.errors;
        EXPECT_FALSE(std::filesystem::exists(dir + "/out.png"));
    }
    // A package that does not light the model: the reason, as the viewer gives it; for a package
    // that opens, the member or face that failed and why.
    std::filesystem::create_directory(dir + "/folder.env");
    WriteText(dir + "/empty.env", "");
    WriteText(dir + "/notes.env", "not an environment package\n");
    // Opening a pipe for reading blocks until someone writes to it, and nobody does here. A tool
    // that opened it would hang until timeout ends the run, and the status check would fail.
    ASSERT_EQ(mkfifo((dir + "/pipe.env").c_str(), 0600), 0);
    using namespace EnvironmentPackageTest;
    // Each package starts complete and gets one change, so the reason reported can be traced to
    // that change. A failed ASSERT in here leaves the lambda only; the test itself goes on.
    const auto writePackage = [&dir](const char* name,
                                     const std::function<void(EnvironmentPackage&)>& change) {
        EnvironmentPackage package = FullEnvironment();
        change(package);
        ASSERT_TRUE(package.WriteFile(dir + "/" + name));
    };
    writePackage("badface.env", [](EnvironmentPackage& p) { p.Set("xpos.jpg", TextBytes("not a jpeg")); });
    writePackage("nolights.env", [](EnvironmentPackage& p) { p.Remove("PointLightSources.txt"); });
    writePackage("badlights.env",
                 [](EnvironmentPackage& p) { p.Set("PointLightSources.txt", TextBytes("2\n3\n")); });
    writePackage("bigsize.env", [](EnvironmentPackage& p) {
        // 1,048,577 bytes, one more than 1 MB, so the smallest excess is already refused.
        p.Set("boxSizeMM.txt", Bytes((std::size_t(1) << 20) + 1, '1'), true);
    });
    writePackage("damaged.env", [](EnvironmentPackage& p) {
        // The or keeps a mark that a member already had and adds one for this single face.
        for (PackageMember& member : p.members)
            member.damaged = member.damaged || member.name == "cubic_irradiance_ypos.jpg";
    });
    // 512 x 512 sky faces: 6 144 blocks of 128 coefficient bytes, 0.75 MB of decoding work each.
    writePackage("work.env", [](EnvironmentPackage& p) { p.AddFaces(0, "", 512, 512); });
    {
        const char* previous = std::getenv("QUENBRIDGE_ARCHIVE_KEY");
        // A copy is needed because the pointer from getenv may no longer be valid after setenv.
        // The other key is in force only while this package is written; the old state is back
        // before the tool runs, so the two keys differ.
        const std::string saved = previous ? previous : "";
        ASSERT_EQ(0, setenv("QUENBRIDGE_ARCHIVE_KEY", "00112233445566778899aabb", 1));
        writePackage("otherkey.env", [](EnvironmentPackage&) {});
        if (previous)
            setenv("QUENBRIDGE_ARCHIVE_KEY", saved.c_str(), 1);
        else
            unsetenv("QUENBRIDGE_ARCHIVE_KEY");
    }
    // Plain text and a package written under another key get the same words: the tool does not
    // tell the two apart.
    const std::string notAPackage =
        "the file is not an environment package enciphered with the engine's archive key";
    // The options are appended straight to the package name, so a non-empty one starts with a
    // space. For work.env the limit is 1 MB: the first face takes 0.75 MB and fits, the second
    // would bring it to 1.5 MB, so the message names xneg.jpg.
    const struct {
        const char* package;
        std::string reason;
        const char* options;
    } packages[] = {
        {"missing.env", "there is no file " + real + "/missing.env", ""},
        {"folder.env", "it is a folder, not a package", ""},
        {"empty.env", "the file is empty", ""},
        {"notes.env", notAPackage, ""},
        {"otherkey.env", notAPackage, ""},
        {"pipe.env", "it is not a regular file", ""},  // refused at once, never waited on
        {"badface.env", "the face xpos.jpg cannot be decoded: it is not a JPEG image that can be decoded",
         ""},
        {"nolights.env", "the member PointLightSources.txt is missing", ""},
        {"badlights.env",
         "the member PointLightSources.txt does not hold a list of point lights the engine reads", ""},
        {"bigsize.env", "the member boxSizeMM.txt is larger than 1 MB", ""},
        {"damaged.env", "the member cubic_irradiance_ypos.jpg cannot be read: the package is damaged", ""},
        {"work.env",
         "the face xneg.jpg cannot be decoded: a safety limit was reached: decoding the images would pass "
         "over more than 1 "
         "MB of coefficients; " +
             CLoadAllowance::RaiseHint(CLoadAllowance::Kind::decode),
         " --load-limits decode=1"},
    };
    for (const auto& p : packages) {
        SCOPED_TRACE(p.package);
        // No model is named, so the environment package is the one input that can fail the run.
        const ToolRun unlit =
            RunTool(dir, std::string("-o out.png --size 16x12 --environment ") + p.package + p.options);
        EXPECT_EQ(unlit.status, 1);
        EXPECT_EQ(unlit.lastLine, std::string("quenbridge-render: cannot load the environment package ") +
                                      p.package + ": " + p.reason);
    }
    // A size past the limit names the limit.
    const ToolRun huge = RunTool(dir, "-o out.png --size 9000x9000");
    // 9000 is past 8192 on both sides. The size is refused as a bad option, hence 2 and not 1.
    EXPECT_EQ(huge.status, 2);
    EXPECT_EQ(huge.lastLine,
              "quenbridge-render: --size wants WxH, each side from 1 to 8192, for example 800x600");
}

std::string BigEndian32(std::uint32_t v)
{
    // The highest byte comes first, as PNG wants it: 65535 gives 00 00 FF FF. The braced list
    // keeps zero bytes, which a plain C string would end at.
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// A PNG chunk: length, type, data and the CRC libpng checks.
std::string PngChunk(const std::string& type, const std::string& data)
{
    // The checksum covers type and data, while the length counts the data alone. An IEND chunk
    // therefore has length 0 and a checksum over its four letters.
    const std::string body = type + data;
    return BigEndian32(std::uint32_t(data.size())) + body +
           BigEndian32(
               std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// Files that exist but give no image: noise, and headers declaring rasters past the decode limit.
std::string NoiseBytes()
{
    std::string bytes(500, '\0');
    // A fixed start value makes the noise the same on every run. The unsigned product may wrap,
    // which is well defined, and bits 16 to 23 become the byte: the first step gives 2644521496,
    // which yields A0, so the bytes do not open like a PNG file.
    std::uint32_t x = 12345;
    for (char& c : bytes)
        c = char((x = x * 214013 + 2531011) >> 16);
    return bytes;
}
std::string HugePng()
{
    // 65535 x 65535, 8-bit RGB, and a few deflated bytes.
    const std::string header =
        BigEndian32(65535) + BigEndian32(65535) + std::string("\x08\x02\x00\x00\x00", 5);
    // The lengths given with the literals are needed, since a string built without them would end
    // at the first zero byte. The checksums are right, so the refusal comes from the declared
    // size: about 12.9 GB of pixels at three bytes each.
    return "\x89PNG\r\n\x1a\n" + PngChunk("IHDR", header) +
           PngChunk("IDAT", std::string("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9)) + PngChunk("IEND", "");
}
std::string HugeJpeg()
{
    std::string jpeg = "\xFF\xD8";
    // A JPEG segment's length includes its own two bytes: 0x43 is 67, that is 2 for the length, 1
    // for the table number and 64 for the values.
    jpeg += std::string("\xFF\xDB\x00\x43\x00", 5) + std::string(64, '\x01');         // quantisation table
    jpeg += std::string("\xFF\xC0\x00\x0B\x08\xFF\xDC\xFF\xDC\x01\x01\x11\x00", 13);  // 65500 x 65500 grey
    // Each table holds a single code, one bit long, for the symbol 0. The length 0x14 is 20: 2 for
    // itself, 1 for the table number, 16 counts and 1 symbol.
    for (const char table : {'\x00', '\x10'})                                         // DC and AC tables
        jpeg += std::string("\xFF\xC4\x00\x14", 4) + table + '\x01' + std::string(15, '\0') + '\0';
    // With those tables a block takes two bits, so 64 zero bytes fill 256 blocks, while the
    // declared size needs 8188 x 8188. The data runs out almost at once.
    jpeg += std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10) + std::string(64, '\0') + "\xFF\xD9";
    return jpeg;
}

TEST_F(RenderTool, TexturesThatCannotBeHadAreNamedOnceAndDrawnInAColour)
{
    struct Case {
        const char* file;
        std::string bytes;   // none: the file is missing
        const char* reason;  // as the warning gives it
        const char* stored;  // the file's name on disk, when the document spells it otherwise
    };
    const Case cases[] = {
        {"gone.png", "", " (there is no such file)", nullptr},
        {"noise.png", NoiseBytes(), " (it is not a PNG image that can be decoded: not a PNG file)", nullptr},
        {"huge.png", HugePng(), " (the image is too large)", nullptr},
        // A JPEG too large whole is decoded at an eighth, which the data behind its header cannot fill.
        {"huge.jpg", HugeJpeg(),
         " (it is not a JPEG image that can be decoded: the file is too short for the image its header "
         "declares)",
         nullptr},
        // The type goes by the file opened, not by the escapes of its written name.
        {"noisy%2Epng", NoiseBytes(), " (it is not a PNG image that can be decoded: not a PNG file)",
         "noisy.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The bytes go under the name on disk, while the document below keeps the written
        // spelling. That difference is what the escaped row tests.
        if (!c.bytes.empty())
            WriteText(folder.path + "/" + (c.stored ? c.stored : c.file), c.bytes);
        const std::string effect = ColladaTest::TextureOnlyMaterial(c.file);
        const std::string bound = ColladaTest::BoundTriangle();
        // Two triangles, so the material is named twice; the file is still told once.
        WriteText(
            folder.path + "/textured.dae",
            ColladaTest::Document(effect + "<library_geometries>" + ColladaTest::TriangleGeometry("g") +
                                      "</library_geometries>",
                                  "<node id=\"a\">" + bound + "</node><node id=\"b\">" + bound + "</node>"));
        const ToolRun run = RunTool(folder.path, "textured.dae -o out.png --size 64x48 --background 0,255,0");
        // A texture that cannot be read is a warning, not a failure: the picture is still written
        // and the exit status is 0.
        ASSERT_EQ(run.status, 0) << run.errors;
        const std::string warning = "quenbridge-render: textured.dae: the texture file " +
                                    std::string(c.file) + " cannot be read" + c.reason +
                                    "; drawn in its material's colour";
        const size_t first = run.errors.find(warning);
        EXPECT_NE(first, std::string::npos) << run.errors;
        // The search resumes one character after the first hit, so a second warning for the same
        // file would be found. If there was no first hit, adding 1 to npos wraps to 0 and the
        // search simply starts again from the beginning.
        EXPECT_EQ(run.errors.find(warning, first + 1), std::string::npos) << run.errors;
        CPtr<CCanvasU8> image = ReadPng(folder.path + "/out.png");
        ASSERT_TRUE(image);
        const auto pixels = ModelPixels(*image);
        // At least 100 of the 3072 pixels have to be the model's. This also keeps the division
        // below from meeting a zero count.
        ASSERT_GT(pixels.size(), 100u);
        long sum = 0;
        for (const auto& p : pixels)
            sum += p[0] + p[1] + p[2];
        // The mean over the three channels of the model's pixels, on a scale of 0 to 255; blended
        // edge pixels are part of it.
        EXPECT_GT(sum / long(pixels.size() * 3), 80) << "the surface is drawn dark";
    }
}

// The image byte limits are safety limits: a texture past a low one is refused with the way to
// raise it, and loads once it is raised; the option has the last word over the variable, and a
// limit that does not read is named in one line.
TEST_F(RenderTool, ATextureRefusedAtALowImageLimitLoadsOnceItIsRaised)
{
    // 600 x 600 x 3 is 1,080,000 bytes, which is past a limit of 1 MB and within one of 2 MB. The
    // two values used below sit on either side of it.
    CodecTest::PngFixture print;  // 600 x 600 RGB: just over a megabyte decoded
    print.width = print.height = 600;
    print.rows = CodecTest::Gradient(600, 600, 3);
    const CodecTest::Bytes png = CodecTest::EncodePng(print);
    WriteText(folder.path + "/print.png", std::string(png.begin(), png.end()));
    WriteText(folder.path + "/textured.dae",
              ColladaTest::Document(ColladaTest::TextureOnlyMaterial("print.png") + "<library_geometries>" +
                                        ColladaTest::TriangleGeometry("g") + "</library_geometries>",
                                    "<node id=\"a\">" + ColladaTest::BoundTriangle() + "</node>"));
    const std::string render = "textured.dae -o out.png --size 32x24";
    const std::string refused =
        "quenbridge-render: textured.dae: the texture file print.png cannot be read (decoding it would pass "
        "the 1 MB safety limit on the images of one load; raise it with the render tool's --image-limits "
        "load=MB or the viewer's QUENBRIDGE_IMAGE_LIMITS=load=MB (none lifts it)); drawn in its material's "
        "colour";
    // The variable is set in the test's own process and inherited by the tool. It is still load=1
    // during the second run, which is how that run shows the option winning.
    setenv("QUENBRIDGE_IMAGE_LIMITS", "load=1", 1);
    const ToolRun limited = RunTool(folder.path, render);
    EXPECT_EQ(limited.status, 0) << limited.errors;
    EXPECT_NE(limited.errors.find(refused), std::string::npos) << limited.errors;
    const ToolRun raised = RunTool(folder.path, render + " --image-limits load=2");
    EXPECT_EQ(raised.status, 0) << raised.errors;
    EXPECT_EQ(raised.errors.find("cannot be read"), std::string::npos) << raised.errors;

    // One unreadable part discards the whole list, the valid load=1 with it. The texture therefore
    // loads under the built-in limits, which the search for "cannot be read" confirms.
    setenv("QUENBRIDGE_IMAGE_LIMITS", "load=1,package=lots", 1);
    const ToolRun unread = RunTool(folder.path, render);
    unsetenv("QUENBRIDGE_IMAGE_LIMITS");
    EXPECT_EQ(unread.status, 0) << unread.errors;
    // Searching backwards from position 0 can match only at the start, so the message has to be
    // the first thing on the error stream, newline included.
    EXPECT_EQ(
        unread.errors.rfind("quenbridge-render: QUENBRIDGE_IMAGE_LIMITS: 'package=lots' is not a limit: "
                            "package wants a number of megabytes or none; the built-in limits are used\n",
                            0),
        0u)
        << unread.errors;
    EXPECT_EQ(unread.errors.find("cannot be read"), std::string::npos) << unread.errors;
    const ToolRun bad = RunTool(folder.path, render + " --image-limits load=1GB");
    // The same kind of mistake is treated differently by source: in the variable it is a warning
    // and the run goes on, in the option it ends the run with 2.
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.lastLine, "quenbridge-render: --image-limits: 'load=1GB' is not a limit: load wants a "
                            "number of megabytes or none");
}

TEST_F(RenderTool, ABoxWithoutNormalsShowsItsFacesInGreyWhite)
{
    WriteText(folder.path + "/box.obj", kCube);
    const ToolRun run = RunTool(folder.path, "box.obj -o out.png --size 96x72 --background 0,255,0");
    ASSERT_EQ(run.status, 0) << run.errors;
    CPtr<CCanvasU8> image = ReadPng(folder.path + "/out.png");
    ASSERT_TRUE(image);
    const auto pixels = ModelPixels(*image);
    ASSERT_GT(pixels.size(), 500u);
    int darkest = 255, brightest = 0;
    size_t grey = 0;
    for (const auto& p : pixels) {
        // No material: the default one is grey-white, not tinted (edges blend with the green
        // background, which leaves red and blue equal).
        EXPECT_LT(std::abs(p[0] - p[2]), 12) << p[0] << "," << p[1] << "," << p[2];
        // Edge pixels mixed with the green background are kept out of the brightness range:
        // 150,200,150 passes the tint check above but is 50 apart here. For the pixels that remain
        // one channel stands for the brightness.
        if (std::abs(p[0] - p[1]) < 12) {
            ++grey;
            darkest = std::min(darkest, p[1]);
            brightest = std::max(brightest, p[1]);
        }
    }
    // Integer arithmetic: of 1000 model pixels more than 800 have to be grey, so blended edges may
    // make up less than a fifth.
    EXPECT_GT(grey, pixels.size() * 8 / 10);
    // Lit by each face's own facing, the visible faces differ.
    EXPECT_GT(brightest - darkest, 30);
    EXPECT_GT(brightest, 120);
}

}  // namespace

namespace {

// The model's share of the picture, rendered from the OBJ text.
double ModelShare(const std::string& dir, const std::string& text)
{
    WriteText(dir + "/m.obj", text);
    // The same file names serve every call, so without this a run that wrote nothing would be
    // measured by the picture of the one before.
    std::filesystem::remove(dir + "/out.png");
    const ToolRun run = RunTool(dir, "m.obj -o out.png --size 96x72 --background 0,255,0");
    // An ASSERT cannot be used in a function that returns a value, so a failure is recorded and
    // the work goes on.
    EXPECT_EQ(run.status, 0) << run.errors;
    CPtr<CCanvasU8> image = ReadPng(dir + "/out.png");
    // A share lies between 0 and 1, so -1 fails both the lower bounds and the comparisons of the
    // callers.
    if (!image)
        return -1.0;
    return double(ModelPixels(*image).size()) / double(image->Width() * image->Height());
}

TEST_F(RenderTool, BoxesOfAnySizeFrameToTheSameSize)
{
    const double reference = ModelShare(folder.path, ScaledCube(0.7));
    // Without this floor two empty pictures would agree with each other and the comparison would
    // prove nothing.
    ASSERT_GT(reference, 0.2);
    // The edges range from a ten-thousandth to a million units. As the cube's offset grows with
    // its scale, the view has to be centred on the model as well as fitted to it. The tolerance of
    // 0.02 is about 138 of the 6912 pixels.
    for (double s : {1e-4, 0.7e-3, 0.7e-2, 0.07, 7.0, 700.0, 1e6}) {
        SCOPED_TRACE(s);
        EXPECT_NEAR(ModelShare(folder.path, ScaledCube(s)), reference, 0.02);
    }
}

TEST_F(RenderTool, AVertexNoFaceUsesDoesNotShrinkTheModel)
{
    const double plain = ModelShare(folder.path, ScaledCube(1.0));
    ASSERT_GT(plain, 0.2);
    // The added vertex gets number 9, which no face uses. The three steps are far away, still
    // finite as a float, and past the largest float, about 3.4e38. The tolerance is about 34
    // pixels, tighter than for the scaled boxes.
    for (const char* stray : {"v 5000 0 0\n", "v 1e30 0 0\n", "v 1e39 0 0\n"}) {
        SCOPED_TRACE(stray);
        EXPECT_NEAR(ModelShare(folder.path, ScaledCube(1.0, stray)), plain, 0.005);
    }
}

TEST_F(RenderTool, AFaceTooFarToDrawFailsWithItsLine)
{
    // 1e39 does not fit a float and so fails as not finite. 1e30 does fit, and fails on the
    // drawing limit of 1e18.
    const std::pair<const char*, const char*> cases[] = {
        {"v 1e39 0 0", "whose coordinates are not all finite numbers"},
        {"v 1e30 0 0", "which has a coordinate too large to draw (beyond 1e18)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        std::string text = ScaledCube(1.0);
        text.replace(0, text.find('\n'), c.first);
        WriteText(folder.path + "/far.obj", text);
        const ToolRun run = RunTool(folder.path, "far.obj -o out.png --size 32x24");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.lastLine,
                  std::string("quenbridge-render: cannot load far.obj: the face uses vertex 1, ") + c.second +
                      " (line 9)");
        EXPECT_FALSE(std::filesystem::exists(folder.path + "/out.png"));
    }
}

// The node id "n" is what the nested packages are referred to by. Further nodes become its
// siblings in the scene.
std::string TriangleDocument(const std::string& moreNodes = "")
{
    return ColladaTest::Document("<library_geometries>" + ColladaTest::TriangleGeometry("g") +
                                     "</library_geometries>",
                                 "<node id=\"n\"><instance_geometry url=\"#g\"/></node>" + moreNodes);
}

TEST_F(RenderTool, PackagesInsideAPackageShareTheLoadsUnpackAllowance)
{
    // Each package the document names unpacks 400 KB: two fit in a megabyte, four do not.
    const std::string inner = folder.path + "/inner.zae";
    // The padding is named by no document, yet unpacking it counts. It is 409,600 bytes: one such
    // package is well under 1 MB, and the third brings the total to 1,228,800, so a separate
    // allowance for each would let this through.
    ThreedioTest::WriteZip(inner, {{"manifest.xml", "<dae_root>part.dae</dae_root>"},
                                   {"part.dae", TriangleDocument()},
                                   {"pad.bin", std::string(400 << 10, '\0')}});
    std::vector<std::pair<std::string, std::string>> entries = {
        {"manifest.xml", "<dae_root>outer.dae</dae_root>"}};
    std::string references;
    for (int i = 0; i < 4; ++i) {
        // Four names for identical bytes, so each reference leads to a package file of its own.
        const std::string name = "p" + std::to_string(i) + ".zae";
        references +=
            "<node id=\"r" + std::to_string(i) + "\"><instance_node url=\"" + name + "#n\"/></node>";
        entries.push_back({name, ReadText(inner)});
    }
    entries.push_back({"outer.dae", TriangleDocument(references)});
    ThreedioTest::WriteZip(folder.path + "/nest.zae", entries);
    const ToolRun refused = RunTool(folder.path, "nest.zae -o out.png --size 32x24 --load-limits unpack=1");
    EXPECT_EQ(refused.status, 1);
    // Compares the beginning only; the advice that follows "raise it with" is left open.
    EXPECT_EQ(
        refused.lastLine.rfind("quenbridge-render: cannot load nest.zae: a safety limit was reached: the "
                               "packages would unpack more than 1 MB; raise it with",
                               0),
        0u)
        << refused.lastLine;
    const ToolRun loaded = RunTool(folder.path, "nest.zae -o out.png --size 32x24 --load-limits unpack=4");
    EXPECT_EQ(loaded.status, 0) << loaded.errors;
}

// Starts the tool in folder with temp as its temporary folder, its output thrown away.
pid_t StartToolWithTemp(const std::string& folder, const std::string& temp,
                        const std::vector<std::string>& arguments)
{
    // Forks and executes the tool directly, without a shell or timeout, so the id returned is the
    // tool's own and a signal sent to it reaches the tool. The caller has to check for -1 and wait
    // for the child.
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable)
        if (std::strncmp(*variable, "TMPDIR=", 7) != 0)
            environment.push_back(*variable);
    environment.push_back("TMPDIR=" + temp);
    std::vector<char*> envp, argv;
    // These pointers lead into the strings themselves, so they are taken only once the list is
    // complete; a later push_back could move the strings. Both arrays need a null at the end for
    // execve.
    for (std::string& variable : environment)
        envp.push_back(&variable[0]);
    envp.push_back(nullptr);
    std::vector<std::string> words = {QUEN_RENDER_TOOL};
    words.insert(words.end(), arguments.begin(), arguments.end());
    for (std::string& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int nothing = open("/dev/null", O_WRONLY);
        dup2(nothing, 1);
        dup2(nothing, 2);
        // The folder changes in the child alone. As execve does not search PATH, the tool's path
        // has to hold from inside the new folder.
        if (chdir(folder.c_str()) == 0)
            execve(argv[0], argv.data(), envp.data());
        // Reached only if the folder change or the start failed. _exit leaves without the exit
        // handlers and buffered output that the child copied from the test process.
        _exit(127);
    }
    return child;
}

// Whether a file below folder has grown past bytes.
bool UnpackedPast(const std::string& folder, std::uintmax_t bytes)
{
    std::error_code error;
    // The tool creates and removes files during this walk, so errors end it quietly instead of
    // throwing. The answer is then false, and the caller asks again.
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code sizeError;
        if (it->is_regular_file(sizeError) && it->file_size(sizeError) > bytes)
            return true;
    }
    return false;
}

TEST_F(RenderTool, AStoppedRunLeavesNothingUnpackedAndAKilledOneIsClearedByTheNextStart)
{
    // An entry of 2 000 MB of zeros: unpacking it takes long enough to be stopped on the way.
    ThreedioTest::RawZip slow;
    slow.Store("manifest.xml", "<dae_root>m.dae</dae_root>");
    slow.Store("m.dae", TriangleDocument());
    slow.StoreZeros("big.bin", 2000);
    slow.Write(folder.path + "/slow.zae");
    WriteText(folder.path + "/cube.obj", kCube);
    const std::string temp = folder.path + "/tmp";
    ASSERT_TRUE(std::filesystem::create_directory(temp));
    const auto empty = [&] { return std::filesystem::is_empty(temp); };
    // Each round has to leave the temporary folder empty, since the next one starts from it. The
    // kill comes last, as it needs a further run to clear up.
    for (int signal : {SIGTERM, SIGINT, SIGKILL}) {
        SCOPED_TRACE(signal);
        const pid_t tool = StartToolWithTemp(
            folder.path, temp,
            {"slow.zae", "-o", "out.png", "--size", "32x24", "--load-limits", "unpack=none"});
        ASSERT_GT(tool, 0);
        // Waits up to 30 seconds, in 1200 steps of 25 ms, until a file has passed 1 MB, so that
        // the signal arrives while unpacking is under way.
        for (int i = 0; i < 1200 && !UnpackedPast(temp, 1 << 20); ++i)
            usleep(25000);
        kill(tool, signal);
        int status = 0;
        // Waiting also removes the ended process from the system's table; until then its id would
        // still exist, and a later start could take the owner for alive.
        ASSERT_EQ(waitpid(tool, &status, 0), tool);
        if (signal == SIGKILL) {
            EXPECT_TRUE(WIFSIGNALED(status));
            EXPECT_FALSE(empty()) << "a killed run cannot clear up after itself";
            // The next start sees that the owner is gone.
            int next = 0;
            // A plain OBJ file needs no unpacking, so it is starting the tool that clears the
            // leftovers, not opening another package.
            const pid_t again =
                StartToolWithTemp(folder.path, temp, {"cube.obj", "-o", "out.png", "--size", "32x24"});
            ASSERT_EQ(waitpid(again, &next, 0), again);
            EXPECT_TRUE(WIFEXITED(next) && WEXITSTATUS(next) == 0);
        } else {
            // The tool has to catch these signals and exit by itself, with 143 for SIGTERM and 130
            // for SIGINT. Dying of the signal would make WIFEXITED false.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + signal) << status;
        }
        EXPECT_TRUE(empty());
    }
}

}  // namespace
