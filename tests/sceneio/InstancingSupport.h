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

}  // namespace SceneioTest
}  // namespace OrvalisSDK
