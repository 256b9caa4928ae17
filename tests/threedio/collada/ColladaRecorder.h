/*
 * Turns a COLLADA import into plain strings, so a test can compare or count what the importer
 * reported. A test joins XML from the string builders, saves it with Fixture::Write and passes the
 * path and a Recorder to Fixture::Import, which fills an option tree, runs a fresh importer and
 * returns its code. During that call the importer's callbacks append to the recorder in the order
 * they arrive, while image decoding is noted in the fixture's wrapper. Nothing clears these lists
 * between imports, so a test that wants separate results uses a new Recorder, and decoded paths
 * add up over one Fixture.
 */
#pragma once

// A receiver that writes every import event as one line of text, and the helpers the COLLADA
// importer tests share: a factory, an image pool over a wrapper that records what it decodes,
// running one import into the recorder, and fixture folders.
#include "threedio/collada/CColladaFormatImporter.h"
#include "threedio/events/C3DDataDispatcher.h"
#include "threedio/import/C3DImportFactory.h"
#include "threedio/import/C3DImportResult.h"
#include "threedio/io/C3DDataSource.h"
#include "threedio/io/C3DFileDataSource.h"
#include "threedio/materials/C3DCamera.h"
#include "threedio/materials/C3DCommonMaterial.h"
#include "threedio/materials/C3DCustomMaterial.h"
#include "threedio/materials/C3DImagePool.h"
#include "threedio/materials/C3DImageWrapper.h"
#include "threedio/values/C3DTagValueTree.h"
#include "threedio/values/C3DTaggedTypeVariant.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace OrvalisSDK {
namespace ColladaTest {

// name=text{children} for every node, children in order; unnamed nodes give only their children.
inline std::string TreeText(const C3DTagValueTree* tree)
{
    // The null check lets callbacks pass their tree on unchecked: a missing tree adds nothing to
    // the event line.
    if (tree == nullptr) {
        return "";
    }
    std::string text;
    const char* name = tree->GetValue()->GetName();
    if (name != nullptr) {
        const char* value = tree->GetValue()->GetText();
        // A node with a name but no text keeps its equals sign, so an absent value reads as
        // "name=" and not as a missing node.
        text += std::string(name) + "=" + (value != nullptr ? value : "");
    }
    if (tree->NumChildren() > 0) {
        text += "{";
        for (unsigned i = 0; i < tree->NumChildren(); ++i) {
            // Recursion writes the whole subtree. An unnamed root with the children a=1 and b=2
            // gives "{a=1,b=2}", and the comma goes before each child but the first.
            text += (i ? "," : "") + TreeText(tree->ChildAt(i));
        }
        text += "}";
    }
    return text;
}

// Six significant digits hide float rounding, so 0.1f is written as "0.1" and a third as
// "0.333333". Expected strings in tests have to use this form, and differences past the sixth
// digit do not show.
inline std::string Number(float value)
{
    // The longest %g output for a float, such as "-1.17549e-38", is far shorter than 32
    // characters, so nothing is cut off.
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

// Keeps the callbacks as text in call order. Most events become one line at once, but a triangle
// arrives as several calls and is collected in m_corners until EndTriangle, and vertex positions
// go to their own vector without an event line.
class Recorder : public C3DDataDispatcher {
public:
    explicit Recorder(int hierarchy = 1) : m_hierarchy(hierarchy) {}

    // Each line starts with the event's name, which is what Count and Matching select by. The
    // order of the lines is the order of the calls.
    std::vector<std::string> events;
    std::vector<std::string> materials;  // one line per material: name and its values
    std::vector<float> positions;        // x y z of each Position event
    // The tree of EndImport is kept here because its event line carries the name alone.
    std::string endImportTree;

    // Counts events by the start of their line, so "EndObject" also finds "EndObject {a=1}". A
    // longer prefix narrows the match, for instance to one node name, and an empty prefix counts
    // all events.
    size_t Count(const std::string& prefix) const
    {
        size_t n = 0;
        for (const std::string& event : events) {
            // An event shorter than the prefix compares as different, and starting at position 0
            // is valid even for an empty string.
            n += event.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        }
        return n;
    }
    std::vector<std::string> Matching(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& event : events) {
            if (event.compare(0, prefix.size(), prefix) == 0) {
                found.push_back(event);
            }
        }
        return found;
    }

    // Asks for indexed data, which is why the triangle callbacks below receive indices while
    // positions and normals come through calls of their own.
    unsigned GetDispatchMode() override { return DISPATCH_ALL_INDEXED; }
    int GetHierarchyMode() override { return m_hierarchy; }
    void BeginImport() override { events.push_back("BeginImport"); }
    void EndImport(const C3DTagValueTree* tree) override
    {
        // The tree is turned into text during the callback, so the recorder holds no pointer to it
        // afterwards.
        endImportTree = TreeText(tree);
        events.push_back("EndImport");
    }
    void BeginSceneNode(const char* name, const float* m) override
    {
        std::string text = std::string("BeginSceneNode ") + name;
        // The matrix is written as 16 numbers in the order they lie in memory, so an expected line
        // has to list them in that same order.
        for (int i = 0; i < 16; ++i) {
            text += " " + Number(m[i]);
        }
        events.push_back(text);
    }
    void Camera(const C3DCamera* camera, const C3DTagValueTree*) override
    {
        float p[3], d[3];
        camera->GetPosition(p);
        camera->GetDirection(d);
        events.push_back(std::string("Camera ") + camera->GetName() + " fov " +
                         Number(camera->GetFieldOfView()) + " aspect " + Number(camera->GetAspectRatio()) +
                         " near " + Number(camera->GetNearPlane()) + " far " + Number(camera->GetFarPlane()) +
                         " at " + Number(p[0]) + " " + Number(p[1]) + " " + Number(p[2]) + " dir " +
                         Number(d[0]) + " " + Number(d[1]) + " " + Number(d[2]));
    }
    void InstanceNode(const char* name, const C3DTagValueTree*) override
    {
        events.push_back(std::string("InstanceNode ") + name);
    }
    void ExternalReference(const char* path, const char* fragment, const char* name,
                           const C3DTagValueTree*) override
    {
        events.push_back(std::string("ExternalReference ") + path + " " + fragment + " " + name);
    }
    void EndSceneNode(const C3DTagValueTree* tree) override
    {
        // Only the closing line of a node shows its tree; BeginSceneNode has just the name and the
        // matrix.
        events.push_back("EndSceneNode " + TreeText(tree));
    }
    void BeginObject() override { events.push_back("BeginObject"); }
    void EndObject(const C3DTagValueTree* tree) override { events.push_back("EndObject " + TreeText(tree)); }
    void BeginSurface() override { events.push_back("BeginSurface"); }
    void TexCoordSetName(unsigned set, const char* name, unsigned numSets) override
    {
        events.push_back("TexCoordSetName " + std::to_string(set) + " " + name + " " +
                         std::to_string(numSets));
    }
    void EndSurface(bool twoSided, bool reverse, const char* front, const char* back,
                    const C3DTagValueTree* tree) override
    {
        // The line reads sides, optional "rev", front material, back material, tree. A null
        // material becomes "-", so the fields keep their places: a one-sided surface with only a
        // front material "m" starts "EndSurface 1 m -".
        events.push_back(std::string("EndSurface ") + (twoSided ? "2" : "1") + (reverse ? " rev" : "") + " " +
                         (front ? front : "-") + " " + (back ? back : "-") + " " + TreeText(tree));
    }
    // The corners are cleared here and not in EndTriangle, so each triangle starts from an empty
    // text.
    void BeginTriangle() override { m_corners.clear(); }
    void EndTriangle(const C3DTagValueTree*) override { events.push_back("Triangle" + m_corners); }
    void Position(std::uint32_t index, const float* xyz) override
    {
        // Three floats are added per call, so positions.size() / 3 is the number of Position
        // events. The index is dropped; the place in the vector tells only when the position
        // arrived.
        positions.insert(positions.end(), xyz, xyz + 3);
        (void)index;
    }
    void Normal(std::uint32_t, const float* xyz) override
    {
        events.push_back("Normal " + Number(xyz[0]) + " " + Number(xyz[1]) + " " + Number(xyz[2]));
    }
    void TriangleVertexPositionIndex(std::uint32_t index) override
    {
        // Only the position index writes a leading space, so it has to come first for each corner
        // if normal and texture indices are to stand beside it. The corner with position 1, normal
        // 0 and texture coordinate 1 in set 0 reads " 1/n0/t0:1".
        m_corners += " " + std::to_string(index);
    }
    void TriangleVertexNormalIndex(std::uint32_t index) override
    {
        m_corners += "/n" + std::to_string(index);
    }
    void TriangleVertexTexCoordIndex(std::uint32_t index, unsigned set) override
    {
        m_corners += "/t" + std::to_string(set) + ":" + std::to_string(index);
    }
    // Flattens a material into one line: name, five floats, diffuse colour, shading model, the
    // image in texture slot 2, then one bracketed block per custom material. The same line goes to
    // materials and, with a prefix, to events, so its contents and its place among the events can
    // both be tested.
    void DefineMaterial(const C3DCommonMaterial* material, const C3DTagValueTree*) override
    {
        std::string text = material->GetName() != nullptr ? material->GetName() : "";
        for (int i = 0; i < 5; ++i) {
            // Starting from 0 means a float that GetFloat leaves alone is printed as 0.
            float value = 0.0f;
            material->GetFloat(i, &value);
            text += " f" + std::to_string(i) + "=" + Number(value);
        }
        float diffuse[4];
        material->GetColour(C3DCommonMaterial::COLOUR_DIFFUSE, diffuse);
        // The fourth component is fetched but not printed, so a change in diffuse alpha does not
        // show in the line.
        text += " diffuse=" + Number(diffuse[0]) + "," + Number(diffuse[1]) + "," + Number(diffuse[2]);
        text += " shading=" + std::to_string(material->GetShadingModel());
        // With -1 as the start value, a slot for which GetTextureImage writes nothing reads
        // "tex2=-1".
        int image = -1;
        material->GetTextureImage(2, &image);
        text += " tex2=" + std::to_string(image);
        for (unsigned i = 0; i < material->NumCustomMaterials(); ++i) {
            const C3DCustomMaterial* custom = material->GetCustomMaterial(static_cast<int>(i));
            text += std::string(" custom[") + custom->GetProfile() + ":" + custom->GetType();
            // The getters copy texts into these buffers and are told their sizes. The buffers are
            // reused by the loops below, so each entry is appended to the line before the next one
            // is fetched.
            char name[256], value[256], image[256], semantic[256];
            float numbers[4];
            for (unsigned k = 0; k < custom->NumTexts(); ++k) {
                custom->GetTextAt(k, name, sizeof(name), value, sizeof(value));
                text += std::string(" t:") + name + "=" + value;
            }
            for (unsigned k = 0; k < custom->NumScalars(); ++k) {
                custom->GetScalarAt(k, name, sizeof(name), numbers);
                text += std::string(" s:") + name + "=" + Number(numbers[0]);
            }
            for (unsigned k = 0; k < custom->NumColours(); ++k) {
                custom->GetColourAt(k, name, sizeof(name), numbers);
                // Only the first and the last component of a colour are printed, so a colour 0.5
                // 0.25 1 1 appears as "0.5,1".
                text += std::string(" c:") + name + "=" + Number(numbers[0]) + "," + Number(numbers[3]);
            }
            for (unsigned k = 0; k < custom->NumMaps(); ++k) {
                int pool = 0, s = 0, t = 0;
                custom->GetMapAt(k, name, sizeof(name), image, sizeof(image), &pool, semantic,
                                 sizeof(semantic), &s, &t);
                // The last two digits are s and t with nothing between them: s=1 and t=0 end the
                // entry in "/10".
                text += std::string(" m:") + name + "=" + image + "#" + std::to_string(pool) + "/" +
                        semantic + "/" + std::to_string(s) + std::to_string(t);
            }
            text += "]";
        }
        materials.push_back(text);
        events.push_back("DefineMaterial " + text);
    }

private:
    int m_hierarchy;
    // Holds the corners of the triangle being received and has no meaning outside a BeginTriangle
    // and EndTriangle pair.
    std::string m_corners;
};

// Records the paths it is asked to decode; every image decodes to handle 1.
class RecordingWrapper : public C3DImageWrapper {
public:
    std::vector<std::string> decoded;
    ImageHandle DecodeImage(C3DDataSource* source, const char*) override
    {
        // One entry is added per call, also for a source without a path, so the size of the list
        // is the number of decodes and a repeated path means a repeated decode. The source's bytes
        // are not read, so a test's image file need not hold a real picture to be decoded here.
        decoded.push_back(source->GetPath() != nullptr ? source->GetPath() : "");
        return 1;
    }
    void ReleaseImage(ImageHandle) override {}
};

// Tells whether an import has left anything in its temporary folder.
inline bool FolderIsEmpty(const std::string& folder)
{
    DIR* directory = opendir(folder.c_str());
    // A folder that cannot be opened counts as not empty, so a test also fails if the folder
    // itself has vanished.
    if (directory == nullptr) {
        return false;
    }
    bool empty = true;
    while (dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        // Readdir lists the folder itself and its parent as well, so these two names do not count
        // as content.
        empty = empty && (name == "." || name == "..");
    }
    closedir(directory);
    return empty;
}

inline void WriteFile(const std::string& path, const std::string& text)
{
    // Binary mode keeps line ends and other bytes as given. The stream is a temporary, so the file
    // is flushed and closed when the statement ends and can be imported straight away.
    std::ofstream(path, std::ios::binary) << text;
}

// A private folder for one test's files and one for the import's temporary files; both removed at the end.
class Fixture {
public:
    Fixture()
    {
        // Mkdtemp replaces the six X characters in place, so the templates have to be writable
        // arrays and not pointers to literals.
        char models[] = "/tmp/collada_modelsXXXXXX";
        char temp[] = "/tmp/collada_tempXXXXXX";
        modelFolder = mkdtemp(models);
        tempFolder = mkdtemp(temp);
        factory.reset(CreateImportFactory());
        // The pool is given the address of the wrapper member, which therefore has to outlive it.
        pool = factory->CreateImagePool(&wrapper);
    }
    ~Fixture()
    {
        // The pool goes first, while the factory that made it and the wrapper it was given still
        // exist; both are members and are destroyed after this body.
        factory->DestroyImagePool(pool);
        std::system(("rm -rf " + modelFolder + " " + tempFolder).c_str());
    }
    // A copy would share the pool and the folders, and both destructors would try to remove them.
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = modelFolder + "/" + name;
        WriteFile(path, text);
        return path;
    }

