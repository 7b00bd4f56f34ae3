#include "source/game_objects/fe/fe.h"

#include <cstdio>
#include <cstring>

#include <utility>

#include "cmn/tarn/file.h"
#include "cmn/tarn/memstd.h"
#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gcontain.h"
#include "libs/plexa/include/gui/gdialog.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/ginput.h"
#include "libs/plexa/include/gui/gmembers.h"
#include "libs/plexa/include/gui/gresfile.h"
#include "libs/plexa/include/gui/gui.h"
#include "libs/plexa/include/gui/guser.h"
#include "pc/tarn/mouse.h"
#include "pc/tarn/timer.h"
#include "port/win/win.h"
#include "port/win/window.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/fe/fedc.h"
#include "source/game_objects/fe/pc/fe_pc_debug.h"
#include "source/game_objects/fe/pc/profileautosave.h"
#include "source/game_objects/fe/feregistry.h"
#include "source/game_objects/fe/mainmenu.h"
#include "source/game_objects/fe/screens.h"
#include "source/game_objects/fe/titlescreen.h"
#include "source/game_objects/ui/hud.h"
#include "source/sim/network/server.h"
#include "source/sim/race/carrecordtracking.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/playersetup.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/sim/render/pc/vexlrender.h"
#include "source/sim/network/client.h"
#include "source/sim/network/netgame.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/audio/pc/audio.h"
#include "source/utilities/audio/speech.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/input/cabinetinput.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/input/replay.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/gameloop.h"
#include "source/utilities/system_init/pc/winmain.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"
#include "source/utilities/text/textsys.h"
#include "vexl/rendercontext.h"
#include "vexl/viewport.h"

const char* const kFEDialogsFile = "system\\GDialogs.gui";

namespace {
std::function<int(FERun, int)> gScript;
std::function<void(const FENotice&)> gNotifyHook;

// The first menu run names the players; the first stack run loads the last profile.
bool gFirstMenuRun = true;
bool gFirstStackRun = true;


// Both names of a local player, its profile name and the name it shows.
void setPlayerNames(int player, int textId) {
    GameRules* rules = gameRules();
    PlayerSetup* setup = rules ? rules->GetPlayerSetup(player) : nullptr;
    if (!setup) return;
    const std::string name = TextSys_GetNarrowString(textId);
    std::snprintf(setup->mName, sizeof setup->mName, "%s", name.c_str());
    std::snprintf(setup->mDisplayName, sizeof setup->mDisplayName, "%s", name.c_str());
}

// Game events reach every widget of the current interface, children first.
void Post(const FENotice& notice) {
    if (gNotifyHook) gNotifyHook(notice);
    FE* fe = frontEnd();
    GUI* gui = fe ? fe->GetRootGUI() : nullptr;
    if (!gui) return;
    switch (notice.event) {
    case FENotice::kValues: {
        // The widgets read the pair (count, values) while the broadcast lasts.
        const int32_t* values = notice.values.empty() ? nullptr : reinterpret_cast<const int32_t*>(notice.values.data());
        const int32_t pair[2] = {int32_t(notice.values.size()), int32_t(reinterpret_cast<intptr_t>(values))};
        gui->BroadcastEvent(notice.event, notice.field, int(reinterpret_cast<intptr_t>(pair)), 1);
        break;
    }
    case FENotice::kLabel:
        gui->BroadcastEvent(notice.event, notice.field, int(reinterpret_cast<intptr_t>(notice.label.c_str())), 1);
        break;
    default:
        gui->BroadcastEvent(notice.event, notice.field, notice.values.empty() ? 0 : notice.values[0], 1);
        break;
    }
}

}  // namespace

// The drawing context's frame around the race scene: like the race's drawing context, it starts
// every frame on a cleared target and depth buffer (the scene passes leave them to it when the
// race mode has a stencil). The first frame after a lost focus resumes the game.
void FE::DrawRaceFrame() {
    if (!gVexlDisp) return;
    gVexlDisp->BeginFrame();
    if (gVexlView) {
        gVexlView->BeginView();
        gVexlView->ClearViewPort(3u);
        gVexlView->EndView();
    }
    HudView_RenderRaceFrame();
    VexlRender_DrawDebugOverlays();
    gVexlDisp->EndFrame();
    VexlInit_OnFocusRegained();
}

