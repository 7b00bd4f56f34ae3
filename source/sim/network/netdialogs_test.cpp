/*
 * Runs the network race's modal dialogs without a player: a start hook records what it finds in a
 * global script, then ends the dialog by a button press or an exit code. The tests then compare
 * what the run left behind: overlay flags, events queued on the root object, messages sent and the
 * front end's mode. The fixtures build a demo front end with its own root interface and take the
 * hooks and roles down again. The script is filled by appending, so it has to be fresh before each
 * run that reads it.
 */
#include "source/sim/network/netdialogs.h"

#include <string>
#include <vector>

#include "libs/plexa/include/gui/gnames.h"
#include "libs/plexa/include/gui/gui.h"
#include "port/fs/path.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/feguifiles_test.h"
#include "source/game_objects/fe/screens.h"
#include "source/sim/network/client.h"
#include "source/sim/network/clientcarselect.h"
#include "source/sim/network/messages.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/netoverlays.h"
#include "source/sim/network/netrecord_test.h"
#include "source/sim/network/server.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"
#include "source/utilities/system_init/platformtestenv_test.h"
#include "tests/support/workdir.h"
#include "tools/datakit/lib/guiart.h"

namespace netdialogs_test {

// The digits of Script::enabled follow this order, so "011111" says that only the server button is
// off.
const char* const kOptionButtons[] = {"<SERVER>", "<CAR>", "<HUD>", "<AUDIO>", "<DISCONNECT>", "<OK>"};

// What the scripted dialog run saw, and the code it ends with: a press of the button named, or
// else an exit with the code.
struct Script {
    // Taken while the dialog is up; the tests check separately that the flag is down once the run
    // returns.
    bool flagWhileOpen = false;
    int code = 2;
    // Null for a run that presses nothing and ends with the code alone.
    const char* press = nullptr;
    std::string enabled;  // the options' buttons that could be pressed, in kOptionButtons order
    std::string okText;
    std::string carText;
};
Script gScript;

// A missing object and an empty text both read as "", so comparing with a real text also proves
// that the button exists.
std::string TextOf(GUI* object) {
    const char* text = object ? object->GetText().GetAnsi() : nullptr;
    return text ? text : "";
}

std::string Txt(int id) {
    const GUIStr text(id);
    return text.GetAnsi() ? text.GetAnsi() : "";
}

void RunScript(GUI* dialog) {
    NetGame* net = netgame();
    gScript.flagWhileOpen = net && net->GetOverlayFlag(NetGame::kOverlayNetDialogOpen);
    // The cast tells the network options from the other dialogs that share this hook; for those
    // only the flag is recorded before the exit.
    if (auto* options = static_cast<NetOptions*>(GUI_DynamicCast(&NetOptions::ClassName, dialog))) {
        for (const char* tag : kOptionButtons) {
            GUI* button = dialog->FindChild(tag);
            // A button missing from the layout gives "0" like a disabled one, so a "1" stands for
            // both present and enabled.
            gScript.enabled += button && button->IsEnabled() ? "1" : "0";
        }
        gScript.okText = TextOf(dialog->FindChild("<OK>"));
        gScript.carText = TextOf(dialog->FindChild("<CAR>"));
        if (gScript.press) {
            // A press that leaves the dialog open (a vote) is followed by a plain exit.
            options->Press(dialog->FindChild(gScript.press));
            dialog->Exit(uint32_t(gScript.code));
            return;
        }
    }
    dialog->Exit(uint32_t(gScript.code));
}

class NetDialogsTest : public PlatformEnv {
protected:
    void SetUp() override {
        PlatformEnv::SetUp();
        // The script is a global and outlives a test, so the last test's button string and press
        // must not leak into this one.
        gScript = Script{};
        std::string error;
        ASSERT_TRUE(FETest_WriteDemoFrontEnd(&error, false)) << error;
        Start();
        ASSERT_EQ(GetInitError(), 0);
        fe = frontEnd();
        ASSERT_NE(fe, nullptr);
        root = GUI_CreateInterface("SimGUI", "SimGUIInterface");
        ASSERT_NE(root, nullptr);
        // The dialogs broadcast to the front end's root, so the root made here is also the object
        // whose queue DrainEvents reads.
        fe->mInterface = root;
        GUI_ProcessEvents();
        // Whatever the set-up itself left in the queue goes now, so that a test's first drain
        // holds only its own events.
        DrainEvents();
        NetDialogs_SetStartHook(RunScript);
        net = netgame();
        net->SetState(true, false);
    }
    // Runs also after an ASSERT stopped SetUp, which is why net, fe and root are checked for null.
    void TearDown() override {
        NetDialogs_SetStartHook(nullptr);
        ArgManager::SetFlag(ARG_NOFRUSTRATION, 0);
        client()->SetActive(false);
        server()->SetRunning(false);
        server()->SetDedicated(false);
        if (net) {
            net->SetOverlayFlag(NetGame::kOverlayDedicatedResults, false);
            net->SetState(false, false);
        }
        // The front end lets go of the root before the root is destroyed, so it does not keep a
        // dangling pointer.
        if (fe) fe->mInterface = nullptr;
        if (root) GUI_Destroy(root);
        PlatformEnv::TearDown();
    }
    // The game events the dialogs broadcast, in order; the queue is emptied.
    std::vector<int> DrainEvents() {
        // The range 111 to 116 spans the six events of the dialogs' enum; events with other ids
        // are not collected.
        std::vector<int> out;
        int id = 0;
        while (root->PeekEvent(&id, nullptr, nullptr, 111, 116, true)) out.push_back(id);
        return out;
    }

