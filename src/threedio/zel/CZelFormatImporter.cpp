#include "threedio/zel/CZelFormatImporter.h"

#include "core/threads/CSharedSetting.h"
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
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <stdexcept>
#include <tuple>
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

std::atomic<std::uint64_t> g_descriptionCopyLimit{1000000};
CSharedSetting<CZelFormatImporter::CopyLimits> g_copyLimits{CZelFormatImporter::CopyLimits()};
CSharedSetting<CZelFormatImporter::InflateLimits> g_inflateLimits{CZelFormatImporter::InflateLimits()};

// The geometry and material text of a model, which the inflate ratio holds.
bool IsModelText(const std::string& name)
{
    const std::string extension = ToLowerCase(GetFileExtension(name.c_str()));
    return extension == "obj" || extension == "mtl";
}

bool IsObjFile(const C3DTagValueTree* node)
{
    const char* name = node->GetValue()->GetName();
    return name && std::strcmp(name, "objfile") == 0;
}

// The nodes below root that every object's copy of the description holds (all but the listings
// under objFiles), counted up to limit + 1.
std::uint64_t CountSharedNodes(const C3DTagValueTree* root, const C3DTagValueTree* objFiles,
                               std::uint64_t limit)
{
    std::uint64_t count = 0;
    std::vector<const C3DTagValueTree*> pending{root};
    while (!pending.empty() && count <= limit) {
        const C3DTagValueTree* node = pending.back();
        pending.pop_back();
        const unsigned children = node->NumChildren();
        for (unsigned i = 0; i < children; ++i) {
            const C3DTagValueTree* child = node->ChildAt(i);
            if (node == objFiles && IsObjFile(child))
                continue;
            ++count;
            pending.push_back(child);
        }
    }
    return count;
}

const char* ChildText(const C3DTagValueTree* parent, const char* name)
{
    const C3DTagValueTree* child = parent->FindChild(name);
    return child ? child->GetValue()->GetText() : nullptr;
}

}  // namespace

void CZelFormatImporter::SetDescriptionCopyLimit(std::uint64_t nodes)
{
    g_descriptionCopyLimit = nodes;
}

std::uint64_t CZelFormatImporter::DescriptionCopyLimit()
{
    return g_descriptionCopyLimit;
}

void CZelFormatImporter::SetCopyLimits(const CopyLimits& limits)
{
    g_copyLimits.Set(limits);
}

CZelFormatImporter::CopyLimits CZelFormatImporter::CurrentCopyLimits()
{
    return g_copyLimits.Get();
}

void CZelFormatImporter::SetInflateLimits(const InflateLimits& limits)
{
    g_inflateLimits.Set(limits);
}

CZelFormatImporter::InflateLimits CZelFormatImporter::CurrentInflateLimits()
{
    return g_inflateLimits.Get();
}

