// The front end: the menus, the loading screen and the race screens.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gtypes.h"
#include "source/utilities/system_init/gamesystem.h"

class FEDC;
class GUI;

// A notice from the game rules to the current interface: the widget bound to a set-up field
// may offer only these values (102), shows a value (103), a label (105) or is enabled (109).
struct FENotice {
    enum { kValues = 102, kValue = 103, kLabel = 105, kEnable = 109 };
    int event;
    int field;
    std::vector<int> values;  // the list, the value or the flag
    std::string label;
};

// The names by which layouts bind widgets to the game set-up fields.
struct SetupFieldName {
    const char* name;
    int value;
};
extern const SetupFieldName gSetupFieldNames[];
extern const int gSetupFieldNameCount;

// Why the race ended, for the launcher shell's report: 2 when time ran out.
extern int gRaceEndReason;
// The path of the record run written last, for the launcher shell's report.
extern char gZadavaDodezeFileName[120];

// Which of the front end's runs a script answers.
enum FERun { FE_RUN_TITLE, FE_RUN_MENUS, FE_RUN_RACE };

class FE : public GameSystem {
public:
    // The most simulation steps a race runs before the race screens leave it: a little under
    // the seven minutes a record run holds.
    enum { kRaceStepLimit = 7 * 60 * 60 - 1 };

    // Starts the GUI's input first.
    void SystemInit() override;
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}

    // The interface running modally (a menu screen, the loading screen...), null between runs.
    GUI* GetRootGUI() const { return mInterface; }

    // The title screen; its result is the game state.
    int RunTitle();
    // The menus, started on a game state; their result is the next state.
    int Run(int state);
    // The race screens: frames of play until the race ends; the result is the next state.
    int RunRace();
    // Puts the race back on its grid: live controls (no replay), every system's level reset and
    // a restarted simulation clock. The race phase starts with it; the result is the next state.
    int RestartRace();
    // True while a race runs in the race screens' stand-in, which has no interface.
    bool IsRaceWithoutScreens() const { return m_raceWithoutScreens; }
    // For a script that plays the race loop itself (the simulation benchmark): the stand-in's
    // flag above, and its frame, the HUD view painted on a cleared target.
    void SetRaceWithoutScreens(bool on) { m_raceWithoutScreens = on; }
    static void DrawRaceFrame();
    void SetTitleMode(bool on) { m_titleMode = on; }
    bool IsTitleMode() const { return m_titleMode; }

    // The pending result that the race screens' run loop reads: 0 none, 6 quit.
    void SetResult(int code) { m_result = code; }
    int GetMode() const { return m_result; }

    // The language keys: the next text language (at most one change a half second), and the
    // speech restarted so that it speaks the language now chosen.
    void CycleLanguage();
    void RestartSpeech();

    // The GUI's coordinate space, the one layouts are written in.
    GRect* GetViewSpace() { return &mViewSpace; }
    // The menus' drawing context when there is one, else the race's.
    FEDC* GetDrawContext() const { return mMenuDrawContext ? mMenuDrawContext : mRaceDrawContext; }

    // The letterbox bars over the root interface (the arrest sequence).
    void ShowLetterBox(bool on) { m_letterBox = on; }
    bool IsLetterBoxShown() const { return m_letterBox; }

    // The in-race display flag that the debug key H toggles.
    void ToggleDisplay() { m_display = !m_display; }
    bool IsDisplayOn() const { return m_display; }

    // Notices to the current interface; nothing happens while there is none.
    static void NotifyInterface(int field, int count, const int32_t* values);
    static void NotifyValue(int field, int value);
    static void NotifyLabel(int field, const char* token);
    static void NotifyEnable(int field, bool enable);
    // Test seam: receives every notice, as the current interface would.
    static void SetNotifyHook(std::function<void(const FENotice&)> hook);

    // Test seam: answers the runs in place of the screens (the state is Run's argument, else 0);
    // an empty function restores the stand-ins.
    static void SetScript(std::function<int(FERun run, int state)> script);

    GUI* mInterface = nullptr;
    bool m_letterBox = false;
    FEDC* mMenuDrawContext = nullptr;
    FEDC* mRaceDrawContext = nullptr;
    GRect mViewSpace{0, 0, 0, 0};

private:
    int runRaceLoop();

    int m_result = 0;
    int32_t mLanguageKeyTime = 0;
    bool m_titleMode = false;
    bool m_raceWithoutScreens = false;
    bool m_display = true;
};

// The same class under the name its callers use.
typedef FE FrontEnd;

// The career event's opponent cars, filled by the career screen before an event.
struct CareerOppCarList {
    int32_t ids[24] = {};
    int32_t count = 0;
};
extern CareerOppCarList gCareerOppCarList;
