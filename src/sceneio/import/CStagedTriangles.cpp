#include "sceneio/import/CStagedTriangles.h"

#include "scene/model/CModelEditor.h"

#include <exception>
#include <iterator>

namespace OrvalisSDK {

CStagedTriangles::~CStagedTriangles()
{
    Clear();
}

void CStagedTriangles::BeginTriangle()
{
    m_meter.Take(sizeof(std::array<CCorner, 3>));
    m_triangles.emplace_back();
}

void CStagedTriangles::DropTriangle()
{
    if (m_triangles.empty())
        return;
    const auto last = static_cast<std::uint32_t>(m_triangles.size() - 1);
    while (!m_extras.empty() && m_extras.back().triangle == last)
        m_extras.pop_back();
    m_triangles.pop_back();
}

void CStagedTriangles::SetTexCoord(int k, unsigned set, const CVector2& value)
{
    CCorner& corner = Corner(k);
    if (corner.texCoords < set + 1)
        corner.texCoords = set + 1;
    if (set == 0) {
        corner.texCoord = value;
    } else {
        m_meter.Take(sizeof(CExtraTexCoord));
        m_extras.push_back({static_cast<std::uint32_t>(m_triangles.size() - 1), static_cast<std::uint16_t>(k),
                            static_cast<std::uint16_t>(set), value});
    }
}

namespace {

// A batch goes to a worker once it holds this many triangles: enough that making them pays for
// the hand-over, few enough that the next batch is read while a worker makes this one.
constexpr std::size_t kBatchTriangles = 8192;

}  // namespace

void CStagedTriangles::HandOver(std::size_t surface, const CModelEditor& editor)
{
    const std::size_t begun = m_parts.empty() ? 0 : m_parts.back().end;
    if (m_triangles.size() == begun)
        return;
    const CModelEditor* finisher = editor.FinishesTrianglesAlone() ? &editor : nullptr;
    // A batch is finished by one editor's passes or not at all.
    m_finisher = m_parts.empty() || m_finisher == finisher ? finisher : nullptr;
    CPart part;
    part.surface = surface;
    part.end = m_triangles.size();
    m_parts.push_back(part);
    if (m_triangles.size() >= kBatchTriangles)
        Post();
}

CStagedTriangles::CBuild& CStagedTriangles::TakeBatch()
{
    m_builds.emplace_back();
    CBuild& build = m_builds.back();
    build.parts.swap(m_parts);
    build.triangles.swap(m_triangles);
    build.extras.swap(m_extras);
    build.positions = m_positions.View();
    build.finisher = m_finisher;
    m_finisher = nullptr;
    return build;
}

void CStagedTriangles::Post()
{
    CBuild& build = TakeBatch();
    // The batches of one file tend to be alike: room for as many triangles (and coordinates of
    // further sets) as this one has.
    m_triangles.reserve(build.triangles.size());
    m_extras.reserve(build.extras.size());
    build.work = CWorkerPool::Instance()->Post([&build] { Make(build); });
}

void CStagedTriangles::Make(CBuild& build)
{
    const CStagedPositions::CView positions = build.positions;
    const CModelEditor* finisher = build.finisher;
    CTriangleVertex corners[3];
    std::size_t extra = 0;
    std::size_t t = 0;
    for (CPart& part : build.parts) {
        // Builds lie side by side: what is written for every triangle stays in locals until the
        // part is done, off the cache lines of the builds other workers are making.
        std::vector<CTriangle> made;
        made.reserve(part.end - t);
        const auto index = static_cast<std::int32_t>(part.surface);
        bool texCoordsInline = true;
        for (; t < part.end; ++t) {
            const std::array<CCorner, 3>& staged = build.triangles[t];
            bool inside = true;
            for (int k = 0; k < 3; ++k) {
                const CCorner& from = staged[k];
                CTriangleVertex& to = corners[k];
                inside = inside && from.position < positions.Size();
                to.m_positionIndex = from.position;
                to.m_normal = from.normal;
                to.m_texCoord = from.texCoord;
                to.m_texCoords.clear();
                if (from.texCoords > 0) {
                    to.m_texCoords.resize(from.texCoords, CVector2(0.0f, 0.0f));
                    to.m_texCoords[0] = from.texCoord;
                }
            }
            // The extra coordinates are listed in triangle order.
            for (; extra < build.extras.size() && build.extras[extra].triangle == t; ++extra) {
                const CExtraTexCoord& coordinate = build.extras[extra];
                corners[coordinate.corner].m_texCoords[coordinate.set] = coordinate.value;
            }
            if (!inside)
                continue;
            // A corner the file gives no normal is lit by its triangle's own facing: without one it
            // would be lit the same from every side and a box would show no edges.
            if (corners[0].m_normal.LengthSquared() == 0.0f || corners[1].m_normal.LengthSquared() == 0.0f ||
                corners[2].m_normal.LengthSquared() == 0.0f) {
                const CVector3& a = positions[staged[0].position];
                const CVector3 face =
                    Cross(positions[staged[1].position] - a, positions[staged[2].position] - a);
                if (face.LengthSquared() > 0.0f)
                    for (CTriangleVertex& corner : corners)
                        if (corner.m_normal.LengthSquared() == 0.0f)
                            corner.m_normal = face.Normalised();
            }
            made.emplace_back(corners[0], corners[1], corners[2], true);
            if (!finisher)
                continue;
            CTriangle& triangle = made.back();
            const CVector3 p[3] = {positions[staged[0].position], positions[staged[1].position],
                                   positions[staged[2].position]};
            if (!finisher->FinishTriangle(triangle, index, p)) {
                made.pop_back();
                continue;
            }
            texCoordsInline = texCoordsInline && triangle.TexCoordsInline();
        }
        part.made.swap(made);
        part.texCoordsInline = texCoordsInline;
    }
    std::vector<std::array<CCorner, 3>>().swap(build.triangles);
    std::vector<CExtraTexCoord>().swap(build.extras);
}

void CStagedTriangles::Collect(CModelEditor& editor)
{
    std::exception_ptr failure;
    // The last batch is made here: this thread would only wait for it.
    if (!m_parts.empty()) {
        try {
            Make(TakeBatch());
        } catch (...) {
            failure = std::current_exception();
        }
    }
    for (CBuild& build : m_builds) {
        try {
            build.work.Wait();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    // No worker reads the positions now; the model has its own.
    m_positions.Clear();
    // The parts of all builds in order; the parts of one surface follow each other.
    std::vector<std::pair<CPart*, bool>> parts;  // with whether its build is finished
    for (std::size_t b = 0; b < m_builds.size() && !failure; ++b)
        for (CPart& part : m_builds[b].parts)
            parts.emplace_back(&part, m_builds[b].finisher != nullptr);
    for (std::size_t first = 0; first < parts.size();) {
        // The surface's list is sized once for all of its parts.
        const std::size_t surface = parts[first].first->surface;
        std::size_t end = first;
        std::size_t total = 0;
        bool finished = true;
        bool texCoordsInline = true;
        for (; end < parts.size() && parts[end].first->surface == surface; ++end) {
            total += parts[end].first->made.size();
            finished = finished && parts[end].second;
            texCoordsInline = texCoordsInline && parts[end].first->texCoordsInline;
        }
        if (surface < editor.NumSurfaces()) {
            std::vector<CTriangle>& triangles = editor.Surface(surface).Triangles();
            // Triangles it had before were not finished with these.
            finished = finished && triangles.empty();
            if (triangles.empty() && end == first + 1) {
                triangles.swap(parts[first].first->made);
            } else {
                triangles.reserve(triangles.size() + total);
                for (std::size_t at = first; at < end; ++at) {
                    std::vector<CTriangle>& made = parts[at].first->made;
                    triangles.insert(triangles.end(), std::make_move_iterator(made.begin()),
                                     std::make_move_iterator(made.end()));
                    std::vector<CTriangle>().swap(made);
                }
            }
            if (finished)
                editor.MarkSurfaceFinished(surface, texCoordsInline);
        }
        first = end;
    }
    m_builds.clear();
    if (failure)
        std::rethrow_exception(failure);
}

void CStagedTriangles::Clear()
{
    // Each handle waits for its worker, or withdraws work no worker took, as it goes; the
    // positions they read go after them.
    m_builds.clear();
    m_triangles.clear();
    m_extras.clear();
    m_parts.clear();
    m_finisher = nullptr;
    m_positions.Clear();
}

}  // namespace OrvalisSDK
