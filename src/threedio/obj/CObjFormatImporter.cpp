/*
 * Delivers an OBJ model to a C3DDataDispatcher as one object whose triangles refer to positions,
 * normals and texture coordinates by index. Import resets the state of the last run and reads the
 * source sequentially or in parallel; both ways end in Play, which turns parsed records into
 * receiver calls and keeps the running counts that face indices are checked against. Material
 * libraries are parsed where they are named, but the materials and their textures are held back
 * until the geometry is complete. Statement order matters throughout: counts, surface names and
 * the current material mean what they do at the point reached in the file.
 */
#include "threedio/obj/CObjFormatImporter.h"

#include "threedio/events/C3DDataDispatcher.h"
#include "threedio/events/C3DProgressDispatcher.h"
#include "threedio/import/C3DImportFactory.h"
#include "threedio/import/C3DTypeInfo.h"
#include "threedio/io/C3DDataSource.h"
#include "threedio/io/C3DFileDataSource.h"
#include "threedio/io/FileSystemUtilities.h"
#include "threedio/io/TextUtilities.h"
#include "threedio/materials/C3DCommonMaterial.h"
#include "threedio/materials/TextureLoader.h"
#include "threedio/obj/CObjLineParser.h"
#include "threedio/obj/CObjParallelReader.h"
#include "threedio/obj/ObjNumbers.h"
#include "threedio/values/C3DTagValueTree.h"
#include "threedio/values/C3DTaggedTypeVariant.h"
#include "threedio/values/CScopedTagValueTree.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace OrvalisSDK {

namespace {

constexpr std::int32_t kLineBuffer = CObjLineParser::kLineBuffer;
// Beyond this a model's extent, whose length squares its coordinates, no longer fits a float:
// nothing could frame or draw a face there.
constexpr float kLargestCoordinate = 1e18F;

// A NaN compares false, so it is not drawable either. At the limit the squared length is at most
// 3e36, well inside a float's range of about 3.4e38.
bool Drawable(float coordinate)
{
    return std::fabs(coordinate) <= kLargestCoordinate;
}
// 4 << 20 is 4194304 bytes. It is atomic because all importers share it and one may be importing
// while another thread sets it.
std::atomic<std::uint64_t> g_parallelThreshold{std::uint64_t(4) << 20};

// A tree holding "type" and, when given, "name".
C3DTagValueTree* EventTree(C3DCommonFactory* factory, const char* type, const char* name)
{
    // The caller owns the tree; the callers here hand it to a CScopedTagValueTree at once.
    C3DTagValueTree* tree = factory->CreateTagValueTree();
    tree->AddNewChild()->GetValue()->Set("type", type);
    if (name)
        tree->AddNewChild()->GetValue()->Set("name", name);
    return tree;
}

}  // namespace

CObjFormatImporter::CObjFormatImporter(C3DCommonFactory* factory) : m_factory(factory) {}

CObjFormatImporter::~CObjFormatImporter()
{
    // Import empties the maps before it returns, so materials are left here when it was cut short
    // by an exception. The factory has to outlive the importer, since it destroys them.
    DiscardMaterials();
}

void CObjFormatImporter::SetParallelThreshold(std::uint64_t bytes)
{
    // Applies to every importer in the process. An import that has already read the threshold is
    // not affected.
    g_parallelThreshold = bytes;
}

void CObjFormatImporter::FillTypeInfo(C3DTypeInfo* info)
{
    info->AddExtension("obj");
    info->SetDispatchMode(C3DDataDispatcher::DISPATCH_ALL_INDEXED);
}

// There are no options to offer, and Import ignores the tree it is given.
void CObjFormatImporter::GetDefaultOptions(C3DTagValueTree*) {}

