/*
 * Pairs each Create method, which allocates one concrete object with new and hands it out as a raw
 * pointer, with a Destroy method that deletes it. No list of the made objects is kept, so the
 * caller owns each one and must give it back once. File sources and sinks, trees, common and
 * custom materials and imports receive a pointer to this factory, which therefore has to stay
 * alive as long as they may use it. The other kinds are built without it. Destroying null does
 * nothing, since delete accepts null.
 */
#include "threedio/import/C3DImportFactoryImpl.h"

#include "threedio/import/C3DImport.h"
#include "threedio/io/C3DFileDataSink.h"
#include "threedio/io/C3DFileDataSource.h"
#include "threedio/io/C3DStringBufferSink.h"
#include "threedio/io/C3DStringBufferSource.h"
#include "threedio/materials/C3DCameraImpl.h"
#include "threedio/materials/C3DCommonMaterialImpl.h"
#include "threedio/materials/C3DCustomMaterialImpl.h"
#include "threedio/materials/C3DImagePoolImpl.h"
#include "threedio/values/C3DTagValueTreeConstResultSetImpl.h"
#include "threedio/values/C3DTagValueTreeConverterImpl.h"
#include "threedio/values/C3DTagValueTreeImpl.h"
#include "threedio/values/C3DTagValueTreeResultSetImpl.h"
#include "threedio/values/C3DTaggedTypeVariantImpl.h"

namespace OrvalisSDK {

// Each call allocates another factory and keeps no reference to it, so the caller holds the only
// pointer.
C3DImportFactory* CreateImportFactory()
{
    return new C3DImportFactoryImpl;
}

C3DFileDataSink* C3DImportFactoryImpl::CreateFileDataSink(const char* path)
{
    // The pointer comes back even when the file could not be opened; callers learn that from
    // IsOpen, not from a null result.
    return new C3DFileDataSink(path, this);
}
void C3DImportFactoryImpl::DestroyFileDataSink(C3DFileDataSink* sink)
{
    // The sink's destructor closes the file, so a separate Close call is optional.
    delete sink;
}

C3DFileDataSource* C3DImportFactoryImpl::CreateFileDataSource(const char* path)
{
    // This constructor treats the path as a top-level model, so the file's own folder becomes the
    // limit for the names it opens.
    return new C3DFileDataSource(path, this);
}
void C3DImportFactoryImpl::DestroyFileDataSource(C3DFileDataSource* source)
{
    delete source;
}

C3DStringBufferSource* C3DImportFactoryImpl::CreateStringBufferSource(const void* data, std::uint64_t length)
{
    // The source copies the bytes, so the caller may free data right after this returns.
    return new C3DStringBufferSource(data, length);
}
void C3DImportFactoryImpl::DestroyStringBufferSource(C3DStringBufferSource* source)
{
    delete source;
}

C3DStringBufferSink* C3DImportFactoryImpl::CreateStringBufferSink()
{
    return new C3DStringBufferSink;
}
void C3DImportFactoryImpl::DestroyStringBufferSink(C3DStringBufferSink* sink)
{
    delete sink;
}

C3DTaggedTypeVariant* C3DImportFactoryImpl::CreateTaggedTypeVariant()
{
    return new C3DTaggedTypeVariantImpl;
}
void C3DImportFactoryImpl::DestroyTaggedTypeVariant(C3DTaggedTypeVariant* value)
{
    // The static type here is the interface, so its destructor has to be virtual for the
    // implementation's destructor to run.
    delete value;
}

C3DTagValueTree* C3DImportFactoryImpl::CreateTagValueTree()
{
    return new C3DTagValueTreeImpl(this);
}
void C3DImportFactoryImpl::DestroyTagValueTree(C3DTagValueTree* tree)
{
    delete tree;
}

C3DTagValueTreeConverter* C3DImportFactoryImpl::CreateTagValueTreeConverter()
{
    return new C3DTagValueTreeConverterImpl;
}
void C3DImportFactoryImpl::DestroyTagValueTreeConverter(C3DTagValueTreeConverter* converter)
{
    delete converter;
}

C3DCommonMaterial* C3DImportFactoryImpl::CreateCommonMaterial()
{
    return new C3DCommonMaterialImpl(this);
}
void C3DImportFactoryImpl::DestroyCommonMaterial(C3DCommonMaterial* material)
{
    delete material;
}

C3DCustomMaterial* C3DImportFactoryImpl::CreateCustomMaterial()
{
    return new C3DCustomMaterialImpl(this);
}
void C3DImportFactoryImpl::DestroyCustomMaterial(C3DCustomMaterial* material)
{
    delete material;
}

C3DCamera* C3DImportFactoryImpl::CreateCamera()
{
    return new C3DCameraImpl;
}
void C3DImportFactoryImpl::DestroyCamera(C3DCamera* camera)
{
    delete camera;
}

C3DImagePool* C3DImportFactoryImpl::CreateImagePool(C3DImageWrapper* wrapper)
{
    // The pool gets the caller's wrapper instead of this factory.
    return new C3DImagePoolImpl(wrapper);
}
void C3DImportFactoryImpl::DestroyImagePool(C3DImagePool* pool)
{
    delete pool;
}

C3DImport* C3DImportFactoryImpl::CreateImport()
{
    return new C3DImport(this);
}
void C3DImportFactoryImpl::DestroyImport(C3DImport* import)
{
    delete import;
}

C3DTagValueTreeResultSet* C3DImportFactoryImpl::CreateResultSet()
{
    return new C3DTagValueTreeResultSetImpl;
}
void C3DImportFactoryImpl::DestroyResultSet(C3DTagValueTreeResultSet* set)
{
    delete set;
}

C3DTagValueTreeConstResultSet* C3DImportFactoryImpl::CreateConstResultSet()
{
    return new C3DTagValueTreeConstResultSetImpl;
}
void C3DImportFactoryImpl::DestroyConstResultSet(C3DTagValueTreeConstResultSet* set)
{
    delete set;
}

}  // namespace OrvalisSDK
