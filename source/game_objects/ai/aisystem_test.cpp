/*
 * Runs the AI system and its vehicles against a real system manager, with stub entities whose
 * type, position and body the test controls. The fixture resets the shared globals, input keys and
 * body pool, hooks message boxes so that assertions become text to search, and leaves creation of
 * the systems to Start(), so that a test can set options or write data files first. Tests then
 * place stubs on hand-built or generated paths, call one operation and check the resulting ranks,
 * routes, speeds or globals. Building a stub is enough to enter it in the entity list; the racer
 * table and the local human slots are filled by separate calls. World positions and body positions
 * differ in the sign of z, which many expected values reflect.
 */
#include "source/game_objects/ai/aisystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "port/win/crt.h"
#include "cmn/tarn/rand.h"
#include "port/fs/path.h"
#include "port/win/win.h"
#include "source/game_objects/ai/aiperp.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/gob_manager/bworld.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/ai_path/aipath.h"
#include "source/utilities/ai_path/aipathfile.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/file/iniload.h"
#include "tests/support/installtestkit.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/input/carinput.h"
#include "source/utilities/input/inputmediator.h"
#include "source/utilities/input/pcdevice.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textsys.h"
#include "tests/support/workdir.h"
#include "tools/datakit/lib/aidata.h"
#include "tools/datakit/lib/aipaths.h"
#include "tools/datakit/lib/io.h"

namespace aisystem_test {

// A racer with a fixed type and place that faces world +z and has no prototype. It starts enabled,
// and its update and control do nothing, so what changes in it comes from the system under test.
struct TestRacer : AI::RacerBase {
    TestRacer(int type, int carIndex, float x = 0, float z = 0) : RacerBase(nullptr), type(type), pos{x, 0, z} {
        m_carIndex = carIndex;
        setEnabled(true);
    }
    int getType() const override { return type; }
    const float* getPosition() const override { return pos; }
    void getForward(float out[3]) const override {
        out[0] = out[1] = 0.0f;
        out[2] = 1.0f;
    }
    void update() override {}
    void Control(DriverInput&) override {}
    // Before the first lap: the race distance is minus the distance to go.
    void setRaceDistance(float d) {
        m_lapsCompleted = -1;
        // A distance of 300 is stored as -300 to go and so reads back as 300, which lets the
        // ranking test order racers without any path.
        m_distanceLeft = -d;
    }
    void reset() override {
        RacerBase::reset();  // enables the racer
        // The base reset has just enabled the racer, so a test that needs it disabled through a
        // level reset must switch it off again here.
        if (keepOff) setEnabled(false);
        ++resets;
    }
    int type;
    bool keepOff = false;
    float pos[3];
    int resets = 0;
};

// A racer standing on a path.
struct PathRacer : TestRacer {
    // The car index is 0 and x is 0; the path and segment are simply reported as given and are not
    // derived from z, so the caller must keep the three consistent.
    PathRacer(const AI::Path* path, int segment, float z)
        : TestRacer(AI::kRacer, 0, 0, z), path(path), segment(segment) {}
    const AI::Path* getPath() const override { return path; }
    int getSegmentIndex() const override { return segment; }
    const AI::Path* path;
    int segment;
};

// A vehicle with a body of the pool.
struct TestVehicle : AI::Vehicle {
    // The body comes from the pool that SetUp initialises for each test. Reads such as
    // getPosition() go through it, so a test may move the vehicle by writing the body directly.
    explicit TestVehicle(int type, float x = 0, float z = 0) : Vehicle(nullptr), type(type), body(Newton_Alloc()) {
        // The body frame has z negated: a vehicle asked for at world z 50 gets a body at z -50.
        const float at[3] = {x, 0, -z};
        Newton::Setposition(body, at);
    }
    int getType() const override { return type; }
    const Newton* getNewton() const override { return body; }
    Newton* getNewton() override { return body; }
    void update() override {}
    int getNetworkIndex() const override { return 0; }
    float getGasInput() const override { return 0; }
    float getBrakeInput() const override { return 0; }
    float getSteerInput() const override { return 0; }
    const float* getLocalVelocity() const override { return local; }
    float* getLocalVelocity() override { return local; }
    void setLocalVelocity(float x, float y, float z) override {
        local[0] = x;
        local[1] = y;
        local[2] = z;
    }
    using Vehicle::setLocalVelocity;
    const float* getInverseOrientation() const override { return inverse; }
    float* getInverseOrientation() override { return inverse; }
    // Records the speed asked for instead of driving, so the stop test can check both the value
    // and that there was one call.
    void driveAtSpeed(float speed, DriverInput&) override { driven.push_back(speed); }
    AI::Path* pickNextPath(const AI::PathList& candidates) override {
        // A set pick wins even when it is not among the candidates, which lets a test force a next
        // path that does not touch the node. Without one the real choice runs.
        return pick ? pick : Vehicle::pickNextPath(candidates);
    }
    // Puts the finder on the path, driving towards its node 1.
    void placeOn(AI::AINetwork* net, AI::Path* path, int segment) {
        // The walker starts from the path's node 0 and the finder travels in direction 1, so the
        // two agree on which end lies ahead. Setting the finder also chooses the next path through
        // pickNextPath, so pick has to be set before this call.
        AI::NetworkWalker walker(net, path->GetNodeIndex(0));
        walker.setPath(path);
        m_pathFinder.setFrom(walker, segment, 1, this);
    }
    int type;
    Newton* body;
    float local[3] = {};
    float inverse[9] = {};
    std::vector<float> driven;
    AI::Path* pick = nullptr;
};

// A straight path along +z at x, from z0 to z1, with n points.
AI::Path* Straight(float x, float z0, float z1, int n, float left = 4, float right = -2) {
    std::vector<AI::Segment> s(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        s[i].x = x;
        // Both ends are included: 11 points from 0 to 100 lie 10 m apart, and segment 5 is at z
        // 50. At least two points are needed, as the spacing divides by n - 1.
        s[i].z = z0 + (z1 - z0) * float(i) / float(n - 1);
        // The borders are offsets from x. With the defaults 4 and -2 the road spans x - 2 to x +
        // 4, so its middle is 1 m off the path line, not on it.
        s[i].left = left;
        s[i].right = right;
        s[i].speed = 60;
    }
    AI::Path* p = new AI::Path;
    p->setSegments(s.data(), n, "straight");
    return p;
}

// A cop car for the look-up and drawing tests. Unlike TestRacer it does not enable itself, and it
// has no car object until a test attaches one.
struct TestCop : AI::CarBase {
    explicit TestCop(int carIndex) : CarBase(nullptr) { m_carIndex = carIndex; }
    int getType() const override { return AI::kCop; }
    const float* getPosition() const override { return pos; }
    void update() override {}
    void Control(DriverInput&) override {}
    float pos[3] = {};
};

// The real perp logic with only position and update replaced. The pulled-over tick is set by hand
// because AssignPerps chooses by it.
struct TestPerp : AI::AIPerp {
    explicit TestPerp(int pulledOverTick) : AIPerp(nullptr) { m_pulledOverTick = pulledOverTick; }
    const float* getPosition() const override { return pos; }
    void update() override {}
    float pos[3] = {};
};

// Each test gets a fresh fixture, yet the AI globals, the key states and the options live outside
// it, so SetUp puts those the tests depend on back to known values.
class AISystemTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        TextSys_SetLanguage(TEXT_ENGLISH);
        MemClass_InitHeap();
    }
    void SetUp() override {
        ArgManager::Clear();
        ClearInitError();
        InstallTestKit_WriteRecord();
        // The job test expects zeros where aijobs.txt gives no job, so entries left by an earlier
        // test must go first.
        std::memset(AI::gCatchupJobs, 0, sizeof(AI::gCatchupJobs));
        AI::gCopsWin = false;
        AI::gHelicopterPathsOn = 1;
        AI::gAIDebugCarIndex = 0;
        // Answering with ignore lets the code run on after a failed assertion, so a test can check
        // both the message and the value returned afterwards.
        Win_SetMessageBoxHook([this](const MsgBoxInfo& box) {
            boxes.push_back(box.text);
            return IDIGNORE;
        });
        // The debug car key reacts to a new press, so no key may still count as held from an
        // earlier test.
        for (int key = 0; key < 256; ++key) PCDevice_SetKeyState(key, false);
        Newton_InitPool();
    }
    void TearDown() override {
        // Hooks set by the tests capture local variables of the test body, which are gone by now.
        // The hook has to be dropped before the shutdown below can reach a traced call.
        CallTrace_SetHook({});
        // The director is likewise a local of the test that installed it.
        gCameraDirectors[0] = nullptr;
        // Some tests shut the manager down themselves, so there may be none left here.
        if (systemManager()) SystemManager_Shutdown();
        // Kept in place until after the shutdown, so a box raised while the systems close is
        // recorded rather than shown.
        Win_SetMessageBoxHook(nullptr);
        ArgManager::Clear();
        IniCache_Flush();
    }
    // Options that the AI system reads while it starts, such as the track, and files it loads then
    // must be in place before this call.
    void Start() {
        SystemManager_Create();
        ASSERT_EQ(GetInitError(), 0);
        ai = aiSystem();
        ASSERT_NE(ai, nullptr);
    }
    // Sets the flag as well as the value, since an option counts as given by its flag.
    void Option(uint32_t index, const char* value) {
        ArgManager::SetFlag(index, 1);
        ArgManager::SetValue(index, value);
    }
    // Matches a part of any box since the test began; the list is not emptied between several
    // starts in one test.
    bool Asserted(const std::string& text) const {
        for (const std::string& b : boxes)
            if (b.find(text) != std::string::npos) return true;
        return false;
    }
    // Host path of a file in the AI data folder.
    std::string AIFile(const char* name) const {
        // The data writers take host paths, so the system's own path to the AI folder is mapped
        // first. LoadRaceTune then finds the file a test wrote here.
        return Fs_MapPath((std::string(systemManager()->GetPathSystem()->GetPath(14)) + name).c_str());
    }

    // As a member it exists before SetUp writes the install record and lasts until after TearDown
    // has closed the systems.
    ScopedWorkDir dir{"aisystem"};
    std::vector<std::string> boxes;
    AI::System* ai = nullptr;
};