void FE::SystemInit() {
    FE_InitPCInput();
    FE_RegisterClasses();
    if (!ArgManager::IsSet(ARG_GEDIT)) {
        SSASSERT_EXPR(!mDataViv, "(!mDataViv)", "FE::SystemInit InitCalled Twice");
        // A second start keeps the archive it has rather than losing it.
        if (!mDataViv) {
            PathSystem* paths = systemManager() ? systemManager()->GetPathSystem() : nullptr;
            char name[PathSystem::kPathSize];
            const int length =
                std::snprintf(name, sizeof name, "%sGUI.viv", paths ? paths->GetPath(10) : "FRONTEND\\GUI\\");
            // Without the archive (or with a folder too long for its name) the GUI reads its loose files.
            if (length < int(sizeof name) && FILE_exists(name)) mDataViv = FILE_load(name, uint32_t(CLASS_UI < 0 ? 0 : CLASS_UI));
            if (!mDataViv) DEBUGPRINTF("FE::SystemInit: no %s, the GUI reads loose files\n", name);
            GIO_SetArchive(mDataViv);
        }
    }
    lendTrackClass();
    MakeDrawContext(true);
    GUI_SetKeyRepeat(uint32_t(TIMERhz / 4), uint32_t(TIMERhz * 8 / 10));
    mLanguageKeyTime = 0;
}

void FE::SystemDeInit() {
    if (mDataViv) {
        if (GIO_GetArchive() == mDataViv) GIO_SetArchive(nullptr);
        MEM_free(mDataViv);
        mDataViv = nullptr;
    }
    DestroyDrawContexts();
    ClearHistory();
    // The UI class gets its own memory back.
    if (mLentTrackClass) CLASS_UI = mSavedUIClass;
    mLentTrackClass = false;
}

void FE::LevelInit() { GUI_ResetUserObjects(); }
void FE::LevelDeInit() { GUI_ResetUserObjects(); }

// While the menus run no track is loaded: the UI class takes from the track class's budget.
void FE::lendTrackClass() {
    if (!mLentTrackClass) mSavedUIClass = CLASS_UI;
    mLentTrackClass = true;
    CLASS_UI = CLASS_TRACK;
}

void FE::MakeDrawContext(bool forMenus) {
    // One context at a time, whoever asks.
    DestroyDrawContexts();
    GResourceFile file{GUIStr("SYSTEM\\GDC.INI")};
    file.SetSection(GUIStr("VIEWSPACE"));
    GUI_ReadRect(&file, GetViewSpaceKey(), mViewSpace, GRect(0, 0, 0, 0));
    if (mViewSpace.width <= 0 || mViewSpace.height <= 0) {
        DEBUGPRINTF("FE::MakeDrawContext: no view space \"%s\" in SYSTEM\\GDC.INI, using 640 by 480\n",
                    GetViewSpaceKey());
        mViewSpace = GRect(0, 0, 640, 480);
    }
    if (gVexlDisp) {
        float width = 0.0f, height = 0.0f;
        gVexlDisp->GetSize(&width, &height);
        GUI_SetViewMapping(mViewSpace, GRect(0, 0, int32_t(width), int32_t(height)));
        if (!gCabinetInputActive) MOUSE_setrange(0, 0, 0, int(width), int(height), 255);
    }
    FEDC* dc = new FEDC(gVexlDisp);
    if (!dc) return;
    (forMenus ? mMenuDrawContext : mRaceDrawContext) = dc;
    dc->MakeCurrent();
    dc->Reload();
}

void FE::DestroyDrawContexts() {
    for (FEDC** dc : {&mMenuDrawContext, &mRaceDrawContext}) {
        if (!*dc) continue;
        (*dc)->ReleaseCurrent();
        delete *dc;
        *dc = nullptr;
    }
}

void FE::UseMenuDrawContext() {
    if (mMenuDrawContext) return;
    DestroyDrawContexts();
    lendTrackClass();
    MakeDrawContext(true);
}

int FE::UseRaceDrawContext() {
    if (mRaceDrawContext) return 0;
    DestroyDrawContexts();
    if (mLentTrackClass) CLASS_UI = mSavedUIClass;
    mLentTrackClass = false;
    MakeDrawContext(false);
    return 0;
}

