#pragma once
// The control panel as shipped: a translucent tool bar centred near the bottom of the view
// with a reset button (id 0), four exclusive navigation buttons (ids 2, 1, 3, 4), two zoom
// buttons (ids 5, 6), two separators and a file-name label; above it a progress bar, and
// across the middle a message label for exclusive mode.

#include <memory>

#include "viewer/panel/ViewerHUDImpl.h"

namespace OrvalisSDK {

class HudButton;
class HudExclusiveButtonGroup;
class HudImage;

class ViewerHUDImplSmooth : public ViewerHUDImpl {
public:
    explicit ViewerHUDImplSmooth(const std::weak_ptr<HudSignalHandler>& handler);
    ~ViewerHUDImplSmooth() override;

    // Lays the panel out for a view of width x height pixels; a view smaller than the tool
    // bar gets a larger virtual panel that the overlays scale down.
    void Resize(uint32_t width, uint32_t height) override;
    void SetFilenameLabel(const std::string& text) override;
    // The share of the view's height, from its foot, the shown panel covers; 0 while hidden.
    float CoveredShare() const;
    void BuildHud(HudOverlayLayer* engine) override;

    const std::shared_ptr<HudImage>& ToolBar() const { return m_toolBar; }
    const std::shared_ptr<HudTextLabel>& FilenameLabel() const { return m_filenameLabel; }
    const std::shared_ptr<HudExclusiveButtonGroup>& ButtonGroup() const { return m_group; }
    // The button of an id 0 to 6; null for others.
    std::shared_ptr<HudButton> Button(int32_t id) const;
    const std::shared_ptr<HudImage>& Separator(int32_t index) const
    {
        return index == 0 ? m_separator1 : m_separator2;
    }

private:
    std::shared_ptr<HudImage> m_toolBar;
    std::shared_ptr<HudTextLabel> m_filenameLabel;
    std::shared_ptr<HudExclusiveButtonGroup> m_group;
    std::shared_ptr<HudImage> m_separator2;
    std::shared_ptr<HudImage> m_separator1;
    std::shared_ptr<HudButton> m_button5;
    std::shared_ptr<HudButton> m_button6;
    std::shared_ptr<HudButton> m_button0;
    std::shared_ptr<HudButton> m_button2;
    std::shared_ptr<HudButton> m_button1;
    std::shared_ptr<HudButton> m_button3;
    std::shared_ptr<HudButton> m_button4;
};

}  // namespace OrvalisSDK
