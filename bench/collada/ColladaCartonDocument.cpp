/*
 * Streams two COLLADA documents of the same grid of boxes as XML text, straight to a file. Each
 * public writer runs the same sequence: WriteHead leaves the mesh element open, WritePositions
 * adds the corner positions, the writer adds its own normals, texture coordinates and primitives,
 * and WriteTailAndClose closes the mesh and the file. That order must hold, or the elements no
 * longer nest. The ids "p", "n", "t" and "v" tie the primitives to the sources, and both index
 * lists rely on the corner order WritePositions gives.
 */
#include "ColladaCartonDocument.h"

#include <cstdio>

namespace OrvalisSDK {

namespace {
// Corner bits: x = bit 0, y = bit 1, z = bit 2. Faces as four corners counter-clockwise from outside.
const int kFaces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
// Row i is the outward normal of kFaces[i], so a face number doubles as a normal index. Face 0
// uses corners 0, 2, 3 and 1, all with the z bit clear, and its normal is -z.
const float kNormals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};

// The document up to the opening of the cartons' mesh.
void WriteHead(FILE* file)
{
    std::fprintf(file,
                 "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<COLLADA "
                 "xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
                 "<asset><unit meter=\"0.001\"/><up_axis>Y_UP</up_axis></asset>\n"
                 "<library_effects><effect id=\"board-fx\"><profile_COMMON><technique sid=\"t\"><phong>"
                 "<diffuse><color>0.8 0.7 0.5 1</color></diffuse></phong></technique></profile_COMMON>"
                 "</effect></library_effects>\n<library_materials><material id=\"board\"><instance_effect "
                 "url=\"#board-fx\"/></material></library_materials>\n<library_geometries><geometry "
                 "id=\"cartons\"><mesh>\n");
}

// The position source "p" of every carton's 8 corners, in rows of cartons.
void WritePositions(FILE* file, unsigned cartonCount)
{
    // The smallest cube side that holds all the cartons: 10 cartons give 3, since 2 cubed is 8 and
    // 3 cubed is 27. Starting at 1 keeps the divisors below nonzero.
    unsigned perRow = 1;
    while (perRow * perRow * perRow < cartonCount) {
        ++perRow;
    }
    // This count is in single floats, 8 corners of 3 each, so 10 cartons declare 240.
    std::fprintf(file, "<source id=\"p\"><float_array id=\"pa\" count=\"%u\">", cartonCount * 24);
    for (unsigned c = 0; c < cartonCount; ++c) {
        // The carton number is split into digits of base perRow, x fastest. With perRow 3, carton
        // 14 has digits 2, 1, 1 and starts at (600, 300, 300). The step of 300 exceeds each box
        // side, so neighbours never touch.
        const float ox = static_cast<float>(c % perRow) * 300.0f;
        const float oy = static_cast<float>((c / perRow) % perRow) * 300.0f;
        const float oz = static_cast<float>(c / (perRow * perRow)) * 300.0f;
        for (int corner = 0; corner < 8; ++corner) {
            // Each set bit moves the corner to the far side on its axis: corner 6 has the y and z
            // bits set and lies at offset (0, 250, 120). Corner k of carton c thus becomes vertex
            // c * 8 + k.
            std::fprintf(file, "%g %g %g ", ox + ((corner & 1) ? 200.0f : 0.0f),
                         oy + ((corner & 2) ? 250.0f : 0.0f), oz + ((corner & 4) ? 120.0f : 0.0f));
        }
        std::fputc('\n', file);
    }
    // The accessor counts whole vertices, not floats, hence 8 a carton here against 24 above.
    std::fprintf(file,
                 "</float_array><technique_common><accessor source=\"#pa\" count=\"%u\" stride=\"3\">"
                 "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" "
                 "type=\"float\"/></accessor></technique_common></source>\n",
                 cartonCount * 8);
}

// The rest of the document after the mesh's primitives: one node instancing the mesh.
bool WriteTailAndClose(FILE* file)
{
    std::fprintf(
        file, "</mesh></geometry></library_geometries>\n<library_visual_scenes><visual_scene "
              "id=\"scene\"><node id=\"cartons-node\"><instance_geometry url=\"#cartons\"><bind_material>"
              "<technique_common><instance_material symbol=\"board\" target=\"#board\"/></technique_common>"
              "</bind_material></instance_geometry></node></visual_scene></library_visual_scenes>\n<scene>"
              "<instance_visual_scene url=\"#scene\"/></scene>\n</COLLADA>\n");
    // Closing flushes the text still buffered, so a failure of that last write also gives false.
    return std::fclose(file) == 0;
}

}  // namespace

