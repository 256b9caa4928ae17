// The scene walk and the geometry output of the COLLADA driver.
#include "threedio/collada/C3DSubProgressDispatcher.h"
#include "threedio/collada/CColladaPimpl.h"
#include "threedio/collada/ColladaExtraKeys.h"
#include "threedio/collada/ColladaTreeText.h"
#include "threedio/events/C3DDataDispatcher.h"
#include "threedio/import/C3DImportFactory.h"
#include "threedio/import/C3DImportResult.h"
#include "threedio/materials/C3DCamera.h"
#include "threedio/values/C3DTagValueTree.h"
#include "threedio/values/CScopedTagValueTree.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace OrvalisSDK {

namespace {
// Walks the node tree and sends nodes, cameras and geometry to the dispatcher in the form its
// hierarchy mode asks for. In mode 0 there are no scene nodes and vertices are sent in world
// space; in the other modes each node is opened with its matrix and closed again, and from mode 2
// repeated content is sent as an instance of what was sent before. For each mesh,
// EmitVertexStreams must run before EmitTriangles, because it records the base and total of each
// vertex stream that the triangle indices are shifted by and checked against. The node stack and
// the visit count, which bound the walk, are shared by the whole recursion.
const int kMaxNodeDepth = 256;
const int kMalformed = C3DImportResult::IMPORT_MALFORMED;

// Describes how an instance binds its materials, in a form that can be compared. Both the inputs
// and the records are sorted, so two placements that list symbols "a" and "b" in opposite order
// give equal lists and can share one sent geometry. Entries without a symbol or a resolved
// material are left out.
std::vector<ColladaBindingRecord> CollectMaterialBindings(const ColladaInstance& instance)
{
    std::vector<ColladaBindingRecord> list;
    for (const ColladaMaterialInstance& material : instance.materials) {
        if (material.material == nullptr || material.symbol.empty()) {
            continue;
        }
        ColladaBindingRecord record;
        record.symbol = material.symbol;
        record.materialId = material.material->id;
        for (const ColladaBindVertexInput& binding : material.bindings) {
            record.inputs.push_back({binding.semantic, {binding.inputSemantic, binding.inputSet}});
        }
        std::sort(record.inputs.begin(), record.inputs.end());
        list.push_back(std::move(record));
    }
    std::sort(list.begin(), list.end());
    return list;
}

std::string FindTexCoordSetName(const ColladaInstance& instance, uint32_t set)
{
    for (const ColladaMaterialInstance& material : instance.materials) {
        for (const ColladaBindVertexInput& binding : material.bindings) {
            // The sign is tested first because a negative inputSet would turn into a huge unsigned
            // number: -1 becomes 4294967295.
            if (binding.inputSet >= 0 && static_cast<uint32_t>(binding.inputSet) == set) {
                return binding.semantic;
            }
        }
    }
    return std::string();
}

// With needsMaterial, an entry whose symbol matches but whose material is null is passed over, so
// a non-null result can be dereferenced through to its material. Without it the caller has to test
// the material itself.
const ColladaMaterialInstance* FindMaterialInstance(const ColladaInstance& instance,
                                                    const std::string& symbol, bool needsMaterial)
{
    for (const ColladaMaterialInstance& material : instance.materials) {
        if (material.symbol == symbol && (!needsMaterial || material.material != nullptr)) {
            return &material;
        }
    }
    return nullptr;
}

// "true"/"false" in any case, else the integer the text begins with (0 when none).
bool ReadReversal(const std::string& text)
{
    if (text.empty()) {
        return false;
    }
    std::string lower = text;
    for (char& c : lower) {
        // The cast to unsigned char matters because tolower is undefined for negative values other
        // than EOF, which a plain char can hold for non-ASCII text.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (lower == "true") {
        return true;
    }
    if (lower == "false") {
        return false;
    }
    // Any non-zero number counts as true, "2" and "-1" alike, while a word such as "yes" gives 0
    // and so false.
    return std::strtol(text.c_str(), nullptr, 10) != 0;
}

// A missing technique, a missing node and an empty node all give an empty string, so callers
// cannot tell them apart.
std::string QuortText(const ColladaExtra& extra, const char* key)
{
    const ColladaTechnique* technique = extra.Technique(kQuortProfile);
    const ColladaExtraNode* node = technique != nullptr ? technique->RootNode(key) : nullptr;
    return node != nullptr ? node->content : std::string();
}

// Vertex indices must name entries sent for this object.
bool IndicesInRange(const ColladaPrimitiveSet& set, const ColladaInput& input, uint64_t base, uint64_t total)
{
    // Checking the largest index at this offset covers all the smaller ones. With base 100 and
    // total 120, a largest index of 19 passes and 20 fails. The 64-bit sum cannot wrap as a 32-bit
    // one could, and a set without corners passes before largestIndex is read.
    return set.corners.empty() || base + set.largestIndex.at(input.offset) < total;
}
}  // namespace

