/*
 * Runs the front end's screen history, race phase, overlays and notices against screens whose
 * behaviour the test supplies. Scripted classes are registered under the names of the real ones;
 * on its first idle pass such a screen logs itself in gShown and calls the next function in
 * gActions, whose result becomes its exit code. A test therefore queues one action for each screen
 * it expects, calls the FE method that runs them, and compares the result, the log and the message
 * boxes. The log and the queue are globals emptied in SetUp, and the class records are withdrawn
 * in TearDown before the platform goes down. The step limit test at the end calls a static
 * function and needs none of this.
 */
#include "source/game_objects/fe/fe.h"

#include "source/utilities/system_init/platformtestenv_test.h"

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gdialog.h"
#include "libs/plexa/include/gui/gui.h"
#include "pc/tarn/timer.h"
#include "port/fs/path.h"
#include "port/win/clock.h"
#include "source/sim/network/client.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/netmessage.h"
#include "source/sim/network/server.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/system_init/pc/winmain.h"
#include "source/game_objects/fe/fedc.h"
#include "source/game_objects/fe/pc/profileautosave.h"
#include "source/game_objects/fe/screens.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/playersetup.h"
#include "source/sim/race/tournament.h"
#include "tests/support/workdir.h"
#include "tools/datakit/lib/big.h"
#include "tools/datakit/lib/guilayout.h"

