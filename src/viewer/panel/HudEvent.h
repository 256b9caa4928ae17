#pragma once

#include <cstdint>

namespace OrvalisSDK {

// Base of the control panel's events: a widget accepts an event to stop it travelling on
// to its parent. Events are made on the heap and passed by shared pointer.
class HudEvent {
public:
    virtual ~HudEvent() = default;
    virtual void Accept() { m_accepted = true; }
    virtual void Ignore() { m_accepted = false; }
    virtual bool IsAccepted() const { return m_accepted; }

private:
    bool m_accepted = false;
};

}  // namespace OrvalisSDK