    // As a member it exists before SetUp runs and lasts until after TearDown.
    ScopedWorkDir dir{"netdialogs"};
    FE* fe = nullptr;
    GUI* root = nullptr;
    NetGame* net = nullptr;
};

// Codes 2 and 3 each leave one closed event, 113, and code 12 leaves none; the flag has to fall in
// all four cases.
TEST_F(NetDialogsTest, AudioAndHudOptionsRunUnderTheDialogFlagAndReportUnlessUnchanged) {
    // Plain functions, not member pointers: the sanitizer's type check trips over those here.
    struct Case {
        void (*run)(NetGame*);
        int code;
        std::vector<int> events;
    };
    // Lambdas without captures convert to the plain function pointer that Case holds.
    const auto hud = [](NetGame* n) { n->RunHudOptions(); };
    const auto audio = [](NetGame* n) { n->RunAudioOptions(); };
    const Case cases[] = {
        {hud, 2, {113}},
        {hud, 12, {}},
        {audio, 3, {113}},
        {audio, 12, {}},
    };
    for (const Case& c : cases) {
        gScript = Script{};
        gScript.code = c.code;
        c.run(net);
        EXPECT_TRUE(gScript.flagWhileOpen) << c.code;
        EXPECT_FALSE(net->GetOverlayFlag(NetGame::kOverlayNetDialogOpen)) << c.code;
        // The drain also empties the queue, so the next case starts from nothing.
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
    // Counts dialogs that really opened, so 0 proves that a request was turned down.
    int runs = 0;
    bool flagsWhileOpen = false;
    int code = 3;
};
CarSelectScript gCarSelect;

void RunCarSelectScript(GUI* dialog) {
    NetGame* net = netgame();
    ++gCarSelect.runs;
    // Both flags must be up at the same moment; the car selection runs as a network dialog and
    // under its own flag.
    gCarSelect.flagsWhileOpen = net->GetOverlayFlag(NetGame::kOverlayNetDialogOpen) &&
                                net->GetOverlayFlag(NetGame::kOverlayCarSelectRunning);
    dialog->Exit(uint32_t(gCarSelect.code));
}

// The car selection asked for while the network options run.
void AskForACarInsideTheOptions(GUI*) { client()->RunCarSelect(); }

// Adds the car selection's hook to the base fixture's, so a test can meet either dialog, or both
// in turn, without blocking.
class CarSelectRunTest : public NetDialogsTest {
protected:
    void SetUp() override {
        NetDialogsTest::SetUp();
        gCarSelect = CarSelectScript{};
        ClientCarSelect_SetStartHook(RunCarSelectScript);
    }
    void TearDown() override {
        // The derived hook goes first, while the objects the base fixture tears down still stand.
        ClientCarSelect_SetStartHook(nullptr);
        NetDialogsTest::TearDown();
    }
};

// Code 3 leaves one closed event and code 2 leaves none, so just the cancelled selection is
// reported.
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
    // This hook never exits the options itself: that RunNetOptions returns at all shows the
    // request for a car closed them.
    NetDialogs_SetStartHook(AskForACarInsideTheOptions);
    net->RunNetOptions();
    EXPECT_EQ(gCarSelect.runs, 0);
    EXPECT_FALSE(net->GetOverlayFlag(NetGame::kOverlayNetDialogOpen));
    // With no selection run inside the options, the one event, 111, is the request made again for
    // after they close.
    EXPECT_EQ(DrainEvents(), std::vector<int>{111});
}

TEST_F(CarSelectRunTest, NoDialogWithACarOnTheCommandLineOrWhileOneIsOpen) {
    net->SetOverlayFlag(NetGame::kOverlayCarSelectRunning, true);
    client()->RunCarSelect();
    // The flag is lowered before the second request, so there the command-line car alone has to
    // stop the dialog.
    net->SetOverlayFlag(NetGame::kOverlayCarSelectRunning, false);
    ArgManager::SetFlag(ARG_CAR, 1);
    client()->RunCarSelect();
    EXPECT_EQ(gCarSelect.runs, 0);
    EXPECT_TRUE(DrainEvents().empty());
}

// The buttons of the network options: which may be pressed, and what a press asks of the race.
TEST_F(NetDialogsTest, NetOptionsButtonsFollowTheRoleAndAskTheRaceForTheirDialogs) {
    // The numbers show up in the failure texts as "role 0" to "role 2".
    enum Role { kClient, kHost, kDedicated };
    struct Case {
        Role role;
        int16_t mode;
        const char* press;
        const char* enabled;  // server, car, HUD, audio, disconnect, OK
        std::vector<int> events;
    } cases[] = {
        {kClient, NETGAME_STATE_SETUP, "<AUDIO>", "011111", {116}},
        {kClient, NETGAME_STATE_SETUP, "<HUD>", "011111", {115}},
        {kClient, NETGAME_STATE_SETUP, "<CAR>", "011111", {111}},
        {kClient, NETGAME_STATE_NULL, "<OK>", "001111", {}},
        {kHost, NETGAME_STATE_RACING, "<SERVER>", "101111", {114}},
        {kDedicated, NETGAME_STATE_RACING, "<OK>", "100011", {112}},
        {kDedicated, NETGAME_STATE_RACING, nullptr, "100011", {112}},  // cancelled
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.press ? c.press : "cancel") + " role " + std::to_string(c.role);
        // The three calls keep the roles apart: a client runs no server, a host is not dedicated,
        // and only the last role is both running and dedicated.
        client()->SetActive(c.role == kClient);
        server()->SetRunning(c.role != kClient);
        server()->SetDedicated(c.role == kDedicated);
        // A dedicated case raises this flag, so it is lowered here for the check below to speak of
        // this run alone.
        net->SetOverlayFlag(NetGame::kOverlayDedicatedResults, false);
        net->SetMode(c.mode);
        gScript = Script{};
        gScript.press = c.press;
        // A press is followed by exit code 2; the case without one is a cancel, code 3.
        gScript.code = c.press ? 2 : 3;
        net->RunNetOptions();
        EXPECT_EQ(gScript.enabled, c.enabled) << name;
        EXPECT_EQ(DrainEvents(), c.events) << name;
        // On a dedicated server the flag rises both for OK and for a cancel; for the other roles
        // it must stay down.
        EXPECT_EQ(net->GetOverlayFlag(NetGame::kOverlayDedicatedResults), c.role == kDedicated) << name;
        if (c.role == kDedicated) {
            EXPECT_EQ(gScript.okText, Txt(TextIds::kTxtGameStatus)) << name;
        }
    }
}