namespace fe_test {

datakit::Bytes B(const std::string& s) { return datakit::Bytes(s.begin(), s.end()); }

const char* const kGDCIni = "[VIEWSPACE]\nPC=[0, 0] 800, 600\n";

// A screen that does what the test's script says when it first idles: the script sees the
// screen (and may push or pop) and returns its exit code.
struct LayoutShown {
    // The name the screen carried when it idled, and the class name its maker was given.
    std::string layout, className;
};
// In the order the screens ran, so a rebuilt screen appears twice.
std::vector<LayoutShown> gShown;
// Used from the front, one for each screen. An action gets the running screen and may change the
// history before its code is returned.
std::vector<std::function<int(GUI*)>> gActions;

// Logs the screen before looking for its action, so a screen nobody expected still shows up in
// gShown.
int ScriptedExit(GUI* screen, const char* kind) {
    gShown.push_back({screen->GetName().GetAnsi() ? screen->GetName().GetAnsi() : "", kind});
    // A screen too many fails the test but still gets an exit code, so its modal run ends instead
    // of idling on with nothing to close it.
    if (gActions.empty()) {
        ADD_FAILURE() << "no action left for " << kind;
        return 6;
    }
    // The action is called while it is still in the queue and erased afterwards. An action must
    // therefore not assign or clear gActions, which would destroy the function that is running.
    const int code = gActions.front()(screen);
    gActions.erase(gActions.begin());
    return code;
}

// The base is a parameter because a root screen has to be a GInterface and a menu over the race a
// GDialog; the scripted behaviour is the same for both.
template <class Base>
class Scripted : public Base {
public:
    // Keeps the pointer and not a copy of the text, which is enough because the names come from
    // the constant table below.
    Scripted(GUI* parent, const char* kind) : Base(parent), mKind(kind) {}
    void OnIdle(uint32_t) override {
        if (mDone) return;
        // Set before the action runs, so that an idle pass arriving during the action or after
        // Exit cannot take the action meant for the next screen.
        mDone = true;
        this->Exit(uint32_t(ScriptedExit(this, mKind)));
    }

private:
    const char* mKind;
    bool mDone = false;
};

// The position of a name is its slot: the same index picks its maker and its class record, and
// tests use slots directly, such as 6 for TZ2Pause and 8 to 11 for the screens after a race. A new
// name goes at the end and needs a MakeScripted entry too, because the registering loop takes its
// length from this table.
const char* const kScriptedNames[] = {"MainMenu",       "TourneyStatus",       "TreeScreen", "MultiplayerScreen",
                                      "GInterface",     "Screen",              "TZ2Pause",   "SimGUIInterface",
                                      "TZ2RaceResults", "TZ2CopVsPerpResults", "TZ2EndGame", "TZ2ReplayControls"};
constexpr int kScriptedCount = int(sizeof(kScriptedNames) / sizeof(kScriptedNames[0]));
// Screens are roots; the pause menus open over the race.
template <int I>
GUI* MakeScripted(GUI* parent) {
    // The parent tells the two uses apart: DoPauseMenu passes the race interface, whereas a screen
    // of the history has none.
    if (parent) return new Scripted<GDialog>(parent, kScriptedNames[I]);
    return new Scripted<GInterface>(parent, kScriptedNames[I]);
}
const GUICreateFunc kScriptedMakers[] = {&MakeScripted<0>, &MakeScripted<1>, &MakeScripted<2>,  &MakeScripted<3>,
                                         &MakeScripted<4>, &MakeScripted<5>, &MakeScripted<6>,  &MakeScripted<7>,
                                         &MakeScripted<8>, &MakeScripted<9>, &MakeScripted<10>, &MakeScripted<11>};
// Static storage, because the class list links these records themselves from registration until
// they are unregistered.
GClassReg gScriptedClasses[kScriptedCount];

// Notes the game events it is sent.
std::vector<std::string> gEvents;
// Turns a notice into text, "name event field" and then the payload, so a test can compare a whole
// sequence of notices at once.
class Listener : public GUI {
public:
    GUI_DECLARE_CLASS(Listener, GUI)
    Listener(GUI* parent, const char* name) : GUI(parent) { SetName(name); }

protected:
    int EventProc(int id, int p1, int p2) override {
        // Other GUI events also pass through here; only the range that holds the notices is
        // written down.
        if (id >= 100 && id < 110) {
            std::string note = std::string(GetName().GetAnsi()) + " " + std::to_string(id) + " " + std::to_string(p1);
            // The meaning of p2 depends on the event: for 103 and 109 it is the value or flag
            // itself, for 105 the address of a text, and for 102 the address of a count followed
            // by the address of the values.
            if (id == 103 || id == 109) note += " " + std::to_string(p2);
            if (id == 105) note += std::string(" ") + reinterpret_cast<const char*>(intptr_t(p2));
            if (id == 102) {
                // With the values 1 and 2 for field 7, pair[0] is 2 and pair[1] leads to the two
                // numbers, so the child's note reads "child 102 7 1 2".
                const int32_t* pair = reinterpret_cast<const int32_t*>(intptr_t(p2));
                const int32_t* values = reinterpret_cast<const int32_t*>(intptr_t(pair[1]));
                for (int i = 0; i < pair[0]; ++i) note += " " + std::to_string(values[i]);
            }
            gEvents.push_back(note);
        }
        // The base class still gets the event, so listening does not replace the normal handling.
        return GUI::EventProc(id, p1, p2);
    }
};

// Gives each test a started platform in a work folder of its own. Files the front end reads while
// starting must be written before StartFrontEnd; layouts can follow later, as they are read when a
// screen is made.
class FETest : public PlatformEnv {
protected:
    void SetUp() override {
        PlatformEnv::SetUp();
        gShown.clear();
        gActions.clear();
    }
    // The scripted classes leave the class list while the platform is still up. A record without a
    // name was already withdrawn and blanked by its test, so it is passed over.
    void TearDown() override {
        for (GClassReg& reg : gScriptedClasses)
            if (reg.mName) GUI_UnregisterClass(&reg);
        // The records outlive the test; blanking them gives the next registration clean ones.
        for (GClassReg& reg : gScriptedClasses) reg = GClassReg{};
        PlatformEnv::TearDown();
    }
    // The front end's files: packed into its archive, or loose in its folder.
    void WriteArchive(const std::vector<datakit::BigEntry>& entries) {
        std::string error;
        Fs_MakeDirs(Fs_MapPath(".\\FRONTEND\\GUI"));
        ASSERT_TRUE(datakit::BigWriteFile(Fs_MapPath(".\\FRONTEND\\GUI\\GUI.viv"), entries, {}, &error)) << error;
    }
    void WriteLoose(const std::string& name, const std::string& text) {
        // The mapped path uses forward slashes, so cutting at the last one leaves the folder,
        // including a subfolder given in the name such as SYSTEM.
        const std::string path = Fs_MapPath((".\\FRONTEND\\GUI\\" + name).c_str());
        Fs_MakeDirs(path.substr(0, path.rfind('/')));
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before anything reads it. Binary mode keeps the line ends as written.
        std::ofstream(path, std::ios::binary) << text;
    }
    // The scripted classes are registered after the start, when the real ones are already in the
    // class list, and they are the ones found under the shared names until a test withdraws them.
    void StartFrontEnd() {
        Start();
        ASSERT_EQ(GetInitError(), 0);
        fe = frontEnd();
        ASSERT_NE(fe, nullptr);
        for (int i = 0; i < kScriptedCount; ++i)
            GUI_RegisterClass(&gScriptedClasses[i], kScriptedNames[i], kScriptedMakers[i], "GInterface");
    }
    // Looks for a part of the text, so a test need not repeat the whole message of an assertion.
    bool Boxed(const std::string& text) const {
        for (const std::string& box : boxes)
            if (box.find(text) != std::string::npos) return true;
        return false;
    }
    // The top of the history as "layout.class", or an empty string when the history is empty,
    // which lets one comparison cover both cases.
    static std::string Top(FE* fe) {
        FEScreenEntry* top = fe->PeekScreen();
        return top ? std::string(top->GetLayoutName().GetAnsi()) + "." + top->GetClassName().GetAnsi() : "";
    }

