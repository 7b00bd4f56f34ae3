// The screen shown while a race loads: a progress bar and a dot that the loaders' progress
// steps move, a random tip and the player's controller assignments. FE::ShowLoadingScreen
// makes it the front end's root; FE::HideLoadingScreen ends it.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gwidget.h"
#include "source/game_objects/fe/feclass.h"

class QuickRaceLoadingScreen : public GWidget {
public:
    FE_DECLARE_CLASS(QuickRaceLoadingScreen, GWidget)
    explicit QuickRaceLoadingScreen(GUI* parent = nullptr) : GWidget(parent) {}

    void OnBegin() override;
    // The fraction the bar shows; it only ever grows.
    float GetShownFraction() const { return mShown; }

protected:
    int EventProc(int id, int p1, int p2) override;

private:
    void ShowProgress();

    GUI* mWhiteDot = nullptr;
    GUI* mRedDot = nullptr;
    GUI* mBar = nullptr;
    int32_t mFullWidth = 0;
    float mShown = 0.0f;
};

// Handlers bound by name to the begin of any object: a random tip as the text, and the action
// that local player 0 has on the axis the object's name stands for.
uint32_t Loading_QvTip(GUI* object, int id, int p1, int p2);
uint32_t Loading_ControllerSetting(GUI* object, int id, int p1, int p2);
