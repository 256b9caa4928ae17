#pragma once

#include "core/text/CLimitsText.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace OrvalisSDK {

class CSceneNode;

// What sharing multiplies in one scene. A node shared in several places is visited once per
// place by every walk of the scene (its bounds, the gathering for a frame, the drawing), so a
// small file whose nodes share the node below several times, level upon level, describes far
// more than it holds. The budget counts what the copies add, a shared node's weight once for
// every further place: node visits, triangles and placed surfaces, and refuses a sharing that
// would pass a limit. What a file really holds is never counted against a limit.
// Every placement of a surface is drawn on its own each frame (one draw a side, whatever its
// size on screen), so the placed surfaces are bounded too: their count, more than the triangles,
// sets the time and the driver memory of a frame when the copies are large.
// The limits are safety limits, not a judgement of the scene: the render tool's
// --instance-limits and the variable QUENBRIDGE_INSTANCE_LIMITS raise or lift them.
class CInstanceBudget {
public:
    static constexpr std::uint64_t kNoLimit = CLimitsText::kNoLimit;
    struct Limits {
        // The defaults accept a pallet of 300 shared cartons of 10 000 triangles in six
        // two-sided surfaces, and 3 000 shared copies of a small carton; the worst file they
        // accept renders a 64 x 48 frame within about a gigabyte and ten seconds on two cores
        // (the file-to-image benchmark's worst shared file; the figures are in the README).
        std::uint64_t nodes = 100000;       // node visits the copies add to one walk of the scene
        std::uint64_t triangles = 3500000;  // triangles the copies add
        std::uint64_t surfaces = 4096;      // surface placements the copies add
    };
    // The name of the variable the engine reads its limits from at start.
    static const char* VariableName();
    // The limits of every import from now on (process-wide, like the importers' other settings).
    static void SetLimits(const Limits& limits);
    static Limits CurrentLimits();
    // Reads text of the form "nodes=N,triangles=N,surfaces=N" (any of the three, in any order;
    // N a count or "none" for no limit), or "none" alone for no limits at all, over limits.
    // Anything else answers false with a one-line reason in error and leaves limits as they were.
    static bool ParseLimits(const std::string& text, Limits& limits, std::string& error);
    // Sets the limits from the variable when it is set. A value that does not read is not
    // used: false, the limits unchanged, and the reason in error.
    static bool ApplyVariable(std::string& error);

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
    // The refusal line for the named limit passed.
    void Refuse(const char* key, const char* what, std::uint64_t limit);

    Limits m_limits;
    Weight m_total;                // as the walks see the scene: what the file holds and every copy
    Weight m_copies;               // what sharing added
    std::vector<Weight> m_opened;  // the totals when each open node opened
    std::unordered_map<const CSceneNode*, Weight> m_closed;
    std::string m_refusal;
};

}  // namespace OrvalisSDK