bool CZelFormatImporter::CListing::operator<(const CListing& other) const
{
    return std::tie(entry, front, back) < std::tie(other.entry, other.front, other.back);
}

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
    m_inflated.clear();
    m_entryRefusal.clear();
    m_frontMaterial = kNoMaterial;
    m_backMaterial = kNoMaterial;
    if (!receiver)
        return {C3DImportResult::IMPORT_INVALID_REQUEST, 0};
    if (!source || !source->IsOpen())
        return {C3DImportResult::IMPORT_NOT_OPEN, 0};
    C3DImportResult result;
    try {
        result = ReadContainer();
    } catch (const std::bad_alloc&) {
        // Out of memory, here or in the receiver, is told apart from a broken container.
        result = {C3DImportResult::IMPORT_OUT_OF_MEMORY, 0};
    } catch (const std::exception&) {
        result = {C3DImportResult::IMPORT_MALFORMED, 0};
    }
    m_entries.clear();
    m_inflated.clear();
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
        // Every entry lies inside the container, and no entry claims more than zlib can
        // produce from its bytes (the inflate limits are judged when an entry is opened).
        if (entry.offset > containerSize || entry.storedSize > containerSize - entry.offset)
            throw CZelFormatError();
        if (entry.compressed &&
            (entry.storedSize < 4 || entry.rawSize > (entry.storedSize - 4) * kMaxInflateRatio + 64))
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
    // How often each entry's bytes are listed with the same materials, and whether the objects
    // may each carry the whole description.
    std::map<CListing, unsigned> listed;
    std::uint64_t listings = 0;
    CListing listing{std::string(), m_frontMaterial, m_backMaterial};
    for (const C3DTagValueTree* file = objFile; file; file = file->FindNextSibling("objfile")) {
        ++listings;
        if (ReadListing(file, listing))
            ++listed[CListing{BytesKey(listing.entry), listing.front, listing.back}];
    }
    const std::uint64_t limit = DescriptionCopyLimit();
    const std::uint64_t described = CountSharedNodes(tree.Get(), objFiles, limit);
    m_copyWholeInfo = described == 0 || listings <= limit / described;
    // An entry listed again with the same materials is the same object once more: with a
    // receiver that takes instances it is imported once into a node of its own and that node
    // is placed again for each further listing, so the receiver counts the copies against its
    // budget instead of receiving every copy whole. Any other receiver gets every copy whole,
    // within the copy limits.
    const bool instances = m_receiver->GetHierarchyMode() >= C3DDataDispatcher::HIERARCHY_INSTANCES;
    const CopyLimits limits = CurrentCopyLimits();
    // How often each entry's bytes will be imported whole: every listing without instances,
    // every set of materials with them. All imports after the first are copies.
    std::map<std::string, std::uint64_t> imports;
    for (const auto& entry : listed)
        imports[entry.first.entry] += instances ? 1 : entry.second;
    std::uint64_t copies = 0;
    for (const auto& entry : imports)
        copies += entry.second - 1;
    if (copies > limits.objects)
        return CopyRefusal(limits.objects, "objects");
    std::map<CListing, std::string> placed;
    // The entries imported once already, and the triangles their copies add.
    std::set<std::string> importedOnce;
    std::uint64_t copiedTriangles = 0;
    bool refused = false;
    m_receiver->BeginImport();
    unsigned imported = 0;
    listing = CListing{std::string(), m_frontMaterial, m_backMaterial};
    for (; objFile; objFile = objFile->FindNextSibling("objfile")) {
        m_currentObjFile = objFile;
        const bool named = ReadListing(objFile, listing);
        m_frontMaterial = listing.front;
        m_backMaterial = listing.back;
        if (!named)
            continue;
        std::uint64_t triangles = 0;
        const CListing key{BytesKey(listing.entry), listing.front, listing.back};
        const unsigned times = listed[key];
        if (!instances || times < 2) {
            imported += ImportListing(listing.entry.c_str(), triangles) ? 1 : 0;
        } else {
            const auto found = placed.find(key);
            if (found != placed.end()) {
                CScopedTagValueTree empty(m_factory);
                m_receiver->InstanceNode(found->second.c_str(), empty.Get());
                continue;
            }
            const std::string node = listing.entry + "#" + std::to_string(placed.size() + 1);
            static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            m_receiver->BeginSceneNode(node.c_str(), kIdentity);
            imported += ImportListing(listing.entry.c_str(), triangles) ? 1 : 0;
            CScopedTagValueTree end(m_factory);
            m_receiver->EndSceneNode(end.Get());
            // The same bytes give the same object, also when their import failed part way.
            placed.emplace(key, node);
        }
        if (!m_entryRefusal.empty()) {
            refused = true;
            break;
        }
        if (!importedOnce.insert(key.entry).second)
            continue;
        // The first import tells what each copy adds: all of them are counted now, so a
        // refusal comes before any copy was sent. Compared by division: nothing overflows.
        const std::uint64_t further = imports[key.entry] - 1;
        if (triangles > 0 && further > (limits.triangles - copiedTriangles) / triangles) {
            refused = true;
            break;
        }
        copiedTriangles += further * triangles;
    }
    m_info = m_objFiles = m_currentObjFile = nullptr;
    tree->GetValue()->Set("type", "EndImport");
    // A refused import still ends, so the receiver's stream stays balanced.
    m_receiver->EndImport(tree.Get());
    if (refused && !m_entryRefusal.empty()) {
        C3DImportResult result{C3DImportResult::IMPORT_MALFORMED, 0};
        result.reason = m_entryRefusal;
        return result;
    }
    if (refused)
        return CopyRefusal(limits.triangles, "triangles");
    return {imported > 0 ? C3DImportResult::IMPORT_OK : C3DImportResult::IMPORT_MALFORMED, 0};
}

bool CZelFormatImporter::ReadListing(const C3DTagValueTree* objFile, CListing& listing)
{
    if (!objFile->FindChild("filename"))
        return false;
    if (const C3DTagValueTree* area = objFile->FindChild("printable_area")) {
        if (area->FindChild("frontmaterial")) {
            const char* front = ChildText(area, "frontmaterial");
            listing.front = front ? front : "";
        }
        if (area->FindChild("backmaterial")) {
            const char* back = ChildText(area, "backmaterial");
            listing.back = back ? back : "";
        }
    }
    const char* name = ChildText(objFile, "filename");
    listing.entry = name ? name : "";
    return name != nullptr;
}

C3DImportResult CZelFormatImporter::CopyRefusal(std::uint64_t limit, const char* what)
{
    C3DImportResult result{C3DImportResult::IMPORT_MALFORMED, 0};
    result.reason = "repeated listings multiply the import past " + std::to_string(limit) + " " + what;
    return result;
}