    // Runs one import of path with the given extra options into recorder; the result code.
    int Import(const std::string& path, Recorder& recorder,
               const std::vector<std::pair<std::string, std::string>>& options = {})
    {
        CColladaFormatImporter importer(factory.get());
        C3DTagValueTree* tree = factory->CreateTagValueTree();
        // The defaults have to be filled in first, because the lines below look up existing option
        // nodes by name and change their values. For the same reason an extra option has to be one
        // that the defaults contain.
        importer.GetDefaultOptions(tree);
        tree->FindDeep("fullFileName")->GetValue()->Set("fullFileName", path.c_str());
        tree->FindDeep("tempFolder")->GetValue()->Set("tempFolder", tempFolder.c_str());
        // Extra options are applied last, so they can also replace the two paths set above.
        for (const auto& [key, value] : options) {
            // This one option is stored as a float, so its text is converted first; the others are
            // stored as text.
            if (key == "unitScaleWantedInMM") {
                tree->FindDeep(key.c_str())
                    ->GetValue()
                    ->Set(key.c_str(), static_cast<float>(std::atof(value.c_str())));
            } else {
                tree->FindDeep(key.c_str())->GetValue()->Set(key.c_str(), value.c_str());
            }
        }
        const C3DImportResult result = importer.Import(nullptr, tree, &recorder, pool, nullptr);
        // The tree is released once the importer has returned. The result is an object of its own,
        // so its code can still be read.
        factory->DestroyTagValueTree(tree);
        return result.code;
    }

