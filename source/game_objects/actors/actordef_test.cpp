/*
 * Checks actor definitions, the set-up by type, the behaviours and the arrest sequences against
 * art, definitions and levels that the tests write first. ActorDefTest provides the art and the
 * "cop" definition; WalkerTest adds a walking figure, a path and a car. Tests either make single
 * actors through NewActor or write a level, which the level manager and then the character system
 * read. Time passes by explicit clock ticks. Asserts are watched through gAssertExpression, which
 * keeps its value until it is cleared, so an expected report is followed by a reset or by the end
 * of the test.
 */
#include "source/game_objects/actors/actordef.h"

#include <gtest/gtest.h>

#include <string>

#include "cmn/vexl/anim/memorypool.h"
#include "source/game_objects/actors/characteractor.h"
#include "source/game_objects/actors/charactertable.h"
#include "source/game_objects/actors/rawanimtable.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/gob_manager/gobmanager.h"
#include "source/sim/gob_manager/levelmanager.h"
#include "source/sim/gob_manager/leveltestkit_test.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/animation/charactersystem.h"
#include "source/utilities/animation/skeletonsystem.h"
#include "source/utilities/debug/ssassert.h"
#include "tools/datakit/lib/characterart.h"

namespace actordef_test {

class ActorDefTest : public leveltest::LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        // DefinitionPath starts with GamePath(3), so this folder must be set before any loader
        // runs.
        std::snprintf(systemManager()->GetPathSystem()->mFolders[3], PathSystem::kPathSize, "ACTORS\\");
        std::string error;
        // Both figures are needed: the definition below names "Cop", and SetupByType falls back to
        // "BipedA" for an unknown type. Model2 is there because the definition asks for number 2.
        for (const char* figure : {"Cop", "BipedA"})
            ASSERT_TRUE(datakit::WriteCharacterArt(Host("ACTORS"), figure, {"Model1", "Model2"}, &error)) << error;
        // fps 30 is what makes the arrest figure's rate 0.5. The definition names no sound, which
        // the level test relies on when it expects emitter 0.
        ASSERT_TRUE(datakit::WriteActorDef(Host("ACTORS"), "cop",
                                           {{"actorName", "Cop"}, {"modelNumber", "2"}, {"textureNumber", "1"}, {"fps", "30"}},
                                           &error))
            << error;
        skeletonSystem()->SystemInit();
        SimClock::Get().Reset();
        gAssertExpression = nullptr;
    }
    void TearDown() override {
        characterSystem()->LevelDeInit();
        LevelTest::TearDown();
    }
    // Actors made here belong to the actors list and are freed by DeleteActors, which TearDown
    // does not call; a test that makes some ends with it, while the systems they use still stand.
    CharacterActor* NewActor() {
        CharacterActor* a = new ("test actor", CLASS_CHARACTER) CharacterActor;
        actors.push_back(a);
        return a;
    }
    void DeleteActors() {
        for (CharacterActor* a : actors) delete a;
        actors.clear();
    }
    std::vector<CharacterActor*> actors;
};

TEST_F(ActorDefTest, ArrestAndFrontEndFiguresLoadTheirDefinitions) {
    const float position[3] = {1, 2, 3}, facing[3] = {0, 0, 1};
    CharacterActor* a = NewActor();
    a->AllocateChannels("arrest channels", 3, CLASS_CHARACTER);
    LoadArrestActor(a, "cop", 10101, position, facing, "abs");
    EXPECT_EQ(a->GetId(), CharacterActor::kSequenceId);
    EXPECT_EQ(a->GetActiveRadius(), 10000.0f);
    EXPECT_EQ(a->GetMotionMode(), CharacterActor::kMotionAbsolute);
    EXPECT_FLOAT_EQ(a->GetAnimRate(), 0.5f);
    EXPECT_EQ(a->GetCurrentAnimation(), 10101);
    ASSERT_NE(a->GetGeometry(), nullptr);
    EXPECT_STREQ(a->GetGeometry()->GetModelName(), "Model2");

    CharacterActor* d = NewActor();
    d->AllocateChannels("arrest channels", 3, CLASS_CHARACTER);
    LoadArrestActor(d, "cop", 10101, position, facing, "Delta");
    EXPECT_EQ(d->GetMotionMode(), CharacterActor::kMotionDelta);

    CharacterActor* fe = NewActor();
    // There is no AllocateChannels call before this one, since the front-end loader makes its own
    // channels.
    LoadFrontEndActor(fe, "cop", 10101, position, facing, "D");
    EXPECT_TRUE(fe->IsFrozen());
    EXPECT_TRUE(fe->IsActive());
    EXPECT_FALSE(fe->IsPaused());
    // The loader asks for a radius of 1 and the figure reports 50, whereas the 10000 above comes
    // back as given.
    EXPECT_EQ(fe->GetActiveRadius(), 50.0f);
    EXPECT_FLOAT_EQ(fe->GetAnimRate(), 10.0f / 60.0f);
    EXPECT_EQ(gAssertExpression, nullptr);

    CharacterActor* missing = NewActor();
    LoadFrontEndActor(missing, "nobody", 10101, position, facing, "D");
    EXPECT_NE(gAssertExpression, nullptr);
    EXPECT_FALSE(missing->HasAnimTable());
    EXPECT_EQ(missing->GetGeometry(), nullptr);
    DeleteActors();
}

