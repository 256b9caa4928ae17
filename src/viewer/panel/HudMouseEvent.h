#pragma once

#include <cstdint>

#include "viewer/panel/HudEvent.h"

namespace OrvalisSDK {

// A button press, release or drag, at a position in the receiving widget's own pixels.
class HudMouseEvent : public HudEvent {
public:
    enum EType : int32_t { MOUSE_PRESS = 0, MOUSE_RELEASE = 1, MOUSE_DRAG = 2 };

    HudMouseEvent(int32_t type, int32_t x, int32_t y, uint32_t buttons, uint32_t modifiers)
        : m_type(type), m_x(x), m_y(y), m_buttons(buttons), m_modifiers(modifiers)
    {}

    int32_t Type() const { return m_type; }
    int32_t X() const { return m_x; }
    int32_t Y() const { return m_y; }
    // The host's button bits (for a drag, all buttons held) and modifier bits.
    uint32_t Buttons() const { return m_buttons; }
    uint32_t Modifiers() const { return m_modifiers; }

private:
    int32_t m_type;
    int32_t m_x;
    int32_t m_y;
    uint32_t m_buttons;
    uint32_t m_modifiers;
};

}  // namespace OrvalisSDK
