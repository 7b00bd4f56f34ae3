// The pause menu: a chain of pages of one dialog class over the paused race. Each page is a
// layout section; a page leads on by naming the next page and ending with 4, back by ending
// with 3 (its parent page opens next), and its other codes tell the race what to do: 2 resume,
// 6 quit the program, 17 restart, 18 quit to the replay, 19 quit the race.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gdialog.h"
#include "source/game_objects/fe/feclass.h"
#include "source/game_objects/fe/gameoptions.h"

class TZ2Pause : public GDialog {
public:
    FE_DECLARE_CLASS(TZ2Pause, GDialog)
    explicit TZ2Pause(GUI* parent = nullptr) : GDialog(parent) {}

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    void OnBegin() override;
    // The page runs no simulation frame: the race stands still behind it.
    void OnIdle(uint32_t ticks) override;
    void OnEnd() override;
    // Outside a network game: resume only from the first page; back opens the parent page.
    bool OnExit(uint32_t code, GUI* sender) override;
    // End hides the page to show the paused scene, Home toggles the debug HUD.
    bool OnKeyDown(int key, uint32_t flags) override;

    // The page to go back to; empty on the first page.
    GUIStr mParentMenu;
    // The options as they were when the page began.
    GameOptions mOptions;
};

// The pause pages' buttons, bound by name in the layouts.
uint32_t Pause_ResumeRace(GUI* object, int id, int p1, int p2);
uint32_t Pause_QuitRace(GUI* object, int id, int p1, int p2);
uint32_t Pause_Restart(GUI* object, int id, int p1, int p2);
uint32_t Pause_QuitToReplay(GUI* object, int id, int p1, int p2);
// Enabled only after more than 30 seconds of race time.
uint32_t Pause_Enable_QuitToReplay(GUI* object, int id, int p1, int p2);
uint32_t Pause_EnableRearView(GUI* object, int id, int p1, int p2);
uint32_t Pause_QuitToSystem(GUI* object, int id, int p1, int p2);
uint32_t Pause_ExitToWindows(GUI* object, int id, int p1, int p2);
uint32_t Pause_LabelP1Vibration(GUI* object, int id, int p1, int p2);

// The questions' box: Yes and No, No first, the page behind it disabled.
enum : uint32_t { kPauseQuestionStyle = 0x14042 };
