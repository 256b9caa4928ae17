/*
 * Makes a set of checkable buttons act as radio buttons: a toggle from a child, or a call to
 * SetChecked, first settles the state of the child buttons and then reaches the group's handler,
 * if that still exists.
 */
#include "viewer/panel/HudExclusiveButtonGroup.h"

#include "viewer/panel/HudButton.h"

namespace OrvalisSDK {

HudExclusiveButtonGroup::HudExclusiveButtonGroup(const std::shared_ptr<HudWidget>& parent,
                                                 const std::weak_ptr<HudSignalHandler>& handler)
    : HudWidget(parent), m_handler(handler)
{}

HudExclusiveButtonGroup::~HudExclusiveButtonGroup() = default;

void HudExclusiveButtonGroup::CheckOnly(const HudWidget* checked)
{
    for (HudWidget* child : Children())
        if (HudButton* button = dynamic_cast<HudButton*>(child))
            button->SetChecked(child == checked);
}

void HudExclusiveButtonGroup::SetChecked(const std::shared_ptr<HudButton>& button)
{
    if (!button)
        return;
    CheckOnly(button.get());
    if (std::shared_ptr<HudSignalHandler> handler = m_handler.lock())
        handler->OnHudToggle(button->Id(), true, button);
}

// The incoming flag is ignored and true is passed on, because a second press on the checked button
// arrives as false though the button stays checked.
void HudExclusiveButtonGroup::OnHudToggle(int id, bool, const std::shared_ptr<HudWidget>& sender)
{
    CheckOnly(sender.get());
    if (std::shared_ptr<HudSignalHandler> handler = m_handler.lock())
        handler->OnHudToggle(id, true, sender);
}

}  // namespace OrvalisSDK