// ---- the screen history ----------------------------------------------------------------------

void FE::PushScreen(GUIStr layout, GUIStr className) {
    if (!mHistory) mHistory = new ("FEScreenHistory") GQueue;
    if (!mHistory) return;
    FEScreenEntry* entry = new ("FEScreenEntry") FEScreenEntry(layout, className);
    if (entry && mHistory->PushFront(static_cast<GObject*>(entry), GUI_DeleteObject) != GUI_OK) delete entry;
}

void FE::PopScreen() {
    if (!mHistory) return;
    if (GObject* top = static_cast<GObject*>(mHistory->Pop())) GUI_DeleteObject(top);
    if (mHistory->GetCount() == 0) {
        delete mHistory;
        mHistory = nullptr;
    }
}

FEScreenEntry* FE::PeekScreen() const {
    if (!mHistory || mHistory->GetCount() == 0) return nullptr;
    return static_cast<FEScreenEntry*>(static_cast<GObject*>(mHistory->PeekFront()));
}

void FE::ClearHistory() {
    if (!mHistory) return;
    mHistory->Clear();
    delete mHistory;
    mHistory = nullptr;
}

bool FE::IsHistoryEmpty() const { return !mHistory || mHistory->GetCount() == 0; }

int FE::RunInterfaceStack(const char* layout, const char* className) {
    PushScreen(GUIStr(layout ? layout : ""), GUIStr(className ? className : ""));
    // The pick lists' file stays loaded while the menus run.
    GResourceFile lists{GUIStr("lists.ini")};
    int result = 7;
    bool empty = IsHistoryEmpty();
    for (;;) {
        if (empty) return result;
        FEScreenEntry* entry = PeekScreen();
        const GUIStr name = entry ? entry->GetLayoutName() : GUIStr();
        const GUIStr kind = entry ? entry->GetClassName() : GUIStr();
        const std::string instance = name.GetAnsi() ? name.GetAnsi() : "";
        const std::string classText = kind.GetAnsi() ? kind.GetAnsi() : "";
        if (!entry || instance.empty() || classText.empty()) {
            SSASSERT_EXPR(false, "0", "FE interface stack corrupted.");
            return 7;
        }
        mInterface = GUI_CreateInterface(instance.c_str(), classText.c_str());
        if (!mInterface) {
            SSASSERT_EXPR(mInterface, "mInterface", "GUI Create failed.");
            return 7;
        }
        DEBUGPRINTF("FE::RunInterfaceStack: %s.%s\n", instance.c_str(), classText.c_str());
        AddChyronShow(mInterface);
        // The first screen of the program names the players, then loads the last profile.
        if (gFirstStackRun) {
            gFirstStackRun = false;
            setPlayerNames(0, TextIds::kTxtDefaultPlayerName);
            setPlayerNames(1, TextIds::kTxtPlayer2);
            if (!AutoLoadLastProfile(mInterface)) setPlayerNames(0, TextIds::kTxtDefaultPlayerName);
        }
        // The menus play the tunes; a screen after one that stopped them starts them again.
        if (!gAudioMusicPlaying)
            if (Audio* sound = audio()) sound->PlayMusicTrack(-1);
        result = int(mInterface->RunModal(nullptr));
        GUI_Destroy(mInterface);
        mInterface = nullptr;
        // A rebuilt screen shows the top again without asking whether there is one.
        if (result != 16) empty = IsHistoryEmpty();
    }
}

int FE::RunIMEDebugScreen() { return RunInterfaceStack("IME", "GIMEDebugScreen"); }

char gZadavaDodezeFileName[120] = "";

void FE::NotifyInterface(int field, int count, const int32_t* values) {
    FENotice notice{FENotice::kValues, field, {}, {}};
    for (int i = 0; i < count; ++i) notice.values.push_back(values[i]);
    Post(notice);
}
void FE::NotifyInterfaceValue(int field, int value) { Post({FENotice::kValue, field, {value}, {}}); }
void FE::NotifyInterfaceList(int field, const char* token) { Post({FENotice::kLabel, field, {}, token ? token : ""}); }
void FE::NotifyInterfaceEnable(int field, bool enable) { Post({FENotice::kEnable, field, {enable ? 1 : 0}, {}}); }
void FE::SetNotifyHook(std::function<void(const FENotice&)> hook) { gNotifyHook = std::move(hook); }

