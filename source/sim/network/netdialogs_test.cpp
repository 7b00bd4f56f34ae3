#include "source/sim/network/netdialogs.h"

#include <string>
#include <vector>

#include "libs/plexa/include/gui/gnames.h"
#include "libs/plexa/include/gui/gui.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/feguifiles_test.h"
#include "source/game_objects/fe/screens.h"
#include "source/sim/network/clientcarselect.h"
#include "source/sim/network/client.h"
#include "source/sim/network/netgame.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/platformtestenv_test.h"
#include "tests/support/workdir.h"

namespace {

// What the scripted dialog run saw, and the code it ends with.
struct Script {
    bool flagWhileOpen = false;
    int code = 2;
};
Script gScript;

void RunScript(GUI* dialog) {
    NetGame* net = netgame();
    gScript.flagWhileOpen = net && net->GetOverlayFlag(NetGame::kOverlayNetDialogOpen);
    dialog->Exit(uint32_t(gScript.code));
}

class NetDialogsTest : public PlatformEnv {
protected:
    void SetUp() override {
        PlatformEnv::SetUp();
        gScript = Script{};
        std::string error;
        ASSERT_TRUE(FETest_WriteDemoFrontEnd(&error, false)) << error;
        Start();
        ASSERT_EQ(GetInitError(), 0);
        fe = frontEnd();
        ASSERT_NE(fe, nullptr);
        root = GUI_CreateInterface("SimGUI", "SimGUIInterface");
        ASSERT_NE(root, nullptr);
        fe->mInterface = root;
        GUI_ProcessEvents();
        DrainEvents();
        NetDialogs_SetStartHook(RunScript);
        net = netgame();
        net->SetState(true, false);
    }
    void TearDown() override {
        NetDialogs_SetStartHook(nullptr);
        if (net) net->SetState(false, false);
        if (fe) fe->mInterface = nullptr;
        if (root) GUI_Destroy(root);
        PlatformEnv::TearDown();
    }
    // The game events the dialogs broadcast, in order; the queue is emptied.
    std::vector<int> DrainEvents() {
        std::vector<int> out;
        int id = 0;
        while (root->PeekEvent(&id, nullptr, nullptr, 111, 116, true)) out.push_back(id);
        return out;
    }

    ScopedWorkDir dir{"netdialogs"};
    FE* fe = nullptr;
    GUI* root = nullptr;
    NetGame* net = nullptr;
};

TEST_F(NetDialogsTest, AudioAndHudOptionsRunUnderTheDialogFlagAndReportUnlessUnchanged) {
    struct Case {
        void (NetGame::*run)();
        int code;
        std::vector<int> events;
    } cases[] = {
        {&NetGame::RunHudOptions, 2, {113}},
        {&NetGame::RunHudOptions, 12, {}},
        {&NetGame::RunAudioOptions, 3, {113}},
        {&NetGame::RunAudioOptions, 12, {}},
    };
    for (const Case& c : cases) {
        gScript = Script{};
        gScript.code = c.code;
        (net->*c.run)();
        EXPECT_TRUE(gScript.flagWhileOpen) << c.code;
        EXPECT_FALSE(net->GetOverlayFlag(NetGame::kOverlayNetDialogOpen)) << c.code;
        EXPECT_EQ(DrainEvents(), c.events) << c.code;
    }
}

TEST_F(NetDialogsTest, TheInRaceServerSetUpRunsUnderTheDialogFlagAndReportsACancel) {
    gScript.code = 3;
    net->RunServerSetup();
    EXPECT_TRUE(gScript.flagWhileOpen);
    EXPECT_FALSE(net->GetOverlayFlag(NetGame::kOverlayNetDialogOpen));
    EXPECT_EQ(DrainEvents(), std::vector<int>{113});
}

// ---- the client's car selection ---------------------------------------------------------------

struct CarSelectScript {
    int runs = 0;
    bool flagsWhileOpen = false;
    int code = 3;
};
CarSelectScript gCarSelect;

void RunCarSelectScript(GUI* dialog) {
    NetGame* net = netgame();
    ++gCarSelect.runs;
    gCarSelect.flagsWhileOpen = net->GetOverlayFlag(NetGame::kOverlayNetDialogOpen) &&
                                net->GetOverlayFlag(NetGame::kOverlayCarSelectRunning);
    dialog->Exit(uint32_t(gCarSelect.code));
}

// The car selection asked for while the network options run.
void AskForACarInsideTheOptions(GUI*) { client()->RunCarSelect(); }

class CarSelectRunTest : public NetDialogsTest {
protected:
    void SetUp() override {
        NetDialogsTest::SetUp();
        gCarSelect = CarSelectScript{};
        ClientCarSelect_SetStartHook(RunCarSelectScript);
    }
    void TearDown() override {
        ClientCarSelect_SetStartHook(nullptr);
        NetDialogsTest::TearDown();
    }
};

TEST_F(CarSelectRunTest, ACancelledCarSelectionLeadsToTheNetworkOptions) {
    client()->RunCarSelect();
    EXPECT_EQ(gCarSelect.runs, 1);
    EXPECT_TRUE(gCarSelect.flagsWhileOpen);
    EXPECT_FALSE(net->GetOverlayFlag(NetGame::kOverlayNetDialogOpen));
    EXPECT_FALSE(net->GetOverlayFlag(NetGame::kOverlayCarSelectRunning));
    EXPECT_EQ(DrainEvents(), std::vector<int>{113});
    gCarSelect.code = 2;
    client()->RunCarSelect();
    EXPECT_EQ(gCarSelect.runs, 2);
    EXPECT_TRUE(DrainEvents().empty());
}

TEST_F(CarSelectRunTest, OpenNetworkOptionsCloseAndTheCarSelectionIsAskedForAgain) {
    NetDialogs_SetStartHook(AskForACarInsideTheOptions);
    net->RunNetOptions();
    EXPECT_EQ(gCarSelect.runs, 0);
    EXPECT_FALSE(net->GetOverlayFlag(NetGame::kOverlayNetDialogOpen));
    EXPECT_EQ(DrainEvents(), std::vector<int>{111});
}

TEST_F(CarSelectRunTest, NoDialogWithACarOnTheCommandLineOrWhileOneIsOpen) {
    net->SetOverlayFlag(NetGame::kOverlayCarSelectRunning, true);
    client()->RunCarSelect();
    net->SetOverlayFlag(NetGame::kOverlayCarSelectRunning, false);
    ArgManager::SetFlag(ARG_CAR, 1);
    client()->RunCarSelect();
    EXPECT_EQ(gCarSelect.runs, 0);
    EXPECT_TRUE(DrainEvents().empty());
}

}  // namespace