std::string CZelFormatImporter::InflateRefusal(const CEntry& entry)
{
    if (!entry.compressed)
        return std::string();
    const InflateLimits limits = CurrentInflateLimits();
    const std::string start =
        "the container's entry " + entry.name + " inflates to " + std::to_string(entry.rawSize) + " bytes, ";
    if (entry.rawSize > limits.bytes)
        return start + "past the safety limit of " + std::to_string(limits.bytes) + " bytes for one entry";
    // Compared by division: nothing overflows.
    const std::uint64_t stored = std::max<std::uint64_t>(entry.storedSize, 1);
    if (IsModelText(entry.name) && entry.rawSize > limits.ratioFrom && entry.rawSize / stored > limits.ratio)
        return start + std::to_string(entry.rawSize / stored) +
               " times its stored size, past the safety limit of " + std::to_string(limits.ratio) + " times";
    return std::string();
}

std::string CZelFormatImporter::BytesKey(const std::string& name) const
{
    const auto found = m_entries.find(name);
    if (found == m_entries.end())
        return "name:" + name;
    return BytesKey(found->second);
}

std::string CZelFormatImporter::BytesKey(const CEntry& entry)
{
    return std::to_string(entry.offset) + "+" + std::to_string(entry.storedSize) +
           (entry.compressed ? "z" : "");
}

std::string CZelFormatImporter::EntryIdentity(const CEntry& entry) const
{
    const char* path = m_container ? m_container->GetPath() : nullptr;
    if (!path || !*path)
        return std::string();
    // A path holds no zero byte, so no file's path can read as an entry's.
    return std::string(path) + '\0' + BytesKey(entry);
}

CZelFormatImporter::Inflated CZelFormatImporter::InflatedBefore(const CEntry& entry) const
{
    const auto found = m_inflated.find(BytesKey(entry) + "/" + std::to_string(entry.rawSize));
    return found == m_inflated.end() ? Inflated::not_yet : found->second;
}

void CZelFormatImporter::NoteInflated(const CEntry& entry, bool whole)
{
    m_inflated[BytesKey(entry) + "/" + std::to_string(entry.rawSize)] =
        whole ? Inflated::whole : Inflated::broken;
}

bool CZelFormatImporter::ImportListing(const char* entryName, std::uint64_t& triangles)
{
    if (entryName) {
        const auto found = m_entries.find(entryName);
        if (found != m_entries.end())
            m_entryRefusal = InflateRefusal(found->second);
        if (!m_entryRefusal.empty())
            return false;
    }
    std::unique_ptr<C3DDataSource> entry(entryName ? OpenEntry(entryName) : nullptr);
    // An entry that does not open (one that does not inflate) is skipped, so the outer
    // stream never sees an object end that no object begin preceded.
    if (!entry || !entry->IsOpen())
        return false;
    CScopedTagValueTree options(m_factory);
    CZelDispatcher dispatcher(m_receiver, this);
    CObjFormatImporter importer(m_factory);
    const C3DImportResult objResult =
        importer.Import(entry.get(), options.Get(), &dispatcher, m_pool, m_progress);
    triangles = dispatcher.Triangles();
    return objResult.code == C3DImportResult::IMPORT_OK;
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
    if (m_copyWholeInfo) {
        CopyBelow(m_info, tree);
        return;
    }
    if (!m_currentObjFile)
        return;
    // The elements from the top of the description down to the listing, each copied alone.
    std::vector<const C3DTagValueTree*> path;
    for (const C3DTagValueTree* node = m_currentObjFile->GetParent(); node && node != m_info;
         node = node->GetParent())
        path.push_back(node);
    C3DTagValueTree* to = tree;
    for (auto node = path.rbegin(); node != path.rend(); ++node) {
        C3DTagValueTree* copy = (*node)->Clone();
        to->AddChild(copy);
        to = copy;
    }
    C3DTagValueTree* copy = m_currentObjFile->Clone();
    to->AddChild(copy);
    CopyBelow(m_currentObjFile, copy);
}

void CZelFormatImporter::CopyBelow(const C3DTagValueTree* top, C3DTagValueTree* tree) const
{
    // Node by node with a list of its own, so a deeply nested description needs no deep stack.
    std::vector<std::pair<const C3DTagValueTree*, C3DTagValueTree*>> pending{{top, tree}};
    while (!pending.empty()) {
        const auto [from, to] = pending.back();
        pending.pop_back();
        const unsigned count = from->NumChildren();
        for (unsigned i = 0; i < count; ++i) {
            const C3DTagValueTree* child = from->ChildAt(i);
            if (from == m_objFiles && child != m_currentObjFile && IsObjFile(child))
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
    if (found == m_entries.end() || !InflateRefusal(found->second).empty())
        return nullptr;
    if (found->second.compressed)
        return new CZelCompDataSource(this, m_container, found->second);
    return new CZelDataSource(this, found->second);
}

std::string CZelFormatImporter::EntryFailure(const char* name) const
{
    const auto found = name ? m_entries.find(name) : m_entries.end();
    if (found == m_entries.end())
        return "the container holds no entry of that name";
    const std::string refusal = InflateRefusal(found->second);
    return refusal.empty() ? "the entry cannot be read" : refusal;
}

}  // namespace OrvalisSDK
