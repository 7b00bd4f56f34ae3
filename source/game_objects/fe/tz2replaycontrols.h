// The replay's controls over the race played again: pause and play, six speeds from 1/8 to 4
// times, and eject, which leads on to the end-game menu.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gdialog.h"
#include "source/game_objects/fe/feclass.h"

class TZ2ReplayControls : public GDialog {
public:
    FE_DECLARE_CLASS(TZ2ReplayControls, GDialog)
    explicit TZ2ReplayControls(GUI* parent = nullptr) : GDialog(parent) {}

    enum { kNumSpeeds = 6, kNormalSpeed = 3 };
    struct Speed {
        const char* label;
        float scale;
    };
    static const Speed kSpeeds[kNumSpeeds];

    void OnBegin() override;
    void OnEnd() override;
    void OnIdle(uint32_t ticks) override;
    void OnDraw(GDC* dc) override;
    void OnNotify(GUI* child, int id, int p1, int p2) override;
    // Auto-repeat is not filtered: holding Right steps the speed up with each repeat.
    bool OnKeyDown(int key, uint32_t modifiers) override;

    // Steps the speed by -1, 0 or +1 within the table; a slower speed starts from the clock's
    // own time so it does not run off a lead built up at the faster one.
    void ChangeSpeed(int step);
    void TogglePlayback();
    void Eject();
    int GetSpeedIndex() const { return mSpeedIndex; }

    GUI* mPausePlay = nullptr;
    GUI* mSpeedText = nullptr;
    GUI* mEject = nullptr;
    GUI* mFaster = nullptr;
    GUI* mSlower = nullptr;
    int mSpeedIndex = kNormalSpeed;
};
