/*
 * Declares the concrete factory that callers use through the C3DImportFactory interface. Its
 * methods come in Create and Destroy pairs, and an object goes back through the Destroy method of
 * its own kind. With no fields of its own, the factory does not count or track what is still in
 * use, so destroying it releases none of the objects it made.
 */
#pragma once

#include "threedio/import/C3DImportFactory.h"

namespace OrvalisSDK {

// Holds no state; every object it makes is bound to it.
class C3DImportFactoryImpl : public C3DImportFactory {
public:
    C3DFileDataSink* CreateFileDataSink(const char* path) override;
    // File sinks also arrive here from their own ReleaseRelative when they were given a factory.
    void DestroyFileDataSink(C3DFileDataSink* sink) override;
    C3DFileDataSource* CreateFileDataSource(const char* path) override;
    // Besides sources from CreateFileDataSource, this receives those a file source opened for a
    // named file, so it has to remain a plain delete.
    void DestroyFileDataSource(C3DFileDataSource* source) override;
    C3DStringBufferSource* CreateStringBufferSource(const void* data, std::uint64_t length) override;
    void DestroyStringBufferSource(C3DStringBufferSource* source) override;
    C3DStringBufferSink* CreateStringBufferSink() override;
    void DestroyStringBufferSink(C3DStringBufferSink* sink) override;
    C3DTaggedTypeVariant* CreateTaggedTypeVariant() override;
    void DestroyTaggedTypeVariant(C3DTaggedTypeVariant* value) override;
    C3DTagValueTree* CreateTagValueTree() override;
    void DestroyTagValueTree(C3DTagValueTree* tree) override;
    C3DTagValueTreeConverter* CreateTagValueTreeConverter() override;
    void DestroyTagValueTreeConverter(C3DTagValueTreeConverter* converter) override;
    C3DCommonMaterial* CreateCommonMaterial() override;
    void DestroyCommonMaterial(C3DCommonMaterial* material) override;
    C3DCustomMaterial* CreateCustomMaterial() override;
    void DestroyCustomMaterial(C3DCustomMaterial* material) override;
    C3DCamera* CreateCamera() override;
    void DestroyCamera(C3DCamera* camera) override;
    C3DImagePool* CreateImagePool(C3DImageWrapper* wrapper) override;
    void DestroyImagePool(C3DImagePool* pool) override;
    // The number comes from the interface header, so this reports the version the implementation
    // was compiled against.
    int GetInterfaceVersion() const override { return kInterfaceVersion; }
    C3DImport* CreateImport() override;
    void DestroyImport(C3DImport* import) override;
    C3DTagValueTreeResultSet* CreateResultSet() override;
    void DestroyResultSet(C3DTagValueTreeResultSet* set) override;
    C3DTagValueTreeConstResultSet* CreateConstResultSet() override;
    void DestroyConstResultSet(C3DTagValueTreeConstResultSet* set) override;
};

}  // namespace OrvalisSDK
