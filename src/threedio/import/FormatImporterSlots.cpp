/*
 * Builds the table that pairs each format's creation function with the extensions and dispatch
 * mode to list when no importer is made.
 */
#include "threedio/import/FormatImporterSlots.h"

#include "threedio/import/C3DImportFactory.h"
#include "threedio/obj/CObjFormatImporter.h"
#include "threedio/zel/CZelFormatImporter.h"

namespace OrvalisSDK {

namespace {

CFormatImporter* CreateObj(C3DImportFactory* factory)
{
    return new CObjFormatImporter(factory);
}
CFormatImporter* CreateZel(C3DImportFactory* factory)
{
    return new CZelFormatImporter(factory);
}

}  // namespace

const std::vector<CFormatImporterSlot>& FormatImporterSlots()
{
    // Built once, on the first call. Unused extension places are null: "dae", "zae" leaves two.
    static const std::vector<CFormatImporterSlot> slots{
        {CreateObj, {"obj"}, 7},
        {CreateZel, {"zel"}, 7},
        {CreateColladaFormatImporter, {"dae", "zae"}, 7},
    };
    return slots;
}

}  // namespace OrvalisSDK