    ScopedWorkDir dir{"fe"};
    FE* fe = nullptr;
};

TEST_F(FETest, SystemInitLoadsTheArchiveReadsTheViewSpaceAndMakesTheMenuContextCurrent) {
    WriteArchive({{"SYSTEM\\GDC.INI", B(kGDCIni)}});
    StartFrontEnd();
    ASSERT_NE(fe->GetDataViv(), nullptr);
    EXPECT_EQ(*fe->GetViewSpace(), GRect(0, 0, 800, 600));
    ASSERT_NE(fe->mMenuDrawContext, nullptr);
    EXPECT_EQ(fe->mRaceDrawContext, nullptr);
    EXPECT_EQ(GUI_GetDC(), fe->mMenuDrawContext);

    // A second start is reported and keeps the archive and a single context.
    const void* archive = fe->GetDataViv();
    // Called directly on a running front end: the checks below would catch an archive loaded anew
    // or a second drawing context.
    fe->SystemInit();
    EXPECT_TRUE(Boxed("FE::SystemInit InitCalled Twice"));
    EXPECT_EQ(fe->GetDataViv(), archive);
    EXPECT_EQ(fe->mRaceDrawContext, nullptr);
    EXPECT_EQ(GUI_GetDC(), fe->mMenuDrawContext);

    // Race and menus take turns with one context; the UI class is lent to the menus only.
    const int uiClass = CLASS_UI;
    EXPECT_EQ(uiClass, CLASS_TRACK);
    fe->UseRaceDrawContext();
    EXPECT_EQ(fe->mMenuDrawContext, nullptr);
    ASSERT_NE(fe->mRaceDrawContext, nullptr);
    EXPECT_EQ(GUI_GetDC(), fe->mRaceDrawContext);
    EXPECT_NE(CLASS_UI, CLASS_TRACK);
    fe->UseMenuDrawContext();
    EXPECT_EQ(fe->mRaceDrawContext, nullptr);
    EXPECT_EQ(GUI_GetDC(), fe->mMenuDrawContext);
    EXPECT_EQ(CLASS_UI, CLASS_TRACK);

    // Called while the menus hold the UI class, so it also has to give that class back, besides
    // dropping the context that the GUI has as its current one.
    fe->SystemDeInit();
    EXPECT_EQ(fe->GetDataViv(), nullptr);
    EXPECT_EQ(fe->mMenuDrawContext, nullptr);
    EXPECT_EQ(GUI_GetDC(), nullptr);
    EXPECT_NE(CLASS_UI, CLASS_TRACK);
}

TEST_F(FETest, WithoutTheArchiveTheLooseFilesAreReadAndAMissingViewSpaceIs640By480) {
    WriteLoose("SYSTEM\\GDC.INI", "[VIEWSPACE]\nPC=[0, 0] 1024, 768\n");
    StartFrontEnd();
    EXPECT_EQ(fe->GetDataViv(), nullptr);
    EXPECT_EQ(*fe->GetViewSpace(), GRect(0, 0, 1024, 768));

    // The section is there but has no PC key, the one GetViewSpaceKey names. Making the race
    // context reads the file again, and the fallback of 640 by 480 replaces the 1024 by 768 read
    // before.
    WriteLoose("SYSTEM\\GDC.INI", "[VIEWSPACE]\nXBOX=[0, 0] 1024, 768\n");
    fe->UseRaceDrawContext();
    EXPECT_EQ(*fe->GetViewSpace(), GRect(0, 0, 640, 480));
}

TEST_F(FETest, TheStartScreenFollowsThePreviousState) {
    StartFrontEnd();
    GameRules* rules = gameRules();
    struct Case {
        int state, gameMode, language;
        bool minfront;
        std::string shown, under;  // the screen run, and the history below it
    } cases[] = {
        {25, 2, 0, false, "TourneyStatus.TourneyStatus", "Zelmora.TreeScreen"},
        {25, 4, 0, false, "TourneyStatus.TourneyStatus", "Championship.TreeScreen"},
        {25, 0, 0, false, "TourneyStatus.TourneyStatus", "Main.MainMenu"},
        {26, 0, 0, false, "Zelmora.TreeScreen", "Main.MainMenu"},
        {27, 0, 0, false, "Championship.TreeScreen", "Main.MainMenu"},
        {29, 0, 0, false, "Multiplayer.MultiplayerScreen", "Main.MainMenu"},
        {0, 0, 0, true, "TrackList.GInterface", "Kept.Screen"},
        {0, 0, 0, false, "Main.MainMenu", ""},
        {8, 0, 1, false, "MainF.MainMenu", ""},
    };
    // State 25 picks the screen below by game mode: 2 puts the Zelmora tree there, 4 the
    // Championship tree and 0 the main menu. Language 1 turns the layout Main into MainF.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown + " from " + std::to_string(c.state));
        ArgManager::SetFlag(ARG_MINFRONT, c.minfront ? 1 : 0);
        rules->SetData(kGameMode, c.gameMode);
        rules->SetData(kLanguage, c.language);
        fe->ClearHistory();
        // An entry left from earlier shows what Run does with the old history: with the minfront
        // flag it is still under the new screen, and in the other cases it is gone.
        fe->PushScreen(GUIStr("Kept"), GUIStr("Screen"));
        gShown.clear();
        std::string under;
        // The action pops the shown screen to read the entry beneath it, then empties the history
        // so that the stack ends with 2 instead of showing that entry.
        gActions = {[&](GUI*) {
            fe->PopScreen();
            under = Top(fe);
            fe->ClearHistory();
            return 2;
        }};
        EXPECT_EQ(fe->Run(c.state), 2);
        ASSERT_EQ(gShown.size(), 1u);
        EXPECT_EQ(gShown[0].layout + "." + gShown[0].className, c.shown);
        EXPECT_EQ(under, c.under);
    }
    ArgManager::SetFlag(ARG_MINFRONT, 0);
    rules->SetData(kLanguage, 0);
}