    std::string modelFolder;
    std::string tempFolder;
    std::unique_ptr<C3DImportFactory> factory;
    RecordingWrapper wrapper;
    C3DImagePool* pool = nullptr;
};

// A COLLADA document around the given libraries and visual-scene content.
inline std::string Document(const std::string& libraries, const std::string& scene,
                            const std::string& asset = "", const std::string& sceneExtra = "")
{
    // The visual scene has the id "scene" and is the one the document instantiates, so scene nodes
    // passed in are part of what gets imported. The arguments are inserted as raw XML; sceneExtra
    // lands inside the visual scene, after its nodes.
    return "<?xml version=\"1.0\"?><COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
           "version=\"1.4.1\"><asset>" +
           asset + "</asset>" + libraries + "<library_visual_scenes><visual_scene id=\"scene\">" + scene +
           sceneExtra +
           "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#scene\"/></scene>"
           "</COLLADA>";
}

// One triangle (0,0,0) (1,0,0) (0,1,0) with a normal and texture coordinates; primitive set extra as given.
inline std::string TriangleGeometry(const std::string& id, const std::string& setExtra = "",
                                    const std::string& material = "mat",
                                    const std::string& geometryExtra = "")
{
    // All ids start with the given id, so several geometries fit in one document. The index list
    // has three numbers per corner, for vertex, normal and texture coordinate: 0 0 0, then 1 0 1,
    // then 2 0 2, so the three corners share normal 0. That normal is 0 0 2, not of unit length,
    // so a recorded Normal event shows whether it was rescaled.
    return "<geometry id=\"" + id +
           "\"><mesh>"
           "<source id=\"" +
           id + "-p\"><float_array id=\"" + id +
           "-pa\" count=\"9\">0 0 0 1 0 0 0 1 0</float_array>"
           "<technique_common><accessor source=\"#" +
           id +
           "-pa\" count=\"3\" stride=\"3\"/></technique_common></source>"
           "<source id=\"" +
           id + "-n\"><float_array id=\"" + id +
           "-na\" count=\"3\">0 0 2</float_array>"
           "<technique_common><accessor source=\"#" +
           id +
           "-na\" count=\"1\" stride=\"3\"/></technique_common></source>"
           "<source id=\"" +
           id + "-t\"><float_array id=\"" + id +
           "-ta\" count=\"6\">0 0 1 0 0 1</float_array>"
           "<technique_common><accessor source=\"#" +
           id +
           "-ta\" count=\"3\" stride=\"2\"/></technique_common></source>"
           "<vertices id=\"" +
           id + "-v\"><input semantic=\"POSITION\" source=\"#" + id +
           "-p\"/></vertices>"
           "<triangles material=\"" +
           material +
           "\" count=\"1\">"
           "<input semantic=\"VERTEX\" source=\"#" +
           id +
           "-v\" offset=\"0\"/>"
           "<input semantic=\"NORMAL\" source=\"#" +
           id +
           "-n\" offset=\"1\"/>"
           "<input semantic=\"TEXCOORD\" source=\"#" +
           id +
           "-t\" offset=\"2\" set=\"0\"/>"
           "<p>0 0 0 1 0 1 2 0 2</p>" +
           setExtra + "</triangles></mesh>" + geometryExtra + "</geometry>";
}

