// The front end: the menus, the loading screen and the race screens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gobject.h"
#include "libs/plexa/include/gui/gtypes.h"
#include "libs/plexa/include/gui/guistr.h"
#include "source/game_objects/fe/launcher.h"
#include "source/utilities/system_init/gamesystem.h"

class FEDC;
class GQueue;
class GUI;

// One screen of the menus' history: the layout and class it is built from.
class FEScreenEntry : public GObject {
public:
    FEScreenEntry(const GUIStr& layout, const GUIStr& className) : mLayoutName(layout), mClassName(className) {}
    GUIStr GetLayoutName() const { return mLayoutName; }
    GUIStr GetClassName() const { return mClassName; }

private:
    GUIStr mLayoutName;
    GUIStr mClassName;
};

// A notice from the game rules to the current interface: the widget bound to a set-up field
// may offer only these values (102), shows a value (103), a label (105) or is enabled (109).
struct FENotice {
    enum { kValues = 102, kValue = 103, kLabel = 105, kEnable = 109 };
    int event;
    int field;
    std::vector<int> values;  // the list, the value or the flag
    std::string label;
};

// The path of the record run written last, for the launcher shell's report.
extern char gZadavaDodezeFileName[120];

// Which of the front end's runs a script answers.
enum FERun { FE_RUN_TITLE, FE_RUN_MENUS, FE_RUN_RACE };

// The layout file of the title and loading dialogs and the message boxes.
extern const char* const kFEDialogsFile;

class FE : public GameSystem {
public:
    // The most simulation steps a race runs before the race screens leave it: a little under
    // the seven minutes a record run holds.
    enum { kRaceStepLimit = 7 * 60 * 60 - 1 };
    // The net for one race: a valid TZ2_RACE_STEPS text shortens it; a hosting game has none.
    static int32_t RaceStepLimit(const char* steps, bool hosting);

    // The GUI's input, its archive and the menus' drawing context.
    void SystemInit() override;
    // The archive and the drawing contexts go.
    void SystemDeInit() override;
    void LevelInit() override;
    void LevelDeInit() override;
    void LevelReset() override {}

    // The interface running modally (a menu screen, the loading screen...), null between runs.
    GUI* GetRootGUI() const { return mInterface; }

    // The title dialog while the systems finish starting; the result is 2.
    int ShowTitle();
    // The loading screen as the root while a race loads: the mouse cursor hidden, the screen
    // and its background panel built and drawn once; 0. Hiding it shows the cursor again and
    // ends the root.
    int ShowLoadingScreen();
    void HideLoadingScreen();
    // The menus, started on a game state; their result is the next state.
    int Run(int state);
    // The race phase: the race and the screens after it; the result is the next state.
    int RunGame();
    // The race step of a host with a player: that player joins its own server.
    void JoinOwnServer();
    // The race's outcome to the cabinet's launcher shell: the status record, then the race
    // record; the last step of the race phase.
    void SendLauncherRecords();
    // Puts the race back on its grid: live controls (no replay), every system's level reset and
    // a restarted simulation clock. The result is the next state of the race phase.
    int RestartRace();
    // The race interface: its exit code, 0 when it cannot be made.
    int DoSimGUI();
    // True while a script plays the race loop itself, without the race interface (the
    // simulation benchmark); its frame is the race scene painted on a cleared target.
    bool IsRaceWithoutScreens() const { return m_raceWithoutScreens; }
    void SetRaceWithoutScreens(bool on) { m_raceWithoutScreens = on; }
    // The frame of a race without screens, drawn by the simulation benchmark: a cleared target
    // and the race scene. The race interface draws its own frames.
    static void DrawRaceFrame();
    void SetTitleMode(bool on) { m_titleMode = on; }
    bool IsTitleMode() const { return m_titleMode; }

    // The screen history: a stack whose top is the screen the menus show.
    void PushScreen(GUIStr layout, GUIStr className);
    void PopScreen();
    FEScreenEntry* PeekScreen() const;
    void ClearHistory();
    bool IsHistoryEmpty() const;
    // Pushes the screen and shows the top of the history until it is empty; the last exit code,
    // 7 when a screen cannot be made.
    int RunInterfaceStack(const char* layout, const char* className);
    // The input-method test screen: the layout "IME" run as a GIMEDebugScreen.
    int RunIMEDebugScreen();

    // Exactly one drawing context exists: the menus' or the race's.
    void MakeDrawContext(bool forMenus);
    void DestroyDrawContexts();
    void UseMenuDrawContext();
    int UseRaceDrawContext();
    static const char* GetViewSpaceKey() { return "PC"; }

    // Around pause menus and the race phase, and the car selection's choice; nothing to do on
    // this platform.
    void SetRaceActive(bool) {}
    void SetPausePlayer(int) {}
    void NoteCarChoice(int) {}

    // The screens after a race: each runs its interface and returns its exit code, 0 when it
    // cannot be made. The replay plays the race again from its recorded controls and gives 22.
    int DoRaceResults();
    int DoTZ2CopVsPerpResults();
    int DoEndGameMenu();
    int DoReplayControls();