TEST_F(ActorDefTest, TypesChooseModeAnimationAndStart) {
    struct Case {
        int type;
        // The modes are written as numbers: 1 is delta, 2 absolute and 4 offset. 90903 is passed
        // as the default animation in each case; 1004 and 1006 have a first clip of their own and
        // must ignore it.
        int mode;
        int first;
        bool paused;
    } cases[] = {{1004, 1, 10101, false}, {1006, 4, 10402, false}, {10, 2, 90903, false},
                 {11, 4, 90903, false},   {20, 2, 90903, true},    {21, 4, 90903, true}};
    for (const Case& c : cases) {
        CharacterActor* a = NewActor();
        a->AllocateChannels("level channels", 3, CLASS_CHARACTER);
        SetupByType(a, c.type, "Cop", "Model1", "Tex1.fsh", 90903);
        EXPECT_EQ(a->GetMotionMode(), c.mode) << c.type;
        EXPECT_EQ(a->GetCurrentAnimation(), c.first) << c.type;
        EXPECT_EQ(a->IsPaused(), c.paused) << c.type;
        EXPECT_STREQ(a->GetAnimTable()->GetName(), "Cop") << c.type;
    }
    // Outside the table: the stand-in figure whatever the names.
    CharacterActor* other = NewActor();
    other->AllocateChannels("level channels", 3, CLASS_CHARACTER);
    SetupByType(other, 4711, "Cop", "Model2", "Tex1.fsh", 0);
    EXPECT_STREQ(other->GetAnimTable()->GetName(), "BipedA");
    EXPECT_STREQ(other->GetGeometry()->GetModelName(), "Model1");

    // Types 20 and 21 hold their last frame when they wrap.
    CharacterActor* hold = NewActor();
    hold->AllocateChannels("level channels", 3, CLASS_CHARACTER);
    SetupByType(hold, 20, "Cop", "Model1", "Tex1.fsh", 90903);
    hold->SetActive(true);
    hold->SetAnimRate(1.0f);
    hold->SetAnimation(90903, 0.0f);
    // Type 20 comes out of the set-up paused, so the clip runs only after this call.
    hold->Resume();
    // At rate 1.0 a tick is one frame. The clock runs ahead and a single Update catches up, which
    // takes the clip over its end and so calls HoldLastFrame.
    for (int i = 0; i < 21; ++i) SimClock::Get().Tick();
    hold->Update();
    EXPECT_TRUE(hold->IsPaused());
    EXPECT_EQ(hold->GetChannelTime(0), hold->GetChannelLength(0));
    EXPECT_EQ(gAssertExpression, nullptr) << gAssertExpression;
    DeleteActors();
}