TEST_F(FETest, TheStackFollowsTheExitCodes) {
    StartFrontEnd();
    // 4 after a push shows the new top; 16 builds it again; 5 pops back; popping the last entry
    // ends the run with that screen's code.
    gActions = {[&](GUI*) {
                    fe->PushScreen(GUIStr("Second"), GUIStr("Screen"));
                    return 4;
                },
                [&](GUI*) { return 16; },
                [&](GUI*) {
                    fe->PopScreen();
                    return 5;
                },
                [&](GUI*) {
                    fe->PopScreen();
                    return 2;
                }};
    // The history goes from First to First and Second, stays so through the rebuild, shrinks to
    // First and ends empty. That makes four runs out of two pushes, and the last code, 2, is the
    // result.
    EXPECT_EQ(fe->RunInterfaceStack("First", "Screen"), 2);
    std::vector<std::string> shown;
    for (const LayoutShown& s : gShown) shown.push_back(s.layout);
    EXPECT_EQ(shown, (std::vector<std::string>{"First", "Second", "Second", "First"}));
    EXPECT_TRUE(fe->IsHistoryEmpty());
    EXPECT_EQ(fe->PeekScreen(), nullptr);
    EXPECT_EQ(fe->GetRootGUI(), nullptr);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FETest, StackFailuresReturn7) {
    StartFrontEnd();
    struct Case {
        const char* layout;
        const char* className;
        std::function<int(GUI*)> action;
        const char* box;
    } cases[] = {
        // A rebuild after the history was emptied finds no screen.
        {"First", "Screen",
         [&](GUI*) {
             fe->ClearHistory();
             return 16;
         },
         "FE interface stack corrupted."},
        {"First", "", nullptr, "FE interface stack corrupted."},
        {"First", "NoSuchScreen", nullptr, "GUI Create failed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        boxes.clear();
        gActions.clear();
        // A case without an action expects no screen to run at all; if one did, the empty queue
        // would fail the test.
        if (c.action) gActions.push_back(c.action);
        EXPECT_EQ(fe->RunInterfaceStack(c.layout, c.className), 7);
        EXPECT_TRUE(Boxed(c.box));
        EXPECT_EQ(fe->GetRootGUI(), nullptr);
        // A run that failed may leave its entry behind, and the next case has to start from an
        // empty history.
        fe->ClearHistory();
    }
}

TEST_F(FETest, TheExitButtonEndsTheMenusWith6AndClearsTheHistory) {
    StartFrontEnd();
    // With this flag the exit handler skips its Yes question, a modal box that no script here
    // would answer.
    ArgManager::SetFlag(ARG_NOFRUSTRATION, 1);
    // The main menu as a layout makes it: one button bound to the exit handler.
    WriteLoose("System\\GInterface.gui",
               "[Main.Screen]\nCHILDREN=MainKids.gui\n");
    // The button gets its handler by name from the layout, so this covers the binding as well as
    // the handler. The tag in the section name is what FindChild looks for.
    WriteLoose("MainKids.gui", "[<EXIT>.GButton]\nGUI.mBounds=[10, 10] 100, 20\n*BEVENT_PRESSED=FE_Exit\n");
    gActions = {[&](GUI* screen) {
        // The extra entry proves the clearing: if the handler left the history alone, Next would
        // be shown and gShown would hold two screens.
        fe->PushScreen(GUIStr("Next"), GUIStr("Screen"));
        GUI* button = screen->FindChild("<EXIT>");
        EXPECT_NE(button, nullptr);
        if (button) button->SendEvent(BEVENT_PRESSED, 0, 0);
        // The handler has already set the exit code when SendEvent returns. Passing it on makes
        // the scripted screen exit with the handler's code and not with one of its own.
        return int(screen->GetExitCode());
    }};
    EXPECT_EQ(fe->RunInterfaceStack("Main", "Screen"), 6);
    EXPECT_TRUE(fe->IsHistoryEmpty());
    EXPECT_EQ(gShown.size(), 1u);
}

TEST_F(FETest, TheMainMenuLeftAloneGoesToTheAttractMovie) {
    StartFrontEnd();
    // With the scripted classes withdrawn the real MainMenu is built, and nothing touches it until
    // it leaves by itself with 8.
    for (GClassReg& reg : gScriptedClasses) GUI_UnregisterClass(&reg);
    EXPECT_EQ(fe->Run(0), 8);
    EXPECT_TRUE(fe->IsHistoryEmpty());
}

TEST_F(FETest, WithNoplayTheRacePhaseGoesToItsEndWithoutTheRaceInterface) {
    StartFrontEnd();
    ArgManager::SetFlag(ARG_NOPLAY, 1);
    EXPECT_EQ(fe->RunGame(), 6);
    EXPECT_TRUE(gShown.empty());
    // The race phase has the race's context, and the UI class its own memory.
    EXPECT_EQ(fe->mMenuDrawContext, nullptr);
    EXPECT_NE(fe->mRaceDrawContext, nullptr);
    EXPECT_NE(CLASS_UI, CLASS_TRACK);
    ArgManager::SetFlag(ARG_NOPLAY, 0);

    // A race interface that cannot be made ends with 0.
    for (GClassReg& reg : gScriptedClasses) GUI_UnregisterClass(&reg);
    // The scripted class of this name is already withdrawn, so the search finds the real record.
    // It has to go too, or the creation would succeed.
    GClassReg* simgui = nullptr;
    for (const GClassReg* reg = GUI_GetClassList(); reg; reg = reg->mNext)
        if (std::string(reg->mName) == "SimGUIInterface") simgui = const_cast<GClassReg*>(reg);
    ASSERT_NE(simgui, nullptr);
    GUI_UnregisterClass(simgui);
    EXPECT_EQ(fe->DoSimGUI(), 0);
    EXPECT_TRUE(Boxed("DoSimGUI GUI::Create failed."));
    // The real class is put back under its own maker, since the record is not one of the fixture's
    // and TearDown does not restore it.
    GUI_RegisterClass(simgui, "SimGUIInterface", &SimGUIInterface::Create, "GInterface");
}

TEST_F(FETest, ThePauseChainRunsEachNamedMenuThenShowsTheHud) {
    StartFrontEnd();
    // Stands in for the race interface as the menus' parent; it is begun and ended by hand,
    // without a modal loop.
    GInterface race;
    race.SetName("SimGUI");
    race.Begin();
    // The first menu names its successor before it exits. The second names none, so the chain
    // stops there and its 2 is the result.
    gActions = {[&](GUI*) {
                    fe->SetNextPauseMenu("<OPTIONS>");
                    return 4;
                },
                [&](GUI*) { return 2; }};
    EXPECT_EQ(fe->DoPauseMenu(&race), 2);
    ASSERT_EQ(gShown.size(), 2u);
    EXPECT_EQ(gShown[0].layout, "<PAUSE>");
    EXPECT_EQ(gShown[1].layout, "<OPTIONS>");
    // The name is used up when its menu is made; if it stayed, the chain would open <OPTIONS>
    // again.
    EXPECT_TRUE(fe->GetNextPauseMenu().IsEmpty() || !*fe->GetNextPauseMenu().GetAnsi());
    ASSERT_NE(race.FindChild("<HUD>"), nullptr);

    // A menu that cannot be made ends the chain with 3; the HUD is back.
    GUI_Destroy(race.FindChild("<HUD>"));
    // Slot 6 is the scripted TZ2Pause. Both it and the real class below must be gone before a
    // pause menu fails to be made.
    GUI_UnregisterClass(&gScriptedClasses[6]);
    gScriptedClasses[6] = GClassReg{};
    GClassReg* missing = nullptr;
    for (const GClassReg* reg = GUI_GetClassList(); reg; reg = reg->mNext)
        if (std::string(reg->mName) == "TZ2Pause") missing = const_cast<GClassReg*>(reg);
    ASSERT_NE(missing, nullptr);
    GUI_UnregisterClass(missing);
    EXPECT_EQ(fe->DoPauseMenu(&race), 3);
    EXPECT_TRUE(Boxed("DoPauseMenu GUI::Create failed."));
    EXPECT_NE(race.FindChild("<HUD>"), nullptr);
    GUI_RegisterClass(missing, "TZ2Pause", &TZ2Pause::Create, "GDialog");
    race.End();
}

TEST_F(FETest, OverlaysAreFoundAgainByTheirTags) {
    StartFrontEnd();
    GInterface race;
    race.Begin();
    // Counts the children with a tag, because FindChild returns a single one and would not reveal
    // a duplicate.
    auto count = [&](const char* tag) {
        int n = 0;
        for (uint32_t i = 0; i < race.GetChildCount(); ++i)
            n += race.GetChild(int(i), GUI_ORDER_CREATION)->GetName().Equals(tag);
        return n;
    };
    fe->LoadHud(true, &race);
    fe->LoadHud(true, &race);
    EXPECT_EQ(count("<HUD>"), 1);
    fe->ShowCountDown(true, &race);
    fe->ShowLetterBox(true, &race);
    // The countdown over everything (first in the Z order), the letterbox under the HUD.
    EXPECT_EQ(race.GetFirstChild(), race.FindChild("<COUNTDOWN>"));
    // The letterbox is last because it was sent to the bottom after the HUD; with the two calls
    // swapped the HUD would be last.
    EXPECT_EQ(race.GetLastChild(), race.FindChild("<LETTERBOX>"));
    fe->LoadHud(false, &race);
    EXPECT_EQ(count("<HUD>"), 0);

    // The song caption, down until a song starts.
    fe->AddChyronShow(&race);
    fe->AddChyronShow(&race);
    EXPECT_EQ(count("<CHYRON>"), 1);
    GUI* chyron = race.FindChild("<CHYRON>");
    ASSERT_TRUE(chyron && chyron->IsKindOf("ChyronCtl"));
    EXPECT_FALSE(chyron->IsVisible());

    fe->ToggleDebugHud(&race);
    ASSERT_NE(race.FindChild("<DEBUG_HUD>"), nullptr);
    EXPECT_TRUE(race.FindChild("<DEBUG_HUD>")->IsVisible());
    // The second call hides the child and keeps it, so it can still be found, unlike the HUD after
    // LoadHud(false).
    fe->ToggleDebugHud(&race);
    EXPECT_FALSE(race.FindChild("<DEBUG_HUD>")->IsVisible());
    EXPECT_TRUE(boxes.empty());
    race.End();
}

TEST_F(FETest, NoticesReachEveryWidgetOfTheRunningInterfaceChildrenFirst) {
    StartFrontEnd();
    gEvents.clear();
    FE::NotifyInterfaceValue(kNumLaps, 3);
    EXPECT_TRUE(gEvents.empty()) << "no interface, no notice";

    Listener root(nullptr, "root");
    Listener child(&root, "child");
    // Set directly, without a modal run, since the notices only look at this pointer. It is
    // cleared again before the checks, because both listeners are locals.
    fe->mInterface = &root;
    const int32_t values[] = {1, 2};
    FE::NotifyInterface(kNumLaps, 2, values);
    FE::NotifyInterfaceValue(kNumLaps, 3);
    FE::NotifyInterfaceList(kTrack, "Tracks");
    FE::NotifyInterfaceEnable(kCops, false);
    fe->mInterface = nullptr;
    // Four notices to two widgets give eight notes, the child's before the root's each time. The
    // fields appear as their numbers: 7 for kNumLaps, 5 for kTrack and 11 for kCops.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"child 102 7 1 2", "root 102 7 1 2", "child 103 7 3", "root 103 7 3",
                                                 "child 105 5 Tracks", "root 105 5 Tracks", "child 109 11 0",
                                                 "root 109 11 0"}));
    child.SetParent(nullptr);
}