// Libraries of one material "m" whose diffuse is only the texture of the file image names.
inline std::string TextureOnlyMaterial(const std::string& image)
{
    // The file is reached through a chain: material m, effect fx, texture t, sampler t, surface s,
    // image i, init_from. The name is inserted as written, so it has to be valid XML text already.
    return "<library_images><image id=\"i\"><init_from>" + image +
           "</init_from></image></library_images>"
           "<library_effects><effect id=\"fx\"><profile_COMMON>"
           "<newparam sid=\"s\"><surface type=\"2D\"><init_from>i</init_from></surface></newparam>"
           "<newparam sid=\"t\"><sampler2D><source>s</source></sampler2D></newparam>"
           "<technique sid=\"c\"><lambert><diffuse><texture texture=\"t\" texcoord=\"UV\"/></diffuse>"
           "</lambert></technique></profile_COMMON></effect></library_effects>"
           "<library_materials><material id=\"m\"><instance_effect "
           "url=\"#fx\"/></material></library_materials>";
}

// An instance of geometry "g" (TriangleGeometry) bound to material "m".
inline std::string BoundTriangle()
{
    // The symbol "mat" is the default material name of TriangleGeometry; a geometry made with
    // another name would not match this binding.
    return "<instance_geometry url=\"#g\"><bind_material><technique_common>"
           "<instance_material symbol=\"mat\" target=\"#m\"/></technique_common>"
           "</bind_material></instance_geometry>";
}

