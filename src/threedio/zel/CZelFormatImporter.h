#pragma once

#include "threedio/import/CFormatImporter.h"

#include <cstdint>
#include <map>
#include <string>

namespace OrvalisSDK {

class C3DCommonFactory;
class C3DDataSource;

// The Zel container: a directory of entries (OBJ, MTL and image files, "info.xml"), each
// stored plain or zlib-compressed. Every OBJ file "info.xml" lists becomes one object of the
// import. Offsets and sizes are checked against the container before anything is read or
// allocated.
class CZelFormatImporter : public CFormatImporter {
public:
    struct CEntry {
        std::string name;
        std::uint64_t offset = 0;
        std::uint64_t storedSize = 0;
        bool compressed = false;
        std::uint64_t rawSize = 0;
    };

    // What one entry may inflate to: its size, and, for model text (OBJ and MTL) of more than
    // ratioFrom bytes, its size over its stored size. No real model text of that size compresses
    // to a hundredth (the real ones stay near a tenth), while a small crafted entry can claim a
    // thousand times its bytes; below it a long comment or a run of blanks may compress further,
    // and costs too little to refuse. Images and the description are held to the size alone: a
    // flat colour or a description listing one entry many times compresses past any ratio, and
    // both have bounds of their own. An entry past a limit is not opened; a listed one refuses
    // the import with a one-line reason. What entries inflate to is charged to the load's
    // allowance as well, each entry once.
    struct InflateLimits {
        std::uint64_t bytes = std::uint64_t(512) << 20;
        std::uint64_t ratio = 100;
        std::uint64_t ratioFrom = std::uint64_t(8) << 20;
    };
    // The limits of every import from now on.
    static void SetInflateLimits(const InflateLimits& limits);
    static InflateLimits CurrentInflateLimits();

    // The description nodes the objects of one container may carry between them (a setting for
    // every import from now on). While the listings times the description (its listings left
    // out) stay within it, each object carries the description; past it, each carries only the
    // path to its own listing, so the cost grows with the description, not with its square. The
    // import's end carries the whole description either way.
    static void SetDescriptionCopyLimit(std::uint64_t nodes);
    static std::uint64_t DescriptionCopyLimit();

    // What importing an entry again may add to one import. Entries are told apart by their
    // bytes, not their names: names that point at the same bytes are one entry. Every import of
    // an entry after its first is a copy, whatever materials its listing gives: for a receiver
    // that does not take instances every further listing, for one that does every listing with
    // other materials (a listing with the same materials is placed again, and the receiver's
    // budget counts it). Only the copies count (with the objects and triangles the entry's
    // first import sent); what the container holds is never refused. Past a limit the import
    // fails with a one-line reason naming it, before any copy is sent: the objects are counted
    // before the import begins, an entry's triangles once its first import has sent them.
    struct CopyLimits {
        std::uint64_t objects = 100000;
        std::uint64_t triangles = 4000000;
    };
    // The limits of every import from now on.
    static void SetCopyLimits(const CopyLimits& limits);
    static CopyLimits CurrentCopyLimits();

    explicit CZelFormatImporter(C3DCommonFactory* factory);

    void FillTypeInfo(C3DTypeInfo* info) override;
    void GetDefaultOptions(C3DTagValueTree* options) override;
    C3DImportResult Import(C3DDataSource* source, const C3DTagValueTree* options, C3DDataDispatcher* receiver,
                           C3DImagePool* pool, C3DProgressDispatcher* progress) override;

    // Reads "info.xml" into tree; nothing when the container has none.
    void ParseInfoXml(C3DTagValueTree* tree);
    // Appends to tree a copy of "info.xml" as this import read it once, its "objfiles" holding
    // only the "objfile" of the OBJ file being imported; past the description copy limit, only
    // the elements that lead to that "objfile" and the "objfile" itself.
    void CopyInfoInto(C3DTagValueTree* tree) const;
    // A source over the entry of that name (inflated when compressed), or null when there is
    // none or it passes the inflate limits.
    C3DDataSource* OpenEntry(const char* name);
    // Why OpenEntry gives no source for name, in a few words.
    std::string EntryFailure(const char* name) const;
    // What names the entry's bytes within this import (C3DDataSource::Identity): the container's
    // path and where the bytes lie, so names sharing bytes are one entry; empty for a container
    // without a path.
    std::string EntryIdentity(const CEntry& entry) const;
    // Whether a compressed entry was inflated through in this import, and how that went: a
    // source opened over it again need not inflate it to know (nor charge it again).
    enum class Inflated { not_yet, whole, broken };
    Inflated InflatedBefore(const CEntry& entry) const;
    void NoteInflated(const CEntry& entry, bool whole);
    C3DDataSource* Container() const { return m_container; }
    C3DCommonFactory* Factory() const { return m_factory; }
    const std::string& FrontMaterial() const { return m_frontMaterial; }
    const std::string& BackMaterial() const { return m_backMaterial; }

private:
    // What one listing imports: the entry and the printable area's materials it is shown with.
    struct CListing {
        std::string entry;
        std::string front;
        std::string back;
        bool operator<(const CListing& other) const;
    };
    C3DImportResult ReadContainer();
    // Reads the listing's printable area and entry name into listing (materials not given keep
    // the values listing has; nothing is read from a listing without "filename"); false
    // without an entry name.
    static bool ReadListing(const C3DTagValueTree* objFile, CListing& listing);
    // The failure of an import whose repeated listings pass the copy limit of that many what.
    static C3DImportResult CopyRefusal(std::uint64_t limit, const char* what);
    // Why the entry may not be inflated, or "" when it is within the inflate limits.
    static std::string InflateRefusal(const CEntry& entry);
    // What tells entries apart: where their bytes lie, so names sharing bytes are one entry.
    std::string BytesKey(const std::string& name) const;
    static std::string BytesKey(const CEntry& entry);
    // Copies into tree what lies below top, "objfiles" holding only the current "objfile".
    void CopyBelow(const C3DTagValueTree* top, C3DTagValueTree* tree) const;
    // Imports the listed entry as one object; whether the OBJ import succeeded. triangles
    // receives the triangles the import sent, also when it failed part way.
    bool ImportListing(const char* entryName, std::uint64_t& triangles);
    void ReadDirectory();
    std::uint32_t ReadUInt32();
    bool ReadFlag();
    std::string ReadString();
    void ReadExact(void* buffer, std::uint64_t count);

    C3DCommonFactory* m_factory;
    C3DDataDispatcher* m_receiver = nullptr;
    C3DProgressDispatcher* m_progress = nullptr;
    C3DDataSource* m_container = nullptr;
    C3DImagePool* m_pool = nullptr;
    std::map<std::string, CEntry> m_entries;
    std::map<std::string, Inflated> m_inflated;         // by BytesKey and size, for this import
    const C3DTagValueTree* m_info = nullptr;            // "info.xml", read once per import
    const C3DTagValueTree* m_objFiles = nullptr;        // its "objfiles"
    const C3DTagValueTree* m_currentObjFile = nullptr;  // the "objfile" being imported
    bool m_copyWholeInfo = true;                        // within the description copy limit
    std::string m_entryRefusal;                         // why a listed entry was not inflated
    std::string m_frontMaterial;
    std::string m_backMaterial;
};

}  // namespace OrvalisSDK