TEST_F(FETest, TheRacePhaseRunsTheRaceInterfaceOnceWithItsOverlaysAndTheCursorHidden) {
    StartFrontEnd();
    for (bool network : {false, true}) {
        SCOPED_TRACE(network ? "network" : "single machine");
        netgame()->SetState(network, false);
        gShown.clear();
        gActions = {[&](GUI* race) {
            EXPECT_EQ(fe->GetRootGUI(), race);
            EXPECT_FALSE(minimc::IsMouseCursorShown());
            for (const char* tag : {"<HUD>", "<COUNTDOWN>", "<LETTERBOX>", "<CHYRON>"})
                EXPECT_NE(race->FindChild(tag), nullptr) << tag;
            // Only a network game has its overlay, and the network game holds it while the race runs.
            GUI* overlay = race->FindChild("<NET>");
            EXPECT_EQ(overlay != nullptr, network);
            EXPECT_EQ(netgame()->GetNetgameFE() != nullptr, network);
            EXPECT_TRUE(!overlay || overlay->IsKindOf("NetgameFE"));
            // The race's own exit code does not reach the main loop.
            return 21;
        }};
        // The interface exits with 21, yet the race phase gives 6, so the two codes cannot be
        // confused.
        EXPECT_EQ(fe->RunGame(), 6);
        ASSERT_EQ(gShown.size(), 1u);
        EXPECT_EQ(gShown[0].layout, "SimGUI");
        EXPECT_TRUE(minimc::IsMouseCursorShown());
        EXPECT_EQ(fe->GetRootGUI(), nullptr);
        // The overlay goes with the race interface, so a pointer still held by the network game
        // would lead to a destroyed widget.
        EXPECT_EQ(netgame()->GetNetgameFE(), nullptr);
    }
    netgame()->SetState(false, false);
    EXPECT_TRUE(boxes.empty());
}

