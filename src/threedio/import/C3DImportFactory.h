#pragma once
// The one entry to the import layer: every object of the layer is made and destroyed through
// a factory, by whoever asked for it. Destroy operations accept null.

#include <cstdint>

namespace OrvalisSDK {

class C3DDataSink;
class C3DDataSource;
class C3DFileDataSink;
class C3DFileDataSource;
class C3DStringBufferSource;
class C3DStringBufferSink;
class C3DTaggedTypeVariant;
class C3DTagValueTree;
class C3DTagValueTreeConverter;
class C3DCommonMaterial;
class C3DCustomMaterial;
class C3DCamera;
class C3DImagePool;
class C3DImageWrapper;
class C3DImport;
class C3DTagValueTreeResultSet;
class C3DTagValueTreeConstResultSet;

// The objects every part of the layer makes.
class C3DCommonFactory {
public:
    virtual ~C3DCommonFactory() = default;
    virtual C3DFileDataSink* CreateFileDataSink(const char* path) = 0;
    virtual void DestroyFileDataSink(C3DFileDataSink* sink) = 0;
    // Opened at once; a file source made here is the top-level model: the files it names
    // must lie in its folder.
    virtual C3DFileDataSource* CreateFileDataSource(const char* path) = 0;
    virtual void DestroyFileDataSource(C3DFileDataSource* source) = 0;
    virtual C3DStringBufferSource* CreateStringBufferSource(const void* data, std::uint64_t length) = 0;
    virtual void DestroyStringBufferSource(C3DStringBufferSource* source) = 0;
    virtual C3DStringBufferSink* CreateStringBufferSink() = 0;
    virtual void DestroyStringBufferSink(C3DStringBufferSink* sink) = 0;
    virtual C3DTaggedTypeVariant* CreateTaggedTypeVariant() = 0;
    virtual void DestroyTaggedTypeVariant(C3DTaggedTypeVariant* value) = 0;
    virtual C3DTagValueTree* CreateTagValueTree() = 0;
    // Destroys the tree with its children and its following siblings.
    virtual void DestroyTagValueTree(C3DTagValueTree* tree) = 0;
    virtual C3DTagValueTreeConverter* CreateTagValueTreeConverter() = 0;
    virtual void DestroyTagValueTreeConverter(C3DTagValueTreeConverter* converter) = 0;
    virtual C3DCommonMaterial* CreateCommonMaterial() = 0;
    virtual void DestroyCommonMaterial(C3DCommonMaterial* material) = 0;
    virtual C3DCustomMaterial* CreateCustomMaterial() = 0;
    virtual void DestroyCustomMaterial(C3DCustomMaterial* material) = 0;
    virtual C3DCamera* CreateCamera() = 0;
    virtual void DestroyCamera(C3DCamera* camera) = 0;
    // The pool uses the wrapper, which stays the caller's.
    virtual C3DImagePool* CreateImagePool(C3DImageWrapper* wrapper) = 0;
    virtual void DestroyImagePool(C3DImagePool* pool) = 0;
};

class C3DImportFactory : public C3DCommonFactory {
public:
    static constexpr int kInterfaceVersion = 4;

    // Callers refuse a factory that does not answer kInterfaceVersion.
    virtual int GetInterfaceVersion() const = 0;
    // A registry with the three formats registered.
    virtual C3DImport* CreateImport() = 0;
    virtual void DestroyImport(C3DImport* import) = 0;
    virtual C3DTagValueTreeResultSet* CreateResultSet() = 0;
    virtual void DestroyResultSet(C3DTagValueTreeResultSet* set) = 0;
    virtual C3DTagValueTreeConstResultSet* CreateConstResultSet() = 0;
    virtual void DestroyConstResultSet(C3DTagValueTreeConstResultSet* set) = 0;
};

// A new factory; the caller deletes it.
C3DImportFactory* CreateImportFactory();

}  // namespace OrvalisSDK
