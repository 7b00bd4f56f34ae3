// The graphics page of the options screen: display mode (resolution and colour depth), car,
// track and effects detail, and brightness. The lists offer only the modes the graphics card
// and the window allow; a changed mode is saved at once with the render settings, and a changed
// colour depth sets the display up again. Set-up fields 29, 30 and 37 reach the words below:
// the chosen screen mode, colour depth and gamma (negative while nothing is chosen).
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gwidget.h"
#include "source/game_objects/fe/feclass.h"

extern int32_t gGraphicsScreenRes;
extern int32_t gGraphicsColorDepth;
extern int32_t gGraphicsGamma;

class GSliderBar;
class ToggleButton;

class GraphicsScreen : public GWidget {
public:
    FE_DECLARE_CLASS(GraphicsScreen, GWidget)
    explicit GraphicsScreen(GUI* parent = nullptr);

    enum { kMinWidth = 640, kMinHeight = 480, kNoHardwareSound = 66, kNoHardwareVolume = 63 };

    void OnBegin() override;
    void OnInitialUpdate() override;
    void OnNotify(GUI* child, int id, int p1, int p2) override;
    bool OnExit(uint32_t code, GUI* requester) override;
    void OnEnd() override;

    void FillResolutionList();
    void FillColorDepthList();
    // Set while the lists are rebuilt: the selections that causes are not the player's.
    static bool IsFilling();

private:
    void ChooseMode();
    void LimitDetail(GSliderBar* slider, int kind, int field);
    void SaveSettings();

    ToggleButton* mScreenRes = nullptr;
    ToggleButton* mColorDepth = nullptr;
    GSliderBar* mCarDetail = nullptr;
    GSliderBar* mTrackDetail = nullptr;
    GSliderBar* mSpecialFx = nullptr;
    GSliderBar* mBrite = nullptr;
    bool mGammaUnsaved = false;
};