// The run ends with its race, and no results screen follows to save what it won: with auto-save
// on the event won is in the profile the next run loads; with it off nothing is written.
TEST_F(FETest, TheRaceRunSavesTheWonEventIntoTheNextRunsLastProfile) {
    StartFrontEnd();
    GameRules* rules = gameRules();
    PlayerSetup* player = rules->GetPlayerSetup(0);
    std::snprintf(player->mName, sizeof player->mName, "%s", "Tester");
    WriteLastProfile(GUIStr(""));
    CareerEvent* event = player->GetCareerEvent(2, 0);
    ASSERT_NE(event, nullptr);
    // Off comes first on purpose: a profile saved by the other pass would still be there to load,
    // and the check that nothing was written would fail.
    for (int autoSave : {0, 1}) {
        SCOPED_TRACE(autoSave);
        rules->SetData(kOptionsAutoSave, autoSave);
        event->mStatus = 5;  // gold
        gActions = {[](GUI*) { return 21; }};
        EXPECT_EQ(fe->RunGame(), 6);
        // Wiped after the run, so a 5 found below can only have come from the loaded profile.
        event->mStatus = 0;
        EXPECT_EQ(AutoLoadLastProfile(nullptr), autoSave != 0);
        EXPECT_EQ(player->GetCareerEvent(2, 0)->mStatus, autoSave != 0 ? 5 : 0);
    }
    EXPECT_TRUE(boxes.empty());
}