// All cartons share one set of 6 normals and 4 texture coordinates, so only the positions grow
// with cartonCount.
bool WriteColladaCartonDocument(const std::string& path, unsigned cartonCount)
{
    FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        return false;
    }
    WriteHead(file);
    WritePositions(file, cartonCount);
    std::fprintf(file, "<source id=\"n\"><float_array id=\"na\" count=\"18\">");
    for (const auto& normal : kNormals) {
        std::fprintf(file, "%g %g %g ", normal[0], normal[1], normal[2]);
    }
    std::fprintf(
        file, "</float_array><technique_common><accessor source=\"#na\" count=\"6\" stride=\"3\"/>"
              "</technique_common></source>\n<source id=\"t\"><float_array id=\"ta\" count=\"8\">0 0 1 0 1 1 "
              "0 1</float_array><technique_common><accessor source=\"#ta\" count=\"4\" stride=\"2\"/>"
              "</technique_common></source>\n<vertices id=\"v\"><input semantic=\"POSITION\" "
              "source=\"#p\"/></vertices>\n");
    std::fprintf(file,
                 "<polylist material=\"board\" count=\"%u\"><input semantic=\"VERTEX\" source=\"#v\" "
                 "offset=\"0\"/><input semantic=\"NORMAL\" source=\"#n\" offset=\"1\"/><input "
                 "semantic=\"TEXCOORD\" source=\"#t\" offset=\"2\" set=\"0\"/>\n<vcount>",
                 cartonCount * 6);
    // One entry for each quad, with a line break after every 64th (i = 63, 127 and so on) to keep
    // lines short.
    for (unsigned i = 0; i < cartonCount * 6; ++i) {
        std::fputs(i % 64 == 63 ? "4\n" : "4 ", file);
    }
    std::fputs("</vcount>\n<p>", file);
    for (unsigned c = 0; c < cartonCount; ++c) {
        for (int face = 0; face < 6; ++face) {
            for (int k = 0; k < 4; ++k) {
                // Only the position index moves on with the carton; the normal and texture indices
                // restart because those sources are shared. Carton 2, face 1, k 2 picks corner 7
                // and writes "23 1 2".
                std::fprintf(file, "%u %d %d ", c * 8 + static_cast<unsigned>(kFaces[face][k]), face, k);
            }
        }
        std::fputc('\n', file);
    }
    std::fputs("</p></polylist>\n", file);
    return WriteTailAndClose(file);
}

// Repeats normals and texture coordinates for each carton instead of sharing them, so all three
// indices advance from carton to carton.
bool WriteColladaCartonTrianglesDocument(const std::string& path, unsigned cartonCount)
{
    FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        return false;
    }
    WriteHead(file);
    WritePositions(file, cartonCount);
    std::fprintf(file, "<source id=\"n\"><float_array id=\"na\" count=\"%u\">", cartonCount * 18);
    for (unsigned c = 0; c < cartonCount; ++c) {
        for (const auto& normal : kNormals) {
            std::fprintf(file, "%g %g %g ", normal[0], normal[1], normal[2]);
        }
        std::fputc('\n', file);
    }
    std::fprintf(file,
                 "</float_array><technique_common><accessor source=\"#na\" count=\"%u\" stride=\"3\">"
                 "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" "
                 "type=\"float\"/></accessor></technique_common></source>\n",
                 cartonCount * 6);
    std::fprintf(file, "<source id=\"t\"><float_array id=\"ta\" count=\"%u\">", cartonCount * 8);
    for (unsigned c = 0; c < cartonCount; ++c) {
        std::fputs("0 0 1 0 1 1 0 1\n", file);
    }
    std::fprintf(file,
                 "</float_array><technique_common><accessor source=\"#ta\" count=\"%u\" stride=\"2\">"
                 "<param name=\"S\" type=\"float\"/><param name=\"T\" type=\"float\"/></accessor>"
                 "</technique_common></source>\n<vertices id=\"v\"><input semantic=\"POSITION\" "
                 "source=\"#p\"/></vertices>\n",
                 cartonCount * 4);
    // Each quad as two triangles (corners 0 1 2 and 0 2 3).
    const int kTriangleCorners[6] = {0, 1, 2, 0, 2, 3};
    for (unsigned c = 0; c < cartonCount; ++c) {
        // The count of 12 is 6 faces of two triangles, which the loops below must match with 36
        // index triples.
        std::fputs("<triangles material=\"board\" count=\"12\"><input semantic=\"VERTEX\" source=\"#v\" "
                   "offset=\"0\"/><input semantic=\"NORMAL\" source=\"#n\" offset=\"1\"/><input "
                   "semantic=\"TEXCOORD\" source=\"#t\" offset=\"2\" set=\"0\"/><p>",
                   file);
        for (int face = 0; face < 6; ++face) {
            for (int k : kTriangleCorners) {
                // k selects both the corner within the face and its texture coordinate. Carton 2,
                // face 1, k 2 writes "23 13 10": 16 + 7, 12 + 1 and 8 + 2.
                std::fprintf(file, "%u %u %u ", c * 8 + static_cast<unsigned>(kFaces[face][k]),
                             c * 6 + unsigned(face), c * 4 + unsigned(k));
            }
        }
        std::fputs("</p></triangles>\n", file);
    }
    return WriteTailAndClose(file);
}

}  // namespace OrvalisSDK
