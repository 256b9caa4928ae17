#include "threedio/zel/CZelFormatImporter.h"

#include "threedio/events/C3DDataDispatcher.h"
#include "threedio/import/C3DImportFactory.h"
#include "threedio/import/C3DTypeInfo.h"
#include "threedio/io/C3DDataSource.h"
#include "threedio/io/TextUtilities.h"
#include "threedio/obj/CObjFormatImporter.h"
#include "threedio/values/C3DTagValueTree.h"
#include "threedio/values/C3DTagValueTreeConverter.h"
#include "threedio/values/C3DTaggedTypeVariant.h"
#include "threedio/values/CScopedTagValueTree.h"
#include "threedio/zel/CZelCompDataSource.h"
#include "threedio/zel/CZelDataSource.h"
#include "threedio/zel/CZelDispatcher.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

namespace OrvalisSDK {

namespace {

const char kFormatName[] = "Tarvik Object Crypt";
const char kCollectionName[] = "Vendrik Crypt";
const char kNoMaterial[] = "__none__";

// Raised inside the importer for any broken part of the container; becomes result 3.
struct CZelFormatError : std::runtime_error {
    CZelFormatError() : std::runtime_error("malformed container") {}
};

// The smallest entry record: kind, an empty name, offset and stored size.
constexpr std::uint64_t kMinRecordBytes = 16;
// Names longer than this are no entry name.
constexpr std::uint32_t kMaxStringBytes = 1u << 20;
// zlib cannot inflate more than about 1032 bytes per compressed byte.
constexpr std::uint64_t kMaxInflateRatio = 1032;

}  // namespace

CZelFormatImporter::CZelFormatImporter(C3DCommonFactory* factory) : m_factory(factory) {}

void CZelFormatImporter::FillTypeInfo(C3DTypeInfo* info)
{
    info->AddExtension("zel");
    info->SetDispatchMode(C3DDataDispatcher::DISPATCH_ALL_INDEXED);
}

void CZelFormatImporter::GetDefaultOptions(C3DTagValueTree*) {}

C3DImportResult CZelFormatImporter::Import(C3DDataSource* source, const C3DTagValueTree*,
                                           C3DDataDispatcher* receiver, C3DImagePool* pool,
                                           C3DProgressDispatcher* progress)
{
    m_receiver = receiver;
    m_progress = progress;
    m_container = source;
    m_pool = pool;
    m_entries.clear();
    m_frontMaterial = kNoMaterial;
    m_backMaterial = kNoMaterial;
    if (!receiver)
        return {C3DImportResult::IMPORT_INVALID_REQUEST, 0};
    if (!source || !source->IsOpen())
        return {C3DImportResult::IMPORT_NOT_OPEN, 0};
    C3DImportResult result;
    try {
        result = ReadContainer();
    } catch (const std::exception&) {
        result = {C3DImportResult::IMPORT_MALFORMED, 0};
    }
    m_entries.clear();
    m_container = nullptr;
    m_info = m_objFiles = m_currentObjFile = nullptr;
    return result;
}

void CZelFormatImporter::ReadExact(void* buffer, std::uint64_t count)
{
    if (count == 0)
        return;
    if (m_container->Read(buffer, count) != std::int64_t(count))
        throw CZelFormatError();
}

std::uint32_t CZelFormatImporter::ReadUInt32()
{
    unsigned char bytes[4];
    ReadExact(bytes, 4);
    return HostOrder32(std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                       std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24);
}

bool CZelFormatImporter::ReadFlag()
{
    unsigned char flag = 0;
    ReadExact(&flag, 1);
    return flag != 0;
}

std::string CZelFormatImporter::ReadString()
{
    const std::uint32_t length = ReadUInt32();
    const std::uint64_t left = m_container->Size() - std::min(m_container->Size(), m_container->Tell());
    if (length > kMaxStringBytes || length > left)
        throw CZelFormatError();
    std::string text(length, '\0');
    ReadExact(&text[0], length);
    return text;
}

void CZelFormatImporter::ReadDirectory()
{
    const std::uint64_t containerSize = m_container->Size();
    const std::uint32_t count = ReadUInt32();
    const std::uint64_t left = containerSize - std::min(containerSize, m_container->Tell());
    if (std::uint64_t(count) * kMinRecordBytes > left)
        throw CZelFormatError();
    for (std::uint32_t i = 0; i < count; ++i) {
        CEntry entry;
        const std::uint32_t kind = ReadUInt32();
        if (kind != 1 && kind != 2)
            throw CZelFormatError();
        entry.name = ReadString();
        std::uint32_t rawSize = 0;
        if (kind == 2) {
            entry.compressed = ReadFlag();
            rawSize = ReadUInt32();
        }
        entry.offset = ReadUInt32();
        entry.storedSize = ReadUInt32();
        entry.rawSize = entry.compressed ? rawSize : entry.storedSize;
        // Every entry lies inside the container, and no entry inflates past what zlib can
        // produce from its bytes or past the cap.
        if (entry.offset > containerSize || entry.storedSize > containerSize - entry.offset)
            throw CZelFormatError();
        if (entry.compressed && (entry.storedSize < 4 || entry.rawSize > kMaxRawSize ||
                                 entry.rawSize > (entry.storedSize - 4) * kMaxInflateRatio + 64))
            throw CZelFormatError();
        m_entries.emplace(entry.name, entry);  // the first record of a name counts
    }
}

C3DImportResult CZelFormatImporter::ReadContainer()
{
    if (!m_container->Seek(0))
        throw CZelFormatError();
    if (ReadString() != kFormatName || ReadUInt32() != 1 || ReadFlag() || ReadString() != kCollectionName ||
        ReadUInt32() != 1)
        throw CZelFormatError();
    ReadDirectory();

    CScopedTagValueTree tree(m_factory);
    ParseInfoXml(tree.Get());
    C3DTagValueTree* objFiles = tree->FindDeep("objfiles");
    C3DTagValueTree* objFile = objFiles ? objFiles->FindChild("objfile") : nullptr;
    if (!objFile)
        return {C3DImportResult::IMPORT_MALFORMED, 0};

    m_info = tree.Get();
    m_objFiles = objFiles;
    m_receiver->BeginImport();
    unsigned imported = 0;
    for (; objFile; objFile = objFile->FindNextSibling("objfile")) {
        m_currentObjFile = objFile;
        C3DTagValueTree* fileName = objFile->FindChild("filename");
        if (!fileName)
            continue;
        if (C3DTagValueTree* area = objFile->FindChild("printable_area")) {
            if (C3DTagValueTree* front = area->FindChild("frontmaterial"))
                m_frontMaterial = front->GetValue()->GetText() ? front->GetValue()->GetText() : "";
            if (C3DTagValueTree* back = area->FindChild("backmaterial"))
                m_backMaterial = back->GetValue()->GetText() ? back->GetValue()->GetText() : "";
        }
        const char* name = fileName->GetValue()->GetText();
        std::unique_ptr<C3DDataSource> entry(name ? OpenEntry(name) : nullptr);
        // An entry that does not open (one that does not inflate) is skipped, so the outer
        // stream never sees an object end that no object begin preceded.
        if (!entry || !entry->IsOpen())
            continue;
        CScopedTagValueTree options(m_factory);
        CZelDispatcher dispatcher(m_receiver, this);
        CObjFormatImporter importer(m_factory);
        const C3DImportResult objResult =
            importer.Import(entry.get(), options.Get(), &dispatcher, m_pool, m_progress);
        if (objResult.code == C3DImportResult::IMPORT_OK)
            ++imported;
    }
    m_info = m_objFiles = m_currentObjFile = nullptr;
    tree->GetValue()->Set("type", "EndImport");
    m_receiver->EndImport(tree.Get());
    return {imported > 0 ? C3DImportResult::IMPORT_OK : C3DImportResult::IMPORT_MALFORMED, 0};
}

void CZelFormatImporter::ParseInfoXml(C3DTagValueTree* tree)
{
    std::unique_ptr<C3DDataSource> info(OpenEntry("info.xml"));
    if (!info || !tree)
        return;
    C3DTagValueTreeConverter* converter = m_factory->CreateTagValueTreeConverter();
    converter->ReadXml(info.get(), tree);
    m_factory->DestroyTagValueTreeConverter(converter);
}

void CZelFormatImporter::CopyInfoInto(C3DTagValueTree* tree) const
{
    if (!tree || !m_info)
        return;
    // Node by node with a list of its own, so a deeply nested description needs no deep stack.
    std::vector<std::pair<const C3DTagValueTree*, C3DTagValueTree*>> pending{{m_info, tree}};
    while (!pending.empty()) {
        const auto [from, to] = pending.back();
        pending.pop_back();
        const unsigned count = from->NumChildren();
        for (unsigned i = 0; i < count; ++i) {
            const C3DTagValueTree* child = from->ChildAt(i);
            const char* name = child->GetValue()->GetName();
            if (from == m_objFiles && child != m_currentObjFile && name && std::strcmp(name, "objfile") == 0)
                continue;
            C3DTagValueTree* copy = child->Clone();
            to->AddChild(copy);
            if (child->NumChildren() > 0)
                pending.emplace_back(child, copy);
        }
    }
}

C3DDataSource* CZelFormatImporter::OpenEntry(const char* name)
{
    if (!name || !m_container)
        return nullptr;
    const auto found = m_entries.find(name);
    if (found == m_entries.end())
        return nullptr;
    if (found->second.compressed)
        return new CZelCompDataSource(this, m_container, found->second);
    return new CZelDataSource(this, found->second);
}

}  // namespace OrvalisSDK
