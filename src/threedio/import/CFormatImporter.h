#pragma once

#include "threedio/import/C3DImportResult.h"

namespace OrvalisSDK {

class C3DDataDispatcher;
class C3DDataSource;
class C3DImagePool;
class C3DProgressDispatcher;
class C3DTagValueTree;
class C3DTypeInfo;

// One file format's importer. Keeps per-import state in its fields: one import at a time.
class CFormatImporter {
public:
    virtual ~CFormatImporter() = default;
    // Adds the extensions the importer reads and sets the dispatch mode it produces.
    virtual void FillTypeInfo(C3DTypeInfo* info) = 0;
    // Adds the option keys the importer reads, with their defaults.
    virtual void GetDefaultOptions(C3DTagValueTree* options) = 0;
    virtual C3DImportResult Import(C3DDataSource* source, const C3DTagValueTree* options,
                                   C3DDataDispatcher* receiver, C3DImagePool* pool,
                                   C3DProgressDispatcher* progress) = 0;
};

}  // namespace OrvalisSDK
