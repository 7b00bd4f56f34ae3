/*
 * Checks how the career tree is read from its file and merged with the player's medals, how an
 * event becomes the race set-up, and how the selection moves on a running screen. The reading
 * tests write a small tree file, set medals in the profile and then let a TreeScreen read both, so
 * file, profile and game mode must be in place first. Message boxes are caught and kept, which
 * tells a refused value from an accepted one. The set-up tests hand a TreeNodeInfo straight to the
 * dialog. The last fixture takes the screen through its start and its closing.
 */
#include "source/game_objects/fe/treescreen.h"

#include "source/game_objects/fe/pc/listsenv_test.h"

#include <string>
#include <vector>

#include "port/win/win.h"
#include "source/game_objects/cameras/camera.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/treewidget.h"
#include "source/sim/race/playersetup.h"
#include "source/sim/race/race.h"
#include "source/sim/race/tournament.h"
#include "tests/support/workdir.h"
#include "tools/datakit/lib/careertree.h"

namespace treescreen_test {

using namespace TextIds;

}  // namespace treescreen_test

namespace treescreen_test {

// Only types 0 to 3 get a name here, so asking for type 4 shows what a type without an entry
// answers.
const char* const kListsIni =
    "[<RACE_TYPE>]\nkTxtSingleRace=0\nkTxtLapKnockout=1\nkTxtTournament=2\nkTxtTIMETRIAL=3\n";

typedef std::vector<std::pair<std::string, std::string>> Keys;

// Every test starts with a default profile in game mode 2. Tests that need another mode set it
// before reading, since the reading depends on it.
class CareerTreeTest : public ListsIniEnv {
protected:
    CareerTreeTest() : ListsIniEnv(kListsIni) {}
    void SetUp() override {
        ListsIniEnv::SetUp();
        // Answering IDIGNORE lets the code run on after an assertion, so a test can look at both
        // the message and the value that was left behind.
        Win_SetMessageBoxHook([this](const MsgBoxInfo& box) {
            boxes.push_back(box.text);
            return IDIGNORE;
        });
        rules->SetData(kGameMode, 2);
        profile = rules->GetPlayerSetup(0);
        *profile = PlayerSetup();
    }
    void TearDown() override {
        // The hook captures this fixture, so it must be gone before the fixture is. The screen is
        // deleted while the environment it was made in still stands.
        Win_SetMessageBoxHook(nullptr);
        delete screen;
        ListsIniEnv::TearDown();
    }
    // The path is relative, so the file lands under the current working directory. Writing the
    // same career again replaces what the next Read sees.
    void WriteTree(const char* career, const std::vector<datakit::CareerTreeEvent>& events) {
        Write((std::string(".\\FRONTEND\\") + career + ".ini").c_str(),
              datakit::IniText(datakit::CareerTreeSections(events)));
    }
    // Makes a new screen for every reading, so nothing carries over except the profile and the
    // rules. A pointer or reference from an earlier Read is dead afterwards. The screen is not
    // begun here; only ReadTree runs.
    TreeScreen* Read(const char* career = "Zelmora") {
        delete screen;
        screen = new ("TreeScreen") TreeScreen(nullptr);
        screen->ReadTree(career);
        return screen;
    }
    // Writes to the record of the current game mode, so a test that changes the mode must do so
    // before this call. The medals are 3, 4 and 5; a screen already read does not notice the
    // change.
    void SetState(int event, int state) { profile->GetCareerEvent(rules->GetGameMode(), event)->mStatus = state; }
    bool Asserted(const std::string& text) const {
        for (const std::string& box : boxes)
            if (box.find(text) != std::string::npos) return true;
        return false;
    }