// The folder is chosen while the system starts, so each case needs a whole create and shutdown
// cycle. No option at all gives the same folder as track 7.
TEST_F(AISystemTest, TrackOptionPicksTheTrackClassFolder) {
    const struct {
        const char* track;
        const char* folder;
    } cases[] = {{nullptr, "mediumTrack"}, {"10", "hardTrack"}, {"6", "hardTrack"}, {"7", "mediumTrack"}};
    for (const auto& c : cases) {
        ArgManager::Clear();
        if (c.track) Option(ARG_TRACK, c.track);
        Start();
        EXPECT_STREQ(AI::gTrackClassFolder, c.folder) << (c.track ? c.track : "none");
        SystemManager_Shutdown();
    }
}

TEST_F(AISystemTest, JobTableFromAiJobs) {
    std::vector<std::string> words;
    // 24 words are one row: 3 difficulties of 8 grid positions. Even positions get FollowSpeed
    // (15) and odd ones Fall_Back (2), so entry [0][2][7], word 23, is 2.
    for (int i = 0; i < 24; ++i) words.push_back(i % 2 ? "tCatchupState_Fall_Back" : "tCatchupState_FollowSpeed");
    words.push_back("#");  // a comment inside the table fills nothing
    // If this word between the two marks were taken as a job, every later entry would shift by one
    // and the checks on rows 1 to 4 would fail.
    words.push_back("tCatchupState_Lead_Target");
    words.push_back("#");
    // 32 words are rows 1 to 4 at 8 words each, because these rows are given once and not per
    // difficulty. The first 8 make row 1 all Trail_Target (13); the other 24 fill rows 2 to 4 with
    // 16.
    for (int i = 0; i < 32; ++i) words.push_back(i < 8 ? "tCatchupState_Trail_Target" : "tCatchup_Override_None");
    words.push_back(std::string(5000, 'x'));  // one word, past the end: row 4 again
    words.push_back("tCatchupState_Move_Forward");
    std::string error;
    std::string text = datakit::AiJobsText(words, "jobs by humans, difficulty and position");
    // Written before Start() because the table is read during start-up, and to mediumTrack because
    // no track option is set.
    ASSERT_TRUE(datakit::WriteFile(dir.path() + "/ai/mediumTrack/aijobs.txt", text.data(), text.size(), &error));
    Start();

    EXPECT_EQ(AI::gCatchupJobs[0][0][0], 15);
    EXPECT_EQ(AI::gCatchupJobs[0][0][1], 2);
    EXPECT_EQ(AI::gCatchupJobs[0][2][7], 2);
    for (int d = 0; d < 3; ++d) EXPECT_EQ(AI::gCatchupJobs[1][d][3], 13) << d;  // rows 1-3 copied
    EXPECT_EQ(AI::gCatchupJobs[3][2][5], 16);
    // Row 4 already held 16 here from the run of 32 words, and the long word leaves 16 as well.
    // The next word lands on position 1, which shows that the long one took exactly one place.
    EXPECT_EQ(AI::gCatchupJobs[4][0][0], 16);  // the long word
    EXPECT_EQ(AI::gCatchupJobs[4][0][1], 3);
    EXPECT_EQ(AI::gCatchupJobs[4][0][2], 16);
    EXPECT_EQ(AI::gCatchupJobs[4][1][0], 0);  // row 4 keeps 0 above difficulty 0
    EXPECT_EQ(AI::gCatchupJobs[4][2][7], 0);
}