int CColladaPimpl::ImportSceneNode(const ColladaNode* node, const CColladaMatrix& parent, bool parentMirrored,
                                   int depth)
{
    if (node == nullptr) {
        return kMalformed;
    }
    // A node that instances itself (directly or through others) would never end; a budget on
    // visits stops a document whose instances multiply.
    if (depth > kMaxNodeDepth || ++m_nodeVisits > kMaxNodeVisits ||
        std::find(m_nodeStack.begin(), m_nodeStack.end(), node) != m_nodeStack.end()) {
        // Unlike a failed external reference, this result is returned by each caller up the
        // recursion and ends the walk.
        return kMalformed;
    }
    const int h = m_dispatcher->GetHierarchyMode();
    // This comes after the loop check, so a node that contains itself is refused rather than sent
    // as an instance of itself. Returning here is balanced, as the node is not yet on the stack or
    // opened. Nodes without an id cannot be named again and are walked in full each time.
    if (h >= 2 && !node->id.empty()) {
        if (m_emittedIds.count(node->id) != 0) {
            CScopedTagValueTree empty(m_factory);
            m_dispatcher->InstanceNode(node->id.c_str(), empty.Get());
            return 0;
        }
        // Geometry names are entered in this same map, so a node and a geometry cannot both be
        // sent under one name. A node has no bindings, hence the empty list.
        m_emittedIds.emplace(node->id, std::vector<ColladaBindingRecord>());
    }
    m_nodeStack.push_back(node);
    CScopedTagValueTree endTree(m_factory);
    AddTreeText(endTree.Get(), "type", "EndSceneNode");

    CColladaMatrix world, normal;
    bool mirrored = false;
    if (h != 0) {
        // Only the local placement is sent, since the receiver nests the nodes. In these modes
        // world keeps its default identity and is what children get as parent, so the product
        // differs from node->local only if the walk's first call passes in a placement.
        const CColladaMatrix placed = parent * node->local;
        float matrix[16];
        placed.ToFloats(matrix);
        m_dispatcher->BeginSceneNode(node->id.c_str(), matrix);
        // The sign of every matrix above is carried down, so a mirrored ancestor reverses the winding too.
        mirrored = parentMirrored != (node->local.Determinant() < 0.0);
    } else {
        world = parent * node->local;
        normal = world.NormalMatrix();
        // The world matrix already contains every ancestor, so its sign alone tells whether the
        // winding is reversed. In the other modes two mirrorings cancel through the comparison
        // with parentMirrored.
        mirrored = world.Determinant() < 0.0;
    }
    // Every exit from here on must go through leave. Otherwise the receiver would be left with an
    // open scene node, and a node still on the stack would make its next legitimate instance look
    // like a loop.
    auto leave = [&](int result) {
        if (h != 0) {
            m_dispatcher->EndSceneNode(endTree.Get());
        }
        m_nodeStack.pop_back();
        return result;
    };

    int t = 0;
    for (const ColladaInstance& instance : node->instances) {
        if (instance.isExternal) {
            if (instance.kind != ColladaInstanceKind::Node) {
                continue;  // geometry or cameras of other documents are not followed
            }
            // In mode 3 the reference itself is passed on and the other document is not opened
            // here.
            if (h == 3) {
                CScopedTagValueTree empty(m_factory);
                m_dispatcher->ExternalReference(instance.url.Path().c_str(), instance.url.Fragment().c_str(),
                                                ".", empty.Get());
            } else {
                // A reference that cannot be followed (missing, refused, broken) loses only what
                // it would have brought; the rest of the model still loads.
                ImportExternalReference(instance.url, world);
            }
            continue;
        }
        if (instance.kind == ColladaInstanceKind::Geometry && instance.geometry != nullptr &&
            instance.geometry->hasMesh) {
            const ColladaGeometry& geometry = *instance.geometry;
            if (h >= 2) {
                // A geometry is sent once for each way it is placed (its bindings, and whether the
                // placement mirrors it, which reverses its winding); every further placement of
                // that way shares the node sent, so the receiver counts it against the limits on
                // shared copies rather than receiving the whole geometry again.
                std::vector<ColladaBindingRecord> bindings = CollectMaterialBindings(instance);
                // A geometry seen for the first time gets an empty list of ways here.
                std::vector<EmittedGeometry>& ways = m_emittedGeometries[geometry.id];
                const auto same = std::find_if(ways.begin(), ways.end(), [&](const EmittedGeometry& way) {
                    return way.mirrored == mirrored && way.bindings == bindings;
                });
                if (same != ways.end()) {
                    CScopedTagValueTree empty(m_factory);
                    m_dispatcher->InstanceNode(same->name.c_str(), empty.Get());
                    continue;
                }
                // The first way keeps the geometry's id; the others, and a geometry whose id a node
                // took, get a name of their own.
                std::string name = geometry.id;
                // The second way of "box" is named "box#1", and "box#1#" if that is taken. A first
                // way whose id a node already used becomes "box#".
                if (!ways.empty()) {
                    name += "#" + std::to_string(ways.size());
                }
                while (m_emittedIds.count(name) != 0) {
                    name += "#";
                }
                // The geometry gets a scene node of its own so that it can be instanced by name.
                // Its matrix is the identity because the enclosing node already places it.
                const CColladaMatrix identity;
                float matrix[16];
                identity.ToFloats(matrix);
                m_dispatcher->BeginSceneNode(name.c_str(), matrix);
                // The bindings are copied here and moved from on the next line, so the two lines
                // cannot change places.
                m_emittedIds.emplace(name, bindings);
                ways.push_back({mirrored, std::move(bindings), name});
            }
            m_dispatcher->BeginObject();
            // The result is examined only after the object, and from mode 2 its scene node, have
            // been closed, so a failing mesh still leaves begin and end calls paired.
            t = ImportGeometryInstance(instance, geometry, world, normal, mirrored);
            CScopedTagValueTree objectTree(m_factory);
            AddTreeText(objectTree.Get(), "type", "EndObject");
            AddTreeText(objectTree.Get(), "name", geometry.id);
            CopyExtrasToTree(objectTree.Get(), geometry.extra);
            m_dispatcher->EndObject(objectTree.Get());
            if (h >= 2) {
                // The same end tree serves this inner node and later the enclosing one. The node's
                // extras are added only after the loop over instances, so they do not appear on
                // the geometry's node.
                m_dispatcher->EndSceneNode(endTree.Get());
            }
            if (t != 0) {
                return leave(t);
            }
        } else if (instance.kind == ColladaInstanceKind::Node && instance.node != nullptr) {
            // The instanced node is walked as if it were a child, one level deeper, so the depth,
            // visit and loop limits apply to instances as well.
            t = ImportSceneNode(instance.node, world, mirrored, depth + 1);
            if (t != 0) {
                return leave(t);
            }
        } else if (instance.kind == ColladaInstanceKind::Camera && instance.camera != nullptr &&
                   instance.camera->perspective) {
            ImportCamera(*instance.camera, world);
        }
    }
    for (const ColladaNode& child : node->children) {
        t = ImportSceneNode(&child, world, mirrored, depth + 1);
        if (t != 0) {
            return leave(t);
        }
    }
    // The visual scene's root is sent as a node, but its extras are not copied to its end tree.
    if (h != 0 && node != m_document.VisualSceneRoot()) {
        CopyExtrasToTree(endTree.Get(), node->extra);
    }
    return leave(t);
}