C3DImportResult CObjFormatImporter::Import(C3DDataSource* source, const C3DTagValueTree*,
                                           C3DDataDispatcher* receiver, C3DImagePool* pool,
                                           C3DProgressDispatcher* progress)
{
    // One importer can run several imports, so whatever the last one left must go first: indices
    // count from zero again, and a library read for an earlier model has to be read anew for this
    // one.
    DiscardMaterials();
    m_source = source;
    m_receiver = receiver;
    m_pool = pool;
    m_progress = progress;
    m_line = 1;
    m_bytesConsumed = 0;
    m_positions = m_normals = m_texCoords = 0;
    m_undrawablePositions.clear();
    m_failureReason.clear();
    m_objectOpen = m_surfaceOpen = false;
    // These names stand until a "g" or "usemtl" replaces them. Naming "defaultMaterial" explicitly
    // therefore starts no new surface.
    m_objectName = "defaultObj";
    m_surfaceName = "defaultSurf";
    m_material = "defaultMaterial";
    // Built before the checks below, so that even a source that is not open can be answered with
    // EndImport.
    CScopedTagValueTree endImport(m_factory, EventTree(m_factory, "EndImport", nullptr));
    CScopedTagValueTree endTriangle(m_factory, EventTree(m_factory, "EndTriangle", nullptr));
    // One tree serves all triangles, which saves building one for each. The member borrows it from
    // the local scope, so it is valid during this call and no longer.
    m_endTriangleTree = endTriangle.Get();
    if (!receiver)
        return {C3DImportResult::IMPORT_INVALID_REQUEST, 0};
    if (!source || !source->IsOpen()) {
        receiver->EndImport(endImport.Get());
        return {C3DImportResult::IMPORT_NOT_OPEN, 0};
    }
    receiver->BeginImport();
    receiver->BeginObject();
    m_objectOpen = true;
    m_size = source->Size();

    C3DImportResult result;
    const std::uint64_t threshold = g_parallelThreshold;
    // A size equal to the threshold already goes parallel, and a threshold of 0 switches it off.
    // Sources that are not files are read sequentially whatever their size.
    if (threshold && m_size >= threshold && dynamic_cast<C3DFileDataSource*>(source))
        ReadParallel(result);
    else
        ReadSequential(result);
    if (result.code != C3DImportResult::IMPORT_OK) {
        // Stopped on an error: the open surface and object stay open.
        receiver->EndImport(endImport.Get());
        DiscardMaterials();
        m_endTriangleTree = nullptr;
        return result;
    }
    // The last surface is still open at the end of the file and is closed here with its object.
    // Materials follow the geometry because a later library may still add to one; until then
    // surfaces refer to them by name.
    CloseObject();
    DefineMaterials();
    receiver->EndImport(endImport.Get());
    m_endTriangleTree = nullptr;
    return result;
}

// Parses and plays one statement at a time, so the list holds a single record and is reused. At
// the end of the data result is left as it came in.
void CObjFormatImporter::ReadSequential(C3DImportResult& result)
{
    CObjLineParser::CBuffers buffers;
    CObjStatementList statement;
    auto readLine = [this](char* buffer, std::int32_t size) { return m_source->ReadLine(buffer, size); };
    for (;;) {
        statement.Clear();
        if (!CObjLineParser::ReadStatement(readLine, buffers, statement))
            return;
        const int code = Play(statement);
        if (code != 0) {
            // Play returns before stepping past the failing statement, so m_line still names it.
            // The reason is set second because this assignment replaces the whole result; it is
            // empty unless PlayFace gave one.
            result = {code, int(m_line)};
            result.reason = m_failureReason;
            return;
        }
    }
}

void CObjFormatImporter::ReadParallel(C3DImportResult& result)
{
    CObjParallelReader reader(m_source);
    int code = 0;
    // Play continues from the counts and names the previous list left, so lists must arrive one at
    // a time and in file order. Returning false asks the reader to stop at the first failing
    // statement.
    reader.Run([&](const CObjStatementList& list) {
        code = Play(list);
        return code == 0;
    });
    // A failing statement takes precedence over a failure of the reader, as it carries the exact
    // code and reason.
    if (code != 0) {
        result = {code, int(m_line)};
        result.reason = m_failureReason;
    } else if (reader.Failed())
        result = {C3DImportResult::IMPORT_MALFORMED, int(m_line)};
}

void CObjFormatImporter::ReportProgress()
{
    // An empty source would give a total of 0, of which no share can be shown.
    if (m_progress && m_size != 0)
        m_progress->Progress(float(m_bytesConsumed), float(m_size));
}