    ScopedWorkDir dir{"careertree"};
    PlayerSetup* profile = nullptr;
    TreeScreen* screen = nullptr;
    std::vector<std::string> boxes;
};

// Events 5 and 6 both keep race type 0: 5 lacks its trunk node, and 6 is well formed but lies
// behind it, so it is not reached.
TEST_F(CareerTreeTest, ReadingStopsAtTheFirstSectionWithoutATrunkNode) {
    std::vector<datakit::CareerTreeEvent> events(7, datakit::CareerTreeEvent{{{"m_raceType", "2"}}, false});
    events[5].withoutTrunk = true;
    WriteTree("Zelmora", events);
    SetState(10, 4);
    Read();
    // The file's number is not the game's: 2 in the file is read as type 1.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(screen->GetNode(i)->GetRaceType(), 1) << i;
    for (int i = 5; i < 7; ++i) EXPECT_EQ(screen->GetNode(i)->GetRaceType(), 0) << i;
    // Records past the end still take the profile's states and still show.
    EXPECT_EQ(screen->GetNode(10)->GetState(), 4);
    // The look of a won event is its medal code, here 4 for silver, even though the file has no
    // event 10.
    EXPECT_EQ(screen->GetNodeLook(10), 4);
    EXPECT_TRUE(boxes.empty());
}

// One event with good, odd and left-out keys together, to pin down clamping, defaults and the
// numbering of the races.
TEST_F(CareerTreeTest, FieldsOfAnEventAreReadAsTheFileGivesThem) {
    WriteTree("Zelmora", {{{{"m_NavNode[0]", "40"}, {"m_NavNode[1]", "-3"}, {"m_NavNode[2]", "5"},
                            {"m_Objective", "kTxtEventLocked"}, {"m_eventTitle", "kTxtNoSuchName"},
                            {"m_raceType", "12"}, {"m_timeLimit", "95"}, {"m_lapTime[1]", "80"},
                            {"m_reward[2]", "300"}, {"m_numRaces", "2"}, {"m_trackID[0]", "9"},
                            {"m_trackID[1]", "3"}, {"m_numLaps[1]", "4"}, {"m_trackID[2]", "5"},
                            {"m_direction[2]", "2"}, {"m_NumAvailableCars", "1"},
                            {"m_AvailableCarList[0]", "nosuchcar"}}}});
    Read();
    const TreeNodeInfo& e = *screen->GetNode(0);
    // Navigation targets are clamped to the node range 0 to 32, so 40 becomes 32 and -3 becomes 0,
    // and neither can index outside the nodes.
    EXPECT_EQ(e.GetNavNode(0), 32);
    EXPECT_EQ(e.GetNavNode(1), 0);
    EXPECT_EQ(e.GetNavNode(2), 5);
    EXPECT_EQ(e.GetObjective(), int(kTxtEventLocked));
    // A text name that is not known gives -1, not 0, which keeps it apart from a real text number.
    EXPECT_EQ(e.GetEventTitle(), -1);
    EXPECT_EQ(e.GetRaceType(), 5);
    EXPECT_EQ(e.GetTimeLimit(), 95);
    EXPECT_EQ(e.GetLapTime(1), 80);
    // Times that the file leaves out read as -1, meaning not set, while rewards left out read as
    // 0.
    EXPECT_EQ(e.GetLapTime(0), -1);
    EXPECT_EQ(e.GetRaceTime(1), -1);
    EXPECT_EQ(e.GetReward(2), 300);
    EXPECT_EQ(e.GetReward(0), 0);
    // Races are numbered from 1 in the file.
    EXPECT_EQ(e.GetRace(0)->mTrack, 3);
    EXPECT_EQ(e.GetRace(0)->mLaps, 4);
    // The event's m_numRaces is also kept in its first race. The key m_trackID[0] has no race to
    // go to, so its 9 appears nowhere.
    EXPECT_EQ(e.GetRace(0)->mRaces, 2);
    EXPECT_EQ(e.GetRace(1)->mTrack, 5);
    EXPECT_EQ(e.GetRace(1)->mDirection, 2);
    EXPECT_EQ(e.GetAvailableCar(0), -1);
    EXPECT_TRUE(e.GetCops());
}

// A refused type leaves 0, which is also what a good "0" gives. The type alone can't tell them
// apart, so each case checks the message as well.
TEST_F(CareerTreeTest, RaceTypesOutsideTheTableAreBadValues) {
    const struct {
        const char* file;
        int type;
        bool bad;
    } cases[] = {{"0", 0, false}, {"2", 1, false}, {"9", 10, false}, {"15", 11, false},
                 {"5", 0, true},  {"1", 0, true},  {"17", 0, true},  {"20", 0, true}, {"-1", 0, true}};
    std::vector<datakit::CareerTreeEvent> events;
    // One event per case, so a case's index is also the node number the message must name.
    for (const auto& c : cases) events.push_back({{{"m_raceType", c.file}}, false});
    WriteTree("Zelmora", events);
    Read();
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        EXPECT_EQ(screen->GetNode(int(i))->GetRaceType(), cases[i].type) << cases[i].file;
        const std::string message =
            "Bad value m_raceType=" + std::string(cases[i].file) + " in node " + std::to_string(i) + " found";
        // Compared with the flag rather than just expected true, so a good value that raises a
        // message fails too.
        EXPECT_EQ(Asserted(message), cases[i].bad) << message;
    }
}