void CColladaPimpl::ImportCamera(const ColladaCamera& source, const CColladaMatrix& world)
{
    C3DCamera* camera = m_factory->CreateCamera();
    if (camera == nullptr) {
        // Without a camera object from the factory the camera is left out and the walk goes on.
        return;
    }
    camera->SetName(source.id.c_str());
    camera->SetFieldOfView(source.xfov);
    camera->SetAspectRatio(source.aspectRatio);
    camera->SetNearPlane(source.znear);
    camera->SetFarPlane(source.zfar);
    // Without scene nodes the camera has to carry its own placement. The position is the matrix's
    // last column, the up vector its Y column and the direction its negated Z column, since a
    // COLLADA camera looks along -Z: an identity matrix gives direction 0, 0, -1 and up 0, 1, 0.
    // In the other modes the enclosing node's matrix places it.
    if (m_dispatcher->GetHierarchyMode() == 0) {
        float position[3], direction[3], up[3];
        for (int r = 0; r < 3; ++r) {
            position[r] = static_cast<float>(world.At(r, 3));
            direction[r] = static_cast<float>(-world.At(r, 2));
            up[r] = static_cast<float>(world.At(r, 1));
        }
        camera->SetPosition(position);
        camera->SetDirection(direction);
        camera->SetUp(up);
    }
    CScopedTagValueTree empty(m_factory);
    m_dispatcher->Camera(camera, empty.Get());
    m_factory->DestroyCamera(camera);
}