void FE::SetScript(std::function<int(FERun, int)> script) { gScript = std::move(script); }

// The title dialog shows while the systems finish starting; it has no choice to offer.
int FE::ShowTitle() {
    UseMenuDrawContext();
    WatchForQuit();
    if (gScript) {
        TitleScreen_FirstFrames(nullptr);
        return gScript(FE_RUN_TITLE, 0);
    }
    GameRules* rules = gameRules();
    const char* layout = rules && rules->GetLanguage() == 1 ? "LoadScreenF" : "LoadScreen";
    GUI* made = GUI_Create(kFEDialogsFile, layout, "TitleScreen", nullptr);
    GDialog* dialog = made && made->IsKindOfClass(&GDialog::ClassName) ? static_cast<GDialog*>(made) : nullptr;
    if (!dialog) {
        if (made) GUI_Destroy(made);
        // The systems' after-start work must run whether or not there is a title to show.
        DEBUGPRINTF("FE::ShowTitle: no title dialog %s\n", layout);
        TitleScreen_FirstFrames(nullptr);
        return 2;
    }
    if (GUI* press = dialog->FindChild("<PRESS>")) press->EnableAndShow(false);
    dialog->mDialogStyle = 0;
    dialog->mTimeOut = 0.01f;
    dialog->RunModal(TitleScreen_FirstFrames);
    GUI_Destroy(dialog);
    return 2;
}

// The menus: the start screen follows from the state the main loop comes back with.
int FE::Run(int state) {
    UseMenuDrawContext();
    if (GameRules* rules = gameRules()) rules->SetData(kNumPlayers, 1);
    if (gFirstMenuRun) {
        gFirstMenuRun = false;
        NetGame* net = netgame();
        // A network game started from the command line goes straight to its race, with the
        // players' default names.
        if (net && net->IsActive()) {
            Client* own = client();
            setPlayerNames(0, TextIds::kTxtDefaultPlayerName);
            if (own) own->InitPlayerName(0);
            setPlayerNames(1, TextIds::kTxtPlayer2);
            if (own) own->InitPlayerName(1);
            return 2;
        }
        if (net && net->IsQuitRequested()) return GAMESTATE_QUIT;
    }
    // The players show the names of their profiles.
    if (GameRules* rules = gameRules())
        for (int player = 0; player < 2; ++player)
            if (PlayerSetup* setup = rules->GetPlayerSetup(player))
                std::memcpy(setup->mDisplayName, setup->mName, sizeof setup->mDisplayName);
    if (gScript) return gScript(FE_RUN_MENUS, state);
    GameRules* rules = gameRules();
    switch (state) {
    case 25:
        PushScreen(GUIStr("Main"), GUIStr("MainMenu"));
        if (rules && rules->IsCareerMode())
            PushScreen(GUIStr(rules->GetGameMode() == 2 ? "Zelmora" : "Championship"), GUIStr("TreeScreen"));
        return RunInterfaceStack("TourneyStatus", "TourneyStatus");
    case 26:
    case 27:
    case 29:
        ClearHistory();
        PushScreen(GUIStr("Main"), GUIStr("MainMenu"));
        return RunInterfaceStack(state == 26 ? "Zelmora" : state == 27 ? "Championship" : "Multiplayer",
                                 state == 29 ? "MultiplayerScreen" : "TreeScreen");
    default:
        break;
    }
    WatchForQuit();
    if (ArgManager::IsSet(ARG_MINFRONT)) return RunInterfaceStack("TrackList", "GInterface");
    if (FE_StartDebugTools()) return GAMESTATE_QUIT;
    ClearHistory();
    const int result = RunInterfaceStack(rules && rules->GetLanguage() == 1 ? "MainF" : "Main", "MainMenu");
    DEBUGPRINTF("FE::Run: the menus end with %d\n", result);
    return result;
}

int FE::RestartRace() {
    if (GameRules* rules = gameRules()) rules->SetReplay(false);
    Game_RestartRace();
    return 20;
}