// A host that is not dedicated races too: its player joins its own server before the first
// race, and only then.
TEST_F(FETest, AHostsPlayerJoinsItsOwnServerBeforeTheRace) {
    StartFrontEnd();
    netgame()->SetState(true, false);
    ArgManager::SetFlag(ARG_SERVER, 1);
    server()->SetRunning(true);
    // The second pass finds the player already connected; a count still at 1 shows that it did not
    // join again.
    for (int race = 0; race < 2; ++race) {
        bool joined = false;
        gActions = {[&](GUI*) {
            // Read while the race interface runs, which proves that the joining came before the
            // race and not after it.
            joined = client()->IsActive();
            return 21;
        }};
        EXPECT_EQ(fe->RunGame(), 6);
        EXPECT_TRUE(joined) << race;
        EXPECT_EQ(server()->Count(), 1) << race;
    }
    ClientRecord mine = client()->GetConnectionRecord();
    EXPECT_EQ(mine.m_local, 1u);

    // A dedicated host has no player.
    Network::CloseConnection(&mine);
    // The first connection is undone, so an active client after the next run could only come from
    // that run.
    client()->SetActive(false);
    server()->SetDedicated(true);
    gActions = {[&](GUI*) { return 21; }};
    EXPECT_EQ(fe->RunGame(), 6);
    EXPECT_FALSE(client()->IsActive());
    EXPECT_EQ(server()->Count(), 0);
    server()->SetDedicated(false);
    server()->SetRunning(false);
    ArgManager::SetFlag(ARG_SERVER, 0);
    netgame()->SetState(false, false);
}

