#pragma once

#include <string>

namespace OrvalisSDK {

// Writes a COLLADA document of cartonCount closed boxes into path: one mesh of quads given as a
// <polylist> with positions, normals and texture coordinates (12 triangles a carton), one node.
// False when the file cannot be written.
bool WriteColladaCartonDocument(const std::string& path, unsigned cartonCount);

// Writes the same cartons the way independent exporters often do: one mesh with separate
// position, normal and texture coordinate sources (8, 6 and 4 values a carton, each indexed on
// its own) and one <triangles> element a carton (12 triangles). False when the file cannot be
// written.
bool WriteColladaCartonTrianglesDocument(const std::string& path, unsigned cartonCount);

}  // namespace OrvalisSDK
