#pragma once

#include "threedio/C3DNonCopyable.h"
#include "threedio/import/C3DImportResult.h"

#include <memory>

namespace OrvalisSDK {

class C3DDataDispatcher;
class C3DDataSource;
class C3DImagePool;
class C3DImportFactory;
class C3DProgressDispatcher;
class C3DTagValueTree;
class C3DTypeInfo;

// The format registry and import entry: OBJ (id 0), Zel (id 1) and COLLADA (id 2), found by
// file extension. Runs one import at a time on the caller's thread.
class C3DImport : public C3DNonCopyable {
public:
    explicit C3DImport(C3DImportFactory* factory);
    ~C3DImport() override;

    virtual int ReservedCount() const { return 0; }
    virtual bool ReservedCheck() const { return false; }
    // Runs the format's importer from source into receiver, through a caching dispatcher when
    // the receiver asks for another vertex form than the importer produces. The receiver stays
    // the caller's; pool and progress may be null.
    virtual C3DImportResult Import(C3DDataSource* source, const C3DTypeInfo* format,
                                   const C3DTagValueTree* options, C3DDataDispatcher* receiver,
                                   C3DImagePool* pool, C3DProgressDispatcher* progress);
    virtual void GetDefaultOptions(C3DTagValueTree* options, const C3DTypeInfo* format);
    virtual unsigned NumFormats() const;
    // By extension without the dot, without regard to case; null when none reads it.
    virtual const C3DTypeInfo* FindFormat(const char* extension) const;
    virtual const C3DTypeInfo* GetFormat(unsigned index) const;

private:
    struct CImpl;
    // A format of this registry (not merely one with a valid id), or -1.
    int IndexOf(const C3DTypeInfo* format) const;
    std::unique_ptr<CImpl> m_impl;
};

}  // namespace OrvalisSDK