// Sends the vertex streams of the whole mesh once, then one surface for each primitive set, whose
// triangles index into those shared streams. The first error ends the object, with any open
// surface closed first.
int CColladaPimpl::ImportGeometryInstance(const ColladaInstance& instance, const ColladaGeometry& geometry,
                                          const CColladaMatrix& world, const CColladaMatrix& normal,
                                          bool mirrored)
{
    if (!geometry.hasMesh) {
        return kMalformed;
    }
    const int geometrySided = ReadDoubleSided(geometry.extra, false);
    const int streams = EmitVertexStreams(geometry.mesh, world, normal);
    if (streams != 0) {
        return streams;
    }
    for (const ColladaPrimitiveSet& set : geometry.mesh.primitiveSets) {
        m_dispatcher->BeginSurface();
        const int emitted = EmitTriangles(instance, set, mirrored);
        if (emitted != 0) {
            CScopedTagValueTree empty(m_factory);
            m_dispatcher->EndSurface(false, false, nullptr, nullptr, empty.Get());
            return emitted;
        }
        std::string front = set.materialSymbol;
        int sided = geometrySided;
        // A value of 2 means undecided, and 1 means two-sided. The set's own extra comes first;
        // failing that, a bound material's extra overrides the geometry's value, and the
        // material's effect is asked only if the answer is still 2. With the set at 2, the
        // geometry at 0 and the material at 1, the surface is two-sided.
        const int own = ReadDoubleSided(set.extra, true);
        const bool deciding = own != 2;
        if (deciding) {
            sided = own;
        }
        const ColladaMaterialInstance* bound = FindMaterialInstance(instance, front, false);
        if (bound != nullptr && bound->material != nullptr && !deciding) {
            const ColladaMaterial& material = *bound->material;
            front = material.id;
            const int fromMaterial = ReadDoubleSided(material.extra, true);
            if (fromMaterial != 2) {
                sided = fromMaterial;
            }
            if (sided == 2 && material.effect != nullptr) {
                sided = ReadEffectDoubleSided(*material.effect);
            }
        }
        std::string back = QuortText(set.extra, "back_material");
        const std::string reversal = QuortText(set.extra, "reverse_back_textures");
        if (!back.empty()) {
            // The lookup asks for a resolved material because its id is read at once. If none is
            // bound, the text from the extra stays as the back material's name.
            if (const ColladaMaterialInstance* backBound = FindMaterialInstance(instance, back, true)) {
                back = backBound->material->id;
            }
        }
        CScopedTagValueTree tree(m_factory);
        AddTreeText(tree.Get(), "type", "EndSurface");
        const bool twoSided = sided == 1;
        bool showsFront = false, showsBack = false;
        std::string areaId;
        // Print areas are looked up with the resolved names, so this has to follow the steps above
        // that turn symbols into material ids. The back name takes part even when the surface is
        // not two-sided.
        FindPrintArea(front, back, showsFront, showsBack, areaId);
        if (showsFront || showsBack) {
            SetTreeBool(tree->AddNewChild(), "printed", true);
            if (showsFront) {
                SetTreeBool(tree->AddNewChild(), "printed_front", true);
            }
            if (showsBack) {
                SetTreeBool(tree->AddNewChild(), "printed_back", true);
            }
            AddTreeText(tree.Get(), "print_area_id", areaId);
        }
        CopyExtrasToTree(tree.Get(), set.extra);
        // An empty front name is passed as null, and a back name is passed only for a two-sided
        // surface.
        m_dispatcher->EndSurface(twoSided, ReadReversal(reversal), front.empty() ? nullptr : front.c_str(),
                                 twoSided && !back.empty() ? back.c_str() : nullptr, tree.Get());
        ++m_surfacesReported;
        if (m_walkProgress != nullptr) {
            m_walkProgress->Progress(static_cast<float>(m_surfacesReported),
                                     static_cast<float>(m_surfaceTotal));
        }
    }
    return 0;
}

