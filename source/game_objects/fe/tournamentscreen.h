// The tournament page of the single-challenge screen: the player continues the tournament in
// progress or sets up a new one. Continuing loads the tournament's own settings and locks the
// toggles; a new tournament writes the toggles' choices into the game set-up when the screen
// leaves for the race.
#pragma once

#include <cstdint>

#include "source/game_objects/fe/feclass.h"
#include "source/game_objects/fe/racesetuppages.h"

class TournamentScreen : public RaceSetupPage {
public:
    FE_DECLARE_CLASS(TournamentScreen, RaceSetupPage)
    explicit TournamentScreen(GUI* parent = nullptr) : RaceSetupPage(parent) {}

    // The load-new toggle's values.
    enum { kContinue = 0, kCreateNew = 1 };

    void OnBegin() override;
    void OnNotify(GUI* child, int id, int p1, int p2) override;
    // Writes only when the screen leaves for the race (4); other exits pass to the children.
    bool OnExit(uint32_t code, GUI* requester) override;
    // Whether the race may start: a new tournament over one in progress is asked about first.
    bool ConfirmNew();

protected:
    int EventProc(int id, int p1, int p2) override;
    void WriteSetup() override;

private:
    void FillLoadNew();
    void ApplyChoice(int value);
    void LoadTournamentSettings();
    void EnableSettings(bool on);
    void RefreshSettings();
    bool IsNew() const;

    ToggleButton* mLoadNew = nullptr;
    ToggleButton* mPlayerNum = nullptr;
    ToggleButton* mCopOnOff = nullptr;
    ToggleButton* mOpponentNum = nullptr;
    ToggleButton* mOpponentClass = nullptr;
    ToggleButton* mOpponentSkill = nullptr;
    ToggleButton* mTrafficDensity = nullptr;
    ToggleButton* mNumberOfRaces = nullptr;
};