// The race phase: the race, then the screens after it, until the game run ends.
// A host that is not dedicated races too: its own player joins its server once, as any
// player does (a second join would first drop it).
void FE::JoinOwnServer() {
    Server* host = server();
    Client* own = client();
    if (!ArgManager::IsSet(ARG_SERVER) || !host || !host->IsRunning() || host->IsDedicated() || !own || own->IsActive())
        return;
    own->Join(nullptr, 0, nullptr, 0);
}

int FE::RunGame() {
    // A test script stands in for the whole phase.
    if (gScript) return gScript(FE_RUN_RACE, 0);
    minimc::showMouseCursor(false);
    UseRaceDrawContext();
    SetRaceActive(true);
    int state = 0;
    NetGame* net = netgame();
    while (state != 6 && state != 16 && state != 19 && state != 24) {
        SetResult(0);
        if (net && net->IsActive()) {
            if (GameRules* rules = gameRules()) rules->SetReplay(false);
            if (state == 18 || state == 21 || state == 22) {
                state = 19;
                continue;
            }
            // A fresh race: no results and not ended.
            if (Race* race = CurrentRace()) race->Rearm();
            Game_RestartRace();
            JoinOwnServer();
            DoSimGUI();
            state = 6;
            continue;
        }
        switch (state) {
        case 18:
            state = DoReplayControls();
            break;
        case 20:
            if (!ArgManager::IsSet(ARG_NOPLAY)) DoSimGUI();
            // The run ends with its race and no results screen saves what the race won; a race
            // from the command line has no profile of the player's.
            if (!ArgManager::IsSet(ARG_NOFRONTEND)) ProfileSaveAtRunEnd();
            state = 6;
            break;
        case 21:
            state = DoRaceResults();
            break;
        case 22:
            state = DoEndGameMenu();
            break;
        case 28:
            state = DoTZ2CopVsPerpResults();
            break;
        default:
            state = RestartRace();
            break;
        }
    }
    SetRaceActive(false);
    minimc::showMouseCursor(true);
    SendLauncherRecords();
    return state;
}

// The race interface: created with its overlays, run modally until its exit code is set.
int FE::DoSimGUI() {
    GUI* gui = GUI_CreateInterface("SimGUI", "SimGUIInterface");
    if (!gui) {
        SSASSERT_EXPR(gui, "gui", "DoSimGUI GUI::Create failed.");
        return 0;
    }
    if (GameRules* rules = gameRules()) rules->SetReplay(false);
    mInterface = gui;
    InitiateNetgameFE(gui);
    LoadHud(true, gui);
    ShowCountDown(true, gui);
    ShowLetterBox(false, gui);
    AddChyronShow(gui);
    CarRecordTracking_CurrentRun()->ResetSlices();
    CarRecordTracking_Record()->ResetSlices();
    StartRaceWatch();
    const int result = int(gui->RunModal(nullptr));
    StopRaceWatch();
    // The race's recording ends with its interface.
    if (Replay* recording = replay()) recording->FinishRecording();
    if (NetGame* net = netgame()) net->SetNetgameFE(nullptr);
    GUI_Destroy(gui);
    mInterface = nullptr;
    return result;
}

namespace {

// The three screens after a race share their run: made without a parent, the song caption on
// them, their steps, the run, then the race goes on where it stood.
int runAfterRaceScreen(FE* fe, const char* layout, const char* className, const char* failure,
                       const std::function<void(GUI*)>& steps) {
    GUI* gui = GUI_CreateInterface(layout, className);
    if (!gui) {
        SSASSERT_EXPR(gui, "gui", failure);
        return 0;
    }
    fe->mInterface = gui;
    fe->AddChyronShow(gui);
    steps(gui);
    const int result = int(gui->RunModal(nullptr));
    SSCameraDirector_SetResultsCameraAll(false);
    Sim_Unpause(true);
    GUI_Destroy(gui);
    fe->mInterface = nullptr;
    return result;
}

}  // namespace

int FE::DoRaceResults() {
    return runAfterRaceScreen(this, "<RACERESULTS>", "TZ2RaceResults", "DoRaceResults GUI::Create failed.",
                              [this](GUI* gui) {
                                  SetResult(0);
                                  ShowLetterBox(true, gui);
                                  // Camera 9 is the results camera.
                                  SSCameraDirector_SetResultsCameraAll(true);
                                  Sim_Pause();
                                  AudioClc_StopAllSounds();
                              });
}