// Sends each source that the primitive sets use once, however many sets share it, and records
// where its entries start in the combined numbering. Positions go through the world matrix and
// normals through the normal matrix; both are the identity when scene nodes carry the placement.
int CColladaPimpl::EmitVertexStreams(const ColladaMesh& mesh, const CColladaMatrix& world,
                                     const CColladaMatrix& normal)
{
    // Which sources the primitive sets read as positions, normals and texture coordinates.
    std::set<const ColladaSource*> positions, normals, texCoords;
    // An input whose semantic is neither position nor normal is put with the texture coordinates.
    // One source may land in several groups and is then sent once for each.
    for (const ColladaPrimitiveSet& set : mesh.primitiveSets) {
        for (const ColladaInput& input : set.inputs) {
            if (input.source == nullptr) {
                continue;
            }
            (input.semantic == ColladaSemantic::Position ? positions
             : input.semantic == ColladaSemantic::Normal ? normals
                                                         : texCoords)
                .insert(input.source);
        }
    }
    // The bases are keyed by source pointers and hold for one mesh only, so those of the previous
    // geometry must go first.
    m_positionBase.clear();
    m_normalBase.clear();
    m_texCoordBase.clear();
    // Positions and normals need three numbers an entry, texture coordinates two.
    for (const ColladaSource& source : mesh.sources) {
        // All strides are checked before anything is sent, so a mesh refused here has produced no
        // vertices. It also keeps the readers below from going past an entry's own numbers.
        if ((positions.count(&source) || normals.count(&source)) && source.stride < 3) {
            return kMalformed;
        }
        if (texCoords.count(&source) && source.stride < 2) {
            return kMalformed;
        }
    }
    // Each kind numbers its entries from 0 in source order; a source's first entry is its base.
    auto emit = [&](const std::set<const ColladaSource*>& kind,
                    std::map<const ColladaSource*, uint32_t>& bases, auto&& entry) {
        uint32_t count = 0;
        // The loop follows the mesh's source list because the set is ordered by pointer, which
        // would let the numbering vary between runs. Two position sources of 8 and 4 entries get
        // bases 0 and 8 and a total of 12, so entry 3 of the second is sent as 11.
        for (const ColladaSource& source : mesh.sources) {
            if (!kind.count(&source)) {
                continue;
            }
            bases.emplace(&source, count);
            for (uint32_t k = 0; k < source.count; ++k) {
                entry(count + k, &source.values[static_cast<size_t>(k) * source.stride], source.stride);
            }
            count += source.count;
        }
        return count;
    };
    m_positionTotal = emit(positions, m_positionBase, [&](uint32_t index, const float* values, uint32_t) {
        float out[3];
        world.TransformPoint(values, out);
        m_dispatcher->Position(index, out);
    });
    m_normalTotal = emit(normals, m_normalBase, [&](uint32_t index, const float* values, uint32_t) {
        float out[3];
        normal.TransformVector(values, out);
        const float length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
        // Scaling can change a normal's length, so it is brought back to 1: 0, 3, 4 becomes 0,
        // 0.6, 0.8. A zero or non-finite length cannot be divided by, so such a normal becomes 0,
        // 0, 1 and keeps its index, which later entries depend on.
        if (length > 0.0f && std::isfinite(length)) {
            out[0] /= length;
            out[1] /= length;
            out[2] /= length;
        } else {
            out[0] = 0.0f;
            out[1] = 0.0f;
            out[2] = 1.0f;
        }
        m_dispatcher->Normal(index, out);
    });
    m_texCoordTotal =
        emit(texCoords, m_texCoordBase, [&](uint32_t index, const float* values, uint32_t stride) {
            // Components that the source does not have are sent as 0, so a stride of 2 gives s, t,
            // 0, 0.
            const float stpq[4] = {values[0], values[1], stride > 2 ? values[2] : 0.0f,
                                   stride > 3 ? values[3] : 0.0f};
            m_dispatcher->TexCoord(index, stpq);
        });
    return 0;
}