TEST_F(AISystemTest, StartUpOptionsSetTheirGlobals) {
    Option(ARG_AICOPSWIN, "");
    // The option says not to chase while rule 59 says to chase, so the values are opposite: "0"
    // leaves the rule at 1 and "1" makes it 0.
    Option(ARG_AICARSNOCHASE, "0");
    Option(ARG_HELIPATHS, "0");
    Start();
    EXPECT_TRUE(AI::gCopsWin);
    EXPECT_EQ(gameRules()->GetData(59), 1);
    EXPECT_EQ(AI::gHelicopterPathsOn, 0);
    SystemManager_Shutdown();

    // The AI globals outlive the shutdown, so the second half has to restore them by hand or it
    // would see the first half's results.
    ArgManager::Clear();
    AI::gCopsWin = false;
    AI::gHelicopterPathsOn = 1;
    Option(ARG_AICARSNOCHASE, "1");
    Option(ARG_HELIPATHS, "");
    Start();
    // Forcing the rule to 1 and initialising again shows that the 0 checked below is written by
    // SystemInit.
    gameRules()->SetData(59, 1);
    ai->SystemInit();
    EXPECT_FALSE(AI::gCopsWin);
    EXPECT_EQ(gameRules()->GetData(59), 0);
    EXPECT_EQ(AI::gHelicopterPathsOn, 1);
}

// The same key stands in two sections with different values, so each check tells which section was
// read. The 99 for Cop.Bust.time is a decoy in the race section and must not appear with or
// without cops.
TEST_F(AISystemTest, RaceTuneSectionsByDifficultyAndCops) {
    Start();
    std::string text = datakit::WriteIniText({
        {"Observations", {{"Global.ObserveWorld.walls", "3.5"}}},
        {"Intermediate", {{"Racer.Glue.slowdown", "1.5"}, {"Cop.Bust.time", "99"}}},
        {"Intermediate_CopMode", {{"Racer.Glue.slowdown", "2.5"}, {"Cop.Bust.time", "7"}, {"Perp.warpPerps", "4"}}},
    });
    std::string error;
    ASSERT_TRUE(datakit::WriteFile(AIFile("racetune.ini"), text.data(), text.size(), &error)) << error;
    const struct {
        int cops;
        float slowdown;
    } cases[] = {{0, 1.5f}, {2, 2.5f}};
    for (const auto& c : cases) {
        // Value 1 of rule 16 selects the Intermediate sections. The cop count then decides where
        // race values come from: 0 cops read 1.5 and 2 cops read 2.5 from the CopMode section.
        gameRules()->SetData(16, 1);
        gameRules()->SetNumCops(c.cops);
        ai->LoadRaceTune();
        const AI::RaceTune& tune = ai->getRaceTune();
        EXPECT_EQ(tune.getFloat(AI::kTuneRacerGlueSlowdown), c.slowdown) << c.cops;
        EXPECT_EQ(tune.getFloat(AI::kTuneCopBustTime), 7.0f) << c.cops;  // always the cop section
        EXPECT_EQ(tune.getInt(AI::kTunePerpWarpPerps), 4) << c.cops;
        EXPECT_EQ(tune.getFloat(AI::kTuneGlobalObserveWorldWalls), 3.5f) << c.cops;
        EXPECT_EQ(tune.getFloat(AI::kTuneRacerGlueSpeedup), 0.0f) << c.cops;  // missing
    }
    // Ending the level zeroes the whole tuning record, which also gives the failing load below a
    // clean start.
    ai->LevelDeInit();
    for (const AI::RaceTune::Value& v : ai->getRaceTune().values) EXPECT_EQ(v.i, 0);

    // 3 is outside the accepted difficulties: the load asserts and leaves every value at 0 instead
    // of taking some other section.
    gameRules()->SetData(16, 3);
    ai->LoadRaceTune();
    EXPECT_TRUE(Asserted("Invalid oppskill in gameRules"));
    for (const AI::RaceTune::Value& v : ai->getRaceTune().values) EXPECT_EQ(v.i, 0);
}