// A branch with the word "bronze" opens from medal 3 on, one without it from medal 4 on. With "7
// bronze" and "9" on node 0, bronze opens 7 alone, while silver and gold open both.
TEST_F(CareerTreeTest, MedalsOpenTheirBranchesInIndexOrder) {
    std::vector<datakit::CareerTreeEvent> events(12);
    events[0].keys = {{"m_BranchNodes[0]", "7 bronze"}, {"m_BranchNodes[1]", "9"}};
    // The word "bronze" without a number names no node: the bronze node stays -1 and the branch
    // reads as 0.
    events[1].keys = {{"m_BranchNodes[0]", "4"}, {"m_BranchNodes[1]", "bronze"}};
    // A later node opens an earlier one: it can be entered but keeps its locked look.
    events[8].keys = {{"m_BranchNodes[0]", "2"}, {"m_BranchNodes[1]", "40"}};
    WriteTree("Zelmora", events);

    Read();  // a fresh profile
    EXPECT_EQ(screen->GetNodeLook(0), TreeScreen::kLookOpen);
    for (int i = 1; i < TreeNodeInfo::kNumNodes; ++i) EXPECT_TRUE(screen->GetNode(i)->IsLocked()) << i;
    EXPECT_EQ(screen->GetNode(1)->GetBronzeNode(), -1);
    EXPECT_EQ(screen->GetNode(1)->GetBranchNode(1), 0);

    struct Case {
        int medal;
        bool seven, nine;
    } cases[] = {{3, true, false}, {4, true, true}, {5, true, true}};
    for (const Case& c : cases) {
        // The state goes into the profile first, because the reading merges it and opens the
        // branches in the same pass.
        SetState(0, c.medal);
        Read();
        EXPECT_EQ(screen->GetNodeLook(0), c.medal);
        EXPECT_EQ(!screen->GetNode(7)->IsLocked(), c.seven) << c.medal;
        EXPECT_EQ(!screen->GetNode(9)->IsLocked(), c.nine) << c.medal;
        EXPECT_EQ(screen->GetNodeLook(7), c.seven ? TreeScreen::kLookOpen : TreeScreen::kLookLocked);
    }

    // Gold on node 8 opens node 2, but the looks are given in index order, so node 2 already had
    // its locked look by then. The branch to 40 names no node and must raise no message.
    SetState(8, 5);
    Read();
    EXPECT_FALSE(screen->GetNode(2)->IsLocked());
    EXPECT_EQ(screen->GetNodeLook(2), TreeScreen::kLookLocked);
    // Progress is derived again at every reading; the profile keeps only what was won.
    EXPECT_EQ(profile->GetCareerEvent(2, 2)->mStatus, 0);
    EXPECT_TRUE(boxes.empty());
}

