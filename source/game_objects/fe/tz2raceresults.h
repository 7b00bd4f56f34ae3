// The dialogs that close a race, each over the still-moving race scene: the race results (the
// finishing order, then the points and the reward pages), the end-game menu (restart, replay or
// continue) and the cop-versus-racer results. Their exit code is the front end's next state.
#pragma once

#include <cstdint>
#include <functional>

#include "libs/plexa/include/gui/gdialog.h"
#include "source/game_objects/fe/feclass.h"

class GListBox;

// What the race dialogs share: the idle pass runs one simulation frame, or ends the dialog with
// 23 once the replay has run out; the paint draws the race scene under the dialog.
namespace RaceDialog {
void Idle(GUI* dialog);
void Draw(GDC* dc);
// Pauses the race, silences it, saves the profile and resumes; false when the save failed.
bool AutoSave();
// Test seam: stands in for the profile's auto-save; an empty function restores it.
void SetAutoSaveHook(std::function<bool()> hook);
}  // namespace RaceDialog

class TZ2RaceResults : public GDialog {
public:
    FE_DECLARE_CLASS(TZ2RaceResults, GDialog)
    explicit TZ2RaceResults(GUI* parent = nullptr);
    ~TZ2RaceResults() override;

    void OnBegin() override;
    void OnIdle(uint32_t ticks) override;
    void OnDraw(GDC* dc) override;
    void OnTimer(uint32_t id) override;
    void OnNotify(GUI* child, int id, int p1, int p2) override;
    bool OnKeyUp(int key, uint32_t modifiers) override;
    bool OnExit(uint32_t code, GUI* sender) override;

    // Bound to a button's GEVENT_BEGIN: its presses and first key presses then step the pages.
    static uint32_t NextButton(GUI* object, int id, int p1, int p2);

    // The next page on a first press, at least half a second after the dialog began: points,
    // then reward, then the end with 22.
    void Step(uint32_t repeat);
    // Moves the statistic column on and fills it.
    void NextStat();

    bool mRewardShown = false;
    bool mPointsShown = false;
    int32_t mElapsed = 0;
    uint32_t mStatTimer = 0;
    int mStat = 0;
    GListBox* mResultsList = nullptr;

private:
    void FillResults();
    void FillTotals();
    bool OfferPoints();
    bool OfferReward();
    void ShowPage(const char* name);
};

class TZ2EndGame : public GDialog {
public:
    FE_DECLARE_CLASS(TZ2EndGame, GDialog)
    explicit TZ2EndGame(GUI* parent = nullptr) : GDialog(parent) {}

    void OnBegin() override;
    void OnEnd() override;
    void OnIdle(uint32_t ticks) override;
    void OnDraw(GDC* dc) override;
};

// The end-game menu's buttons: each silences the race and ends the menu with 17, 18 or 19.
uint32_t EndGame_RestartRace(GUI* object, int id, int p1, int p2);
uint32_t EndGame_ViewReplay(GUI* object, int id, int p1, int p2);
uint32_t EndGame_Continue(GUI* object, int id, int p1, int p2);

class TZ2CopVsPerpResults : public GDialog {
public:
    FE_DECLARE_CLASS(TZ2CopVsPerpResults, GDialog)
    explicit TZ2CopVsPerpResults(GUI* parent = nullptr) : GDialog(parent) {}

    void OnBegin() override;
    void OnIdle(uint32_t ticks) override;
    void OnDraw(GDC* dc) override;
    // Only Enter's first press leaves (22); every key stays here.
    bool OnKeyDown(int key, uint32_t modifiers) override;
    bool OnExit(uint32_t code, GUI* sender) override;

    GListBox* mResultsList = nullptr;
};