TEST_F(AISystemTest, RanksGoToTheLaterOfEqualRacers) {
    Start();
    TestRacer* racers[9];
    // Racers 1 and 2 tie at 300, and racer 8 is ahead of everyone but comes after the table is
    // full.
    const float distance[9] = {100, 300, 300, 50, 10, 20, 30, 40, 500};
    for (int i = 0; i < 9; ++i) {
        racers[i] = new TestRacer(AI::kRacer, i);
        racers[i]->setRaceDistance(distance[i]);
        // Ranks count from 0, so -1 marks a racer that the ranking did not touch.
        racers[i]->setRacePosition(-1);
        ai->addRacer(racers[i]);
    }
    EXPECT_EQ(ai->getNumRacers(), 8);  // the ninth stays out of the table
    ai->RankRacers();
    // Racer 2 wins the tie with racer 1 and gets rank 0, racer 1 gets 1 and racer 0 with 100 gets
    // 2. The slowest, racer 4 with 10, ends at 7.
    const int expected[8] = {2, 1, 0, 3, 7, 6, 5, 4};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(racers[i]->getRacePosition(), expected[i]) << i;
    EXPECT_EQ(racers[8]->getRacePosition(), -1);
    // The full table turns the ninth racer away without an assertion.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AISystemTest, PlayerCopGetsTheDisabledPerpPulledOverFirst) {
    Start();
    TestRacer* human = new TestRacer(AI::kPlayerCop, 0);
    ai->setLocalHumanCar(0, human);
    // The lowest tick wins, and of the two perps at 10 the one added first. A single call gives
    // the human one perp only, so the third stays free.
    TestPerp* perps[3] = {new TestPerp(30), new TestPerp(10), new TestPerp(10)};
    for (TestPerp* p : perps) ai->addRacer(p);
    ai->AssignPerps(true);
    EXPECT_EQ(perps[0]->GetPlayerToBother(), nullptr);
    EXPECT_EQ(perps[1]->GetPlayerToBother(), human);
    EXPECT_TRUE(perps[1]->IsEnabled());
    EXPECT_EQ(perps[2]->GetPlayerToBother(), nullptr);

    // An enabled perp already bothering the human: nothing more is given.
    perps[1]->setEnabled(true);
    ai->AssignPerps(false);
    EXPECT_EQ(perps[2]->GetPlayerToBother(), nullptr);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AISystemTest, Queries) {
    Start();
    // The cop has the same car index as the racer and enters the entity list before it, so a
    // look-up that took the first match would return the cop.
    TestCop* cop = new TestCop(2);
    TestRacer* racer = new TestRacer(AI::kRacer, 2);
    new TestCop(5);
    EXPECT_EQ(ai->findCarBase(2), racer);
    EXPECT_EQ(ai->findCarBase(5), nullptr);  // cops are never returned
    (void)cop;

    // At x 3 and z 4 the human is exactly 5 from the origin, so the two radii show that the limit
    // itself counts as near.
    TestRacer* human = new TestRacer(AI::kPlayer, 0, 3, 4);
    ai->setLocalHumanCar(0, human);
    const float origin[3] = {0, 0, 0};
    EXPECT_TRUE(ai->isHumanNear(origin, 5.0f));
    EXPECT_FALSE(ai->isHumanNear(origin, 4.99f));
    // A disabled human does not count, however close it is.
    human->setEnabled(false);
    EXPECT_FALSE(ai->isHumanNear(origin, 5.0f));

    EXPECT_EQ(ai->getLocalHumanCar(0), human);
    // Index 2 is one past the last local player. The call asserts and still returns null.
    EXPECT_EQ(ai->getLocalHumanCar(2), nullptr);
    EXPECT_TRUE(Asserted("i < maxLocalPlayers"));

    // The option's words match in any letter case, and a number is not one of them, so "2" gives
    // 0. It is read at each call, which is why no restart is needed between cases.
    const struct {
        const char* value;
        int difficulty;
    } cases[] = {{"hard", 2}, {"Medium", 1}, {"EASY", 0}, {"2", 0}, {nullptr, 0}};
    for (const auto& c : cases) {
        ArgManager::Clear();
        if (c.value) Option(ARG_DIFFICULTY, c.value);
        EXPECT_EQ(AI::GetDifficulty(), c.difficulty) << (c.value ? c.value : "none");
    }
}

TEST_F(AISystemTest, RandomPrototypeIds) {
    Start();
    AI::PrototypeList* list = ai->getPrototypeList();
    // Start-up has already loaded prototypes from the data file, and these would take part in the
    // draws below.
    list->clear();  // only the prototypes below
    RAND_seed(7);
    // Taking the first number and seeding again gives a reference: if the next number is still the
    // same after the call, the call used none.
    uint32_t first = RAND_get();
    RAND_seed(7);
    EXPECT_EQ(ai->RandomPerpProtoId(), -1);  // no perp: nothing drawn
    EXPECT_EQ(RAND_get(), first);

    for (int skill : {1, 8}) {
        AI::AIRacerProto* p = new AI::AIRacerProto;
        p->setSkill(skill);
        // Skill 1 becomes id 11 and skill 8 becomes id 18.
        p->setID(10 + skill);
        p->setDriverName(skill == 1 ? "Ada" : "Bo");
        list->add(p);
    }
    AI::PerpProto* perp = new AI::PerpProto;
    perp->setID(40);
    list->add(perp);
    EXPECT_EQ(ai->RandomPerpProtoId(), 40);
    EXPECT_STREQ(ai->GetRacerName(18), "Bo");
    EXPECT_STREQ(ai->GetRacerName(40), "");
    // Two racers drawn from, one in the range: the draw lands past it half of the time.
    int found = 0, none = 0;
    for (int i = 0; i < 40; ++i) {
        // Only skill 1 lies within 0 to 5. A draw that lands on the skill 8 racer gives -1 and is
        // not repeated, so callers have to expect -1 even when a fitting racer exists.
        int id = ai->RandomRacerProtoId(0, 5);
        found += id == 11;
        none += id == -1;
    }
    EXPECT_EQ(found + none, 40);
    EXPECT_GT(found, 0);
    EXPECT_GT(none, 0);
}

TEST_F(AISystemTest, DebugKeyAdvancesTheDebugCarAndAttachesTheCamera) {
    Start();
    Car_tObj cars[3];
    for (int i = 0; i < 3; ++i) carManager()->SetCar(i, &cars[i]);
    SSCameraDirector director;
    gCameraDirectors[0] = &director;
    // The index starts at 0, so three presses over three cars give 1, 2 and then wrap to 0.
    const int expected[] = {1, 2, 0};
    for (int n : expected) {
        PCDevice_SetKeyState(0x32, true);
        ai->Update();
        ai->Update();  // held: no new press
        EXPECT_EQ(AI::gAIDebugCarIndex, n);
        EXPECT_EQ(director.GetCar(), &cars[n]);
        EXPECT_EQ(ai->getDebugCarObj(), &cars[n]);
        // The key must be seen released by one Update before the next press counts as new.
        PCDevice_SetKeyState(0x32, false);
        ai->Update();
    }
}