// Records lie back to back, so each case has to read exactly the values CObjLineParser::Parse
// wrote for that kind, in the same order. Reading less or more would make the next header come
// from the wrong place.
int CObjFormatImporter::Play(const CObjStatementList& list)
{
    CObjStatementList::CReader reader(list);
    while (!reader.AtEnd()) {
        const auto header = reader.Read<CObjStatementList::CHeader>();
        // Errors name the last physical line of the statement.
        m_line += header.lines - 1;
        m_bytesConsumed += header.bytes;
        int code = 0;
        switch (header.kind) {
        case CObjStatementList::OBJ_NOTHING: break;
        case CObjStatementList::OBJ_POSITION: {
            const auto xyz = reader.Read<std::array<float, 3>>();
            // A bad position is still delivered and counted, so later indices keep their meaning;
            // the import fails only if a face uses it. Finiteness is tested first because Drawable
            // would also turn down a NaN and give the wrong reason. Appending as m_positions grows
            // keeps the list in the order PlayFace searches it.
            if (!(std::isfinite(xyz[0]) && std::isfinite(xyz[1]) && std::isfinite(xyz[2])))
                m_undrawablePositions.push_back({m_positions, false});
            else if (!(Drawable(xyz[0]) && Drawable(xyz[1]) && Drawable(xyz[2])))
                m_undrawablePositions.push_back({m_positions, true});
            m_receiver->Position(m_positions++, xyz.data());
            break;
        }
        case CObjStatementList::OBJ_NORMAL: {
            const auto xyz = reader.Read<std::array<float, 3>>();
            m_receiver->Normal(m_normals++, xyz.data());
            break;
        }
        case CObjStatementList::OBJ_TEXCOORD: {
            // Values in a braced list are evaluated from left to right, which the two reads rely
            // on. As function arguments they could be swapped.
            const float stpq[4] = {reader.Read<float>(), reader.Read<float>(), 0, 0};
            m_receiver->TexCoord(m_texCoords++, stpq);
            break;
        }
        case CObjStatementList::OBJ_FACE: code = PlayFace(reader); break;
        case CObjStatementList::OBJ_GROUP: {
            const bool hasName = reader.Read<std::uint8_t>() != 0;
            // CloseSurface reports the surface under m_surfaceName, so it must run before the name
            // changes. The next face opens the new surface, and a group without faces yields none.
            CloseSurface();
            m_surfaceName = hasName ? reader.ReadText() : std::string("defaultSurf");
            break;
        }
        case CObjStatementList::OBJ_MTLLIB: ReadMaterialLibrary(reader.ReadText()); break;
        case CObjStatementList::OBJ_USEMTL: {
            const std::string name = reader.ReadText();
            // Naming the current material again does not split the surface. A real change closes
            // it first, because EndSurface carries the material the faces so far were read under.
            if (name != m_material) {
                CloseSurface();
                m_material = name;
            }
            break;
        }
        // Records marked malformed or as a read error by the parser have no case of their own and
        // end the import here.
        default: code = C3DImportResult::IMPORT_MALFORMED; break;
        }
        if (code != 0)
            return code;
        ++m_line;
        ReportProgress();
    }
    return 0;
}

// Turns the numbers of a corner into zero-based indices, in the order position, texture
// coordinate, normal. Positive numbers count from 1 and negative ones back from the latest
// element: after 8 positions, 3 gives 2, -1 gives 7, -8 gives 0, and 9 or -9 fails. On false,
// indices may be partly filled.
bool CObjFormatImporter::ResolveCorner(const CObjStatementList::CCorner& corner, std::uint32_t* indices) const
{
    const std::uint32_t counts[3] = {m_positions, m_texCoords, m_normals};
    if (!(corner.present & 1))
        return false;
    for (int field = 0; field < 3; ++field) {
        indices[field] = C3DDataDispatcher::kAbsentIndex;
        if (!(corner.present & (1u << field)))
            continue;
        // 64 bits hold the sum of any count and any negative value without wrapping, so the range
        // check below sees the true result.
        const std::int64_t value = corner.value[field];
        const std::int64_t index = value > 0 ? value - 1 : std::int64_t(counts[field]) + value;
        // A texture coordinate or normal reaching back before the first one is left out and
        // the face keeps its positions; a position cannot be left out.
        if (field != 0 && value < 0 && index < 0)
            continue;
        // The counts are those at this face, so an index to something defined further down fails.
        // This holds for texture coordinates and normals too; they are forgiven only for reaching
        // back too far.
        if (value == 0 || index < 0 || index >= std::int64_t(counts[field]))
            return false;
        indices[field] = std::uint32_t(index);
    }
    return true;
}