TEST_F(ActorDefTest, TheLevelsFiguresStandWhereTheirRecordsPutThem) {
    datakit::LevelSection level;
    level.actors.resize(2);
    level.actors[0].number = 12;
    level.actors[0].type = 1004;
    level.actors[0].activeRadius = 80;
    level.actors[0].defName = "cop";
    level.actors[0].position[0] = 5;
    // The record's z is the negative of simulation z: -30 here is read back as 30 below.
    level.actors[0].position[2] = -30;
    level.actors[1].number = 13;
    level.actors[1].type = 1004;
    level.actors[1].defName = "nobody";
    level.actors[1].position[0] = -7;
    WriteLevelDat(datakit::GobSection(), level);
    levelManager()->LevelInit();
    CharacterSystem* system = characterSystem();
    // The level's start makes a figure of every actor record.
    system->LevelInit();
    ASSERT_EQ(system->NumActors(), 2);
    CharacterActor* cop = system->GetActor(0);
    EXPECT_EQ(cop->GetId(), 12);
    EXPECT_EQ(cop->GetActiveRadius(), 80.0f);
    EXPECT_EQ(cop->GetNumChannels(), 3);
    EXPECT_EQ(cop->GetCurrentAnimation(), 10101);
    EXPECT_FALSE(cop->IsPaused());
    EXPECT_TRUE(cop->IsActive());
    EXPECT_EQ(cop->GetEmitterId(), 0);  // no sound type: silent
    EXPECT_STREQ(cop->GetGeometry()->GetModelName(), "Model2");
    // A record whose definition is missing is reported and keeps no figure, out of sight.
    CharacterActor* missing = system->GetActor(1);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(missing->HasAnimTable());
    EXPECT_FALSE(missing->IsActive());
    const float at[2][3] = {{5, 0, 30}, {-7, 0, 0}};  // GetPosition gives simulation coordinates
    // The figure without a definition is checked too, because its place comes from the record and
    // not from the definition.
    for (int i = 0; i < 2; ++i) {
        float p[3];
        system->GetActor(i)->GetPosition(p);
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(p[k], at[i][k]) << i << " " << k;
    }
    gAssertExpression = nullptr;
    // Level end leaves the animation pool empty for the next level.
    system->LevelDeInit();
    EXPECT_EQ(system->NumActors(), 0);
    EXPECT_EQ(VexlAnim::GetUsedPoolSize(), 0u);
    levelManager()->LevelDeInit();
}

// The car and its body are members of the fixture, so TearDown takes the car out of slot 0 before
// they go. The GOB database is freed there as well, and its pointer reset because SetupByType
// tests it for null.
class WalkerTest : public ActorDefTest {
protected:
    void SetUp() override {
        ActorDefTest::SetUp();
        std::string error;
        ASSERT_TRUE(datakit::WriteCharacterArt(Host("ACTORS"), "Walker", {"Model1"},
                                               datakit::CharacterArtWalkingAnims(), &error))
            << error;
        ASSERT_TRUE(datakit::WriteActorDef(Host("ACTORS"), "walker",
                                           {{"actorName", "Walker"}, {"modelNumber", "1"}, {"textureNumber", "1"}},
                                           &error))
            << error;
        car.m_body = &body;
    }
    void TearDown() override {
        Car_SetHumanCarObj(0, nullptr);
        delete gGOBDatabase;
        gGOBDatabase = nullptr;
        ActorDefTest::TearDown();
    }
    // A level with one straight path 60 to 100 m down the road (simulation z; the file holds it
    // turned round), whose spline starts at z 70, and the given walkers.
    void StartLevel(const std::vector<datakit::LevelActorRec>& walkers) {
        datakit::GobSection gob;
        datakit::GobPathRec path;
        path.vertNum = 5;
        gob.paths.push_back(path);
        for (int i = 0; i < 5; ++i) gob.verts.insert(gob.verts.end(), {0.0f, 0.0f, -(60.0f + 10.0f * float(i))});
        datakit::LevelSection level;
        level.actors = walkers;
        WriteLevelDat(gob, level);
        levelManager()->LevelInit();
        // The database is made between the two starts: after the level file with the paths is
        // loaded, and before the character system sets up the walkers, which look up their path in
        // it.
        gGOBDatabase = new ("test gob database", CLASS_LEVEL) GOBManager;
        characterSystem()->LevelInit();
    }
    static datakit::LevelActorRec Walker(int type, int path, float z) {
        datakit::LevelActorRec r;
        r.number = type;
        r.type = type;
        r.pathIndex = path;
        r.defName = "walker";
        r.position[2] = -z;
        return r;
    }
    void Run(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            SimClock::Get().Tick();
            characterSystem()->UpdateActors();
        }
    }
    // Player 0's car, at rest, at a place in simulation coordinates.
    void CarAt(float x, float z) {
        // The velocity stays zero, so the reaction radius is 3.75 in this fixture and far begins
        // beyond 7.5.
        body.position[0] = x;
        body.position[2] = z;
        Car_SetHumanCarObj(0, &car);
    }
    Newton body{};
    Car_tObj car;
};