TEST_F(AISystemTest, LevelResetAndEnd) {
    Start();
    std::vector<std::string> trace;
    CallTrace_SetHook([&](const char* name, int) { trace.push_back(name); });
    ai->LevelReset();  // no racer: the route starts at the origin
    EXPECT_EQ(ai->getNetwork(0)->getRouteStart()[2], 0.0f);

    TestRacer* behind = new TestRacer(AI::kRacer, 0, 0, 10);
    TestRacer* ahead = new TestRacer(AI::kRacer, 1, 0, 50);
    // It stands farthest along but is disabled, and keepOff holds it so through the reset. The
    // route must therefore start at 50 and not at 90, whether it is chosen before or after the
    // racers reset.
    TestRacer* off = new TestRacer(AI::kRacer, 2, 0, 90);
    off->setEnabled(false);
    off->keepOff = true;
    for (TestRacer* r : {behind, ahead, off}) ai->addRacer(r);
    ai->LevelReset();
    EXPECT_EQ(ai->getNetwork(0)->getRouteStart()[2], 50.0f);
    EXPECT_EQ(behind->resets, 1);
    // Disabled racers are still reset, and the scheduler count below includes all three.
    EXPECT_EQ(off->resets, 1);
    EXPECT_EQ(ai->getScheduler().getTypeData(AI::kRacer).m_count, 3u);

    // Ending the level has to empty the entity list and the racer table together, as the table
    // points at entities of that list.
    ai->LevelDeInit();
    EXPECT_EQ(AI::System::ms_list->count(), 0);
    EXPECT_EQ(ai->getNumRacers(), 0);
    EXPECT_TRUE(AI::gNoLocalCop);
}

TEST_F(AISystemTest, ShutDownLeavesNothingAndTheDestructorStaysSilent) {
    Start();
    ASSERT_NE(AI::System::ms_list, nullptr);
    // Both classes hold the same list pointer, so the shutdown must clear both.
    EXPECT_EQ(AI::Entity::ms_list, AI::System::ms_list);
    // The file's prototypes and the network car's.
    const int loaded = int(datakit::DemoAIRacers().size());
    EXPECT_EQ(ai->getPrototypeList()->size(), loaded + 1);
    EXPECT_EQ(ai->getPrototypeList()->at(loaded)->getType(), AI::kNetCar);
    // Left in the list on purpose: the shutdown must cope with entities when no LevelDeInit came
    // before it.
    new TestRacer(AI::kRacer, 0);
    SystemManager_Shutdown();
    EXPECT_EQ(AI::System::ms_list, nullptr);
    EXPECT_EQ(AI::Entity::ms_list, nullptr);
    EXPECT_EQ(AI::System::ms_prototypeList.size(), 0);
    EXPECT_FALSE(Asserted("ms_list"));
    EXPECT_FALSE(Asserted("ms_prototypeList"));
}

TEST_F(AISystemTest, PathsLoadAtLevelStartAndPlaceCarsOnTheRoute) {
    Start();
    const float at[3] = {1, 0, 31};
    int path = -1, segment = -1;
    float pos[3], rows[3][3];
    // With no paths loaded there is nothing to place on, so the call reports false.
    EXPECT_FALSE(ai->PlaceOnRoute(at, &path, &segment, pos, rows, false));

    std::string error;
    ASSERT_TRUE(datakit::WriteFile(Fs_MapPath(BWorld_GetLevelDataPath("aipaths.dat")),
                                   datakit::AiPathsBytes(datakit::AiChain(), datakit::AiOval()), &error))
        << error;
    // The paths are loaded through the car manager's level start and not by a direct call, which
    // covers that link as well.
    carManager()->LevelInit();
    AI::AINetwork* cars = ai->getNetwork(0);
    ASSERT_EQ(cars->getPathCount(), 3);
    EXPECT_EQ(ai->getNetwork(1)->getPathCount(), 4);

    ASSERT_TRUE(ai->PlaceOnRoute(at, &path, &segment, pos, rows, false));
    EXPECT_EQ(path, 0);
    EXPECT_EQ(segment, 3);
    // Without a vehicle the place snaps to the segment: world z 31 goes to segment 3 at z 30,
    // which is -30 for the body.
    EXPECT_FLOAT_EQ(pos[2], -30.0f);  // the body frame
    EXPECT_EQ(rows[2][2], -1.0f);
    ASSERT_TRUE(ai->PlaceOnRoute(at, &path, &segment, pos, rows, true));
    // Reverse turns the forward row round and leaves the position as it was.
    EXPECT_EQ(rows[2][2], 1.0f);

    // The farthest-ahead racer starts the route at the segment after its own.
    PathRacer* racer = new PathRacer(cars->getPath(1), 2, 120);
    ai->addRacer(racer);
    ai->LevelReset();
    // The racer reports segment 2 at z 120, so 130 is the following segment; starting at its own
    // would give 120.
    EXPECT_FLOAT_EQ(cars->getRouteStart()[2], 130.0f);

    ai->LevelDeInit();
    EXPECT_EQ(cars->getPathCount(), 0);
}

TEST_F(AISystemTest, VehicleLateralPositionAcrossTheRoad) {
    Start();
    AI::AINetwork* net = ai->getNetwork(0);
    AI::Path* road = Straight(0, 0, 100, 11);
    AI::Path* flat = Straight(50, 0, 100, 11, 0, 0);
    net->addPath(road);
    net->addPath(flat);
    TestVehicle* car = new TestVehicle(AI::kTraffic);
    car->placeOn(net, road, 5);
    const struct {
        // The road spans x -2 to 4, so its middle is 1 and its half width 3. The result is (1 - x)
        // / 3 held to -1..1: 2.5 gives -0.5, and 6 would give -1.67 but stays at -1.
        float x, lateral;
    } cases[] = {{1, 0.0f}, {4, -1.0f}, {6, -1.0f}, {-2, 1.0f}, {-5, 1.0f}, {2.5f, -0.5f}};
    for (const auto& c : cases) {
        const float at[3] = {c.x, 0, -50};
        Newton::Setposition(car->body, at);
        EXPECT_FLOAT_EQ(car->getLateralPosition(), c.lateral) << c.x;
    }
    // This path has no width, so the division by the half width must be avoided and 0 returned.
    car->placeOn(net, flat, 5);
    EXPECT_EQ(car->getLateralPosition(), 0.0f);
}

