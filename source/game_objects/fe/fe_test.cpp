#include "source/game_objects/fe/fe.h"

#include "source/utilities/system_init/platformtestenv_test.h"

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gui.h"
#include "port/fs/path.h"
#include "source/game_objects/fe/fedc.h"
#include "source/game_objects/fe/screens.h"
#include "source/sim/race/gamerules.h"
#include "tests/support/workdir.h"
#include "tools/datakit/lib/big.h"
#include "tools/datakit/lib/guilayout.h"

namespace {

datakit::Bytes B(const std::string& s) { return datakit::Bytes(s.begin(), s.end()); }

const char* const kGDCIni = "[VIEWSPACE]\nPC=[0, 0] 800, 600\n";

// A screen that does what the test's script says when it first idles: the script sees the
// screen (and may push or pop) and returns its exit code.
struct Shown {
    std::string layout, className;
};
std::vector<Shown> gShown;
std::vector<std::function<int(GUI*)>> gActions;

class ScriptedScreen : public GInterface {
public:
    GUI_DECLARE_CLASS(ScriptedScreen, GInterface)
    ScriptedScreen(GUI* parent, const char* kind) : GInterface(parent), mKind(kind) {}
    void OnIdle(uint32_t) override {
        if (mDone) return;
        mDone = true;
        gShown.push_back({GetName().GetAnsi() ? GetName().GetAnsi() : "", mKind});
        int code = 6;
        if (gActions.empty()) {
            ADD_FAILURE() << "no action left for " << mKind;
        } else {
            code = gActions.front()(this);
            gActions.erase(gActions.begin());
        }
        Exit(uint32_t(code));
    }

private:
    const char* mKind;
    bool mDone = false;
};

const char* const kScriptedNames[] = {"MainMenu", "TourneyStatus", "TreeScreen", "MultiplayerScreen",
                                      "GInterface", "Screen"};
template <int I>
GUI* MakeScripted(GUI* parent) {
    return new ScriptedScreen(parent, kScriptedNames[I]);
}
const GUICreateFunc kScriptedMakers[] = {&MakeScripted<0>, &MakeScripted<1>, &MakeScripted<2>,
                                         &MakeScripted<3>, &MakeScripted<4>, &MakeScripted<5>};
GClassReg gScriptedClasses[6];

class FETest : public PlatformEnv {
protected:
    void SetUp() override {
        PlatformEnv::SetUp();
        gShown.clear();
        gActions.clear();
    }
    void TearDown() override {
        for (GClassReg& reg : gScriptedClasses)
            if (reg.mName) GUI_UnregisterClass(&reg);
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
        const std::string path = Fs_MapPath((".\\FRONTEND\\GUI\\" + name).c_str());
        Fs_MakeDirs(path.substr(0, path.rfind('/')));
        std::ofstream(path, std::ios::binary) << text;
    }
    void StartFrontEnd() {
        Start();
        ASSERT_EQ(GetInitError(), 0);
        fe = frontEnd();
        ASSERT_NE(fe, nullptr);
        for (int i = 0; i < 6; ++i)
            GUI_RegisterClass(&gScriptedClasses[i], kScriptedNames[i], kScriptedMakers[i], "GInterface");
    }
    bool Boxed(const std::string& text) const {
        for (const std::string& box : boxes)
            if (box.find(text) != std::string::npos) return true;
        return false;
    }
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown + " from " + std::to_string(c.state));
        ArgManager::SetFlag(ARG_MINFRONT, c.minfront ? 1 : 0);
        rules->SetData(kGameMode, c.gameMode);
        rules->SetData(kLanguage, c.language);
        fe->ClearHistory();
        fe->PushScreen(GUIStr("Kept"), GUIStr("Screen"));
        gShown.clear();
        std::string under;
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
    EXPECT_EQ(fe->RunInterfaceStack("First", "Screen"), 2);
    std::vector<std::string> shown;
    for (const Shown& s : gShown) shown.push_back(s.layout);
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
        if (c.action) gActions.push_back(c.action);
        EXPECT_EQ(fe->RunInterfaceStack(c.layout, c.className), 7);
        EXPECT_TRUE(Boxed(c.box));
        EXPECT_EQ(fe->GetRootGUI(), nullptr);
        fe->ClearHistory();
    }
}

TEST_F(FETest, TheExitButtonEndsTheMenusWith6AndClearsTheHistory) {
    StartFrontEnd();
    ArgManager::SetFlag(ARG_NOFRUSTRATION, 1);
    // The main menu as a layout makes it: one button bound to the exit handler.
    WriteLoose("System\\GInterface.gui",
               "[Main.Screen]\nCHILDREN=MainKids.gui\n");
    WriteLoose("MainKids.gui", "[<EXIT>.GButton]\nGUI.mBounds=[10, 10] 100, 20\n*BEVENT_PRESSED=FE_Exit\n");
    gActions = {[&](GUI* screen) {
        fe->PushScreen(GUIStr("Next"), GUIStr("Screen"));
        GUI* button = screen->FindChild("<EXIT>");
        EXPECT_NE(button, nullptr);
        if (button) button->SendEvent(BEVENT_PRESSED, 0, 0);
        return int(screen->GetExitCode());
    }};
    EXPECT_EQ(fe->RunInterfaceStack("Main", "Screen"), 6);
    EXPECT_TRUE(fe->IsHistoryEmpty());
    EXPECT_EQ(gShown.size(), 1u);
}

TEST_F(FETest, TheMainMenuLeftAloneGoesToTheAttractMovieThenToTheRace) {
    StartFrontEnd();
    for (GClassReg& reg : gScriptedClasses) GUI_UnregisterClass(&reg);
    EXPECT_EQ(fe->Run(0), 8);
    EXPECT_EQ(fe->Run(8), 1);
    EXPECT_TRUE(fe->IsHistoryEmpty());
}

}  // namespace
