/*
 * Checks how the car manager fills its table of start entries from level locators, the drive path,
 * the player starts set on the track and the level's start positions file. A test builds a level
 * with Level, describes the racers with Race, runs SetupStartPositions or LevelReset, then reads
 * entries back through Pos, Orient and GetStartCheck. Level must come first, since it creates the
 * level and the database that the set-up reads. The car manager, track, rules and network state
 * are shared by the tests, so TearDown puts back what they changed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/car/carspecs.h"
#include "source/game_objects/car/cartestkit_test.h"
#include "source/game_objects/track/bworldsim.h"
#include "source/game_objects/track/streamer.h"
#include "source/game_objects/track/worldtestkit_test.h"
#include "source/sim/gob_manager/gobdefs.h"
#include "source/sim/gob_manager/gobmanager.h"
#include "source/sim/gob_manager/levelmanager.h"
#include "source/sim/network/netgame.h"
#include "source/utilities/ai_path/ainetwork.h"
#include "source/utilities/ai_path/aipath.h"
#include "source/utilities/debug/ssassert.h"
#include "tools/datakit/lib/meshsim.h"

namespace startgrid_test {

// One racer of a test's race. The index in the list is the car slot, while grid is the start entry
// the racer wants, so slot 1 may ask for entry 2 and leave entry 1 as a gap.
struct Slot {
    bool human, cop;
    int grid;
};

class StartGridTest : public cartest::CarTest {
protected:
    void SetUp() override {
        CarTest::SetUp();
        // Asserts are noted in this global and the run goes on, so it must start null; otherwise
        // an expression left by an earlier test would be taken for this one's.
        gAssertExpression = nullptr;
    }
    void TearDown() override {
        const float none[3] = {0, 0, 0};
        for (int p = 0; p < 2; ++p) track()->SetStartPosition(p, none);
        GameRules_SetGlobalFlag(0);
        netgame()->SetState(false, false);
        // Undoes Level in reverse: the database was made after LevelInit, so it goes before
        // LevelDeInit. Clearing the pointer keeps a test that never calls Level from deleting it a
        // second time.
        delete gGOBDatabase;
        gGOBDatabase = nullptr;
        levelManager()->LevelDeInit();
        CarTest::TearDown();
    }
    // A level whose start locators lie at the given stored positions, with a closed drive path of
    // `slices` vertices 10 m apart along x.
    void Level(const std::vector<datakit::LevelLocatorRec>& locators, int slices = 0) {
        datakit::GobSection gob;
        if (slices > 0) {
            datakit::GobPathRec path;
            path.type = 20;
            path.vertNum = slices;
            path.closed = 1;
            gob.paths.push_back(path);
            // Vertex i lies at x = 10 * i, so slice 10 is at 100 m, and 24 slices closed into a
            // loop make the spacings used by the cop tests. With slices at 0 the level has no path
            // at all.
            for (int i = 0; i < slices; ++i) gob.verts.insert(gob.verts.end(), {10.0f * float(i), 0.0f, 0.0f});
        }
        datakit::LevelSection level;
        level.locators[0] = locators;
        WriteLevelDat(gob, level);
        levelManager()->LevelInit();
        gGOBDatabase = new GOBManager();
    }
    // Takes the position as stored in the level data, where z has the opposite sign: At(1, 30) is
    // read back as (1, 0, -30).
    static datakit::LevelLocatorRec At(float x, float z) {
        datakit::LevelLocatorRec r;
        r.position[0] = x;
        r.position[2] = z;
        return r;
    }
    // Sets the car count together with the slots, because the set-up goes by the rules' count. An
    // empty list gives a race with no cars.
    void Race(const std::vector<Slot>& slots) {
        GameRules* rules = gameRules();
        rules->SetNumCars(int(slots.size()));
        for (size_t i = 0; i < slots.size(); ++i) {
            CarSlot* s = rules->GetCarSlot(int(i));
            s->mHuman = slots[i].human;
            s->mCop = slots[i].cop;
            s->mStartPosition = slots[i].grid;
        }
    }
    // The count is written apart from the entries so that a test can make the two disagree. The
    // cache has to be flushed after each write, or a second file in the same test could be
    // answered from the first one's text.
    void StartPositionsFile(const std::vector<datakit::StartPositionRec>& entries, std::optional<int> count = 8) {
        const std::string text = datakit::IniText(datakit::StartPositionsIni(entries, count));
        WriteLevelFile("startpositions.ini", datakit::Bytes(text.begin(), text.end()));
        IniCache_Flush();
    }
    const float* Pos(int g) { return carManager()->GetStartPosition(g); }
    const float* Orient(int g) { return carManager()->GetStartOrientation(g); }
    void ExpectPos(int g, float x, float y, float z) {
        EXPECT_FLOAT_EQ(Pos(g)[0], x) << "entry " << g;
        EXPECT_FLOAT_EQ(Pos(g)[1], y) << "entry " << g;
        EXPECT_FLOAT_EQ(Pos(g)[2], z) << "entry " << g;
    }
};

TEST_F(StartGridTest, LocatorsTakeTheGridInKeyOrderAndGapsFollowTheirPredecessor) {
    // Keys run along the first locator's forward direction (z, negated at load): file order 5, 2,
    // 4, 0, 3, 1. Locator 2 is turned a quarter to the right.
    std::vector<datakit::LevelLocatorRec> locators = {At(1, 30), At(2, 10), At(3, 50), At(4, 20), At(5, 40), At(6, 60)};
    const float s = std::sqrt(0.5f);
    locators[2].orientation[1] = s;
    locators[2].orientation[3] = s;
    Level(locators);
    // Entries 0, 2, 5 and 9 are asked for, and they receive the four lowest keys in that order: z
    // -60, -50, -40 and -30. The two locators left over, at -20 and -10, are not used.
    Race({{false, false, 0}, {false, false, 2}, {false, false, 5}, {false, false, 9}});
    carManager()->SetupStartPositions();
    EXPECT_EQ(gAssertExpression, nullptr);

    ExpectPos(0, 6, 0, -60);
    ExpectPos(2, 3, 0, -50);
    ExpectPos(5, 5, 0, -40);
    ExpectPos(9, 1, 0, -30);
    ExpectPos(1, 8, 0, -58);  // entry 0 + (2, 0, 2)
    ExpectPos(3, 5, 0, -48);  // entry 2 + (2, 0, 2)
    ExpectPos(4, 9, 0, -44);  // entry 3 + (4, 0, 4)
    // The step grows by 2 m in x and z for each further entry of a gap and starts again at 2 after
    // an entry with a locator. Entry 6 is therefore entry 5 + 2, giving (7, -38), and entry 10 is
    // entry 9 + 2.
    ExpectPos(6, 7, 0, -38);
    ExpectPos(10, 3, 0, -28);
    // The level data's z runs the other way: (0,2), (1,2), (2,0) and (2,1) change sign.
    const float turned[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(Orient(2)[k], turned[k], 1e-6) << k;
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(Orient(3)[k], turned[k], 1e-6) << k;  // copied with the position
    for (int g = 0; g < CarManager::kNumStartPositions; ++g) EXPECT_EQ(carManager()->GetStartCheck(g), 1);
}

TEST_F(StartGridTest, FewerLocatorsThanRacersFillFromTheirPredecessors) {
    Level({At(0, 10), At(0, 20)});
    Race({{false, false, 0}, {false, false, 1}, {false, false, 2}, {false, false, 3}});
    carManager()->SetupStartPositions();
    ExpectPos(0, 0, 0, -20);
    ExpectPos(1, 0, 0, -10);
    // Only two locators exist, so entries 2 and 3 are treated as a gap although racers want them:
    // (0, -10) + 2 gives (2, -8), and + 4 gives (6, -4).
    ExpectPos(2, 2, 0, -8);
    ExpectPos(3, 6, 0, -4);
}

TEST_F(StartGridTest, AHumanCopSpreadsTheRacersAroundTheDrivePath) {
    Level({At(0, 10), At(0, 20)}, 24);
    // The human cop takes a locator; six AI racers go on slices 0, 4, 8 ... ; the AI cop
    // gets nothing and follows its predecessor.
    Race({{true, true, 0},
          {false, false, 1},
          {false, false, 2},
          {false, false, 3},
          {false, false, 4},
          {false, false, 5},
          {false, false, 6},
          {false, true, 7}});
    carManager()->SetupStartPositions();
    ExpectPos(0, 0, 0, -20);
    for (int k = 0; k < 6; ++k) {
        // 24 slices shared by 6 racers put them 4 slices apart, which is 40 m on this path.
        // Entries placed on the path have a start check of 0, those from locators or predecessors
        // have 1.
        ExpectPos(1 + k, 40.0f * float(k), 0, 0);
        EXPECT_EQ(carManager()->GetStartCheck(1 + k), 0);
    }
    // The last AI racer stands at x = 5 * 40 = 200, so the entry after it is one gap step on, at
    // (202, 0, 2).
    ExpectPos(7, 202, 0, 2);
    EXPECT_EQ(carManager()->GetStartCheck(7), 1);
}

TEST_F(StartGridTest, TwoPlayerCopsWalkPastTheirRouteAndOneRacerDividesByNothing) {
    Level({At(0, 10), At(0, 20)}, 24);
    // Every route node after the player's lies within 29 m: the route runs out, so the path is
    // walked from slice 10 to the first slice more than 30 m away.
    std::vector<AI::Segment> nodes(6);
    for (int i = 0; i < 6; ++i) {
        nodes[i].x = 95.0f + 5.0f * float(i);
        nodes[i].left = 4;
        nodes[i].right = -4;
        nodes[i].speed = 60;
    }
    AI::Path* route = new AI::Path;
    route->setSegments(nodes.data(), int(nodes.size()), "route");
    ASSERT_TRUE(aiSystem()->getNetwork(0)->addPath(route));
    const float cop0[3] = {0, 1, 0}, cop1[3] = {100, 0, 0};
    track()->SetStartPosition(0, cop0);
    track()->SetStartPosition(1, cop1);
    Race({{true, true, 0}, {true, true, 1}, {false, false, 2}});
    carManager()->SetupStartPositions();
    EXPECT_EQ(gAssertExpression, nullptr);
    ExpectPos(0, 0, 1, 0);
    ExpectPos(1, 100, 0, 0);
    // The one racer is the first of half 1 (racers / 2 = 0): its cursor walked 10 -> 14.
    ExpectPos(2, 140, 0, 0);
    // Slice 13 lies at x = 130, exactly 30 m from the player at 100, which is not more than 30;
    // slice 14 at 140 is the first that passes.
    EXPECT_EQ(carManager()->GetStartCheck(2), 0);
}

TEST_F(StartGridTest, TheLevelFileHasTheLastWordOnTheFirstEightEntries) {
    Level({At(0, 10), At(0, 20)});
    Race({{false, false, 0}, {false, false, 1}});
    std::vector<datakit::StartPositionRec> entries(8);
    for (int e = 0; e < 8; ++e) {
        entries[e].position[0] = float(e);
        entries[e].position[1] = 0.5f;
        entries[e].position[2] = float(10 + e);
    }
    entries[3].orientation.reset();  // keeps the built orientation
    const float s = std::sqrt(0.5f);
    // A quarter turn about y, as the sine and cosine of 45 degrees. The matrix expected below has
    // the opposite signs to the one the same numbers give in a locator, so the two sources must
    // not share one conversion.
    entries[4].orientation = std::vector<float>{0, s, 0, s};
    StartPositionsFile(entries);
    carManager()->SetupStartPositions();
    EXPECT_EQ(gAssertExpression, nullptr);
    for (int e = 0; e < 8; ++e) ExpectPos(e, float(e), 0.5f, -float(10 + e));
    const float right[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(Orient(4)[k], right[k], 1e-6) << k;
    ExpectPos(8, 56, 0, 46);  // filled before the file was read: entry 1 + (2 + 4 + ... + 14) twice

    // A recorded run starts every entry at the first; a wrong count asserts and reads on.
    GameRules_SetGlobalFlag(1);
    StartPositionsFile(entries, 6);
    carManager()->SetupStartPositions();
    ASSERT_NE(gAssertExpression, nullptr);
    EXPECT_STREQ(gAssertExpression, "numStartPositions == NUM_HUMANS");
    // All eight entries repeat entry 0 of the file, (0, 0.5, 10) with z negated, although the file
    // gives each its own position.
    for (int e = 0; e < 8; ++e) ExpectPos(e, 0, 0.5f, -10);
}

TEST_F(StartGridTest, APreRaceNetworkGameTakesLocatorSevenAndFocusesThere) {
    std::vector<datakit::LevelLocatorRec> locators;
    // The stored z of -i becomes +i at load, so key order and file order agree and number 7 is the
    // same locator either way. It ends up at (7, 1, 7).
    for (int i = 0; i < 8; ++i) locators.push_back(At(float(i), float(-i)));
    locators[7].position[1] = 1.0f;
    Level(locators);
    Race({});
    SSCameraDirector director;
    SSCameraDirector* saved = gCameraDirectors[0];
    gCameraDirectors[0] = &director;
    netgame()->SetState(true, false);
    carManager()->LevelReset();
    // The director is a local object, so the global pointer is put back before the checks and
    // cannot outlive it.
    gCameraDirectors[0] = saved;
    float focus[3];
    director.GetFocusPoint(focus);
    EXPECT_EQ(7.0f, focus[0]);
    // The locator's height is 1 and the focus point is expected 2 above it, with x and z
    // unchanged.
    EXPECT_EQ(3.0f, focus[1]);
    EXPECT_EQ(7.0f, focus[2]);
}

TEST_F(StartGridTest, EntriesOffTheGroundMoveToTheCompartmentsFreeSpot) {
    // A square of ground 40 m across in 4 m quads.
    worldtest::TestWorld world;
    std::vector<datakit::MeshQuad> quads;
    for (float x = -20; x < 20; x += 4)
        for (float z = 0; z < 40; z += 4) quads.push_back(worldtest::Quad(x, z, x + 4, z + 4, 0.0f));
    world.SetGround(quads, 10.0f);
    // Loaded at z = 20, the first locator is in the middle of the ground and the second is 60 m
    // beyond its edge at x = 20. Their keys are equal, so the test relies on file order to make
    // entry 0 the one on the ground.
    Level({At(0, -20), At(100, -20)});
    Race({{false, false, 0}, {false, false, 1}});
    carManager()->SetupStartPositions();
    // Copied before validation because Pos returns a pointer; reading through it afterwards would
    // compare the entry with itself.
    const float on[3] = {Pos(0)[0], Pos(0)[1], Pos(0)[2]};
    carManager()->ValidateStartPositions();
    ExpectPos(0, on[0], on[1], on[2]);  // on the road: left alone
    SimPos pos;
    BWorldSim_InitPos(&pos);
    EXPECT_EQ(BWorldSim_FindQuad(Pos(1), &pos), 1);
}

}  // namespace startgrid_test
