#pragma once

#include <string>

namespace OrvalisSDK {

// Writes a COLLADA document of cartonCount closed boxes into path: one mesh of quads given as a
// <polylist> with positions, normals and texture coordinates (12 triangles a carton), one node.
// False when the file cannot be written.
bool WriteColladaCartonDocument(const std::string& path, unsigned cartonCount);

}  // namespace OrvalisSDK
