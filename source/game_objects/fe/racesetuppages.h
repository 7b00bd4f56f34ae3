// The set-up pages of the single challenge: one panel per kind of race, shown by the screen's
// page view. Each keeps the toggles it found by tag and, whenever the screen ends (also when the
// player backs out), copies their choices into the game set-up, with fixed values for whatever
// its kind of race fixes.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gwidget.h"
#include "source/game_objects/fe/feclass.h"

class ToggleButton;

// The common part: the notifications of the page's toggles; a page writes its fields on every
// exit that reaches it.
class RaceSetupPage : public GWidget {
public:
    explicit RaceSetupPage(GUI* parent = nullptr) : GWidget(parent) {}
    void OnNotify(GUI* child, int id, int p1, int p2) override;

protected:
    virtual void OnSetupUpdate() {}
    virtual void WriteSetup() = 0;
    // The toggle under the tag, null without one.
    ToggleButton* FetchToggle(const char* tag);
    // The toggle's value, -1 with nothing selected, fallback without the toggle.
    static int ValueOf(const ToggleButton* toggle, int fallback);
    // 1 player drives car slot 0 and the second local player none; 2 players drive slots 0 and 1.
    static void SetLocalCars(int players);
    // The current player count through the rule-applying setter, which refreshes the toggles
    // whose entries depend on it.
    static void ApplyPlayerCount();
};

class SingleRaceScreen : public RaceSetupPage {
public:
    FE_DECLARE_CLASS(SingleRaceScreen, RaceSetupPage)
    explicit SingleRaceScreen(GUI* parent = nullptr) : RaceSetupPage(parent) {}
    void OnBegin() override;

protected:
    void OnSetupUpdate() override { ApplyPlayerCount(); }
    void WriteSetup() override;

private:
    ToggleButton* mPlayerNum = nullptr;
    ToggleButton* mCopOnOff = nullptr;
    ToggleButton* mOpponentNum = nullptr;
    ToggleButton* mOpponentCars = nullptr;
    ToggleButton* mOpponentSkill = nullptr;
    ToggleButton* mTrafficDensity = nullptr;
};

class LapKnockoutScreen : public RaceSetupPage {
public:
    FE_DECLARE_CLASS(LapKnockoutScreen, RaceSetupPage)
    explicit LapKnockoutScreen(GUI* parent = nullptr) : RaceSetupPage(parent) {}
    void OnBegin() override;
    // Cops take two of the grid's places: with cops on at most 5 opponents, else 7.
    void OnIdle(uint32_t ticks) override;

protected:
    void OnSetupUpdate() override { ApplyPlayerCount(); }
    void WriteSetup() override;

private:
    ToggleButton* mPlayerNum = nullptr;
    ToggleButton* mCopOnOff = nullptr;
    ToggleButton* mOpponentNum = nullptr;
    ToggleButton* mOpponentClass = nullptr;
    ToggleButton* mOpponentSkill = nullptr;
    ToggleButton* mTrafficDensity = nullptr;
    int32_t mLastCops = 0;
    int32_t mLastOpponents = 0;
};

class FreeRunScreen : public RaceSetupPage {
public:
    FE_DECLARE_CLASS(FreeRunScreen, RaceSetupPage)
    explicit FreeRunScreen(GUI* parent = nullptr) : RaceSetupPage(parent) {}
    void OnBegin() override;

protected:
    void WriteSetup() override;

private:
    ToggleButton* mPlayerNum = nullptr;
    ToggleButton* mTrafficDensity = nullptr;
};

class QuotaChallengeScreen : public RaceSetupPage {
public:
    FE_DECLARE_CLASS(QuotaChallengeScreen, RaceSetupPage)
    explicit QuotaChallengeScreen(GUI* parent = nullptr) : RaceSetupPage(parent) {}
    void OnBegin() override;
    // Race time in ticks of a time-limit choice: 1 five minutes, 2 seven, anything else three.
    static int32_t TimeLimitTicks(int choice);

protected:
    void WriteSetup() override;

private:
    ToggleButton* mPlayerNum = nullptr;
    ToggleButton* mOpponentSkill = nullptr;
    ToggleButton* mTrafficDensity = nullptr;
    ToggleButton* mTimeLimits = nullptr;
};