TEST_F(NetDialogsTest, TheCarButtonChoosesBeforeTheCarsLoadAndVotesForARestartAfter) {
    client()->SetActive(true);
    // Clears what was sent up to here, so the votes counted at the end come from the two runs
    // below.
    nettest::ClearSent(client());
    net->SetMode(NETGAME_STATE_SETUP);
    gScript.press = "<CAR>";
    net->RunNetOptions();
    EXPECT_EQ(gScript.carText, Txt(TextIds::kTxtChooseCar));

    net->SetMode(NETGAME_STATE_RACING);
    // Without a fresh script the car text of the first run could pass for that of the second.
    gScript = Script{};
    gScript.press = "<CAR>";
    net->RunNetOptions();
    EXPECT_EQ(gScript.carText, Txt(TextIds::kTxtReqRestart));
    // The queue is drained once for both runs: the press in the set-up gives the single 111, the
    // press in the race adds none.
    EXPECT_EQ(DrainEvents(), std::vector<int>{111}) << "only the press in the set-up opens the car selection";
    int votes = 0;
    // The first element of a sent message tells its kind.
    for (const auto& message : nettest::Sent(client())) votes += message[0] == MSG_CLIENT_VOTE;
    EXPECT_EQ(votes, 1);
}

// The press alone has to end the client and put the front end in mode 19, with no event for the
// race interface.
TEST_F(NetDialogsTest, DisconnectWithoutFrustrationLeavesAtOnce) {
    ArgManager::SetFlag(ARG_NOFRUSTRATION, 1);
    client()->SetActive(true);
    fe->SetResult(0);
    gScript.press = "<DISCONNECT>";
    net->RunNetOptions();
    EXPECT_FALSE(client()->IsActive());
    EXPECT_EQ(fe->GetMode(), 19);
    EXPECT_TRUE(DrainEvents().empty());
}