TEST_F(WalkerTest, WalkersFollowTheirPathAndLeaveItForANearCar) {
    StartLevel({Walker(1000, 0, 70.0f), Walker(1009, 0, 85.0f), Walker(1000, 7, 50.0f)});
    CharacterSystem* system = characterSystem();
    ASSERT_EQ(system->NumActors(), 3);
    CharacterActor* walker = system->GetActor(0);
    CharacterActor* turner = system->GetActor(1);
    CharacterActor* lost = system->GetActor(2);
    // On the path at once where it starts on it; the other walks to it first. A path index the
    // level does not have gives no path.
    EXPECT_TRUE(walker->isActive() && walker->isOnPath());
    EXPECT_TRUE(turner->isActive());
    EXPECT_FALSE(lost->isActive());
    // Type 1009 starts with 10404 and keeps it whatever the car does, since Walk changes clips
    // only for type 1000.
    EXPECT_EQ(turner->GetCurrentAnimation(), 10404);

    // The car near enough for the figures to move (within their active radius of 50), not near
    // enough to scare them: the walker walks down its path.
    CarAt(40.0f, 60.0f);
    // The car at (40, 60) is about 41 m from the figures at z 70 and 50 and about 47 m from the
    // one at z 85: inside the active radius of 50, and far for the behaviours. A walker that
    // already plays 10101 just stays on its path then.
    Run(60);
    float p[3], d[3];
    walker->GetPosition(p);
    walker->GetDirection(d);
    EXPECT_GT(p[2], 70.5f);
    EXPECT_NEAR(p[0], 0.0f, 1e-4f);
    EXPECT_NEAR(d[2], -1.0f, 1e-4f);  // facing down the road (render coordinates)
    lost->GetPosition(p);
    // Without a path Walk tries GroundStep, which leaves the position alone where no ground lies,
    // so the figure may turn but does not advance.
    EXPECT_FLOAT_EQ(p[2], 50.0f);

    // A car at rest within 3.75 m: both leave the path, only the walker runs.
    walker->GetPosition(p);
    // 2 m is below the 3.75 of a car at rest, so a single update is enough to stop the path and
    // change the clip.
    CarAt(p[0] + 2.0f, p[2]);
    Run(1);
    EXPECT_FALSE(walker->isActive());
    EXPECT_EQ(walker->GetCurrentAnimation(), 10102);
    turner->GetPosition(p);
    CarAt(p[0] - 2.0f, p[2]);
    Run(1);
    EXPECT_FALSE(turner->isActive());
    EXPECT_EQ(turner->GetCurrentAnimation(), 10404);
    // Between 3.75 and 7.5 m nothing changes; beyond, they walk on from where they stand.
    CarAt(p[0] - 5.0f, p[2]);
    // p is still the position of the type 1009 figure. At 5 m the car is neither near nor far, so
    // the path stays stopped.
    Run(1);
    EXPECT_FALSE(turner->isActive());
    CarAt(p[0] - 20.0f, p[2]);
    // 20 m is beyond 7.5, so Walk starts the path again. For the type 1009 figure isActive alone
    // shows that it had stopped; for the other it is the clip.
    Run(1);
    EXPECT_TRUE(walker->isActive());
    EXPECT_EQ(walker->GetCurrentAnimation(), 10101);
    EXPECT_TRUE(turner->isActive());
    EXPECT_EQ(gAssertExpression, nullptr) << gAssertExpression;
    system->LevelDeInit();
    levelManager()->LevelDeInit();
}

TEST_F(ActorDefTest, AClipWithoutRootMotionDoesNotTakeTheLastActorsRoot) {
    // This clip carries a root of 1.6 and -6; neither may turn up in the other actor, whose clip
    // has none.
    datakit::CharacterAnimSpec held;
    held.id = 10101;
    held.hasRoot = true;
    held.root[1] = 1.6f;
    held.root[2] = -6.0f;
    std::string error;
    ASSERT_TRUE(datakit::WriteCharacterArt(Host("ACTORS"), "Camera", {"Model1"}, {held}, &error)) << error;
    CharacterActor* moved = NewActor();
    CharacterActor* still = NewActor();
    for (CharacterActor* a : {moved, still}) {
        a->AllocateChannels("channels", 3, CLASS_CHARACTER);
        a->Setup(a == moved ? "Camera" : "Cop", "Model1", "Tex1.fsh", true, nullptr, nullptr);
        a->SetMotionMode(CharacterActor::kMotionOffset);
        a->SetAnimation(10101, 0.0f);
        a->SetActive(true);
        a->Resume();
    }
    for (int i = 0; i < 3; ++i) SimClock::Get().Tick();
    // The order is the point of the test: the actor with a root is updated right before the one
    // without, so a root left over in shared state would reach the second.
    moved->Update();
    still->Update();
    float o[3];
    moved->GetOffset(o);
    EXPECT_FLOAT_EQ(o[1], 1.6f);
    EXPECT_FLOAT_EQ(o[2], -6.0f);
    still->GetOffset(o);
    EXPECT_FLOAT_EQ(o[1], 0.0f);
    EXPECT_FLOAT_EQ(o[2], 0.0f);
    DeleteActors();
}

