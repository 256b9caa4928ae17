/*
 * Builds a fixed table of formats from the slot list and runs imports through it. The constructor
 * gives each format an id equal to its place in the table, and that id is how later calls get from
 * a type info back to its importer. A caller picks a format by extension or index and passes the
 * same pointer to Import, which checks it and then drives the importer into the receiver, directly
 * or through a cache that changes the vertex form.
 */
#include "threedio/import/C3DImport.h"

#include "threedio/events/C3DCachedDispatcher.h"
#include "threedio/events/C3DDataDispatcher.h"
#include "threedio/events/C3DProgressDispatcher.h"
#include "threedio/import/C3DImportFactory.h"
#include "threedio/import/C3DTypeInfo.h"
#include "threedio/import/CFormatImporter.h"
#include "threedio/import/FormatImporterSlots.h"
#include "threedio/io/C3DDataSource.h"

#include <strings.h>
#include <vector>

namespace OrvalisSDK {

struct C3DImport::CImpl {
    C3DImportFactory* factory = nullptr;
    std::vector<std::unique_ptr<C3DTypeInfo>> formats;
    // Parallel to formats; null where a format's importer is not built in.
    std::vector<std::unique_ptr<CFormatImporter>> importers;
};

C3DImport::C3DImport(C3DImportFactory* factory) : m_impl(new CImpl)
{
    m_impl->factory = factory;
    for (const CFormatImporterSlot& slot : FormatImporterSlots()) {
        std::unique_ptr<C3DTypeInfo> info(new C3DTypeInfo);
        std::unique_ptr<CFormatImporter> importer(slot.create(factory));
        if (importer) {
            importer->FillTypeInfo(info.get());
        } else {
            // The format is listed even where its importer is not built in.
            for (const char* extension : slot.extensions)
                if (extension)
                    info->AddExtension(extension);
            info->SetDispatchMode(slot.dispatchMode);
        }
        // Taken before the push, so the id is the index both vectors are about to use: 0 for the
        // first slot, 1 for the next.
        info->SetId(int(m_impl->formats.size()));
        m_impl->formats.push_back(std::move(info));
        m_impl->importers.push_back(std::move(importer));
    }
}

// Defaulted here, where CImpl is complete, because unique_ptr must see the whole type to delete
// it.
C3DImport::~C3DImport() = default;

int C3DImport::IndexOf(const C3DTypeInfo* format) const
{
    if (!format)
        return -1;
    // The id alone is not enough: another registry's type info can carry id 1 too, so the address
    // must also match the entry stored there.
    const int id = format->GetId();
    if (id < 0 || std::size_t(id) >= m_impl->formats.size() ||
        m_impl->formats[std::size_t(id)].get() != format)
        return -1;
    return id;
}

C3DImportResult C3DImport::Import(C3DDataSource* source, const C3DTypeInfo* format,
                                  const C3DTagValueTree* options, C3DDataDispatcher* receiver,
                                  C3DImagePool* pool, C3DProgressDispatcher* progress)
{
    const int id = IndexOf(format);
    if (id < 0 || !source || !receiver)
        return {C3DImportResult::IMPORT_INVALID_REQUEST, 0};
    if (!source->IsOpen())
        return {C3DImportResult::IMPORT_NOT_OPEN, 0};
    CFormatImporter* importer = m_impl->importers[std::size_t(id)].get();
    if (!importer)
        return {C3DImportResult::IMPORT_NO_IMPORTER, 0};
    std::unique_ptr<C3DCachedDispatcher> cache;
    C3DDataDispatcher* target = receiver;
    // Equal modes go straight to the receiver; any difference, such as 7 against 0, puts the cache
    // between. The false leaves the receiver undeleted when the cache goes.
    if (format->GetDispatchMode() != receiver->GetDispatchMode()) {
        cache.reset(new C3DCachedDispatcher(receiver, format->GetDispatchMode(), false));
        target = cache.get();
    }
    const C3DImportResult result = importer->Import(source, options, target, pool, progress);
    // The cache points at the receiver, so it is destroyed before control returns to the caller,
    // who owns the receiver.
    cache.reset();
    // Reached after a failed import as well, but not after the early returns above.
    if (progress)
        progress->End();
    return result;
}

void C3DImport::GetDefaultOptions(C3DTagValueTree* options, const C3DTypeInfo* format)
{
    const int id = format ? format->GetId() : -1;
    if (id >= 0 && std::size_t(id) < m_impl->importers.size() && m_impl->importers[std::size_t(id)] &&
        options)
        m_impl->importers[std::size_t(id)]->GetDefaultOptions(options);
}

unsigned C3DImport::NumFormats() const
{
    return unsigned(m_impl->formats.size());
}

const C3DTypeInfo* C3DImport::FindFormat(const char* extension) const
{
    if (!extension)
        return nullptr;
    // Searched in id order, so the lowest id wins if two formats list the same extension.
    for (const auto& format : m_impl->formats) {
        char buffer[64];
        for (unsigned i = 0; format->GetExtension(buffer, sizeof buffer, i); ++i)
            if (strcasecmp(buffer, extension) == 0)
                return format.get();
    }
    return nullptr;
}

const C3DTypeInfo* C3DImport::GetFormat(unsigned index) const
{
    return index < m_impl->formats.size() ? m_impl->formats[index].get() : nullptr;
}

}  // namespace OrvalisSDK