// Names of the root's children, in the order they were made.
std::vector<std::string> ChildNames(GUI* parent) {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < parent->GetChildCount(); ++i) {
        const char* name = parent->GetChild(int(i), GUI_ORDER_CREATION)->GetName().GetAnsi();
        // A child without a name still takes its place as "", so the positions match the order of
        // creation.
        names.push_back(name ? name : "");
    }
    return names;
}

TEST_F(NetDialogsTest, TheFinishOverlaysComeFromTheLayoutsOnceARaceBannerFirst) {
    // The root may already have children; their count is cut from the front of the list below and
    // is the base of the final count.
    const size_t before = root->GetChildCount();
    net->ShowNetStats();
    net->ShowNetStats();
    net->ShowBanner();
    std::vector<std::string> made = ChildNames(root);
    made.erase(made.begin(), made.begin() + long(before));
    // ShowNetStats ran first, yet the banner was made first: it makes the banner ahead of its own
    // panel. Its second call and the later ShowBanner add nothing.
    EXPECT_EQ(made, (std::vector<std::string>{"<BANNER>", "<STATS>"}));
    GUI* banner = root->FindChild("<BANNER>");
    GUI* panel = root->FindChild("<STATS>");
    ASSERT_TRUE(banner && panel);
    EXPECT_TRUE(banner->IsKindOfClass(&Banner::ClassName));
    EXPECT_TRUE(panel->IsKindOfClass(&NetStats::ClassName));
    for (GUI* overlay : {banner, panel}) {
        EXPECT_TRUE(overlay->IsVisible());
        EXPECT_FALSE(overlay->IsEnabled()) << "an overlay takes no input";
    }

    // The next race shows its own.
    net->LevelInit();
    net->ShowBanner();
    net->LevelDeInit();
    // Two overlays from the first race and one new banner: LevelInit lowers the shown marks but
    // does not take the old overlays off the root.
    EXPECT_EQ(root->GetChildCount(), before + 3);
}

// The demo's banner names only shapes the demo's art banks hold: a missing one would leave the
// text without its band or pennants.
TEST_F(NetDialogsTest, TheDemoBannersArtIsAllInTheDemoArt) {
    std::vector<datakit::GuiArtBank> banks;
    std::string error;
    ASSERT_TRUE(datakit::GuiArtDemoBanks(&banks, &error)) << error;
    // The art has to be on disk before the banner looks for it.
    ASSERT_TRUE(datakit::WriteGuiArt(Fs_MapPath(".\\"), "", banks, &error)) << error;
    // The capture covers ShowBanner alone, so a message printed earlier cannot fail the test.
    testing::internal::CaptureStderr();
    net->ShowBanner();
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed.find("missing resource"), std::string::npos) << printed;
    auto* banner = static_cast<Banner*>(GUI_DynamicCast(&Banner::ClassName, root->FindChild("<BANNER>")));
    ASSERT_NE(banner, nullptr);
    // The band, the two strips and the two pennants, each drawn at the size of its shape but the
    // band, which is stretched across the screen.
    for (int i = 0; i < 5; ++i) {
        const GBitmap& art = banner->mBitmaps[i];
        ASSERT_NE(art.GetHandle(), 0u) << i;
        if (i > 0) {
            EXPECT_EQ(art.GetRect().width, banner->mBitmapRects[i].width) << i;
            EXPECT_EQ(art.GetRect().height, banner->mBitmapRects[i].height) << i;
        }
    }
    // A handle of 0 is a slot without art, so the sixth stays empty after the five checked above.
    EXPECT_EQ(banner->mBitmaps[5].GetHandle(), 0u);
}

}  // namespace netdialogs_test