TEST_F(AISystemTest, VehicleStopsAndMovesKinematically) {
    Start();
    TestVehicle* car = new TestVehicle(AI::kTraffic);
    const struct {
        // At forward speed 2 the vehicle is asked to hold its speed, and at 3 or -6 it is asked
        // for 0. Only the nearly still case, 0.1, has its velocities cleared outright.
        float speed, bodyVelocity, driven;
        bool zeroed;
    } cases[] = {{2, 2, 2, false}, {0.1f, 0.2f, 0.1f, true}, {3, 3, 0, false}, {-6, 6, 0, false}};
    for (const auto& c : cases) {
        // Emptied for each case so that the size check proves one drive call per stop.
        car->driven.clear();
        car->local[2] = c.speed;
        for (float& v : car->body->linearVel) v = c.bodyVelocity;
        DriverInput controls;
        car->stop(controls);
        EXPECT_EQ(controls.buttons, uint32_t(kInputHandBrake)) << c.speed;
        ASSERT_EQ(car->driven.size(), 1u);
        EXPECT_FLOAT_EQ(car->driven[0], c.driven) << c.speed;
        EXPECT_EQ(car->body->linearVel[0] == 0.0f, c.zeroed) << c.speed;
        EXPECT_EQ(car->local[2] == 0.0f, c.zeroed) << c.speed;
    }

    for (float& v : car->body->angularVel) v = 1;
    const float target[3] = {0, 0, 10};
    car->moveKinematic(9.0f, target);
    // Speed 9 moves the body 0.3 towards the target, a step of 1/30 second. The spin and velocity
    // set beforehand must be gone, or the simulation would add its own motion to the placed one.
    EXPECT_FLOAT_EQ(car->getPosition()[2], 0.3f);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(car->body->linearVel[k], 0.0f);
        EXPECT_EQ(car->body->angularVel[k], 0.0f);
    }
    // At its target the body stays where it is.
    const float here[3] = {0, 0, 0.3f};
    // The direction to the target has zero length here, so scaling it to a unit vector would give
    // NaN.
    car->moveKinematic(9.0f, here);
    for (int k = 0; k < 3; ++k) EXPECT_FALSE(std::isnan(car->getPosition()[k]));
    EXPECT_FLOAT_EQ(car->getPosition()[2], 0.3f);
}

TEST_F(AISystemTest, VehicleLocatesWithTheHintByType) {
    Start();
    AI::AINetwork* net = ai->getNetwork(0);
    // Wide spans x -8 to 8 and near spans 2 to 8, so a vehicle at x 5 is on both, exactly in the
    // middle of near.
    AI::Path* wide = Straight(0, 0, 100, 11, 8, -8);
    AI::Path* near = Straight(4, 0, 100, 11);
    net->addPath(wide);
    net->addPath(near);
    const struct {
        int type;
        bool hint;
    } cases[] = {{AI::kRacer, true},   {AI::kPlayer, true},     {AI::kCop, true},
                 {AI::kTraffic, true}, {AI::kPlayerCop, false}, {AI::kPerp, false}};
    for (const auto& c : cases) {
        TestVehicle* car = new TestVehicle(c.type, 5, 50);
        car->placeOn(net, wide, 5);
        // With the hint the vehicle stays on the path it already has while it is still within it;
        // without the hint it goes to the better fitting one.
        car->updateLocation();
        EXPECT_EQ(car->getPath(), c.hint ? wide : near) << c.type;
    }
}

TEST_F(AISystemTest, VehiclePlacementAhead) {
    Start();
    AI::AINetwork* net = ai->getNetwork(0);
    datakit::Bytes bytes = datakit::AiPathsBytes(datakit::AiOval(), {});
    ASSERT_TRUE(AI::AIPaths_Parse("oval", bytes.data(), uint32_t(bytes.size()), net));
    AI::Path* p1 = net->getPath(0);
    // The car will stand at segment 0, so the segment 100 ahead is the first whose distance along
    // the path reaches 100.
    int expected = 0;
    while (p1->GetSegment(expected)->distance < 100) ++expected;

    TestVehicle* car = new TestVehicle(AI::kTraffic);
    AI::Path* path = nullptr;
    int segment = -1;
    // The vehicle has no path yet, so the search asserts and reports false.
    EXPECT_FALSE(car->findPlacement(false, 100, 5, &path, &segment));
    EXPECT_TRUE(Asserted("startPath && curSegment >= 0"));

    car->placeOn(net, p1, 0);
    ASSERT_TRUE(car->findPlacement(false, 100, 5, &path, &segment));
    EXPECT_EQ(path, p1);
    EXPECT_EQ(segment, expected);

    // A human there: the next segment clear of it.
    TestRacer* human = new TestRacer(AI::kPlayer, 0);
    // Standing exactly on the expected segment puts the human within the radius of 5, so the
    // search has to move on by one.
    for (int k = 0; k < 3; ++k) human->pos[k] = p1->GetSegment(expected)->position()[k];
    ai->setLocalHumanCar(0, human);
    ASSERT_TRUE(car->findPlacement(false, 100, 5, &path, &segment));
    EXPECT_EQ(segment, expected + 1);
    // Humans everywhere: the last segment reached.
    ASSERT_TRUE(car->findPlacement(false, 100, 1e6f, &path, &segment));
    EXPECT_NE(path, nullptr);
}

TEST_F(AISystemTest, PlaceOnRouteNudgesAVehicleAlongItsSegment) {
    Start();
    AI::AINetwork* net = ai->getNetwork(0);
    AI::Path* road = Straight(0, 0, 100, 11);
    net->addPath(road);
    TestVehicle* car = new TestVehicle(AI::kRacer);
    car->placeOn(net, road, 3);
    const float at[3] = {1, 0, 33};
    int path = -1, segment = -1;
    float pos[3], rows[3][3];
    ASSERT_TRUE(ai->PlaceOnRoute(at, &path, &segment, pos, rows, false, car));
    EXPECT_EQ(segment, 3);
    // The nudge adds 0.3 to the segment's z of 30, and the body frame negates it. The same call
    // without a vehicle would stay at 30.
    EXPECT_FLOAT_EQ(pos[2], -30.3f);  // 3 m of a 10 m span: 0.3 of the unit step
}