TEST_F(FETest, TheScreensAfterARaceRunOverThePausedRaceWithTheLetterbox) {
    StartFrontEnd();
    struct Case {
        const char* name;
        int (*run)(FE*);
        int slot;        // of the scripted classes
        int result;      // of the run when the screen exits with 17
        bool paused;     // the race stands still behind the screen
    } cases[] = {
        {"DoRaceResults", [](FE* f) { return f->DoRaceResults(); }, 8, 17, true},
        {"DoTZ2CopVsPerpResults", [](FE* f) { return f->DoTZ2CopVsPerpResults(); }, 9, 17, true},
        {"DoEndGameMenu", [](FE* f) { return f->DoEndGameMenu(); }, 10, 17, true},
        {"DoReplayControls", [](FE* f) { return f->DoReplayControls(); }, 11, 22, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gShown.clear();
        gActions = {[&](GUI* screen) {
            EXPECT_EQ(fe->GetRootGUI(), screen);
            EXPECT_EQ(SimClock::Get().IsPaused(), c.paused);
            GUI* letterbox = screen->FindChild("<LETTERBOX>");
            EXPECT_TRUE(letterbox && letterbox->IsVisible());
            EXPECT_NE(screen->FindChild("<CHYRON>"), nullptr);
            return 17;
        }};
        // All four screens exit with 17. The first three pass it on, while the replay gives 22
        // whatever its screen returned.
        EXPECT_EQ(c.run(fe), c.result);
        EXPECT_EQ(gShown.size(), 1u);
        EXPECT_FALSE(SimClock::Get().IsPaused());
        EXPECT_EQ(fe->GetRootGUI(), nullptr);
        EXPECT_TRUE(boxes.empty());

        // Without its class the screen is reported and the run gives 0.
        GUI_UnregisterClass(&gScriptedClasses[c.slot]);
        gScriptedClasses[c.slot] = GClassReg{};
        GClassReg* real = nullptr;
        for (const GClassReg* reg = GUI_GetClassList(); reg; reg = reg->mNext)
            if (std::string(reg->mName) == kScriptedNames[c.slot]) real = const_cast<GClassReg*>(reg);
        ASSERT_NE(real, nullptr);
        // Copied before unregistering, so the name, maker and base are at hand for the restoration
        // whatever happens to the record in between.
        const GClassReg saved = *real;
        GUI_UnregisterClass(real);
        EXPECT_EQ(c.run(fe), 0);
        EXPECT_TRUE(Boxed(std::string(c.name) + " GUI::Create failed."));
        GUI_RegisterClass(real, saved.mName, saved.mCreate, saved.mBaseName);
        boxes.clear();
    }
    gameRules()->SetReplay(false);
}

TEST_F(FETest, TheLanguageKeyStepsThroughItsOrderAtMostOnceASecond) {
    StartFrontEnd();
    GameRules* rules = gameRules();
    struct Case {
        int from, to;
    } cases[] = {{0, 1}, {1, 2}, {2, 4}, {4, 3}, {3, 5}, {7, 8}, {8, 0}, {12, 0}};
    // Languages 0, 1, 2, 4, 3, 5 follow one another, so 3 and 4 are swapped against their numbers;
    // 8 wraps to 0, and 12 also leads to 0. The speedometer option changes along, 0 for language 0
    // and 1 for the rest.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        rules->SetData(kLanguage, c.from);
        // Enough ticks pass before each press for the key's rate limit to let it through.
        AdvanceTicks(60);
        fe->CycleLanguage();
        EXPECT_EQ(rules->GetLanguage(), c.to);
        EXPECT_EQ(rules->GetData(kOptionsHUDSpeedometer), c.to == 0 ? 0 : 1);
    }
    // A second press within 59 ticks changes nothing; the 60th tick allows the next.
    rules->SetData(kLanguage, 2);
    AdvanceTicks(60);
    fe->CycleLanguage();
    AdvanceTicks(59);
    fe->CycleLanguage();
    // Only the first press counted, taking 2 to 4. The one after 59 ticks is refused without
    // restarting the wait, so a single tick more lets the next press go from 4 to 3.
    EXPECT_EQ(rules->GetLanguage(), 4);
    AdvanceTicks(1);
    fe->CycleLanguage();
    EXPECT_EQ(rules->GetLanguage(), 3);
    rules->SetData(kLanguage, 0);
    rules->SetData(kOptionsHUDSpeedometer, 0);
}

}  // namespace fe_test

namespace fe_test {

// The race's safety net: a record run's length, shortened by a valid step count, and none at all
// for a game that hosts, whose race interface runs the server's whole cycle.
TEST(FERaceStepLimit, AValidCountShortensItAndAHostingGameHasNone) {
    struct Case {
        const char* steps;
        bool hosting;
        int32_t limit;
    };
    // The default is 7 * 60 * 60 - 1, or 25199 steps. "600" is below it and wins even for a host;
    // "0", "12x" with its trailing letter and the too large 99999999 are refused, which leaves
    // 25199, or INT32_MAX when hosting.
    const Case cases[] = {
        {nullptr, false, FE::kRaceStepLimit}, {"600", false, 600},
        {"600", true, 600},                   {nullptr, true, INT32_MAX},
        {"0", false, FE::kRaceStepLimit},     {"12x", true, INT32_MAX},
        {"99999999", false, FE::kRaceStepLimit},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FE::RaceStepLimit(c.steps, c.hosting), c.limit)
            << (c.steps ? c.steps : "(unset)") << (c.hosting ? " hosting" : "");
}

}  // namespace fe_test
