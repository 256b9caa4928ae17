/*
 * Tests that COLLADA text becomes the right typed model, or is refused with an error. An XML
 * fragment is wrapped by DomDocument, often with Mesh around a primitive set, and loaded with
 * LoadText; the checks then walk the document's geometries, nodes and materials. The path passed
 * along with the text is not read but serves as the base for relative references. One test loads
 * shared files from disk instead, and one tests CColladaUri directly. Pointers and references
 * taken from a document point into it, so they are used while it is in scope.
 */
#include "threedio/collada/dom/CColladaDocument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace OrvalisSDK;

namespace {

// The body is placed beside the asset element, so it has to consist of top-level elements such as
// libraries. There is no encoding in the declaration, so the text is read as UTF-8.
std::string DomDocument(const std::string& body, const std::string& asset = "")
{
    return "<?xml version=\"1.0\"?>\n<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
           "version=\"1.4.1\"><asset>" +
           asset + "</asset>" + body + "</COLLADA>";
}

// A mesh with four positions, two normals and one primitive set given as body.
std::string Mesh(const std::string& primitives)
{
    // The positions are the corners of a unit square in order around its edge, and the normals
    // point along plus and minus z. A primitive set refers to them as #v and #n.
    return "<library_geometries><geometry id=\"g\"><mesh>"
           "<source id=\"p\"><float_array id=\"pa\" count=\"12\">0 0 0 1 0 0 1 1 0 0 1 0</float_array>"
           "<technique_common><accessor source=\"#pa\" count=\"4\" stride=\"3\"/></technique_common></source>"
           "<source id=\"n\"><float_array id=\"na\" count=\"6\">0 0 1 0 0 -1</float_array>"
           "<technique_common><accessor source=\"#na\" count=\"2\" stride=\"3\"/></technique_common></source>"
           "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>" +
           primitives + "</mesh></geometry></library_geometries>";
}

// Returns the first primitive set of the first geometry. A missing one makes at() throw, which
// fails the test at once. The reference points into the document, which has to outlive it.
const ColladaPrimitiveSet& OnlySet(const CColladaDocument& document)
{
    return document.Geometries().at(0)->mesh.primitiveSets.at(0);
}

}  // namespace