TEST_F(ActorDefTest, FiguresReactToTheCarBySpeedAndFleeAwayFromIt) {
    // For the fast car 24 * 24 + 32 * 32 is 1600, a speed of 40 and so a radius of 15; the 5 in y
    // must not count. At rest the lower limit of 10 gives 10 / 40 * 15 = 3.75.
    const float rest[3] = {0, 0, 0}, fast[3] = {24, 5, 32};
    EXPECT_FLOAT_EQ(ActorReactionRadius(rest), 3.75f);
    EXPECT_FLOAT_EQ(ActorReactionRadius(fast), 15.0f);

    CharacterActor* a = NewActor();
    const float position[3] = {0, 0, 0}, facing[3] = {0, 0, 1};
    a->SetPosition(position);
    a->SetDirection(facing);
    float out[3];
    // At rest: the facing reversed in simulation coordinates (0, 0, 1), turned round when that
    // points at the car.
    const float ahead[3] = {0, 0, -5};
    // The facing (0, 0, 1) stays (0, 0, 1) when it is reversed and its z changes sign. The dot
    // product with (0, 0, -5) is -5, so it is kept; with the car at z 5 below it is 5, and the
    // vector is negated.
    ActorFleeDirection(a, rest, ahead, out);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[2], 1.0f);
    const float behind[3] = {0, 0, 5};
    ActorFleeDirection(a, rest, behind, out);
    EXPECT_FLOAT_EQ(out[2], -1.0f);
    // Moving along x: across the car's path, reversed when it points at the car.
    const float alongX[3] = {10, 0, 0}, carLeft[3] = {0, 0, 5};
    // n is (1, 0, 0), which gives (0, 0, 1); the dot product with (0, 0, 5) is 5, so the result
    // becomes (0, 0, -1).
    ActorFleeDirection(a, alongX, carLeft, out);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[2], -1.0f);
    DeleteActors();
}

// Builds a sequence file with three "cop" actors, each with a clip of its own so that a test can
// tell them apart. header becomes the first section, and more follows the actors. The sections
// count from 1 while the system's indices count from 0.
std::vector<datakit::IniSection> Sequences(const std::vector<std::pair<std::string, std::string>>& header,
                                           const std::vector<datakit::IniSection>& more) {
    std::vector<datakit::IniSection> s = {{"header", header},
                                          {"actor1", {{"actorName", "cop"}, {"animation", "10101"}}},
                                          {"actor2", {{"actorName", "cop"}, {"animation", "10102"}}},
                                          {"actor3", {{"actorName", "cop"}, {"animation", "90903"}}}};
    s.insert(s.end(), more.begin(), more.end());
    return s;
}

