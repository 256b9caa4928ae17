#pragma once
// A COLLADA document that is small but whose nodes share one another level upon level: node
// "n0" holds one triangle, every node "nK" places "n(K-1)" fanout times, the scene places the top
// one. Every walk of its scene meets fanout^levels triangles.

#include <string>
#include <utility>
#include <vector>

namespace OrvalisSDK {
namespace SceneioTest {

inline std::string SharedLevelsDocument(int levels, int fanout)
{
    std::string nodes = "<node id=\"n0\"><instance_geometry url=\"#g\"/></node>";
    for (int level = 1; level <= levels; ++level) {
        nodes += "<node id=\"n" + std::to_string(level) + "\">";
        for (int i = 0; i < fanout; ++i)
            nodes += "<instance_node url=\"#n" + std::to_string(level - 1) + "\"/>";
        nodes += "</node>";
    }
    return "<?xml version=\"1.0\"?><COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
           "version=\"1.4.1\"><asset/><library_geometries><geometry id=\"g\"><mesh>"
           "<source id=\"p\"><float_array id=\"pa\" count=\"9\">0 0 0 1 0 0 0 1 0</float_array>"
           "<technique_common><accessor source=\"#pa\" count=\"3\" stride=\"3\"/></technique_common></source>"
           "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>"
           "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1 2</p>"
           "</triangles></mesh></geometry></library_geometries><library_nodes>" +
           nodes +
           "</library_nodes><library_visual_scenes><visual_scene id=\"scene\"><node id=\"top\">"
           "<instance_node url=\"#n" +
           std::to_string(levels) +
           "\"/></node></visual_scene></library_visual_scenes>"
           "<scene><instance_visual_scene url=\"#scene\"/></scene></COLLADA>";
}

// Documents "f0.dae" ... "fN.dae" (levels + 1 of them, f0 first): node "n" of each places node
// "n" of the next fanout times; the last document's "n" places one triangle.
inline std::vector<std::pair<std::string, std::string>> ReferenceLevelsDocuments(int levels, int fanout)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (int level = 0; level < levels; ++level) {
        std::string places;
        for (int i = 0; i < fanout; ++i)
            places += "<instance_node url=\"f" + std::to_string(level + 1) + ".dae#n\"/>";
        std::string document = SharedLevelsDocument(0, 1);
        const std::string top = "<node id=\"top\"><instance_node url=\"#n0\"/></node>";
        document.replace(document.find(top), top.size(), "<node id=\"n\">" + places + "</node>");
        files.emplace_back("f" + std::to_string(level) + ".dae", document);
    }
    std::string last = SharedLevelsDocument(0, 1);
    const std::string top = "<node id=\"top\">";
    last.replace(last.find(top), top.size(), "<node id=\"n\">");
    files.emplace_back("f" + std::to_string(levels) + ".dae", last);
    return files;
}

// A pallet of copies cartons, each six two-sided surfaces of cells x cells squares (12 cells^2
// triangles in all), one beside the other. Shared: the carton is one node of library_nodes and
// every copy one instance_node; not shared: every copy is written out as a geometry of its own.
inline std::string PalletDocument(int copies, int cells, bool shared)
{
    // Each face: a corner and two edges of the 400 x 600 x 300 box.
    const float faces[6][9] = {{0, 0, 300, 400, 0, 0, 0, 600, 0},    {400, 0, 0, -400, 0, 0, 0, 600, 0},
                               {400, 0, 300, 0, 0, -300, 0, 600, 0}, {0, 0, 0, 0, 0, 300, 0, 600, 0},
                               {0, 600, 300, 400, 0, 0, 0, 0, -300}, {0, 0, 0, 400, 0, 0, 0, 0, 300}};
    std::string positions, sets;
    const int side = cells + 1;
    for (int f = 0; f < 6; ++f) {
        for (int j = 0; j <= cells; ++j)
            for (int i = 0; i <= cells; ++i)
                for (int k = 0; k < 3; ++k)
                    positions += std::to_string(faces[f][k] + faces[f][3 + k] * i / cells +
                                                faces[f][6 + k] * j / cells) +
                                 " ";
        std::string indices;
        for (int j = 0; j < cells; ++j)
            for (int i = 0; i < cells; ++i) {
                const int p = f * side * side + j * side + i;
                for (int corner : {p, p + 1, p + side + 1, p, p + side + 1, p + side})
                    indices += std::to_string(corner) + " ";
            }
        sets += "<triangles material=\"m\" count=\"" + std::to_string(2 * cells * cells) +
                "\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>" + indices +
                "</p></triangles>";
    }
    const int vertices = 6 * side * side;
    const auto geometry = [&](const std::string& id) {
        return "<geometry id=\"" + id + "\"><mesh><source id=\"p\"><float_array id=\"pa\" count=\"" +
               std::to_string(3 * vertices) + "\">" + positions +
               "</float_array><technique_common><accessor source=\"#pa\" count=\"" +
               std::to_string(vertices) +
               "\" stride=\"3\"/></technique_common></source><vertices id=\"v\"><input "
               "semantic=\"POSITION\" source=\"#p\"/></vertices>" +
               sets + "</mesh></geometry>";
    };
    const std::string bind = "<bind_material><technique_common><instance_material symbol=\"m\" "
                             "target=\"#board\"/></technique_common></bind_material>";
    std::string geometries, scene;
    for (int c = 0; c < copies; ++c) {
        const std::string id = "g" + std::to_string(shared ? 0 : c);
        if (!shared)
            geometries += geometry(id);
        scene += "<node id=\"c" + std::to_string(c) + "\"><translate>" + std::to_string(c % 20 * 450) +
                 " 0 " + std::to_string(c / 20 * 350) + "</translate>" +
                 (shared ? "<instance_node url=\"#carton\"/>"
                         : "<instance_geometry url=\"#" + id + "\">" + bind + "</instance_geometry>") +
                 "</node>";
    }
    return "<?xml version=\"1.0\"?><COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
           "version=\"1.4.1\"><asset><unit meter=\"0.001\"/><up_axis>Y_UP</up_axis></asset>"
           "<library_effects><effect id=\"e\"><profile_COMMON><technique sid=\"c\"><lambert><diffuse>"
           "<color>0.8 0.6 0.4 1</color></diffuse></lambert></technique></profile_COMMON></effect>"
           "</library_effects><library_materials><material id=\"board\"><instance_effect url=\"#e\"/>"
           "<extra><technique profile=\"QUORT\"><double_sided>1</double_sided></technique></extra>"
           "</material></library_materials><library_geometries>" +
           (shared ? geometry("g0") : geometries) + "</library_geometries>" +
           (shared ? "<library_nodes><node id=\"carton\"><instance_geometry url=\"#g0\">" + bind +
                         "</instance_geometry></node></library_nodes>"
                   : std::string()) +
           "<library_visual_scenes><visual_scene id=\"s\">" + scene +
           "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#s\"/></scene>"
           "</COLLADA>";
}

// A document of one geometry: triangles over three positions, every corner reading the same
// texture coordinate in each of sets sets, placed by the scene's nodes (each a matrix, or none).
inline std::string StagedDocument(int triangles, int sets, const std::vector<std::string>& matrices)
{
    std::string inputs, indices, nodes;
    for (int set = 0; set < sets; ++set)
        inputs +=
            "<input semantic=\"TEXCOORD\" source=\"#t\" offset=\"0\" set=\"" + std::to_string(set) + "\"/>";
    for (int t = 0; t < triangles; ++t)
        indices += "0 1 2 ";
    for (std::size_t n = 0; n < matrices.size(); ++n)
        nodes += "<node id=\"n" + std::to_string(n) + "\">" +
                 (matrices[n].empty() ? "" : "<matrix>" + matrices[n] + "</matrix>") +
                 "<instance_geometry url=\"#g\"/></node>";
    return "<?xml version=\"1.0\"?><COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
           "version=\"1.4.1\"><asset/><library_geometries><geometry id=\"g\"><mesh>"
           "<source id=\"p\"><float_array id=\"pa\" count=\"9\">0 0 0 1 0 0 0 1 0</float_array>"
           "<technique_common><accessor source=\"#pa\" count=\"3\" stride=\"3\"/></technique_common></source>"
           "<source id=\"t\"><float_array id=\"ta\" count=\"6\">0 0 1 0 0 1</float_array>"
           "<technique_common><accessor source=\"#ta\" count=\"3\" stride=\"2\"/></technique_common></source>"
           "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices><triangles count=\"" +
           std::to_string(triangles) + "\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>" + inputs +
           "<p>" + indices +
           "</p></triangles></mesh></geometry></library_geometries><library_visual_scenes><visual_scene "
           "id=\"s\">" +
           nodes +
           "</visual_scene></library_visual_scenes><scene><instance_visual_scene "
           "url=\"#s\"/></scene></COLLADA>";
}

// A document whose one node carries count attributes besides its id.
inline std::string AttributesDocument(int count)
{
    std::string attributes;
    for (int i = 0; i < count; ++i)
        attributes += " a" + std::to_string(i) + "=\"\"";
    std::string document = StagedDocument(1, 1, {""});
    document.insert(document.find("<node id=\"n0\"") + 13, attributes);
    return document;
}

}  // namespace SceneioTest
}  // namespace OrvalisSDK
