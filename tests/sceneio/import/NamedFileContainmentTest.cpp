// Files a model names are opened only inside the model's folder or unpacked package, whatever
// encoding the name uses, and only when they are regular files: a FIFO, device or folder is
// refused at once and the load says which texture it went without.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sceneio/import/LoadModelFile.h"
#include "threedio/ThreedioTestSupport.h"
#include "threedio/collada/ColladaRecorder.h"
#include "threedio/zel/ZelContainerBuilder.h"

using namespace OrvalisSDK;

namespace {

// Names no library itself, so each OBJ model below puts its mtllib lines in front. Material a has
// to come from one of them before its texture is looked for.
const std::string kContainedTexturedTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nusemtl a\nf 1/1 2/1 3/1\n";

// A COLLADA document with one textured triangle; image names its texture, reference (when
// given) is an instance_node url beside it.
std::string NamingDocument(const std::string& image, const std::string& reference = "")
{
    // The image reaches the triangle through the material, and the node binds that material to the
    // geometry.
    const std::string libraries = ColladaTest::TextureOnlyMaterial(image) + "<library_geometries>" +
                                  ColladaTest::TriangleGeometry("g") + "</library_geometries>";
    const std::string node = "<node id=\"n\">" + ColladaTest::BoundTriangle() + "</node>";
    // The reference always points at node n, the id this function gives its own node. A document
    // built here can therefore be the target of another one, as outside.dae is. An empty reference
    // leaves the second node out.
    const std::string referenced =
        reference.empty() ? "" : "<node id=\"r\"><instance_node url=\"" + reference + "#n\"/></node>";
    return ColladaTest::Document(libraries, node + referenced);
}

// Tells whether any file whose name begins with "outside" in a folder was opened or read
// since the watch began (the kernel reports each open as it happens).
class OpenWatchOutside {
public:
    // The descriptor is non-blocking so that Opened can drain the queue and return instead of
    // waiting for the next event. The watch covers the folder's direct entries and not what lies
    // in its subfolders.
    explicit OpenWatchOutside(const std::string& folder) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            inotify_add_watch(m_fd, folder.c_str(), IN_OPEN | IN_ACCESS);
    }
    ~OpenWatchOutside()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    // To be checked before trusting an empty answer from Opened: without a descriptor the read
    // fails at once and looks the same as no opens.
    bool Valid() const { return m_fd >= 0; }
    // The names opened, one a line.
    std::string Opened()
    {
        std::string names;
        // Events are read in place through a pointer cast, so the buffer needs their alignment.
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = read(m_fd, buffer, sizeof buffer);
            // An empty queue makes the non-blocking read return -1, which ends the loop. Events
            // read are gone from the queue, so a later call would list only newer ones.
            if (got <= 0)
                return names;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // An event about the watched folder itself carries no name and has length 0.
                const std::string name = event->len ? event->name : "";
                // Searching backwards from position 0 can match only at the start, so this is a
                // prefix test. It ignores opens of other entries, such as the model folder.
                if (name.rfind("outside", 0) == 0)
                    names += name + "\n";
                // Events vary in size. The length already counts the padding after the name, so
                // header plus length lands on the next event.
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    // Owned by this object and closed in the destructor. It is negative when inotify could not be
    // started.
    int m_fd;
};

struct ContainedLoad {
    bool loaded = false;
    std::string warnings;
    std::string failures;
};

// Runs one load and keeps its result as plain text. Unlike a test that insists on success, it
// records a failed load in the outcome and leaves the judgement to the caller, which can also run
// it on another thread.
ContainedLoad LoadWatched(const std::string& path)
{
    std::vector<ModelLoadFailure> failures;
    std::vector<std::string> warnings;
    ContainedLoad outcome;
    outcome.loaded = bool(LoadModelFile(path, CPtr<CProgressReporter>(), &failures, &warnings));
    for (const std::string& warning : warnings)
        outcome.warnings += warning + "\n";
    for (const ModelLoadFailure& failure : failures)
        outcome.failures += ModelLoadFailureText(failure) + "\n";
    return outcome;
}

// Sets an environment variable for one scope.
class ScopedEnvironmentVariable {
public:
    // Keeps the name pointer without copying it, so the name must outlive the object, as a string
    // literal does. The old value is copied before setenv, which may invalidate the pointer getenv
    // returned.
    ScopedEnvironmentVariable(const char* name, const std::string& value) : m_name(name)
    {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        if (m_had)
            m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironmentVariable()
    {
        // A variable that was unset before is removed again and not left as an empty string, which
        // programs can tell apart.
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

}  // namespace

TEST(NamedFileContainment, NoEncodingOfANameReachesAFileBesideTheModelsFolder)
{
    ThreedioTest::TempFolder outside;
    // Every path below is built on this folder, so an empty one would point the test at the root
    // of the file system.
    ASSERT_FALSE(outside.path.empty());
    // The bait: files beside the model's folder that a contained load must never open.
    outside.Write("outside.png", "bait");
    // The outside library defines a and names the outside image, so following it could lead to a
    // second bait being opened.
    outside.Write("outside.mtl", "newmtl a\nmap_Kd outside.png\n");
    outside.Write("outside.dae", NamingDocument("outside.png"));
    // A package unpacks three folders below the temporary folder: its escapes climb three.
    const ScopedEnvironmentVariable temp("TMPDIR", outside.path);

    // Each prefix climbs one folder once decoded.
    const std::vector<std::string> encodings = {"%2e%2e%2f", "%2e%2e/", ".%2e/", "%2E%2E%2F", "file:%2e%2e/"};
    // One way of making a model name a file outside. The maker gets the one-step and the
    // three-step prefix and uses whichever fits its depth. It fills in the texture only where the
    // load must warn about one, and leaves it empty otherwise.
    struct Format {
        const char* name;
        // Writes the model for an escaping prefix; answers its path and the texture it names.
        std::function<std::string(const std::string& up, const std::string& up3, std::string& texture)> make;
    };
    // WriteZip is given the full path, while the folder's Write takes a path relative to the
    // folder.
    const std::string model = outside.path + "/model/";
    const std::vector<Format> formats = {
        {"OBJ mtllib",
         [&](const std::string& up, const std::string&, std::string&) {
             return outside.Write("model/m.obj",
                                  "mtllib " + up + "outside.mtl\n" + kContainedTexturedTriangle);
         }},
        {"OBJ map_Kd",
         [&](const std::string& up, const std::string&, std::string& texture) {
             // The expected name keeps its encoded prefix, because the warning must repeat the
             // name as the library wrote it.
             texture = up + "outside.png";
             outside.Write("model/m.mtl", "newmtl a\nmap_Kd " + texture + "\n");
             return outside.Write("model/m.obj", "mtllib m.mtl\n" + kContainedTexturedTriangle);
         }},
        {"COLLADA image",
         [&](const std::string& up, const std::string&, std::string& texture) {
             // Only the end of the name is expected, which matches whichever way the warning
             // spells the part in front of it.
             texture = "outside.png";
             return outside.Write("model/m.dae", NamingDocument(up + "outside.png"));
         }},
        {"COLLADA external reference",
         [&](const std::string& up, const std::string&, std::string&) {
             // The image name stays inside the model's folder, so the reference is the only escape
             // here.
             return outside.Write("model/m.dae", NamingDocument("m.png", up + "outside.dae"));
         }},
        {".zae document",
         [&](const std::string&, const std::string& up3, std::string& texture) {
             texture = "outside.png";
             const std::string path = model + "m.zae";
             // The manifest is well behaved and the document inside makes both escapes, one by
             // image and one by reference.
             ThreedioTest::WriteZip(path,
                                    {{"manifest.xml", "<dae_root>doc.dae</dae_root>"},
                                     {"doc.dae", NamingDocument(up3 + "outside.png", up3 + "outside.dae")}});
             return path;
         }},
        {".zae manifest",
         [&](const std::string&, const std::string& up3, std::string&) {
             const std::string path = model + "m.zae";
             // Here the manifest itself points outside, and the archive holds no document of its
             // own.
             ThreedioTest::WriteZip(path, {{"manifest.xml", "<dae_root>" + up3 + "outside.dae</dae_root>"}});
             return path;
         }},
        {"Zel entry",
         [&](const std::string& up, const std::string&, std::string&) {
             // Three escapes in one container: an object file listed in info.xml, a library named
             // by a.obj, and a texture named by a.mtl. The valid a.obj and a.mtl beside them give
             // the load a way to reach the last two.
             ThreedioTest::ZelContainerBuilder zel;
             zel.AddPlain("info.xml", "<?xml version=\"1.0\"?>\n<info>\n<objfiles>\n<objfile>\n<filename>" +
                                          up +
                                          "outside.obj</filename>\n</objfile>\n<objfile>\n"
                                          "<filename>a.obj</filename>\n</objfile>\n</objfiles>\n</info>\n");
             zel.AddPlain("a.obj",
                          "mtllib " + up + "outside.mtl\nmtllib a.mtl\n" + kContainedTexturedTriangle);
             zel.AddPlain("a.mtl", "newmtl a\nmap_Kd " + up + "outside.png\n");
             return outside.Write("model/m.zel", zel.Build());
         }},
    };
    for (const Format& format : formats) {
        // Seven formats with five encodings make 35 loads. The makers reuse file names, so each
        // round overwrites the model of the one before.
        for (const std::string& encoding : encodings) {
            SCOPED_TRACE(std::string(format.name) + " with " + encoding);
            std::string up = encoding, up3;
            // A scheme may stand only once, at the front, so it is cut off before repeating and
            // put back after. For example, "file:%2e%2e/" becomes "file:%2e%2e/%2e%2e/%2e%2e/",
            // and "%2e%2e/" is simply tripled.
            const std::string scheme = encoding.rfind("file:", 0) == 0 ? "file:" : "";
            for (int i = 0; i < 3; ++i)
                up3 += encoding.substr(scheme.size());
            up3 = scheme + up3;
            std::string texture;
            const std::string path = format.make(up, up3, texture);
            // The watch starts after the baits and the model are written, so only opens made
            // during the load are counted.
            OpenWatchOutside watch(outside.path);
            ASSERT_TRUE(watch.Valid());
            const ContainedLoad outcome = LoadWatched(path);
            // The main check: no bait was opened, whatever the load reported. Whether the model
            // loaded is not tested, and the texts are printed only to explain a failure.
            EXPECT_EQ(watch.Opened(), "") << outcome.warnings << outcome.failures;
            // A refused texture is named like a missing one.
            if (!texture.empty()) {
                EXPECT_NE(outcome.warnings.find(texture + " cannot be read"), std::string::npos)
                    << outcome.warnings;
            }
        }
    }
}

TEST(NamedFileContainment, OnlyRegularFilesAreOpenedAndNothingWaitsOnAFifo)
{
    ThreedioTest::TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string dir = folder.path + "/";
    // The modes let the owner read and write, so an attempt to open one for reading would not be
    // refused but would wait for a writer.
    for (const char* fifo : {"pipe.png", "pipe.mtl", "pipe.dae", "pipe.obj"})
        ASSERT_EQ(mkfifo((dir + fifo).c_str(), 0600), 0);
    ASSERT_EQ(mkdir((dir + "folder.png").c_str(), 0700), 0);
    struct Case {
        const char* name;
        std::string model;    // the file loaded
        const char* texture;  // the texture the load must name as unusable, if any
    };
    // Where two files are needed, the comma operator writes the library first and yields the path
    // of the OBJ. Each case has its own letter, so all models can exist together. A null texture
    // means only the outcome of the load is checked.
    const std::vector<Case> cases = {
        {"OBJ map_Kd FIFO",
         (folder.Write("a.mtl", "newmtl a\nmap_Kd pipe.png\n"),
          folder.Write("a.obj", "mtllib a.mtl\n" + kContainedTexturedTriangle)),
         "pipe.png"},
        {"OBJ mtllib FIFO", folder.Write("b.obj", "mtllib pipe.mtl\n" + kContainedTexturedTriangle), nullptr},
        {"COLLADA image FIFO", folder.Write("c.dae", NamingDocument("pipe.png")), "pipe.png"},
        {"COLLADA reference FIFO", folder.Write("d.dae", NamingDocument("m.png", "pipe.dae")), nullptr},
        {"COLLADA image folder", folder.Write("e.dae", NamingDocument("folder.png")), "folder.png"},
        {"OBJ map_Kd folder",
         (folder.Write("f.mtl", "newmtl a\nmap_Kd folder.png\n"),
          folder.Write("f.obj", "mtllib f.mtl\n" + kContainedTexturedTriangle)),
         "folder.png"},
        {"model FIFO", dir + "pipe.obj", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The load runs on its own thread so that a blocked open can be timed. The async policy is
        // stated because a deferred task would not start until get. Capturing the case by
        // reference is fine, as get returns before the loop moves on.
        std::future<ContainedLoad> load =
            std::async(std::launch::async, [&c] { return LoadWatched(c.model); });
        // After a timeout the failure is recorded, but the thread must still be released: both get
        // and the destructor of this future wait for it to end.
        if (load.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "the load waits on a FIFO";
            // Release the waiting open: a writer that comes and goes gives it an empty file.
            while (load.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
                for (const char* fifo : {"pipe.png", "pipe.mtl", "pipe.dae", "pipe.obj"}) {
                    // A non-blocking open for writing fails at once on a FIFO that nobody is
                    // reading, so trying all four is harmless. The outer loop repeats because a
                    // released load may go on to wait on another one.
                    const int fd = open((dir + fifo).c_str(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0)
                        close(fd);
                }
        }
        const ContainedLoad outcome = load.get();
        if (c.texture) {
            EXPECT_NE(outcome.warnings.find(std::string(c.texture) + " cannot be read"), std::string::npos)
                << outcome.warnings;
        }
        // Only the case whose model is itself a FIFO must fail. In the others the unusable file is
        // a texture, library or reference, and the model still loads without it.
        EXPECT_EQ(outcome.loaded, c.model != dir + "pipe.obj") << outcome.failures;
    }
}
