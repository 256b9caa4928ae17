#pragma once

#include <cstdint>
#include <memory>

#include "core/memory/CPtr.h"
#include "viewer/panel/HudOverlaySlot.h"
#include "viewer/panel/HudSignalHandler.h"
#include "viewer/panel/HudWidget.h"

namespace OrvalisSDK {

class CCanvasU8;

// A button with a picture per state (0 normal, 1 pressed or checked, 2 hover, 3 disabled).
// A push button signals its handler when pressed; a checkable one signals each change of
// its checked state. The handler is not owned.
class HudButton : public HudWidget {
public:
    enum EState : int32_t { STATE_NORMAL = 0, STATE_PRESSED = 1, STATE_HOVER = 2, STATE_DISABLED = 3 };

    HudButton(const std::shared_ptr<HudWidget>& parent, const std::weak_ptr<HudSignalHandler>& handler,
              int32_t id);
    ~HudButton() override;

    void OnMouse(const std::shared_ptr<HudMouseEvent>& event) override;
    void OnEnter(const std::shared_ptr<HudEnterEvent>& event) override;
    void OnLeave(const std::shared_ptr<HudLeaveEvent>& event) override;
    void Paint() override;

    void SetStateImage(int32_t state, const CPtr<CCanvasU8>& image);
    // The state's picture; pressed falls back to hover, hover and disabled to normal.
    CPtr<CCanvasU8> StateImage(int32_t state) const;
    void SetCheckable(bool checkable);
    void SetChecked(bool checked);

    int32_t Id() const { return m_id; }
    int32_t State() const { return m_state; }
    bool IsCheckable() const { return m_checkable; }
    bool IsChecked() const { return m_checked; }
    const HudOverlaySlot& Overlay() const { return m_overlay; }

private:
    CPtr<CCanvasU8> m_images[4];
    int32_t m_state = STATE_NORMAL;
    int32_t m_id;
    std::weak_ptr<HudSignalHandler> m_handler;
    bool m_checkable = false;
    bool m_checked = false;
    HudOverlaySlot m_overlay;
};

}  // namespace OrvalisSDK