TEST_F(ActorDefTest, SequenceFilesPlaceTheirActorsInTheirSequences) {
    CharacterSystem* system = characterSystem();
    std::string error;
    const std::vector<std::pair<std::string, std::string>> header = {
        {"numActors", "3"}, {"X", "1"}, {"Z", "2"}, {"offsetType", "absolute"}, {"numSequences", "0"}};
    ASSERT_TRUE(datakit::WriteArrestSequences(Host("ACTORS"), Sequences(header, {}), &error)) << error;
    gSimRandomOkay = true;  // the cop dispatcher calls it inside a simulation step
    system->LoadArrestActors();
    ASSERT_EQ(system->NumActors(), 3);
    // numSequences is 0 in the file, yet one sequence comes out and it holds all three actors.
    EXPECT_EQ(system->GetNumSequences(), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(system->IsInSequence(i)) << i;
        EXPECT_FALSE(system->GetActor(i)->IsLooping()) << i;
        EXPECT_EQ(system->GetActor(i)->GetMotionMode(), CharacterActor::kMotionAbsolute);
    }
    EXPECT_EQ(system->GetActor(1)->GetCurrentAnimation(), 10102);
    EXPECT_EQ(gAssertExpression, nullptr) << gAssertExpression;
    system->FreeSequences();
    system->RemoveAllActors();

    // Two sequences: the second is the one played; ids count from 0; a bad id and an empty
    // sequence are reported and written nowhere.
    auto two = header;
    // numSequences has to stay the last entry of header for this to change the right value.
    two.back().second = "2";
    ASSERT_TRUE(datakit::WriteArrestSequences(
        Host("ACTORS"),
        Sequences(two, {{"sequence1", {{"numActors", "0"}}},
                        {"sequence2", {{"numActors", "3"}, {"actorId1", "0"}, {"actorId2", "2"}, {"actorId3", "3"}}}}),
        &error));
    system->LoadArrestActors();
    EXPECT_EQ(system->GetNumSequences(), 2);
    // Index 1 is [sequence2]. It lists the ids 0, 2 and 3; with three actors 3 is out of range, so
    // 0 and 2 are in and actor 1 stays out.
    EXPECT_EQ(system->GetCurrentSequence(), 1);
    EXPECT_TRUE(system->IsInSequence(0));
    EXPECT_FALSE(system->IsInSequence(1));
    EXPECT_TRUE(system->IsInSequence(2));
    EXPECT_NE(gAssertExpression, nullptr);
    gAssertExpression = nullptr;
    system->FreeSequences();
    system->RemoveAllActors();
    gSimRandomOkay = false;
}

TEST_F(ActorDefTest, HugeArrestCountsAreCutToTheStatedLimit) {
    CharacterSystem* system = characterSystem();
    std::string error;
    ASSERT_TRUE(datakit::WriteArrestSequences(
        Host("ACTORS"),
        Sequences({{"numActors", "100000"}, {"offsetType", "absolute"}, {"numSequences", "2000000000"}},
                  {{"sequence1", {{"numActors", "2000000000"}, {"actorId1", "0"}}}}),
        &error))
        << error;
    gSimRandomOkay = true;
    system->LoadArrestActors();
    gSimRandomOkay = false;
    // Sequences writes just three actor sections, yet 64 actors are made, so it is the stated
    // count that is cut and not the end of the sections that stops the loading.
    EXPECT_EQ(system->NumActors(), 64);
    EXPECT_EQ(system->GetNumSequences(), 64);
    gAssertExpression = nullptr;
    system->FreeSequences();
    system->RemoveAllActors();
}

TEST_F(ActorDefTest, ASequenceNeedsAnArrestLocatorOfTheLevelAndNoOtherPlaying) {
    CharacterSystem* system = characterSystem();
    system->PlayArrestSequence(0, nullptr, 0);  // this level has no arrest locator
    EXPECT_NE(gAssertExpression, nullptr);
    EXPECT_FALSE(system->IsSequencePlaying());
    EXPECT_EQ(system->NumActors(), 0);
    gAssertExpression = nullptr;
    system->SetSequencePlaying(true);
    system->PlayArrestSequence(0, nullptr, 0);
    EXPECT_STREQ(gAssertExpression, "!m_bPlaying");
    system->SetSequencePlaying(false);
}

// Globals, because the callbacks are lambdas without captures and cannot reach a test's locals.
int gStops = 0;
int32_t gStopArgument = 0;

