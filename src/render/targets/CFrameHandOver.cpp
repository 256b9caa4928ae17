#include "render/targets/CFrameHandOver.h"

#include "render/targets/CRenderTarget.h"

namespace OrvalisSDK {

CFrameHandOver::CFrameHandOver() : m_unit(1) {}

CFrameHandOver::CWriteGuard::CWriteGuard(CFrameHandOver& handOver) : m_handOver(handOver)
{
    m_handOver.m_unit.Wait();
}

CFrameHandOver::CWriteGuard::~CWriteGuard()
{
    m_handOver.m_unit.Post();
}

void CFrameHandOver::Offer(CRenderTarget* frame)
{
    m_frame = frame;
    m_drawNeeded = frame != nullptr;
}

void CFrameHandOver::Withdraw()
{
    Offer(nullptr);
}

bool CFrameHandOver::CanDraw()
{
    if (!m_unit.TryWait())
        return false;
    if (m_drawNeeded && m_frame != nullptr) {
        m_presenterHoldsUnit.store(true, std::memory_order_release);
        return true;
    }
    m_unit.Post();
    return false;
}

void CFrameHandOver::Draw(const std::function<void(CRenderTarget&)>& draw)
{
    // Only a draw that follows a yes holds the unit; any other would read the frame without
    // it and give back a unit it never took, letting a paint and a draw overlap.
    if (!m_presenterHoldsUnit.exchange(false, std::memory_order_acq_rel))
        return;
    m_drawNeeded = false;
    if (m_frame != nullptr && draw)
        draw(*m_frame);
    m_unit.Post();
}

bool CFrameHandOver::PresentIfReady()
{
    if (!CanDraw())
        return false;
    Draw([](CRenderTarget& target) { target.Present(false); });
    return true;
}

bool CFrameHandOver::FrameWaiting()
{
    if (!m_unit.TryWait())
        return false;
    const bool waiting = m_drawNeeded && m_frame != nullptr;
    m_unit.Post();
    return waiting;
}

}  // namespace OrvalisSDK