// Each polygon form has to arrive as a plain triangle list, with positions and normals expanded in
// step.
TEST(CColladaDocument, TriangulatesEveryPrimitiveForm)
{
    // Two inputs at offsets 0 and 1 make the index list alternate between position and normal. "0
    // 0 1 0 2 1" is therefore three corners with positions 0 1 2 and normals 0 0 1.
    const std::string in = "<input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
                           "<input semantic=\"NORMAL\" source=\"#n\" offset=\"1\"/>";
    struct Case {
        std::string set;
        // Expected indices after triangulation, three per triangle, one list per input.
        std::vector<uint32_t> positions;
        std::vector<uint32_t> normals;
    };
    // A four-cornered polygon is split as a fan from its first corner: 0 1 2, then 0 2 3. In the
    // polylist case corner 3 has normal 1, so the normals become 0 0 0 and 0 0 1, which shows that
    // both inputs are expanded alike. In the strip the second triangle is 2 1 3 and not 1 2 3,
    // because every other triangle of a strip is turned round to keep the same winding.
    const Case cases[] = {
        {"<triangles count=\"1\">" + in + "<p>0 0 1 0 2 1</p></triangles>", {0, 1, 2}, {0, 0, 1}},
        {"<polylist count=\"1\">" + in + "<vcount>4</vcount><p>0 0 1 0 2 0 3 1</p></polylist>",
         {0, 1, 2, 0, 2, 3},
         {0, 0, 0, 0, 0, 1}},
        {"<polygons count=\"1\">" + in + "<p>0 0 1 0 2 0 3 0</p></polygons>",
         {0, 1, 2, 0, 2, 3},
         {0, 0, 0, 0, 0, 0}},
        {"<tristrips count=\"1\">" + in + "<p>0 0 1 0 2 0 3 0</p></tristrips>",
         {0, 1, 2, 2, 1, 3},
         {0, 0, 0, 0, 0, 0}},
        {"<trifans count=\"1\">" + in + "<p>0 0 1 0 2 0 3 0</p></trifans>",
         {0, 1, 2, 0, 2, 3},
         {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        CColladaDocument document;
        ASSERT_TRUE(document.LoadText(DomDocument(Mesh(c.set)), "/tmp/x.dae")) << c.set << document.Error();
        const ColladaPrimitiveSet& set = OnlySet(document);
        EXPECT_EQ(set.type, ColladaPrimitiveType::Triangles);
        ASSERT_EQ(set.inputs.size(), 2u) << c.set;
        // The set names VERTEX, but the input is reported as Position, since the reference is
        // followed through the vertices element.
        EXPECT_EQ(set.inputs[0].semantic, ColladaSemantic::Position);
        EXPECT_EQ(set.Indices(set.inputs[0]), c.positions) << c.set;
        EXPECT_EQ(set.Indices(set.inputs[1]), c.normals) << c.set;
        // The count comes from the expanded list and not from the count attribute: the polylist
        // declares 1 polygon, while its 6 indices make 2 triangles.
        EXPECT_EQ(set.triangleCount, c.positions.size() / 3);
    }
    // Lines are accepted and keep their own type, with no triangles, so a sum of triangle counts
    // is not disturbed by them.
    CColladaDocument lines;
    ASSERT_TRUE(lines.LoadText(DomDocument(Mesh("<lines count=\"1\">" + in + "<p>0 0 1 0</p></lines>")),
                               "/tmp/x.dae"));
    EXPECT_EQ(OnlySet(lines).type, ColladaPrimitiveType::Lines);
    EXPECT_EQ(OnlySet(lines).triangleCount, 0u);
}

// Covers input that has to be refused as a whole: no partial model, an error text, and no scene.
TEST(CColladaDocument, RefusesMalformedAndHostileDocuments)
{
    const std::string in = "<input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>";
    // Some of the numbers: the huge accessor would need 3000000000 floats where 3 are present, the
    // polygon wants 5 corners from 4 indices, and the partial vertex has 3 numbers where two
    // inputs need an even count. The entity would expand to just 60 characters, so even a small
    // expansion is refused. The last two are an unclosed element and a root that is not COLLADA.
    const std::string cases[] = {
        // a huge declared accessor count on a tiny array
        DomDocument(
            "<library_geometries><geometry id=\"g\"><mesh><source id=\"p\"><float_array id=\"a\" "
            "count=\"3\">0 0 0</float_array><technique_common><accessor source=\"#a\" count=\"1000000000\" "
            "stride=\"3\"/></technique_common></source></mesh></geometry></library_geometries>"),
        // a stride of 0
        DomDocument("<library_geometries><geometry id=\"g\"><mesh><source id=\"p\"><float_array id=\"a\" "
                    "count=\"3\">0 0 0</float_array><technique_common><accessor source=\"#a\" count=\"1\" "
                    "stride=\"0\"/></technique_common></source></mesh></geometry></library_geometries>"),
        // a polygon count past the index data, a negative index, a partial vertex
        DomDocument(Mesh("<polylist count=\"1\">" + in + "<vcount>5</vcount><p>0 1 2 3</p></polylist>")),
        DomDocument(Mesh("<triangles count=\"1\">" + in + "<p>0 -1 2</p></triangles>")),
        DomDocument(Mesh("<triangles count=\"1\">" + in +
                         "<input semantic=\"NORMAL\" source=\"#n\" offset=\"1\"/>"
                         "<p>0 0 1</p></triangles>")),
        // entity expansion
        "<?xml version=\"1.0\"?><!DOCTYPE COLLADA [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
        "\"&a;&a;&a;&a;&a;&a;\">"
        "]><COLLADA><asset><contributor><authoring_tool>&b;</authoring_tool></contributor></asset></COLLADA>",
        "<COLLADA><asset>",
        "<library_geometries/>",
    };
    for (const std::string& text : cases) {
        CColladaDocument document;
        EXPECT_FALSE(document.LoadText(text, "/tmp/x.dae")) << text;
        // A refusal has to come with a reason, since callers print Error() when a load fails.
        EXPECT_FALSE(document.Error().empty());
        EXPECT_EQ(document.VisualSceneRoot(), nullptr);
    }
    ColladaLimits tight;
    // The text has four elements, namely COLLADA, asset and two libraries, which is one more than
    // allowed.
    tight.maxElements = 3;
    CColladaDocument bounded;
    EXPECT_FALSE(bounded.LoadText(DomDocument("<library_nodes/><library_nodes/>"), "/tmp/x.dae", tight));
    // The limits are reset first, so that the byte limit alone can cause the second refusal. The
    // XML declaration by itself is already longer than 10 bytes.
    tight = ColladaLimits();
    tight.maxBytes = 10;
    EXPECT_FALSE(bounded.LoadText(DomDocument(""), "/tmp/x.dae", tight));
}

// Loads one document that uses many features together, then follows its references from the scene
// to geometry, material and camera.
TEST(CColladaDocument, ReadsSceneTransformsInstancesAndExtras)
{
    // The node order matters to the checks below: node a instantiates a geometry, a camera and an
    // external node, in this order, and has b as its only child. It also carries two extras, one
    // of them with a type.
    const std::string body =
        Mesh("<triangles material=\"sym\" count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
             "<p>0 1 2</p></triangles>") +
        "<library_effects><effect id=\"fx\"><profile_COMMON><technique sid=\"t\"><lambert>"
        "<diffuse><color>0.5 0.25 1 1</color></diffuse></lambert></technique></profile_COMMON></effect>"
        "</library_effects><library_materials><material id=\"m\"><instance_effect url=\"#fx\"/></material>"
        "</library_materials><library_cameras><camera id=\"c\"><optics><technique_common><perspective>"
        "<yfov>30</yfov><aspect_ratio>2</aspect_ratio><znear>0.5</znear><zfar>50</zfar></perspective>"
        "</technique_common></optics></camera></library_cameras>"
        "<library_nodes><node id=\"lib\"><instance_node url=\"#lib\"/></node></library_nodes>"
        "<library_visual_scenes><visual_scene id=\"vs\"><node id=\"a\"><translate>1 2 3</translate>"
        "<rotate>0 0 1 90</rotate><scale>2 2 2</scale>"
        "<instance_geometry url=\"#g\"><bind_material><technique_common><instance_material symbol=\"sym\" "
        "target=\"#m\"><bind_vertex_input semantic=\"UV\" input_semantic=\"TEXCOORD\" input_set=\"1\"/>"
        "</instance_material></technique_common></bind_material></instance_geometry>"
        "<instance_camera url=\"#c\"/><instance_node url=\"other%20doc.dae#n1\"/>"
        "<node id=\"b\"/><extra><technique profile=\"QUORT\"><description "
        "kind=\"x\">hello<sub>1</sub></description>"
        "</technique></extra><extra type=\"ignored\"><technique profile=\"Q\"><x/></technique></extra></node>"
        "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#vs\"/></scene>";
    CColladaDocument document;
    ASSERT_TRUE(document.LoadText(DomDocument(body, "<unit meter=\"0.0254\"/><up_axis>Z_UP</up_axis>"),
                                  "/models/box/scene.dae"))
        << document.Error();
    EXPECT_TRUE(document.Asset().hasUnit);
    EXPECT_DOUBLE_EQ(document.Asset().unitInMetres, 0.0254);
    // Z_UP is stored as a direction, so its third component is the one that is set.
    EXPECT_EQ(document.Asset().up[2], 1.0);
    const ColladaNode* root = document.VisualSceneRoot();
    ASSERT_NE(root, nullptr);
    // The visual scene itself serves as the root node, with its own id, and the nodes written in
    // it are its children.
    EXPECT_EQ(root->id, "vs");
    const ColladaNode* a = document.FindNode("a");
    // The addresses are compared, not the contents: FindNode has to return the node in the tree
    // and not a copy of it.
    ASSERT_EQ(a, &root->children.at(0));
    EXPECT_EQ(document.FindNode("b"), &a->children.at(0));
    // translate * rotate(90 about z) * scale(2): x goes to (0, 2, 0) + (1, 2, 3)
    const float x[3] = {1, 0, 0};
    float out[3];
    // Scale acts first, then rotation, then translation, the reverse of the order in which they
    // are written. (1,0,0) becomes (2,0,0), then (0,2,0), then (1,4,3).
    a->local.TransformPoint(x, out);
    EXPECT_NEAR(out[0], 1.0f, 1e-6f);
    EXPECT_NEAR(out[1], 4.0f, 1e-6f);
    EXPECT_NEAR(out[2], 3.0f, 1e-6f);
    // The size is asserted because the checks below index the instances directly.
    ASSERT_EQ(a->instances.size(), 3u);
    const ColladaInstance& geometry = a->instances[0];
    // The url "#g" has been resolved to the very geometry object the document owns.
    EXPECT_EQ(geometry.geometry, document.Geometries()[0].get());
    ASSERT_EQ(geometry.materials.size(), 1u);
    // The binding on the instance joins the symbol "sym" used by the triangles to the material m.
    EXPECT_EQ(geometry.materials[0].material, document.Materials()[0].get());
    EXPECT_EQ(geometry.materials[0].bindings.at(0).inputSet, 1);
    EXPECT_EQ(document.Materials()[0]->effect->common.lighting, ColladaLighting::Lambert);
    EXPECT_FLOAT_EQ(document.Materials()[0]->effect->common.diffuse.colour[1], 0.25f);
    // The effect has no transparent or transparency element, so this is the default value.
    EXPECT_FLOAT_EQ(document.Materials()[0]->effect->common.transparency, 1.0f);
    // The camera gives a vertical angle of 30 degrees and an aspect ratio of 2. The tangent of
    // half the angle, about 0.268, is doubled, so the horizontal angle is about 56.4 degrees and
    // not 60.
    const ColladaCamera* camera = a->instances[1].camera;
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(camera->perspective);
    // xfov from yfov through the aspect ratio
    EXPECT_NEAR(camera->xfov, 2.0 * std::atan(2.0 * std::tan(15.0 * M_PI / 180.0)) * 180.0 / M_PI, 1e-4);
    // A url that names another file is marked as external and kept as a path and a fragment for
    // the caller to follow.
    EXPECT_TRUE(a->instances[2].isExternal);
    // The path is resolved against the folder of the path passed to LoadText, and %20 is decoded
    // to a space.
    EXPECT_EQ(a->instances[2].url.Path(), "/models/box/other doc.dae");
    EXPECT_EQ(a->instances[2].url.Fragment(), "n1");
    // The library node instancing itself resolves to itself: callers guard against the cycle.
    const ColladaNode* lib = document.FindNode("lib");
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(lib->instances.at(0).node, lib);
    // Only the untyped extra is kept, with attributes and nested nodes.
    ASSERT_EQ(a->extra.techniques.size(), 1u);
    // The technique's nodes can be looked up by name, and so can the children of a node.
    const ColladaExtraNode* description = a->extra.techniques[0].RootNode("description");
    ASSERT_NE(description, nullptr);
    // The content is the node's own text; the "1" inside sub belongs to the child and is not mixed
    // in.
    EXPECT_EQ(description->content, "hello");
    EXPECT_EQ(description->attributes.at(0).second, "x");
    EXPECT_EQ(description->Child("sub")->content, "1");
}

TEST(CColladaDocument, ResolvesReferencesAgainstTheDocumentFolder)
{
    struct Case {
        const char* written;
        const char* path;
        const char* fragment;
    };
    const Case cases[] = {
        {"tex/a%20b.png", "/m/tex/a b.png", ""},      {"file:///abs/x.png", "/abs/x.png", ""},
        {"./sub/../y.png", "/m/y.png", ""},           {"..\\up.png", "/up.png", ""},
        {"doc.dae#node%231", "/m/doc.dae", "node#1"}, {"#local", "", "local"},
    };
    for (const Case& c : cases) {
        const CColladaUri uri(c.written, "/m");
        EXPECT_EQ(uri.Path(), c.path) << c.written;
        EXPECT_EQ(uri.Fragment(), c.fragment) << c.written;
    }
}

TEST(CColladaDocument, ReadsTheSharedRealWorldDocuments)
{
    // The folder comes from a macro that the build has to define as a string.
    const std::string folder = std::string(QUEN_SHARED_TESTDATA_DIR) + "/models/Collada/";
    struct Case {
        const char* file;
        size_t triangles;
    };
    // The expected numbers are triangles after triangulation. A cube has 6 faces of 2 triangles,
    // so the cubes give 12 in whatever primitive form they are stored.
    const Case cases[] = {
        {"duck.dae", 4212},       {"cube_tristrips.dae", 12},       {"ConcavePolygon.dae", 64},
        {"cube_UTF8BOM.dae", 12}, {"cube_xmlspecialchars.dae", 12}, {"teapots.DAE", 2976}};
    for (const Case& c : cases) {
        CColladaDocument document;
        ASSERT_TRUE(document.Load(folder + c.file)) << c.file << ": " << document.Error();
        size_t triangles = 0;
        for (const auto& geometry : document.Geometries()) {
            for (const ColladaPrimitiveSet& set : geometry->mesh.primitiveSets) {
                // The counts are summed over all geometries and sets, so the check does not depend
                // on how a file divides its mesh.
                triangles += set.triangleCount;
            }
        }
        EXPECT_EQ(triangles, c.triangles) << c.file;
    }
}

// Number parsing has to give the same float as the compiler gives for the same literal.
TEST(CColladaDocument, ReadsNumbersExactly)
{
    // Plain decimals, exponents, signs and a token some writers emit for NaN, in document order.
    const std::string text =
        DomDocument("<library_geometries><geometry id=\"g\"><mesh><source id=\"p\"><float_array id=\"a\" "
                    "count=\"9\">1e-3 -2.5 +4 1.#QNAN 0.1 3.4028235e38 123456789012345678 -0 .5</float_array>"
                    "<technique_common><accessor source=\"#a\" count=\"3\" stride=\"3\"/></technique_common>"
                    "</source></mesh></geometry></library_geometries>");
    CColladaDocument document;
    ASSERT_TRUE(document.LoadText(text, "/tmp/x.dae")) << document.Error();
    const auto& values = document.Geometries().at(0)->mesh.sources.at(0).values;
    // The token 1.#QNAN gives 1: the leading number is taken and the rest of the token is dropped,
    // without shifting the values after it. The 18-digit integer has more digits than a float can
    // hold and has to round to the nearest one.
    const std::vector<float> expected = {1e-3f, -2.5f, 4.0f, 1.0f, 0.1f, 3.4028235e38f, 123456789012345678.0f,
                                         -0.0f, 0.5f};
    ASSERT_EQ(values.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        // Compared with no tolerance, so an error in the last bit fails. Negative and positive
        // zero compare as equal.
        EXPECT_EQ(values[i], expected[i]) << i;
    }
}

// The number lists of a mesh are read from the parser's character data: every way XML lets the
// text be written (line ends, comments, CDATA, character references, markup cutting a token) gives
// what the text itself says, and a list of the same name inside an <extra> keeps its text.
TEST(CColladaDocument, NumberListsReadThroughAnyMarkup)
{
    struct Case {
        // Both texts are placed in the XML unescaped, so they can contain markup themselves.
        std::string floats;
        std::string indices;
        std::vector<float> values;
        std::vector<uint32_t> positions;
    };
    const std::vector<float> nine = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Markup inside a list ends the current token, so "3<!-- -->4" is 3 and 4, not 34, and the
    // CDATA "1" followed by 2 is two indices. Character references are ordinary characters and do
    // not end a token: the codes 49 and 50 together make the single number 12. The index 12 lies
    // past the three positions and is still delivered, so loading does not compare indices with
    // the accessor count.
    const Case cases[] = {
        {"1 2 3 4 5 6 7 8 9", "0 1 2", nine, {0, 1, 2}},
        {"\r\n1 2 3\r\n4 5 6\r\n7 8 9\r\n", "\r\n0\r\n1\r\n2\r\n", nine, {0, 1, 2}},
        {"1 2 3<!-- a comment ends a token -->4 5 6 7 8 9", "2<!-- c -->1 0", nine, {2, 1, 0}},
        {"1 2 <![CDATA[3 4]]> 5 6 7<?pi x?>8 9", "<![CDATA[1]]>2 0", nine, {1, 2, 0}},
        {"&#49;&#50; 2 3 4 5 6 7 8 &#57;", "&#49;&#50; 0 1", {12, 2, 3, 4, 5, 6, 7, 8, 9}, {12, 0, 1}},
        {"1 2 3 4 5 6 7 8 9.5e0", "+0 1 2", {1, 2, 3, 4, 5, 6, 7, 8, 9.5f}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        const std::string text = DomDocument(
            "<library_geometries><geometry id=\"g\"><mesh><source id=\"p\"><float_array id=\"a\" "
            "count=\"9\">" +
            c.floats +
            "</float_array><technique_common><accessor source=\"#a\" count=\"3\" stride=\"3\"/>"
            "</technique_common></source><vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/>"
            "</vertices><triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>" +
            c.indices +
            "</p></triangles></mesh><extra><technique profile=\"T\"><float_array>1 2</float_array><p>3</p>"
            "</technique></extra></geometry></library_geometries>");
        CColladaDocument document;
        ASSERT_TRUE(document.LoadText(text, "/tmp/x.dae")) << c.floats << ": " << document.Error();
        const ColladaGeometry& geometry = *document.Geometries().at(0);
        const auto& values = geometry.mesh.sources.at(0).values;
        // The values are copied into a std::vector so that they can be compared with the expected
        // list in one step.
        EXPECT_EQ(std::vector<float>(values.begin(), values.end()), c.values) << c.floats;
        const ColladaPrimitiveSet& set = OnlySet(document);
        EXPECT_EQ(set.Indices(set.inputs.at(0)), c.positions) << c.indices;
        const ColladaTechnique& technique = geometry.extra.techniques.at(0);
        // Exactly two nodes are expected, in document order, and their contents are indexed below.
        ASSERT_EQ(technique.nodes.size(), 2u);
        // The names float_array and p are treated as number lists only within a mesh; here the
        // text has to survive as it was written.
        EXPECT_EQ(technique.nodes[0].content, "1 2");
        EXPECT_EQ(technique.nodes[1].content, "3");
    }
    // A refused index anywhere in a list refuses the document, however the list is cut.
    for (const std::string indices : {"0 1 x", "0 1<!-- c -->-2", "0 &#45;1 2", "0 1 4294967296"}) {
        CColladaDocument document;
        // The four lists cover a token that is no number, a minus sign after a comment, a minus
        // sign written as a character reference, and 4294967296, which is one more than 32 bits
        // can hold.
        EXPECT_FALSE(document.LoadText(DomDocument(Mesh("<triangles count=\"1\"><input semantic=\"VERTEX\" "
                                                        "source=\"#v\" offset=\"0\"/><p>" +
                                                        indices + "</p></triangles>")),
                                       "/tmp/x.dae"))
            << indices;
    }
}

// Index runs over a megabyte are read in pieces on several threads and joined in order.
TEST(CColladaDocumentThreads, LongIndexRunsArriveWholeAndInOrder)
{
    std::string p;
    // Each index takes one digit and one separator, so 600000 of them make 1200000 bytes, which is
    // past a megabyte. The count is a multiple of 3, so the list holds whole triangles.
    const uint32_t count = 600000;
    for (uint32_t i = 0; i < count; ++i) {
        // The values repeat 0 1 2 3 and stay within the four positions of Mesh. A line break after
        // every 17th index varies the separators, so that they do not follow the same period as
        // the values.
        p += std::to_string(i % 4) + (i % 17 == 0 ? "\n" : " ");
    }
    // The same run is loaded twice, first intact and then with a bad token at its very end, far
    // from where reading starts.
    for (const std::string& tail : {std::string(), std::string(" x")}) {
        CColladaDocument document;
        const bool loaded = document.LoadText(
            DomDocument(
                Mesh("<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>" + p +
                     tail + "</p></triangles>")),
            "/tmp/x.dae");
        if (!tail.empty()) {
            EXPECT_FALSE(loaded);  // a refused token in any piece refuses the document
            continue;
        }
        ASSERT_TRUE(loaded) << document.Error();
        const std::vector<uint32_t> indices = OnlySet(document).Indices(OnlySet(document).inputs.at(0));
        // The length is asserted before the loop, as a shorter list would be read past its end.
        ASSERT_EQ(indices.size(), count);
        for (uint32_t i = 0; i < count; ++i) {
            // Stops at the first wrong index, since one lost token would shift all the later ones
            // and report each of them.
            ASSERT_EQ(indices[i], i % 4) << i;
        }
    }
}

// The same small document is loaded once as Latin-1 and once as UTF-16, and the name with a
// non-ASCII letter has to come out the same.
TEST(CColladaDocument, ReadsDocumentsInOtherEncodingsWhereTheyLie)
{
    // The parser reads the caller's bytes where they lie, also when it must convert them.
    const std::string body =
        "<library_visual_scenes><visual_scene id=\"vs\"><node id=\"a\" name=\"Bo\xEEte\">"
        "<translate>1 2 3</translate></node></visual_scene></library_visual_scenes>"
        "<library_geometries><geometry id=\"g\"><mesh><source id=\"p\">"
        "<float_array id=\"pa\" count=\"3\">0.5 1.5 2.5</float_array></source>"
        "</mesh></geometry></library_geometries>";
    // In Latin-1 the letter is the single byte EE, which is not valid UTF-8 before an ASCII
    // letter, so the declared encoding has to be honoured.
    const std::string latin1 =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<COLLADA version=\"1.4.1\">" + body + "</COLLADA>";
    // FF FE is the byte order mark for little-endian UTF-16, so the low byte of each character is
    // written first below.
    std::string utf16 = "\xFF\xFE";
    // The body is cut at the Latin-1 byte and rejoined with the UTF-8 pair C3 AE. No other
    // non-ASCII character occurs, so the loop below can convert byte by byte.
    const std::string asUtf8 = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<COLLADA version=\"1.4.1\">" +
                               body.substr(0, body.find('\xEE')) + "\xC3\xAE" +
                               body.substr(body.find('\xEE') + 1) + "</COLLADA>";
    for (unsigned char c : asUtf8) {
        // Every character but the one written as two UTF-8 bytes is ASCII.
        if (c == 0xC3)
            continue;
        // C3 has been skipped and AE stands for the whole pair, which makes one character EE. The
        // letter B becomes the bytes 42 00 and the accented letter EE 00.
        const unsigned code = c == 0xAE ? 0xEE : c;
        utf16 += static_cast<char>(code & 0xFF);
        utf16 += '\0';
    }
    // The cast gives both pointers the same type, which the braced list needs, because utf16 is
    // not const. Pointers also avoid copying the texts.
    for (const std::string* text : {&latin1, static_cast<const std::string*>(&utf16)}) {
        CColladaDocument document;
        ASSERT_TRUE(document.LoadText(*text, "/tmp/x.dae")) << document.Error();
        // The body has no scene element, so the root has to come from the visual scene in the
        // library.
        ASSERT_NE(document.VisualSceneRoot(), nullptr);
        ASSERT_EQ(document.VisualSceneRoot()->children.size(), 1u);
        // Names are delivered as UTF-8 whatever the source encoding was.
        EXPECT_EQ(document.VisualSceneRoot()->children[0].name, "Bo\xC3\xAEte");
        ASSERT_EQ(document.Geometries().size(), 1u);
    }
}
