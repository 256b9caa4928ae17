#pragma once

#include <memory>

namespace OrvalisSDK {

class HudWidget;

// Receives the control panel's button signals: the view engine acts on them, and an
// exclusive button group uses them to keep one of its buttons checked.
class HudSignalHandler {
public:
    virtual ~HudSignalHandler() = default;
    // A push button was pressed.
    virtual void OnHudButton(int /*id*/, const std::shared_ptr<HudWidget>& /*sender*/) {}
    // A checkable button changed to checked.
    virtual void OnHudToggle(int /*id*/, bool /*checked*/, const std::shared_ptr<HudWidget>& /*sender*/) {}
};

}  // namespace OrvalisSDK
