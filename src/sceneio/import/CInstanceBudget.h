#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace OrvalisSDK {

class CSceneNode;

// What sharing multiplies in one scene. A node shared in several places is visited once per
// place by every walk of the scene (its bounds, the gathering for a frame, the drawing), so a
// small file whose nodes share the node below several times, level upon level, describes far
// more than it holds. The budget counts the nodes as those walks see them, a shared node's weight
// once for every place, and the triangles and surfaces that the copies add, and refuses a
// sharing that would pass a limit.
// Every placement of a surface is drawn on its own each frame (one draw a side, whatever its
// size on screen), so the placed surfaces are bounded too: their count, more than the triangles,
// sets the time and the driver memory of a frame when the copies are large.
// What a file really holds is always counted and never refused: only the copies are bounded.
class CInstanceBudget {
public:
    struct Limits {
        std::uint64_t nodes = 250000;  // node visits of one walk of the scene
        // The defaults keep the most a file may multiply within about ten seconds and a gigabyte
        // for one frame of the software rasteriser on six cores (about fifteen seconds on two),
        // copies filling the view; a scene whose copies stand side by side costs far less.
        std::uint64_t triangles = 1000000;  // triangles the copies add
        std::uint64_t surfaces = 4096;      // surface placements the copies add
    };
    // The limits of every import from now on (process-wide, like the importers' other settings).
    static void SetLimits(const Limits& limits);
    static Limits CurrentLimits();

    // A new scene: nothing counted, nothing refused.
    void Begin();
    // A node opens below the open one; its weight is what arrives until it closes.
    void OpenNode();
    void CloseNode(const CSceneNode* node);
    // An object of that many surfaces (a two-sided one counted twice) and triangles arrived in
    // the open node.
    void AddObject(std::uint64_t surfaces, std::uint64_t triangles);
    // Whether the closed node may be placed once more in the open one (counted when it may).
    // False past a limit, and for a node that is not closed: placing an open node inside
    // itself would make walks endless.
    bool Share(const CSceneNode* node);

    // The one-line reason of the first refusal; empty while nothing was refused.
    const std::string& Refusal() const { return m_refusal; }

private:
    struct Weight {
        std::uint64_t nodes = 0;
        std::uint64_t triangles = 0;
        std::uint64_t surfaces = 0;
    };
    Limits m_limits;
    Weight m_total;                // as the walks see the scene: what the file holds and every copy
    Weight m_copies;               // what sharing added
    std::vector<Weight> m_opened;  // the totals when each open node opened
    std::unordered_map<const CSceneNode*, Weight> m_closed;
    std::string m_refusal;
};

}  // namespace OrvalisSDK