// Splits the polygon into a fan around its first corner: corners 0 to 4 give the triangles 0 1 2,
// 0 2 3 and 0 3 4. Triangles already delivered stay with the receiver when a later corner fails.
int CObjFormatImporter::PlayFace(CObjStatementList::CReader& reader)
{
    const auto count = reader.Read<std::uint32_t>();
    if (!m_surfaceOpen)
        OpenSurface();
    // Must come before the corners are read: two are taken unconditionally, and with fewer the
    // reads would run into the next record.
    if (count < 3)
        return C3DImportResult::IMPORT_MALFORMED;
    const CObjStatementList::CCorner first = reader.Read<CObjStatementList::CCorner>();
    CObjStatementList::CCorner previous = reader.Read<CObjStatementList::CCorner>();
    std::uint32_t indices[3][3];
    for (std::uint32_t k = 2; k < count; ++k) {
        const CObjStatementList::CCorner next = reader.Read<CObjStatementList::CCorner>();
        const CObjStatementList::CCorner* corners[3] = {&first, &previous, &next};
        for (int c = 0; c < 3; ++c) {
            if (!ResolveCorner(*corners[c], indices[c]))
                return C3DImportResult::IMPORT_MALFORMED;
            // A binary search, relying on the ascending order Play keeps. In a file without such
            // positions the list is empty and the search costs next to nothing.
            const auto undrawable = std::lower_bound(
                m_undrawablePositions.begin(), m_undrawablePositions.end(), indices[c][0],
                [](const UndrawablePosition& p, std::uint32_t index) { return p.index < index; });
            if (undrawable != m_undrawablePositions.end() && undrawable->index == indices[c][0]) {
                // Adding 1 gives the vertex number as the file counts it, even when the face used
                // a negative one.
                m_failureReason =
                    "the face uses vertex " + std::to_string(indices[c][0] + 1) +
                    (undrawable->tooLarge ? ", which has a coordinate too large to draw (beyond 1e18)"
                                          : ", whose coordinates are not all finite numbers");
                return C3DImportResult::IMPORT_MALFORMED;
            }
        }
        // Reached once all three corners have passed, so the receiver is not left with a
        // half-described triangle.
        m_receiver->BeginTriangle();
        for (int c = 0; c < 3; ++c) {
            m_receiver->TriangleVertexPositionIndex(indices[c][0]);
            if (indices[c][2] != C3DDataDispatcher::kAbsentIndex)
                m_receiver->TriangleVertexNormalIndex(indices[c][2]);
            if (indices[c][1] != C3DDataDispatcher::kAbsentIndex)
                m_receiver->TriangleVertexTexCoordIndex(indices[c][1], 0);
        }
        m_receiver->EndTriangle(m_endTriangleTree);
        previous = next;
    }
    return 0;
}

void CObjFormatImporter::OpenSurface()
{
    CloseSurface();
    if (!m_objectOpen) {
        m_receiver->BeginObject();
        m_objectOpen = true;
        m_objectName = "defaultObj";
    }
    m_receiver->BeginSurface();
    m_surfaceOpen = true;
    // DefineMaterials binds textures to the set by this same name; change both together.
    m_receiver->TexCoordSetName(0, "texcoord", 1);
}

// Does nothing when no surface is open, so callers need not check. The group and material names
// are passed now and not at the opening, which is why they may change only after this call.
void CObjFormatImporter::CloseSurface()
{
    if (!m_surfaceOpen)
        return;
    CScopedTagValueTree tree(m_factory, EventTree(m_factory, "EndSurface", m_surfaceName.c_str()));
    m_receiver->EndSurface(true, false, m_material.c_str(), nullptr, tree.Get());
    m_surfaceOpen = false;
}

void CObjFormatImporter::CloseObject()
{
    // The surface lies inside the object, so it has to end first.
    CloseSurface();
    if (!m_objectOpen)
        return;
    CScopedTagValueTree tree(m_factory, EventTree(m_factory, "EndObject", m_objectName.c_str()));
    m_receiver->EndObject(tree.Get());
    m_objectOpen = false;
}

