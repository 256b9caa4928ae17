#pragma once

#include <vector>

namespace OrvalisSDK {

class C3DImportFactory;
class CFormatImporter;

// One registered format: how to make its importer (null when it is not built in), and what
// its description lists in that case.
struct CFormatImporterSlot {
    CFormatImporter* (*create)(C3DImportFactory* factory);
    const char* extensions[4];
    unsigned dispatchMode;
};

// The formats in registry order: OBJ, Zel, COLLADA.
const std::vector<CFormatImporterSlot>& FormatImporterSlots();

// Made by the COLLADA importer's own sources.
CFormatImporter* CreateColladaFormatImporter(C3DImportFactory* factory);

}  // namespace OrvalisSDK