// The car lists hold 24 entries and an event 8 races; larger counts in the file are cut down to
// that.
TEST_F(CareerTreeTest, OverlongListsAreCutAndOtherModesAssert) {
    Keys keys = {{"m_NumOppCarList", "30"}, {"m_NumAvailableCars", "25"}, {"m_numRaces", "9"}};
    // Race r gets r laps, so 8 laps in the last slot show that the ninth race was dropped and did
    // not overwrite the eighth.
    for (int r = 1; r <= 9; ++r) keys.push_back({"m_numLaps[" + std::to_string(r) + "]", std::to_string(r)});
    WriteTree("Championship", {{keys, false}});
    rules->SetData(kGameMode, 4);
    Read("Championship");
    const TreeNodeInfo& e = *screen->GetNode(0);
    EXPECT_EQ(e.GetNumOppCarList(), 24);
    EXPECT_EQ(e.GetNumAvailableCars(), 24);
    EXPECT_EQ(e.GetNumRaces(), 8);
    EXPECT_EQ(e.GetRace(7)->mLaps, 8);
    // The Championship is raced without cops.
    EXPECT_FALSE(e.GetCops());

    // Mode 1 has no career tree, so the reading must assert even though the file itself is good.
    rules->SetData(kGameMode, 1);
    Read("Championship");
    EXPECT_TRUE(Asserted("bad race mode"));
}

// A missing file is no error: no message is raised, and even node 0, which a read tree leaves
// open, stays locked.
TEST_F(CareerTreeTest, WithoutATreeFileEveryNodeStaysLocked) {
    Read("Nowhere");
    for (int i = 0; i < TreeNodeInfo::kNumNodes; ++i) EXPECT_TRUE(screen->GetNode(i)->IsLocked()) << i;
    EXPECT_TRUE(boxes.empty());
}

// The names come in without a tree file, so they do not depend on the career being readable.
TEST_F(CareerTreeTest, RaceTypeNamesComeFromTheListsFile) {
    Read("Nowhere");
    EXPECT_EQ(screen->GetRaceTypeName(0), int(kTxtSingleRace));
    EXPECT_EQ(screen->GetRaceTypeName(3), int(kTxtTIMETRIAL));
    EXPECT_EQ(screen->GetRaceTypeName(4), 0);
}

class TreeEventSetupTest : public CareerTreeTest {};

// Gives each field its own value and looks for it in the rules, since several are converted on the
// way: opponent class 3 becomes 40, time limit 90 becomes 90 * 60 = 5400, and traffic 1 becomes 2.
TEST_F(TreeEventSetupTest, AnEventBecomesTheRaceSetUp) {
    TreeNodeInfo event;
    event.SetRaceType(1);
    event.SetNumOpps(5);
    event.SetOppCarClass(3);
    event.SetOppSkill(2);
    event.SetTimeLimit(90);
    event.SetTraffic(1);
    event.SetNumRoadBlock(2);
    event.SetNumCopter(1);
    event.SetNumBackUp(4);
    event.SetNumRaces(1);
    *event.GetRace(0) = TourneyRaceInfo{3, 1, 6, 1, 0, 0, 1};
    event.SetNumOppCarList(2);
    event.SetOppCar(0, 11);
    event.SetOppCar(1, 12);
    event.SetNumAvailableCars(1);
    event.SetAvailableCar(0, 9);
    // The second argument is the medal's index, so place 2 and reward 250 both belong to medal 1.
    event.SetRacePlace(2, 1);
    event.SetReward(250, 1);
    TreeEventDlg dialog;
    dialog.SetEvent(&event, 6);
    dialog.SetupRace();

    EXPECT_EQ(rules->GetTreeEvent(), 6);
    EXPECT_EQ(rules->GetData(kRaceType), 1);
    EXPECT_EQ(rules->GetData(kNumOpps), 5);
    EXPECT_EQ(rules->GetData(kOppCarClass), 40);
    EXPECT_EQ(rules->GetData(kOppSkill), 2);
    EXPECT_EQ(rules->GetData(kRaceTime), 5400);
    EXPECT_EQ(rules->GetData(kCops), 1);
    EXPECT_EQ(rules->GetData(kNumLaps), 6);
    EXPECT_EQ(rules->GetData(kTraffic), 2);
    EXPECT_EQ(rules->GetData(kTrack), 3);
    EXPECT_EQ(rules->GetRaceInfo().mDirection, 1);
    // The three police counts land in separate preset slots: road blocks in 8, copters in 7 and
    // back-up in 3. Different counts (2, 1, 4) would show a mix-up.
    EXPECT_EQ(Race::GetPresetEventLimit(8), 2);
    EXPECT_EQ(Race::GetPresetEventLimit(7), 1);
    EXPECT_EQ(Race::GetPresetEventLimit(3), 4);
    EXPECT_EQ(rules->GetCarSlot(rules->GetCarSlotValue(0))->mVehicleId, 9);
    EXPECT_EQ(gCareerOppCarList.count, 2);
    EXPECT_EQ(gCareerOppCarList.ids[1], 12);
    int32_t objectives[GameRules::kNumEventRules], rewards[GameRules::kNumMedals];
    rules->GetEventRules(objectives, rewards);
    // The objectives are one flat array, a row of kNumCriteria values per medal, so medal 1's
    // place sits one row in. Criteria that were not set stay -1.
    EXPECT_EQ(objectives[1 * TreeNodeInfo::kNumCriteria + TreeNodeInfo::kRacePlace], 2);
    EXPECT_EQ(objectives[0], -1);
    EXPECT_EQ(rewards[1], 250);

    // The same dialog sets up the race again, so values from the first run must be overwritten.
    // Traffic 0 stays 0 and is not shifted as 1 was.
    event.SetTraffic(0);
    event.SetCops(false);
    dialog.SetupRace();
    EXPECT_EQ(rules->GetData(kTraffic), 0);
    EXPECT_EQ(rules->GetData(kCops), 0);
}