TEST_F(AISystemTest, AChoiceAwayFromTheNodeIsEnteredAtItsStart) {
    Start();
    AI::AINetwork* net = ai->getNetwork(0);
    AI::Path* road = Straight(0, 0, 100, 11);
    AI::Path* ahead = Straight(0, 100, 200, 11);
    // Its node 0 is at x 50, z 0, while the road ends at x 0, z 100, so the two do not meet.
    AI::Path* elsewhere = Straight(50, 0, 100, 11);
    for (AI::Path* p : {road, ahead, elsewhere}) net->addPath(p);
    // The messages need both options; either one alone prints nothing.
    const struct {
        bool dump, print, messages;
    } cases[] = {{false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}};
    for (const auto& c : cases) {
        ArgManager::Clear();
        if (c.dump) Option(ARG_AIDUMPPATHS, "");
        if (c.print) Option(ARG_AIPRINT, "");
        TestVehicle* car = new TestVehicle(AI::kTraffic);
        // Set before placeOn, because placing the finder already picks the next path and prints
        // within the captured span.
        car->pick = elsewhere;
        testing::internal::CaptureStdout();
        car->placeOn(net, road, 5);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(car->GetPathFinder().getNextPath(), elsewhere);
        EXPECT_EQ(car->GetPathFinder().next().segment(), 0);
        EXPECT_EQ(car->GetPathFinder().next().direction(), 1);
        EXPECT_EQ(out.find("FindNextPath: node at <0.0000,0.0000,100.0000>") != std::string::npos, c.messages) << out;
        EXPECT_EQ(out.find("FindNextPath: ---ERROR--- picked dest <50.0000,0.0000,0.0000> instead of "
                           "<50.0000,0.0000,100.0000>") != std::string::npos,
                  c.messages)
            << out;
    }
}

TEST_F(AISystemTest, VehicleHeadingAndSpeedAlongItsPath) {
    Start();
    AI::AINetwork* net = ai->getNetwork(0);
    AI::Path* road = Straight(0, 0, 100, 11);  // runs along world +z
    net->addPath(road);
    TestVehicle* car = new TestVehicle(AI::kTraffic, 0, 50);
    // Without a path both queries return 1 rather than 0, so 1 alone does not prove that the
    // vehicle faces or follows a path.
    EXPECT_EQ(car->getPathHeading(), 1.0f);  // no path yet
    EXPECT_EQ(car->getSpeedAlongPath(), 1.0f);
    car->placeOn(net, road, 5);
    // The body's rows are its axes in simulation coordinates; row 2 is its forward.
    const struct {
        float forward[3];
        // Headings are fractions of a full turn from the path's direction: 0.25 is a quarter turn
        // and 0.5 is facing back. The path runs along world +z, which is -z for the body.
        float heading;
    } cases[] = {{{0, 0, -1}, 0.0f}, {{0, 0, 1}, 0.5f}, {{1, 0, 0}, 0.25f}, {{-1, 0, 0}, -0.25f}};
    for (const auto& c : cases) {
        float* m = car->body->orientMat;
        const float up[3] = {0, 1, 0};
        // side = up x forward
        const float side[3] = {up[1] * c.forward[2] - up[2] * c.forward[1], up[2] * c.forward[0] - up[0] * c.forward[2],
                               up[0] * c.forward[1] - up[1] * c.forward[0]};
        for (int k = 0; k < 3; ++k) {
            m[k] = side[k];
            m[3 + k] = up[k];
            m[6 + k] = c.forward[k];
        }
        EXPECT_NEAR(std::fabs(car->getPathHeading()), std::fabs(c.heading), 1e-6) << c.heading;
        // Half a turn may come out as 0.5 or -0.5, so only its size is checked; the quarter turns
        // must also have the right sign.
        if (c.heading != 0.5f) {
            EXPECT_NEAR(car->getPathHeading(), c.heading, 1e-6);
        }
    }
    // Moving with the path, then against it (the body's z is negated).
    car->body->linearVel[2] = -12;
    EXPECT_FLOAT_EQ(car->getSpeedAlongPath(), 12.0f);
    EXPECT_FALSE(car->IsGoingBackward());
    car->body->linearVel[2] = 3;
    EXPECT_FLOAT_EQ(car->getSpeedAlongPath(), -3.0f);
    EXPECT_TRUE(car->IsGoingBackward());
    // Turned round, the same motion is forward again.
    car->turnAround();
    // The body still moves as before; only the direction of travel along the path changed, so -3
    // becomes 3.
    EXPECT_FLOAT_EQ(car->getSpeedAlongPath(), 3.0f);
    EXPECT_FALSE(car->IsGoingBackward());
    // It looks 20 m ahead again: three 10 m segments back towards node 0.
    EXPECT_EQ(car->getLookAheadPosition(), road->GetSegment(2)->position());
}

TEST_F(AISystemTest, OpponentCarsByDifficulty) {
    Start();
    GameRules* rules = gameRules();
    rules->SetData(kNumPlayers, 1);
    const struct {
        const char* difficulty;
        int playerModel;
        // The models the first opponent may get. The player's own model is left out: with model 5
        // taken, the easy list loses its 5.
        std::vector<int> leaders;
    } cases[] = {{"easy", 0, {0, 5, 23}},     {"easy", 5, {0, 23}},       {"medium", 0, {19, 20, 6}},
                 {"hard", 0, {8, 16}},        {"hard", 20, {2}}};
    // Opponents 3 to 6 draw from this pool at every difficulty.
    const std::vector<int> pool = {3, 5, 9, 14, 0, 21, 22, 23};
    for (const auto& c : cases) {
        Option(ARG_DIFFICULTY, c.difficulty);
        rules->GetCarSlot(0)->mVehicleId = c.playerModel;
        rules->GetCarSlot(0)->mHuman = 1;
        for (int round = 0; round < 6; ++round) {
            ai->ChooseOpponentCars();
            std::vector<int> models, skins;
            for (int slot = 0; slot < AI::System::kNumOpponents; ++slot) {
                models.push_back(ai->getOpponentModel(slot));
                skins.push_back(ai->getOpponentSkin(slot));
            }
            EXPECT_NE(std::find(c.leaders.begin(), c.leaders.end(), models[0]), c.leaders.end())
                << c.difficulty << " " << models[0];
            for (int slot = 3; slot < 7; ++slot)
                EXPECT_NE(std::find(pool.begin(), pool.end(), models[slot]), pool.end()) << slot;
            int counted = 0;
            // Each opponent counts in exactly one class, so the counts add up to the seven cars.
            for (int k = 0; k < AI::System::kNumColourClasses; ++k) counted += ai->getColourClassCount(k);
            EXPECT_EQ(counted, 7);
            // The same clock draws the same cars.
            ai->ChooseOpponentCars();
            for (int slot = 0; slot < AI::System::kNumOpponents; ++slot) {
                EXPECT_EQ(ai->getOpponentModel(slot), models[slot]);
                EXPECT_EQ(ai->getOpponentSkin(slot), skins[slot]);
            }
            Sleep(7);  // another seed
        }
    }
}

