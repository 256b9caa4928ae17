#include "threedio/import/FormatImporterSlots.h"

namespace OrvalisSDK {

// Until the COLLADA importer is built in, its format is listed and its imports answer
// "no importer" (result 5).
CFormatImporter* CreateColladaFormatImporter(C3DImportFactory*)
{
    return nullptr;
}

}  // namespace OrvalisSDK