int CColladaPimpl::EmitTriangles(const ColladaInstance& instance, const ColladaPrimitiveSet& set,
                                 bool mirrored)
{
    // Other primitive types send no triangles and are not an error; the caller still closes the
    // surface and counts it.
    if (set.type != ColladaPrimitiveType::Triangles) {
        return 0;
    }
    const ColladaInput* position = nullptr;
    const ColladaInput* normal = nullptr;
    std::vector<const ColladaInput*> texCoords;
    // The first position and the first normal input are used and further ones ignored, while every
    // texture coordinate input is kept, in order.
    for (const ColladaInput& input : set.inputs) {
        if (input.semantic == ColladaSemantic::Position && position == nullptr) {
            position = &input;
        } else if (input.semantic == ColladaSemantic::Normal && normal == nullptr) {
            normal = &input;
        } else if (input.semantic == ColladaSemantic::TexCoord) {
            texCoords.push_back(&input);
        }
    }
    auto baseOf = [](const std::map<const ColladaSource*, uint32_t>& bases, const ColladaInput* input,
                     uint32_t& base) {
        const auto found = bases.find(input->source);
        // An input with a null source ends here too, because EmitVertexStreams leaves null sources
        // out of the maps. The set is then malformed.
        if (found == bases.end()) {
            return false;
        }
        base = found->second;
        return true;
    };
    uint32_t positionBase = 0, normalBase = 0;
    if (position != nullptr && (!baseOf(m_positionBase, position, positionBase) ||
                                !IndicesInRange(set, *position, positionBase, m_positionTotal))) {
        return kMalformed;
    }
    // Normals are optional: without an input the check is skipped and corners are sent with no
    // normal index.
    if (normal != nullptr && (!baseOf(m_normalBase, normal, normalBase) ||
                              !IndicesInRange(set, *normal, normalBase, m_normalTotal))) {
        return kMalformed;
    }
    // Every set's indices are checked; only the sets a corner can carry are sent.
    std::vector<uint32_t> texBases(texCoords.size());
    for (size_t j = 0; j < texCoords.size(); ++j) {
        if (!baseOf(m_texCoordBase, texCoords[j], texBases[j]) ||
            !IndicesInRange(set, *texCoords[j], texBases[j], m_texCoordTotal)) {
            return kMalformed;
        }
    }
    const unsigned setCount =
        static_cast<unsigned>(std::min<size_t>(texCoords.size(), C3DDataDispatcher::kMaxTexCoordSets));
    for (unsigned j = 0; j < setCount; ++j) {
        m_dispatcher->TexCoordSetName(j, FindTexCoordSetName(instance, texCoords[j]->set).c_str(), setCount);
    }
    if (position == nullptr) {
        return 0;  // a corner begins with its position: without positions there are no triangles
    }
    // One tree is built and passed with every triangle of the set, since its content does not
    // vary.
    CScopedTagValueTree tree(m_factory);
    AddTreeText(tree.Get(), "type", "EndTriangle");
    // Each corner's indices are read from its tuple of the index data.
    std::vector<uint32_t> texOffsets(setCount);
    for (unsigned j = 0; j < setCount; ++j) {
        texOffsets[j] = texCoords[j]->offset;
    }
    const uint32_t* tuples = set.tuples.data();
    const uint32_t* corners = set.corners.data();
    const size_t tupleSize = set.tupleSize;
    const uint32_t positionOffset = position->offset;
    const uint32_t normalOffset = normal != nullptr ? normal->offset : 0;
    // Corners left over after the last full three are ignored: 7 corners give 2 triangles.
    const size_t triangles = set.corners.size() / 3;
    for (size_t t = 0; t < triangles; ++t) {
        m_dispatcher->BeginTriangle();
        for (int k = 0; k < 3; ++k) {
            // A corner holds the number of a tuple, not an offset: with a tuple size of 3, corner
            // 4 starts at element 12, and an input with offset 1 reads element 13. A mirrored
            // placement takes the corners as 2, 1, 0, because mirroring reverses the winding and
            // would otherwise turn front faces into back faces.
            const uint32_t* tuple =
                tuples + corners[3 * t + static_cast<size_t>(mirrored ? 2 - k : k)] * tupleSize;
            // Tuple values count within one source, so the base is added to reach the entry's
            // number in the stream that was sent.
            m_dispatcher->TriangleVertexPositionIndex(positionBase + tuple[positionOffset]);
            if (normal != nullptr) {
                m_dispatcher->TriangleVertexNormalIndex(normalBase + tuple[normalOffset]);
            }
            for (unsigned j = 0; j < setCount; ++j) {
                m_dispatcher->TriangleVertexTexCoordIndex(texBases[j] + tuple[texOffsets[j]], j);
            }
        }
        m_dispatcher->EndTriangle(tree.Get());
    }
    return 0;
}