void CObjFormatImporter::ReadMaterialLibrary(const std::string& name)
{
    // A library read once has given all it has: naming it again changes nothing, and re-reading
    // it for every naming would multiply a small file's cost. One library has many spellings
    // ("a.mtl", "x/../a.mtl"), so it counts as read by the path it resolves to.
    if (!m_librariesNamed.insert(name).second)
        return;
    std::string why;
    bool exists = false;
    if (OpenMaterialLibrary(name, why, exists))
        return;
    // The statement may name several libraries ("mtllib a.mtl b.mtl"), yet a file's name may hold
    // spaces too: the whole rest of the line names a library while a file has that name.
    std::vector<std::string> names;
    SplitString(name.c_str(), " \t", false, names);
    // Splitting is pointless when something has the whole name but would not open, or when there
    // is just one word. The failure is noted in the pool and the import goes on without the
    // library.
    if (exists || names.size() < 2) {
        if (m_pool)
            m_pool->NoteUnreadFile("material library", name.c_str(), why.c_str());
        return;
    }
    // Each word is entered before it is tried, so a repeated one is neither opened nor noted
    // twice. The pool is tested last so that libraries are read without one too.
    for (const std::string& each : names) {
        if (m_librariesNamed.insert(each).second && !OpenMaterialLibrary(each, why, exists) && m_pool)
            m_pool->NoteUnreadFile("material library", each.c_str(), why.c_str());
    }
}

bool CObjFormatImporter::OpenMaterialLibrary(const std::string& name, std::string& why, bool& exists)
{
    C3DDataSource* library = m_source->OpenRelative(name.c_str());
    exists = false;
    if (!library) {
        // Only the source knows why: outside the folder, no such entry, no folder at all.
        why = m_source->RelativeFailure(name.c_str());
        return false;
    }
    // The path is the key that lets two spellings of one library meet; a source without a path is
    // known by the name as written. A library read before still counts as a success, though it is
    // not parsed again.
    const char* path = library->GetPath();
    const bool open = library->IsOpen();
    if (!open) {
        why = library->OpenFailure();
        // Something is there that would not open (a folder, a locked file); a name too long for
        // the file system names nothing.
        bool isFolder = false;
        exists = path && GetPathStatus(path, isFolder);
    } else if (m_librariesRead.insert(path ? std::string(path) : name).second) {
        ParseMaterialLibrary(library);
    }
    m_source->ReleaseRelative(library);
    return open;
}

void CObjFormatImporter::DefineMaterials()
{
    // The maps are opened in the order of the statements that name them, so the image ids and
    // the load's warnings follow the file.
    struct Opening {
        std::uint64_t statement;
        C3DCommonMaterial* material;
        int slot;
        // Points into m_maps, which must stay unchanged until the openings have been worked
        // through.
        const std::string* file;
    };
    std::vector<Opening> openings;
    for (const auto& material : m_maps) {
        // A material gets maps only after "newmtl" has entered it under the same name, so the
        // lookup in m_materials finds it and does not add a null entry.
        for (const auto& map : material.second)
            openings.push_back(
                {map.second.statement, m_materials[material.first], map.first, &map.second.file});
    }
    std::sort(openings.begin(), openings.end(),
              [](const Opening& a, const Opening& b) { return a.statement < b.statement; });
    for (const Opening& opening : openings) {
        // A file that did not open gives -1, and the slot still gets its file name along with that
        // id.
        const int image = LoadTextureIntoPool(m_pool, m_source, opening.file->c_str());
        opening.material->SetTexture(opening.slot, opening.file->c_str(), image, "texcoord");
    }
    // The map delivers materials in the order of their names, including those no face uses. They
    // are destroyed right after, so a receiver cannot keep the pointers.
    for (auto& entry : m_materials) {
        CScopedTagValueTree tree(m_factory);
        m_receiver->DefineMaterial(entry.second, tree.Get());
    }
    DiscardMaterials();
}

void CObjFormatImporter::DiscardMaterials()
{
    // The map holds bare pointers that the importer owns, so they go back to the factory before
    // the entries are cleared.
    for (auto& entry : m_materials)
        m_factory->DestroyCommonMaterial(entry.second);
    m_materials.clear();
    m_maps.clear();
    m_mapStatements = 0;
    m_librariesNamed.clear();
    m_librariesRead.clear();
}