// The event's tournament is first run to its end. Setting up the event again must start it over,
// or the player would come back to a finished one.
TEST_F(TreeEventSetupTest, ATournamentEventStoresItsRacesInAFreshTournament) {
    rules->SetTreeEvent(2);
    Tournament* tournament = rules->GetEventTournament();
    ASSERT_NE(tournament, nullptr);
    tournament->SetNumRaces(2);
    tournament->Start();
    tournament->Advance();
    tournament->Advance();
    ASSERT_TRUE(tournament->IsComplete());

    TreeNodeInfo event;
    event.SetRaceType(2);
    event.SetTraffic(1);
    event.SetNumRaces(2);
    *event.GetRace(0) = TourneyRaceInfo{4, 0, 3, 2, 0, 0, 0};
    *event.GetRace(1) = TourneyRaceInfo{7, 1, 5, 2, 0, 0, 0};
    TreeEventDlg dialog;
    // The index matches the tree event chosen above, so the set-up works on the tournament held in
    // the pointer.
    dialog.SetEvent(&event, 2);
    dialog.SetupRace();
    EXPECT_FALSE(tournament->IsComplete());
    EXPECT_EQ(tournament->GetCurrentRace(), 0);
    EXPECT_EQ(tournament->GetRaceTrack(1), 7);
    EXPECT_EQ(tournament->GetTraffic(), 2);
}

}  // namespace treescreen_test

