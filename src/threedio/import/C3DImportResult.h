#pragma once

#include <string>

namespace OrvalisSDK {

// What an import answers: a code and, for malformed OBJ content, the line (from 1).
struct C3DImportResult {
    enum {
        IMPORT_OK = 0,
        IMPORT_OUT_OF_MEMORY = 1,
        IMPORT_NOT_OPEN = 2,
        IMPORT_MALFORMED = 3,
        IMPORT_INVALID_REQUEST = 4,
        IMPORT_NO_IMPORTER = 5,
        IMPORT_TEMP_FOLDER = 9,
    };
    C3DImportResult() = default;
    C3DImportResult(int resultCode, int resultLine) : code(resultCode), line(resultLine) {}

    int code = IMPORT_OK;
    int line = 0;
    // Why the import failed, in words, where more is known than the code says (empty otherwise).
    std::string reason;
};

}  // namespace OrvalisSDK