// Counts one surface for each primitive set, the unit in which ImportGeometryInstance advances its
// progress. Each placement counts, even one that the walk may send as an instance. The visit count
// is shared through the reference, so it limits the whole recursion, and a branch beyond a limit
// adds 0 instead of failing.
uint32_t CColladaPimpl::CountSurfaces(const ColladaNode* node, int depth, uint64_t& visits) const
{
    if (node == nullptr || depth > kMaxNodeDepth || ++visits > kMaxNodeVisits) {
        return 0;
    }
    uint64_t total = 0;
    for (const ColladaInstance& instance : node->instances) {
        if (instance.isExternal) {
            continue;
        }
        if (instance.geometry != nullptr && instance.geometry->hasMesh) {
            total += instance.geometry->mesh.primitiveSets.size();
        } else if (instance.node != nullptr && instance.node != node) {
            // A node that directly instances itself is skipped by the condition above; longer
            // loops end at the depth or visit limit.
            total += CountSurfaces(instance.node, depth + 1, visits);
        }
        // The sum is kept in 64 bits and held at 4294967295 after each addition, so the final cast
        // to 32 bits cannot wrap round to a small number.
        if (total > 0xFFFFFFFFu) {
            return 0xFFFFFFFFu;
        }
    }
    for (const ColladaNode& child : node->children) {
        total += CountSurfaces(&child, depth + 1, visits);
        if (total > 0xFFFFFFFFu) {
            return 0xFFFFFFFFu;
        }
    }
    return static_cast<uint32_t>(total);
}

}  // namespace OrvalisSDK
