/*
 * Turns an import's option tree into one request and runs a driver on it. Import reads the options
 * as text, checks them, proves the temporary folder can be written to, splits a node name off the
 * path, and copies the driver's code, reason and line into its result. When the import serves a
 * referenced document, SetNestedContext must be called before Import, because the stored folder,
 * open references and shared record are copied into the request there. The importer keeps no state
 * from one Import to the next beyond that context and the factory pointer.
 */
#include "threedio/collada/CColladaFormatImporter.h"

#include "threedio/collada/CColladaPimpl.h"
#include "threedio/collada/ColladaTreeText.h"
#include "threedio/events/C3DDataDispatcher.h"
#include "threedio/import/C3DImportFactory.h"
#include "threedio/import/C3DTypeInfo.h"
#include "threedio/import/FormatImporterSlots.h"
#include "threedio/io/C3DDataSource.h"
#include "threedio/values/C3DTagValueTree.h"
#include "threedio/values/C3DTaggedTypeVariant.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace OrvalisSDK {

namespace {
// A null tree, a missing option and an option without text all come back as the empty string, so
// callers need a single test for "not given".
std::string OptionText(const C3DTagValueTree* options, const char* name)
{
    const C3DTagValueTree* node = options != nullptr ? options->FindDeep(name) : nullptr;
    const char* text = node != nullptr ? node->GetValue()->GetText() : nullptr;
    return text != nullptr ? std::string(text) : std::string();
}

// 16 numbers separated by white space, else the identity.
CColladaMatrix ParseTransform(const std::string& text)
{
    double values[16];
    const char* p = text.data();
    const char* end = p + text.size();
    int count = 0;
    while (true) {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')) {
            ++p;
        }
        if (p >= end) {
            break;
        }
        // std::from_chars takes a minus sign but no leading plus, so the plus is stepped over
        // here.
        if (*p == '+') {
            ++p;
        }
        double value = 0.0;
        const std::from_chars_result parsed = std::from_chars(p, end, value);
        // The count is tested before the store, so a 17th number yields the identity instead of
        // writing past the array. Text that is not a number, as in "1 0 x", ends the same way.
        if (parsed.ec != std::errc() || count == 16) {
            return CColladaMatrix();
        }
        values[count++] = value;
        p = parsed.ptr;
    }
    return count == 16 ? CColladaMatrix(values) : CColladaMatrix();
}

// Whether files can be made and removed in the folder.
bool FolderWritable(const std::string& folder)
{
    // mkstemp replaces the six X's in place with a unique ending, so afterwards the string holds
    // the real name that unlink needs.
    std::string name = folder + "/_quort_tmpXXXXXX";
    const int descriptor = mkstemp(name.data());
    if (descriptor < 0) {
        return false;
    }
    close(descriptor);
    // A folder that lets files be made but not removed fails too, since the import has to delete
    // what it unpacks.
    return unlink(name.c_str()) == 0;
}

bool IsFile(const std::string& path)
{
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file counts as a file, while a folder
    // does not.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
}  // namespace

CFormatImporter* CreateColladaFormatImporter(C3DImportFactory* factory)
{
    return new CColladaFormatImporter(factory);
}

CColladaFormatImporter::CColladaFormatImporter(C3DImportFactory* factory) : m_factory(factory) {}

void CColladaFormatImporter::FillTypeInfo(C3DTypeInfo* info)
{
    info->AddExtension("dae");
    info->AddExtension("zae");
    info->SetDispatchMode(C3DDataDispatcher::DISPATCH_ALL_INDEXED);
}

// These are the option names Import looks up. The empty fullFileName and tempFolder are
// placeholders the caller has to fill, as Import rejects a request that lacks either.
void CColladaFormatImporter::GetDefaultOptions(C3DTagValueTree* options)
{
    AddTreeText(options, "fullFileName", "");
    AddTreeText(options, "tempFolder", "");
    AddTreeText(options, "startNode", "");
    options->AddNewChild()->GetValue()->Set("unitScaleWantedInMM", 1.0f);
    AddTreeText(options, "upAxisWanted", "y");
    AddTreeText(options, "globalTransform", "");
    AddTreeText(options, "formatExtension", "");
}

void CColladaFormatImporter::SetNestedContext(const std::string& containmentFolder,
                                              const std::vector<std::string>& openReferences,
                                              const std::shared_ptr<ColladaNestedImports>& nestedImports)
{
    m_containmentFolder = containmentFolder;
    m_openReferences = openReferences;
    m_nestedImports = nestedImports;
}

C3DImportResult CColladaFormatImporter::Import(C3DDataSource* source, const C3DTagValueTree* options,
                                               C3DDataDispatcher* receiver, C3DImagePool* pool,
                                               C3DProgressDispatcher* progress)
{
    C3DImportResult result;
    if (source != nullptr && source->IsOpen()) {
        source->Close();  // the document is read by its path
    }
    ColladaImportRequest request;
    const std::string fullFileName = OptionText(options, "fullFileName");
    request.tempFolder = OptionText(options, "tempFolder");
    // Null options also end here, because OptionText then gave two empty strings; that is why the
    // code below may use options without a test.
    if (fullFileName.empty() || request.tempFolder.empty() || receiver == nullptr || m_factory == nullptr) {
        result.code = C3DImportResult::IMPORT_INVALID_REQUEST;
        return result;
    }
    request.startNode = OptionText(options, "startNode");
    const C3DTagValueTree* unit = options->FindDeep("unitScaleWantedInMM");
    request.unitScaleWantedInMM = unit != nullptr ? unit->GetValue()->GetFloat() : 1.0f;
    const std::string axis = OptionText(options, "upAxisWanted");
    // Only the first character counts, so "z" and "z-up" mean the same.
    request.upAxisWanted = axis.empty() ? 'y' : axis[0];
    request.globalTransform = ParseTransform(OptionText(options, "globalTransform"));
    request.formatExtension = OptionText(options, "formatExtension");
    if (!FolderWritable(request.tempFolder)) {
        result.code = C3DImportResult::IMPORT_TEMP_FOLDER;
        return result;
    }
    // A '#' names a start node only after the last folder and only when the whole text is not a
    // file itself, so a '#' in a folder or file name does not cut the path.
    request.path = fullFileName;
    // For "/a#b/car.dae" the last '#' has a slash after it, so the path stays whole.
    // "/a/car.dae#Wheel" becomes the path "/a/car.dae" and the fragment "Wheel", unless a file has
    // that full name.
    const size_t hash = fullFileName.rfind('#');
    if (hash != std::string::npos && fullFileName.find_first_of("/\\", hash) == std::string::npos &&
        !IsFile(fullFileName)) {
        request.path = fullFileName.substr(0, hash);
        request.fragment = fullFileName.substr(hash + 1);
    }
    request.containmentFolder = m_containmentFolder;
    request.openReferences = m_openReferences;
    request.nestedImports = m_nestedImports;
    CColladaPimpl driver(request, m_factory, receiver, pool, progress);
    result.code = driver.ImportDocument();
    result.reason = driver.FailureReason();
    // The line is a size_t in the driver and an int in the result, so it is capped before the
    // cast.
    result.line = static_cast<int>(std::min<size_t>(driver.FailureLine(), INT_MAX));
    return result;
}

}  // namespace OrvalisSDK