// Three opponents in colour class 2 fill it: the fourth redraws a skin landing there, and keeps
// one only once its three skin draws (for the whole slot, over its model draws) are spent.
TEST_F(AISystemTest, AFullColourClassIsLeftWhileTheSlotsSkinDrawsLast) {
    Start();
    GameRules* rules = gameRules();
    rules->SetData(kNumPlayers, 1);
    rules->GetCarSlot(0)->mVehicleId = 2;  // a model no opponent draws
    rules->GetCarSlot(0)->mHuman = 1;
    // Easy: leader model 0 skin 6, then models 3 skin 2 and 9 skin 1, all of class 2.
    const std::vector<int> classTwoFull = {0, 6, 0, 2, 2, 1};
    const struct {
        const char* what;
        // Draw 6 is pool model 22 and draw 4 is model 0. In the last case model 0 uses up the skin
        // draws 6, 9 and 10, so model 22 keeps skin 1 although its class is full.
        std::vector<int> slot3;  // model and skin draws of opponent 3
        int model, skin;
    } cases[] = {
        {"a second draw outside the full class is kept", {6, 1, 0}, 22, 0},
        {"three draws in the full class keep the third", {6, 1, 3, 1}, 22, 1},
        // Model 0 is the leader's: its three draws are the slot's, the next model keeps its one.
        {"the draws are the slot's, not the model's", {4, 6, 9, 10, 6, 1}, 22, 1},
    };
    for (const auto& c : cases) {
        std::vector<int> script = classTwoFull;
        script.insert(script.end(), c.slot3.begin(), c.slot3.end());
        crt_ScriptRand(script.data(), int(script.size()));
        ai->ChooseOpponentCars();
        crt_ScriptRand(nullptr, 0);
        const int classTwoSkins[3] = {6, 2, 1};
        for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(ai->getOpponentSkin(slot), classTwoSkins[slot]) << c.what;
        EXPECT_EQ(ai->getOpponentModel(3), c.model) << c.what;
        EXPECT_EQ(ai->getOpponentSkin(3), c.skin) << c.what;
    }
}

TEST_F(AISystemTest, FinderDirectionByKindAndTheCarSpeedRule) {
    Start();
    AI::AINetwork* net = ai->getNetwork(0);
    AI::Path* road = Straight(0, 0, 100, 11);
    AI::Path* branchA = Straight(0, 100, 200, 11);
    // Both branches start where the road ends, so the finder has a real choice there and keeping
    // the earlier one means something.
    AI::Path* branchB = Straight(0, 100, 150, 6);
    for (AI::Path* p : {road, branchA, branchB}) net->addPath(p);
    // Facing against the road: traffic keeps its preferred direction, a cop its heading's.
    const float back[3] = {0, 0, -1}, at[3] = {0, 0, 50};
    const struct { int type, direction; } cases[] = {{AI::kTraffic, 1}, {AI::kCop, -1}};
    for (const auto& c : cases) {
        TestVehicle* car = new TestVehicle(c.type, 0, 50);
        car->GetPathFinder().locate(net, back, at, car);
        EXPECT_EQ(car->GetPathFinder().getDirection(), c.direction) << c.type;
    }

    // A chosen next path still among the candidates is kept.
    TestVehicle* car = new TestVehicle(AI::kTraffic, 0, 50);
    car->placeOn(net, road, 5);
    const AI::Path* chosen = car->GetPathFinder().getNextPath();
    ASSERT_NE(chosen, nullptr);
    // Asking again must not draw anew, or a vehicle could change its mind on the way to the node.
    car->GetPathFinder().FindNextPath(car);
    EXPECT_EQ(car->GetPathFinder().getNextPath(), chosen);

    Car_tObj carObject;
    carObject.m_pathSlice = 90;
    gameRules()->SetData(kTrack, 4);
    const struct {
        int slice, humanIndex;
        // The segments say 70. On track 4 a computer car at slices 90 and 125 gets 89 instead, at
        // slice 105 it keeps 70, and a car with a human index keeps 70 even at slice 90.
        float speed;
    } speeds[] = {{90, -1, 89}, {105, -1, 70}, {125, -1, 89}, {90, 0, 70}};
    for (AI::Path* p : {road, branchA, branchB})
        for (int i = 0; i < p->GetNumSegments(); ++i) const_cast<AI::Segment*>(p->GetSegment(i))->speed = 70;
    for (const auto& c : speeds) {
        carObject.m_pathSlice = c.slice;
        carObject.m_humanIndex = c.humanIndex;
        float target[3], speed;
        const AI::Segment* segment;
        ASSERT_TRUE(car->GetPathFinder().targetAheadForCar(target, &speed, &segment, nullptr, 10, at, &carObject));
        EXPECT_EQ(speed, c.speed) << c.slice;
    }
}

TEST_F(AISystemTest, RenderCarsDrawsEnabledEntitiesWithACar) {
    Start();
    Car_tObj cars[3];
    // Only the first entity is both enabled and has a car; each of the others fails one condition.
    const struct { bool enabled, hasCar; } entities[] = {{true, true}, {false, true}, {true, false}};
    for (int i = 0; i < 3; ++i) {
        TestCop* cop = new TestCop(i);
        if (entities[i].hasCar) cop->attachCar(&cars[i]);
        cop->setEnabled(entities[i].enabled);
    }
    std::vector<std::string> trace;
    std::vector<int> args;
    CallTrace_SetHook([&](const char* name, int argument) {
        trace.push_back(name);
        args.push_back(argument);
    });
    ai->RenderCars(nullptr);
    ai->RenderCarsAlpha(nullptr);
    // One drawn car gives one entity call inside each pass. The solid and the alpha pass are
    // separate calls, so the caller decides their order.
    EXPECT_EQ(trace, (std::vector<std::string>{"AI::System::RenderCars", "AI::CarBase::renderCar",
                                               "AI::System::RenderCarsAlpha", "AI::CarBase::renderCarAlpha"}));
    EXPECT_EQ(args, (std::vector<int>{0, 0, 0, 0}));
}

}  // namespace aisystem_test