namespace treescreen_test {

// Here the screen is begun and closed as a GUI object, with a button for each of its three events.
class TreeScreenKeysTest : public CareerTreeTest {
protected:
    // With a tree that has no figure: it moves only when told.
    TreeScreen* Open(TreeWidget** tree) {
        Close();
        screen = new ("TreeScreen") TreeScreen(nullptr);
        *tree = new TreeWidget(screen);
        (*tree)->SetName("<TREE>");
        (*tree)->SetActorName(GUIStr());
        // Passes false so that the screen just made, with its tree, is kept; a fresh one would
        // throw the tree away.
        return Open(false);
    }
    // The events form a row: 0 leads right to 1 and 1 to 2, while left leads back to 0 from both 0
    // and 1.
    TreeScreen* Open(bool fresh = true) {
        std::vector<datakit::CareerTreeEvent> events(3);
        events[0].keys = {{"m_NavNode[1]", "1"}, {"m_NavNode[3]", "0"}};
        events[1].keys = {{"m_NavNode[1]", "2"}, {"m_NavNode[3]", "0"}};
        WriteTree("Zelmora", events);
        if (fresh) {
            Close();
            screen = new ("TreeScreen") TreeScreen(nullptr);
        }
        // The buttons are children of the screen and must exist before it begins.
        for (const char* name : {"bt_00", "bt_01", "bt_02"}) GUI_Create("", name, "GButton", screen);
        screen->Begin();
        screen->OnInitialUpdate();
        return screen;
    }
    // Destroys the screen through the GUI and clears the pointer, so the base TearDown's delete
    // then finds null and does nothing.
    void Close() {
        if (screen) GUI_Destroy(screen);
        screen = nullptr;
    }
    void TearDown() override {
        Close();
        CareerTreeTest::TearDown();
    }
};

// The remembered 40 is outside the 33 nodes, so the screen starts at node 0. Each move is stored
// at once, in the profile's entry 7 and as the rules' tree event.
TEST_F(TreeScreenKeysTest, ArrowsFollowTheNavigationNodesAndTheSelectionIsRemembered) {
    enum { KEY_HOME = 0xC7, KEY_LEFT = 0xCB, KEY_RIGHT = 0xCD };
    profile->SetLastChoice(7, 40);  // a profile from disk may remember anything
    profile->SetZelmoraIntroPending(false);
    Open();
    EXPECT_EQ(screen->GetSelected(), 0);
    screen->GetNodeButton(0)->SetFocus();
    EXPECT_TRUE(screen->Navigate(1));
    EXPECT_EQ(screen->GetSelected(), 1);
    EXPECT_EQ(profile->GetLastChoice(7), 1);
    EXPECT_EQ(rules->GetTreeEvent(), 1);
    EXPECT_TRUE(screen->Navigate(3));
    EXPECT_EQ(screen->GetSelected(), 0);
    // Left at a node whose left node is itself does nothing.
    EXPECT_FALSE(screen->Navigate(3));

    // Home opens the locked event for this visit only.
    screen->Navigate(1);
    ASSERT_TRUE(screen->GetNode(1)->IsLocked());
    screen->OnKeyDown(KEY_HOME, 0);
    EXPECT_FALSE(screen->GetNode(1)->IsLocked());
    // A new screen reads the tree again, so the opening by key is lost, while the selection comes
    // back from the profile.
    Open();
    EXPECT_TRUE(screen->GetNode(1)->IsLocked());
    EXPECT_EQ(screen->GetSelected(), 1);
}

// Two conditions hold the selection: the tree zoomed in, and a zoom out not yet finished. Each is
// tried alone before the move is allowed.
TEST_F(TreeScreenKeysTest, TheTreeMustStandStillForTheSelectionToMove) {
    profile->SetZelmoraIntroPending(false);
    TreeWidget* tree = nullptr;
    Open(&tree);
    screen->GetNodeButton(0)->SetFocus();
    tree->SetZoomIn(true);
    EXPECT_FALSE(screen->Navigate(1)) << "zoomed in on a node";
    tree->SetZoomIn(false);
    tree->SetZoomFinished(false);
    EXPECT_FALSE(screen->Navigate(1)) << "still moving back";
    tree->SetZoomFinished(true);
    EXPECT_TRUE(screen->Navigate(1));
}

TEST_F(TreeScreenKeysTest, TheViewReachesOnlyTheTreeWhileTheScreenLives) {
    SSCameraDirector director;
    director.CreateFrontEndCamera();
    director.PushCamera(kCamFrontEnd);
    SSCameraDirector* saved = gCameraDirectors[0];
    // The director lives on this test's stack, so the screen must be closed and the old pointer
    // put back before the test returns.
    gCameraDirectors[0] = &director;
    camera* view = director.GetActiveCamera();
    ASSERT_NE(view, nullptr);
    view->SetNearClip(0.5f);
    Open();
    EXPECT_EQ(view->GetFarClip(), 38.0f);
    EXPECT_EQ(view->GetNearClip(), 1.0f);
    Close();
    EXPECT_EQ(view->GetFarClip(), 10000.0f);
    EXPECT_EQ(view->GetNearClip(), 1.0f);
    gCameraDirectors[0] = saved;
}

// The two careers have separate flags: a visit in Zelmora's mode uses up its own introduction and
// leaves the Championship's pending.
TEST_F(TreeScreenKeysTest, TheIntroductionShowsOnTheFirstVisitOnly) {
    ASSERT_TRUE(profile->IsZelmoraIntroPending());
    Open();
    EXPECT_FALSE(profile->IsZelmoraIntroPending());
    EXPECT_TRUE(profile->IsChampionshipIntroPending());
}

}  // namespace treescreen_test