TEST_F(ActorDefTest, ASequencePlaysAtTheLocatorUntilItsOneShotEnds) {
    datakit::LevelSection level;
    datakit::LevelLocatorRec arrest;
    arrest.position[0] = 10;
    arrest.position[2] = 20;
    level.locators[2].push_back(arrest);
    WriteLevelDat(datakit::GobSection(), level);
    levelManager()->LevelInit();
    std::string error;
    ASSERT_TRUE(datakit::WriteArrestSequences(
        Host("ACTORS"),
        Sequences({{"numActors", "3"}, {"offsetType", "delta"}, {"numSequences", "2"}},
                  {{"sequence1", {{"numActors", "1"}, {"actorId1", "0"}}},
                   {"sequence2", {{"numActors", "2"}, {"actorId1", "1"}, {"actorId2", "2"}}}}),
        &error));
    CharacterSystem* system = characterSystem();
    gSimRandomOkay = true;
    gStops = 0;
    system->PlayArrestSequence(0, [](int32_t argument) { ++gStops, gStopArgument = argument; }, 77);
    gSimRandomOkay = false;
    EXPECT_EQ(gAssertExpression, nullptr) << gAssertExpression;
    ASSERT_TRUE(system->IsSequencePlaying());
    ASSERT_EQ(system->NumActors(), 3);
    const LevelLocator* at = levelManager()->GetLocator(locatorTypeArrest, 0);
    // Only [sequence2]'s actors are placed and resumed.
    EXPECT_TRUE(system->GetActor(0)->IsPaused());
    for (int i : {1, 2}) {
        CharacterActor* a = system->GetActor(i);
        EXPECT_FALSE(a->IsPaused()) << i;
        float p[3], d[3];
        a->GetAnimatedPosition(p);
        a->GetDirection(d);
        EXPECT_FLOAT_EQ(p[0], at->position[0]);
        // The animated position is in render coordinates and the locator in simulation
        // coordinates, hence the minus on z.
        EXPECT_FLOAT_EQ(p[2], -at->position[2]);
        EXPECT_FLOAT_EQ(d[2], -1.0f);
    }
    // The one-shot of 20 frames at 30 frames a second ends after 41 ticks; the stop runs once.
    for (int i = 0; i < 45; ++i) SimClock::Get().Tick();
    // The 45 ticks, 4 more than needed, are taken in by one update, which ends the sequence,
    // removes its actors and calls back.
    system->UpdateActors();
    EXPECT_FALSE(system->IsSequencePlaying());
    EXPECT_EQ(system->NumActors(), 0);
    EXPECT_EQ(gStops, 1);
    EXPECT_EQ(gStopArgument, 77);
    system->UpdateActors();
    EXPECT_EQ(gStops, 1);

    // The level ending during a sequence ends it without calling back.
    gSimRandomOkay = true;
    system->PlayArrestSequence(0, [](int32_t) { ++gStops; }, 0);
    gSimRandomOkay = false;
    ASSERT_TRUE(system->IsSequencePlaying());
    system->LevelDeInit();
    EXPECT_FALSE(system->IsSequencePlaying());
    EXPECT_EQ(system->NumActors(), 0);
    EXPECT_EQ(gStops, 1);
    levelManager()->LevelDeInit();
}

TEST_F(ActorDefTest, TheSimulationsRandomNumbersPickTheSequenceFileAndTheLocatorMustBeARotation) {
    // Files 1, 2 and 3 with as many actors.
    for (int k = 1; k <= 3; ++k) {
        // File k holds k actors, so the number of actors alone tells which file was read.
        std::string text = "[header]\nnumActors=" + std::to_string(k) + "\n";
        for (int a = 1; a <= k; ++a) text += "[actor" + std::to_string(a) + "]\nactorName=cop\nanimation=10101\n";
        Write("ACTORS/ActorDef/ArrestSeq" + std::to_string(k) + ".ini", text);
    }
    CharacterSystem* system = characterSystem();
    gSimRandomOkay = true;
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        Sim_SeedRandom(seed);
        const int expected = int(Sim_Random() % 3u) + 1;
        // The same seed is set twice: once to work out the expected file and once for the loader,
        // whose first draw must then be the same number. Another draw before the choice of the
        // file would break the match.
        Sim_SeedRandom(seed);
        system->LoadArrestActors();
        EXPECT_EQ(system->NumActors(), expected) << seed;
        system->FreeSequences();
        system->RemoveAllActors();
    }
    gSimRandomOkay = false;

    datakit::LevelSection level;
    datakit::LevelLocatorRec arrest;
    // A fourth component of 2 makes the quaternion's length at least 2, so it is not a unit
    // rotation.
    arrest.orientation[3] = 2.0f;
    level.locators[2].push_back(arrest);
    WriteLevelDat(datakit::GobSection(), level);
    levelManager()->LevelInit();
    gSimRandomOkay = true;
    system->PlayArrestSequence(0, [](int32_t) {}, 0);
    gSimRandomOkay = false;
    bool reported = false;
    for (const std::string& box : boxes) reported |= box.find("Arrest Locator quaternion not normalized!") != std::string::npos;
    EXPECT_TRUE(reported);
    system->LevelDeInit();
    levelManager()->LevelDeInit();
}

}  // namespace actordef_test