// Each line applies to the material of the last "newmtl"; what comes before the first one is
// skipped. Every library starts without a current material, so it cannot carry on the last one of
// the library before it.
void CObjFormatImporter::ParseMaterialLibrary(C3DDataSource* library)
{
    std::vector<char> buffer(kLineBuffer);
    C3DCommonMaterial* current = nullptr;
    std::string currentName;
    std::vector<std::string> tokens;
    while (library->ReadLine(buffer.data(), kLineBuffer) > 0) {
        // Ends the text whatever was read, since the string functions below need a terminator.
        buffer[kLineBuffer - 1] = 0;
        char* line = buffer.data();
        TrimWhiteSpace(line);
        if (!*line || *line == '#')
            continue;
        tokens.clear();
        SplitString(line, " \t", false, tokens);
        const std::string& keyword = tokens[0];
        const std::size_t values = tokens.size() - 1;
        // The keyword is token 0, so value i is token i. Callers check values first, as the index
        // is not checked here.
        auto number = [&](std::size_t i) {
            return ParseObjDouble(tokens[i].c_str(), tokens[i].c_str() + tokens[i].size());
        };
        if (keyword == "newmtl") {
            // The same rule as "usemtl": the rest of the line, trimmed.
            std::string name = line + keyword.size();
            // "newmtl red paint" gives "red paint". Cutting at the keyword's length works because
            // the line was trimmed in front.
            TrimWhiteSpace(name);
            currentName = name;
            auto found = m_materials.find(name);
            if (found != m_materials.end()) {
                // A name met again, even in another library, continues the same material: new
                // values replace old ones and the rest stay.
                current = found->second;
            } else {
                current = m_factory->CreateCommonMaterial();
                current->SetName(name.c_str());
                current->SetWrap(C3DCommonMaterial::WRAP_REPEAT, C3DCommonMaterial::WRAP_REPEAT);
                m_materials[name] = current;
            }
            continue;
        }
        if (!current)
            continue;
        int colour = -1;
        if (keyword == "Ka")
            colour = C3DCommonMaterial::COLOUR_AMBIENT;
        else if (keyword == "Kd")
            colour = C3DCommonMaterial::COLOUR_DIFFUSE;
        else if (keyword == "Ks")
            colour = C3DCommonMaterial::COLOUR_SPECULAR;
        else if (keyword == "Tf")
            colour = C3DCommonMaterial::COLOUR_TRANSPARENT;
        if (colour >= 0) {
            // A colour with fewer than three values is ignored and leaves the material as it was.
            if (values >= 3) {
                const float rgba[4] = {float(number(1)), float(number(2)), float(number(3)), 1.0f};
                current->SetColour(colour, rgba);
            }
            continue;
        }
        if (keyword == "d") {
            // The file gives opacity and the material wants transparency, so "d 0.25" is stored as
            // 0.75.
            if (values >= 1)
                current->SetFloat(C3DCommonMaterial::FLOAT_TRANSPARENCY, 1.0f - float(number(1)));
            continue;
        }
        if (keyword == "Ns") {
            if (values >= 1) {
                // Maps 0 to 100 onto 0 to 1 and clamps the rest: 25 gives 0.25, 250 gives 1, and a
                // negative value gives 0.
                float shininess = float(number(1)) * 0.01f;
                shininess = shininess < 0 ? 0 : (shininess > 1 ? 1 : shininess);
                current->SetFloat(C3DCommonMaterial::FLOAT_SHININESS, shininess);
            }
            continue;
        }
        if (keyword == "illum") {
            if (values >= 1) {
                const double model = number(1);
                // Any model other than 0 and 1 gets full shading.
                current->SetShadingModel(model == 0   ? C3DCommonMaterial::SHADING_CONSTANT
                                         : model == 1 ? C3DCommonMaterial::SHADING_DIFFUSE
                                                      : C3DCommonMaterial::SHADING_FULL);
            }
            continue;
        }
        // The slot numbers go unchanged to SetTexture; no keyword here fills slot 1.
        int texture = -1;
        if (keyword == "map_Ka")
            texture = 0;
        else if (keyword == "map_Kd")
            texture = 2;
        else if (keyword == "map_Ks")
            texture = 3;
        else if (keyword == "map_d")
            texture = 4;
        else if (keyword == "map_Ns")
            texture = 5;
        else if (keyword == "bump")
            texture = 6;
        // The number orders the openings across all libraries. With "map_Kd a.png", "bump b.png",
        // "map_Kd c.png" numbered 0, 1 and 2, b.png is opened first, then c.png, and a.png not at
        // all.
        if (texture >= 0 && values >= 1) {
            // Options come before the file name: the last token names the file. A later map of
            // the slot replaces this one before it was ever opened.
            m_maps[currentName][texture] = NamedMap{tokens.back(), m_mapStatements++};
        }
    }
}

}  // namespace OrvalisSDK