int FE::DoTZ2CopVsPerpResults() {
    return runAfterRaceScreen(this, "<COPVSPERPRESULTS>", "TZ2CopVsPerpResults",
                              "DoTZ2CopVsPerpResults GUI::Create failed.", [this](GUI* gui) {
                                  SetResult(0);
                                  ShowLetterBox(true, gui);
                                  SSCameraDirector_SetResultsCameraAll(true);
                                  Sim_Pause();
                                  AudioClc_StopAllSounds();
                              });
}

int FE::DoEndGameMenu() {
    return runAfterRaceScreen(this, "<ENDGAMEMENU>", "TZ2EndGame", "DoEndGameMenu GUI::Create failed.",
                              [this](GUI* gui) {
                                  SSCameraDirector_SetResultsCameraAll(true);
                                  Sim_Pause();
                                  AudioClc_StopAllSounds();
                                  SetResult(0);
                                  ShowLetterBox(true, gui);
                              });
}

// The race played again from its recorded controls under the replay's controls.
int FE::DoReplayControls() {
    GUI* gui = GUI_CreateInterface("<REPLAYCONTROLS>", "TZ2ReplayControls");
    if (!gui) {
        SSASSERT_EXPR(gui, "gui", "DoReplayControls GUI::Create failed.");
        return 0;
    }
    mInterface = gui;
    AddChyronShow(gui);
    GameRules* rules = gameRules();
    if (rules) rules->SetReplay(true);
    Game_RestartRace();
    SetResult(0);
    // A two-player game split one above the other has no room for the bars.
    ShowLetterBox(!(rules && rules->IsTwoPlayerGame() && rules->GetData(kOptionsSplitScreenType) == 1), gui);
    gui->RunModal(nullptr);
    GUI_Destroy(gui);
    mInterface = nullptr;
    return 22;
}

// The languages in the order the key steps through them.
void FE::CycleLanguage() {
    static const int kOrder[] = {0, 1, 2, 4, 3, 5, 6, 7, 8};
    const int count = int(sizeof(kOrder) / sizeof(kOrder[0]));
    if (ArgManager::IsSet(ARG_NOLANGKEY)) return;
    const int32_t now = TIMER_ticks();
    if (now - mLanguageKeyTime <= 59) return;
    mLanguageKeyTime = now;
    GameRules* rules = gameRules();
    if (!rules) return;
    const int current = rules->GetLanguage();
    int next = 0;
    for (int i = 0; i < count; ++i)
        if (kOrder[i] == current) next = kOrder[(i + 1) % count];
    if (next > 8) next = 0;
    CallTrace_Note("FE::CycleLanguage", next);
    rules->SetData(kLanguage, next);
    rules->SetData(kOptionsHUDSpeedometer, next == 0 ? 0 : 1);
    TextSys_Unload();
    TextSys_Load(next);
}

void FE::RestartSpeech() {
    CallTrace_Note("FE::RestartSpeech");
    Speech* voices = speech();
    if (!voices) return;
    voices->FrontEndDeInit();
    voices->SystemDeInit();
    voices->SystemInit();
    voices->PostInit();
    voices->FrontEndInit();
}

// ---- the pause menus ------------------------------------------------------------------------

int FE::DoPauseMenu(GUI* race) {
    mNextPauseMenu = "<PAUSE>";
    int result = 4;
    for (;;) {
        const std::string name = mNextPauseMenu.GetAnsi() ? mNextPauseMenu.GetAnsi() : "";
        if (name.empty()) break;
        GUI* gui = GUI_Create(GUI_InterfaceFile, name.c_str(), "TZ2Pause", race);
        if (!gui) {
            SSASSERT_EXPR(gui, "gui", "DoPauseMenu GUI::Create failed.");
            result = 3;
            break;
        }
        mNextPauseMenu = "";
        result = int(gui->RunModal(nullptr));
        GUI_Destroy(gui);
    }
    // A failed menu must not leave the chain's name behind.
    mNextPauseMenu = "";
    LoadHud(true, race);
    return result;
}

CareerOppCarList gCareerOppCarList;