    // The pause menus over the race interface: a menu names the next one before it exits. The
    // last menu's exit code, 3 when one cannot be made; the HUD is shown again after them.
    int DoPauseMenu(GUI* race);
    void SetNextPauseMenu(const char* name) { mNextPauseMenu = name ? name : ""; }
    GUIStr GetNextPauseMenu() const { return mNextPauseMenu; }

    // The race interface's overlays, children found again by their tags; nothing without a parent.
    void LoadHud(bool show, GUI* parent);
    void ShowCountDown(bool show, GUI* parent);
    void ShowLetterBox(bool show, GUI* parent);
    void AddChyronShow(GUI* parent);
    void ToggleDebugHud(GUI* parent);
    // The network game's overlay, handed to the network game; only in a network game.
    void InitiateNetgameFE(GUI* parent);

    // The archive of the GUI's files, null when there is none.
    const void* GetDataViv() const { return mDataViv; }

    // The pending result that ends the race interface at its next idle pass: 0 none.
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
    void ShowLetterBox(bool on) {
        m_letterBox = on;
        if (mInterface) ShowLetterBox(on, mInterface);
    }
    bool IsLetterBoxShown() const { return m_letterBox; }

    // The in-race display flag that the debug key H toggles.
    void ToggleDisplay() { m_display = !m_display; }
    bool IsDisplayOn() const { return m_display; }

    // Notices to the current interface; nothing happens while there is none.
    static void NotifyInterface(int field, int count, const int32_t* values);
    static void NotifyInterfaceValue(int field, int value);
    static void NotifyInterfaceList(int field, const char* token);
    static void NotifyInterfaceEnable(int field, bool enable);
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
    // The race's watch over the interface's run: the reports of the racers and the ends that
    // come from outside the race (a quit request, the safety net's step limit).
    // Outside the race, a quit request from outside ends the menus, the title and the editor.
    void WatchForQuit();
    void StartRaceWatch();
    void StopRaceWatch();
    void lendTrackClass();

    GQueue* mHistory = nullptr;
    GUIStr mNextPauseMenu;
    int mSavedUIClass = -1;
    bool mLentTrackClass = false;
    void* mDataViv = nullptr;
    int m_result = 0;
    int32_t mLanguageKeyTime = 0;
    bool m_titleMode = false;
    bool m_raceWithoutScreens = false;
    bool m_display = true;
};

// The same class under the name its callers use.
typedef FE FrontEnd;

// Handlers that layouts bind by name. Key handlers act on a running screen (a GInterface) and
// on the first press only, and answer 1 when they acted; button handlers act when the
// button's root is a GInterface and answer 0.
uint32_t FE_DisableIfNoP2(GUI* object, int id, int p1, int p2);
// Fits the text to its content, centres it in its parent and moves it 20 to the right.
uint32_t FE_LayoutNoticeMessage(GUI* object, int id, int p1, int p2);
// Back to the previous screen (5).
uint32_t FE_PreviousScreen(GUI* object, int id, int p1, int p2);
// On to the top of the history (4).
uint32_t FE_Race(GUI* object, int id, int p1, int p2);
// Leaves the front end (6) with the history cleared, after a Yes unless "nofrustration".
uint32_t FE_Exit(GUI* object, int id, int p1, int p2);
// Esc goes back.
uint32_t FE_KeyDownCancelToPrevious(GUI* object, int id, int p1, int p2);
// Esc or Enter goes back.
uint32_t FE_KeyDownOKCancelToPrevious(GUI* object, int id, int p1, int p2);
// Esc goes back; Enter goes on to the car selection.
uint32_t FE_KeyDownCancelToPrevious_SingleToCarSelect(GUI* object, int id, int p1, int p2);
// Esc goes back; Enter goes on to the track selection, on the single-challenge screen only
// when its page view allows the start.
uint32_t FE_KeyDownCancelToPrevious_SingleToTrackSelect(GUI* object, int id, int p1, int p2);
// The career tree only: Esc forgets the chosen event and goes back; Enter goes on to the
// screen the tree pushed.
uint32_t FE_KeyDownCancelToPrevious_TreeToCarSelect(GUI* object, int id, int p1, int p2);
// The text becomes the build's version, "v 1.0.240".
uint32_t FE_SetBuildInfo(GUI* object, int id, int p1, int p2);
// Reloads the texts in the chosen language and has the running screen rebuilt (16).
uint32_t FE_SaveLanguage(GUI* object, int id, int p1, int p2);
// Binds the handlers above, once.
void FE_BindHandlers();

// Clock times "mm:ss.hh" (three digits of minutes from 100 on).
enum { kClockTextSize = 32 };
void FE_PrintClockTime(int minutes, int seconds, int hundredths, char* buffer, size_t size);
void FE_FormatClockTime(float seconds, char* buffer, size_t size);
// Rounds x - 0.499999 (x + 0.499999 below 0) to nearest: truncation toward zero, except within
// a millionth below the next whole number.
int FE_TruncateFloat(float x);
// Of 60-a-second ticks.
void FE_FormatClockTicks(int32_t ticks, char* buffer, size_t size);
void FE_AppendClockTime(float seconds, GUIStr& text);
void FE_AppendClockTicks(int32_t ticks, GUIStr& text);

// The career event's opponent cars, filled by the career screen before an event.
struct CareerOppCarList {
    int32_t ids[24] = {};
    int32_t count = 0;
};
extern CareerOppCarList gCareerOppCarList;
