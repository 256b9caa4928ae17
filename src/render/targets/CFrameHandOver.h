#pragma once
// Hands finished frames from the thread that renders them to the side that shows them, one
// draw per frame. A single unit (a KvSemaphore of count 1) is the right to touch the frame's
// target: the rendering side holds it (CWriteGuard) while it finishes, offers, withdraws or
// rebuilds the frame; the presenting side takes it without blocking in its draw test and
// gives it back at the end of its draw. The frame and the draw-needed flag are written and
// read only by the holder of the unit.
//
// Shared by both sides through std::shared_ptr, so a presenting side that outlives the
// engine still holds a valid object; the target is not owned, and the rendering side
// withdraws it (under the unit) before the target goes, after which every draw test answers
// no. Lock rank: its own row in docs/locks.md.

#include <atomic>
#include <functional>

#include "core/threads/KvSemaphore.h"

namespace OrvalisSDK {

class CRenderTarget;

class CFrameHandOver {
public:
    // The unit is free and no frame is offered.
    CFrameHandOver();
    CFrameHandOver(const CFrameHandOver&) = delete;
    CFrameHandOver& operator=(const CFrameHandOver&) = delete;

    // Rendering side: waits for the unit and gives it back when it goes.
    class CWriteGuard {
    public:
        explicit CWriteGuard(CFrameHandOver& handOver);
        ~CWriteGuard();
        CWriteGuard(const CWriteGuard&) = delete;
        CWriteGuard& operator=(const CWriteGuard&) = delete;

    private:
        CFrameHandOver& m_handOver;
    };

    // Rendering side, unit held (through a CWriteGuard). Offer names the finished frame's
    // target and asks for one draw of it; a null target withdraws. Withdraw leaves nothing
    // to draw (after a resize, and before the target is deleted).
    void Offer(CRenderTarget* frame);
    void Withdraw();

    // Presenting side, the draw test: takes the unit without blocking. Yes (the unit kept for
    // Draw) when a frame is offered and not yet drawn; no, with the unit given back, when
    // nothing is to be drawn; no at once when the rendering side holds the unit.
    bool CanDraw();
    // Presenting side, after a yes from CanDraw: draw runs on the offered frame, the frame is
    // marked drawn and the unit given back. Without a unit taken by CanDraw it does nothing
    // (it neither touches the frame nor gives back a unit it does not hold).
    void Draw(const std::function<void(CRenderTarget&)>& draw);
    // The draw test, and on a yes the draw presenting the frame's target (its buffer swap).
    // Whether a frame was presented.
    bool PresentIfReady();

    // The draw test's state for checks: whether a frame waits for its draw (takes the unit
    // for a moment; false while either side holds it).
    bool FrameWaiting();

private:
    KvSemaphore m_unit;
    CRenderTarget* m_frame = nullptr;               // not owned; under the unit
    bool m_drawNeeded = false;                      // under the unit
    std::atomic<bool> m_presenterHoldsUnit{false};  // a yes of CanDraw not yet followed by Draw
};

}  // namespace OrvalisSDK