// A document of that many materials, each showing the file image names in its diffuse and its
// specular channel, each on a triangle of its own.
inline std::string MaterialsShowingOneImage(const std::string& image, int materials)
{
    std::string effects, library, nodes;
    for (int i = 0; i < materials; ++i) {
        // The number is appended to the ids, which have to be unique in a document. The sids s and
        // t repeat, since they are looked up within their own effect.
        const std::string n = std::to_string(i);
        effects += "<effect id=\"fx" + n +
                   "\"><profile_COMMON>"
                   "<newparam sid=\"s\"><surface type=\"2D\"><init_from>i</init_from></surface></newparam>"
                   "<newparam sid=\"t\"><sampler2D><source>s</source></sampler2D></newparam>"
                   "<technique sid=\"c\"><phong><diffuse><texture texture=\"t\" texcoord=\"UV\"/></diffuse>"
                   "<specular><texture texture=\"t\" texcoord=\"UV\"/></specular></phong></technique>"
                   "</profile_COMMON></effect>";
        library += "<material id=\"m" + n + "\"><instance_effect url=\"#fx" + n + "\"/></material>";
        nodes += "<node id=\"n" + n +
                 "\"><instance_geometry url=\"#g\"><bind_material><technique_common>"
                 "<instance_material symbol=\"mat\" target=\"#m" +
                 n + "\"/></technique_common></bind_material></instance_geometry></node>";
    }
    // All nodes instantiate the one geometry g. For two materials the document has effects fx0 and
    // fx1, materials m0 and m1, nodes n0 and n1, and four texture uses that lead to the single
    // image i.
    return Document("<library_images><image id=\"i\"><init_from>" + image +
                        "</init_from></image></library_images><library_effects>" + effects +
                        "</library_effects><library_materials>" + library +
                        "</library_materials><library_geometries>" + TriangleGeometry("g") +
                        "</library_geometries>",
                    nodes);
}

}  // namespace ColladaTest
}  // namespace OrvalisSDK
