/*
 * Builds the panel's widgets from embedded pictures and places them for the current view size.
 * BuildHud creates the whole tree once per overlay layer, with the tool bar's contents laid out
 * left to right from the picture sizes. The root starts at 0 by 0, so Resize has to follow each
 * build before anything has a place in the view. Resize then moves only the tool bar, the progress
 * bar and the message label, since the buttons, separators and file name are positioned relative
 * to the tool bar and travel with it.
 */
#include "viewer/panel/ViewerHUDImplSmooth.h"

#include <algorithm>
#include <vector>

#include "imaging/canvas/CCanvasU8.h"
#include "imaging/codecs/PNGLoader.h"
#include "viewer/panel/HudButton.h"
#include "viewer/panel/HudEmbeddedImages.h"
#include "viewer/panel/HudExclusiveButtonGroup.h"
#include "viewer/panel/HudImage.h"
#include "viewer/panel/HudProgressBar.h"
#include "viewer/panel/HudTextLabel.h"

namespace OrvalisSDK {

namespace {

// The number must belong to an embedded picture, because its entry is read without a fallback;
// BuildHud asks for 1 to 15.
CPtr<CCanvasU8> DecodeImage(int number)
{
    const HudEmbeddedImage* image = HudEmbeddedImageAt(number);
    const std::vector<uint8_t> bytes(image->bytes, image->bytes + image->length);
    PNGLoader loader;
    CPtr<CCanvasU8> canvas = loader.Load(bytes);
    // The pictures are ours and valid; an empty canvas keeps the layout going regardless.
    return canvas ? canvas : CPtr<CCanvasU8>(new CCanvasU8(1, 1, 4, 0));
}

int32_t W(const CPtr<CCanvasU8>& c)
{
    return int32_t(c->Width());
}

int32_t H(const CPtr<CCanvasU8>& c)
{
    return int32_t(c->Height());
}

const Colour kWhite(1.0f, 1.0f, 1.0f, 1.0f, 0);

}  // namespace

ViewerHUDImplSmooth::ViewerHUDImplSmooth(const std::weak_ptr<HudSignalHandler>& handler)
    : ViewerHUDImpl(handler)
{}

ViewerHUDImplSmooth::~ViewerHUDImplSmooth()
{
    // Own references first (leaves before their parents), then the base's.
    m_button4.reset();
    m_button3.reset();
    m_button1.reset();
    m_button2.reset();
    m_button0.reset();
    m_button6.reset();
    m_button5.reset();
    m_separator1.reset();
    m_separator2.reset();
    m_group.reset();
    m_filenameLabel.reset();
    m_toolBar.reset();
}

// Also null for a valid id while the tree has not been built.
std::shared_ptr<HudButton> ViewerHUDImplSmooth::Button(int32_t id) const
{
    switch (id) {
    case 0: return m_button0;
    case 1: return m_button1;
    case 2: return m_button2;
    case 3: return m_button3;
    case 4: return m_button4;
    case 5: return m_button5;
    case 6: return m_button6;
    default: return nullptr;
    }
}

void ViewerHUDImplSmooth::BuildHud(HudOverlayLayer* engine)
{
    const CPtr<CCanvasU8> barImage = DecodeImage(15);
    m_root = std::make_shared<HudWidget>(engine);
    m_root->Move(0, 0);
    m_root->Resize(0, 0);

    m_toolBar = std::make_shared<HudImage>(m_root);
    m_toolBar->SetImage(barImage);
    m_toolBar->Move(0, 0);
    m_toolBar->Resize(uint32_t(W(barImage)), uint32_t(H(barImage)));

    // Pictures come in pairs, odd for the normal state and the following even number for the
    // pressed one. Slot 0 stays empty so that indexes match picture numbers.
    CPtr<CCanvasU8> images[15];
    for (int n = 1; n <= 14; ++n)
        images[n] = DecodeImage(n);
    // The tallest pressed picture sets the height of the button row, which every vertical position
    // below is worked out from.
    int32_t m = 0;
    for (int n = 2; n <= 14; n += 2)
        m = std::max(m, H(images[n]));

    CPtr<CCanvasU8> separator(new CCanvasU8(2, uint32_t(m + 6), 3, 0));
    separator->SetWholeColour(CCanvasColour::FromBytes(230, 230, 230, 255));

    const std::weak_ptr<HudSignalHandler> handler = m_handler;
    auto makeButton = [](const std::shared_ptr<HudWidget>& parent,
                         const std::weak_ptr<HudSignalHandler>& signals, int32_t id,
                         const CPtr<CCanvasU8>& normal, const CPtr<CCanvasU8>& pressed, bool checkable,
                         int32_t x, int32_t y) {
        auto button = std::make_shared<HudButton>(parent, signals, id);
        button->SetStateImage(HudButton::STATE_NORMAL, normal);
        button->SetStateImage(HudButton::STATE_PRESSED, pressed);
        button->SetCheckable(checkable);
        button->SetOpacity(1.0f);
        button->Move(x, y);
        button->Resize(uint32_t(W(normal)), uint32_t(H(normal)));
        return button;
    };
    // The row spans y = 8 to 8 + m, and a separator spans 5 to m + 11, so it overhangs the row by
    // 3 pixels at both ends.
    auto makeSeparator = [&](int32_t x) {
        auto image = std::make_shared<HudImage>(m_toolBar);
        image->SetImage(separator);
        image->Move(x, 5);
        image->Resize(2, uint32_t(m + 6));
        return image;
    };

    // Centres the button in the row: with m = 40 and a picture 30 high, y is 5 + 8 = 13, leaving 5
    // pixels above and below.
    m_button0 =
        makeButton(m_toolBar, handler, 0, images[1], images[2], false, 16, (m - H(images[2])) / 2 + 8);
    // Leaves 10 clear pixels on both sides of the separator. For a button 30 wide, covering 16 to
    // 46, the separator stands at 56, is 2 wide, and the group starts at 68.
    int32_t c = W(images[1]) + 26;
    m_separator1 = makeSeparator(c);
    c += 12;

    m_group = std::make_shared<HudExclusiveButtonGroup>(m_toolBar, handler);
    m_group->Move(c, 8);
    // The 48 is the three gaps of 16 between four buttons. With pictures 30 wide the group is 168
    // wide, its buttons start at 0, 46, 92 and 138, and the last one ends exactly at 168.
    m_group->Resize(uint32_t(W(images[3]) + W(images[5]) + W(images[7]) + W(images[9]) + 48), uint32_t(m));
    // The four buttons signal the group instead of the panel's handler, which the group itself was
    // given. The reference is weak, so it does not add to the group's lifetime.
    const std::weak_ptr<HudSignalHandler> groupSignals = std::shared_ptr<HudSignalHandler>(m_group);
    int32_t local = 0;
    std::shared_ptr<HudButton>* groupButtons[4] = {&m_button2, &m_button1, &m_button3, &m_button4};
    const int32_t groupIds[4] = {2, 1, 3, 4};
    for (int k = 0; k < 4; ++k) {
        const CPtr<CCanvasU8>& normal = images[3 + 2 * k];
        // The y below has no + 8, unlike the other buttons, because the group already sits at 8 in
        // the tool bar.
        const CPtr<CCanvasU8>& pressed = images[4 + 2 * k];
        *groupButtons[k] = makeButton(m_group, groupSignals, groupIds[k], normal, pressed, true, local,
                                      (m - H(pressed)) / 2);
        local += W(normal) + 16;
    }
    // Button 1, the second from the left, starts out checked.
    m_group->SetChecked(m_button1);
    c = m_group->X() + int32_t(m_group->Width()) + 10;

    m_separator2 = makeSeparator(c);
    c += 12;
    m_button5 =
        makeButton(m_toolBar, handler, 5, images[11], images[12], false, c, (m - H(images[12])) / 2 + 8);
    c += 16 + W(images[11]);
    m_button6 =
        makeButton(m_toolBar, handler, 6, images[13], images[14], false, c, (m - H(images[14])) / 2 + 8);

    m_filenameLabel = std::make_shared<HudTextLabel>(m_toolBar);
    // The label takes the top 20 pixels of the tool bar, as y grows upwards.
    m_filenameLabel->Move(0, H(barImage) - 20);
    m_filenameLabel->Resize(uint32_t(W(barImage)), 20);
    m_filenameLabel->SetText(std::string());
    m_filenameLabel->SetFont("Arial", true, false);
    m_filenameLabel->SetFontSize(14, 14);
    m_filenameLabel->SetColour(kWhite);
    m_filenameLabel->SetAlignment(HudTextLabel::ALIGN_CENTRE, HudTextLabel::ALIGN_BOTTOM);

    m_progressBar = std::make_shared<HudProgressBar>(m_root);
    m_progressBar->SetOpacity(1.0f);
    // This position, like the message label's below, only holds until the first effective Resize
    // replaces it.
    m_progressBar->Move(200, 300);
    m_progressBar->Resize(150, 20);
    m_progressBar->SetPercent(0.0f);
    m_progressBar->SetVisible(false);

    m_messageLabel = std::make_shared<HudTextLabel>(m_root);
    m_messageLabel->SetOpacity(1.0f);
    m_messageLabel->Move(0, 400);
    m_messageLabel->Resize(uint32_t(W(barImage)), 40);
    m_messageLabel->SetVisible(false);
    m_messageLabel->SetText(std::string());
    m_messageLabel->SetFont("Arial", true, false);
    m_messageLabel->SetFontSize(14, 14);
    m_messageLabel->SetColour(kWhite);
    m_messageLabel->SetAlignment(HudTextLabel::ALIGN_CENTRE, HudTextLabel::ALIGN_MIDDLE);

    m_root->SetVisible(true);
}

void ViewerHUDImplSmooth::Resize(uint32_t width, uint32_t height)
{
    // A zero width would divide by zero below. The other widgets need no check, as BuildHud
    // creates them together with these two.
    if (width == 0 || !m_root || !m_toolBar)
        return;
    const int64_t barWidth = m_toolBar->Width(), barHeight = m_toolBar->Height();
    const int64_t barWidthPlus = barWidth + 2;
    int64_t w = width, h = height;
    if (w < barWidth || h < barHeight) {
        // A larger virtual panel, scaled down to the view by the overlays.
        w = barWidthPlus;
        // Keeps the view's proportions. For a bar 400 by 80 and a view 201 by 150, the panel
        // becomes 402 by 402 * 150 / 201 = 300, and the bar has one pixel free on each side.
        h = barWidthPlus * int64_t(height) / int64_t(width);
        m_toolBar->Move(1, 6);
    } else {
        m_toolBar->Move(int32_t((w - barWidth) / 2), 6);
    }
    // A very narrow, tall view can push the scaled height past the int32 range used for positions.
    h = std::min<int64_t>(h, INT32_MAX);
    m_root->Resize(uint32_t(w), uint32_t(h));
    // The tool bar's top edge is at barHeight + 6, so the progress bar floats 20 pixels above it.
    m_progressBar->Move(int32_t((w - int64_t(m_progressBar->Width())) / 2), int32_t(barHeight + 26));
    m_messageLabel->Resize(uint32_t(w), 40);
    m_messageLabel->Move(0, int32_t((h - 40) / 2));
    m_root->InvalidateAll();
    ForceUpdate();
}

float ViewerHUDImplSmooth::CoveredShare() const
{
    if (!m_shown || !m_root || !m_toolBar || m_root->Height() == 0)
        return 0.0f;
    // Panel units from the foot: the overlays scale the panel to the view, shares and all.
    const float top = float(int64_t(m_toolBar->Y()) + int64_t(m_toolBar->Height()));
    // A bar 80 high at y = 6 in a panel 344 high covers 86 / 344 = 0.25.
    return std::min(top / float(m_root->Height()), 1.0f);
}

void ViewerHUDImplSmooth::SetFilenameLabel(const std::string& text)
{
    // Text given before the tree exists is dropped, and BuildHud starts with an empty label, so
    // the name has to be set after each build.
    if (m_filenameLabel)
        m_filenameLabel->SetText(text);
}

}  // namespace OrvalisSDK
