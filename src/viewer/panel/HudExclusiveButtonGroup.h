#pragma once

#include <memory>

#include "viewer/panel/HudSignalHandler.h"
#include "viewer/panel/HudWidget.h"

namespace OrvalisSDK {

class HudButton;

// Keeps exactly one of its checkable child buttons checked: the buttons signal the group,
// which checks the sender, unchecks the others and passes the toggle on to its own handler
// (not owned). Pressing the checked button keeps it checked and repeats the signal. Draws
// nothing itself.
class HudExclusiveButtonGroup : public HudWidget, public HudSignalHandler {
public:
    HudExclusiveButtonGroup(const std::shared_ptr<HudWidget>& parent,
                            const std::weak_ptr<HudSignalHandler>& handler);
    ~HudExclusiveButtonGroup() override;

    void Paint() override {}
    // Checks the button (null: nothing) and signals the handler as a press would.
    virtual void SetChecked(const std::shared_ptr<HudButton>& button);

    void OnHudToggle(int id, bool checked, const std::shared_ptr<HudWidget>& sender) override;

private:
    void CheckOnly(const HudWidget* checked);

    std::weak_ptr<HudSignalHandler> m_handler;
};

}  // namespace OrvalisSDK
