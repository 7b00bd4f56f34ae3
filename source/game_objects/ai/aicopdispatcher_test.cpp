/*
 * Drives the one police dispatcher through small police scenes with placed cops and racers and
 * checks what it decides. One group of tests writes a chase definitions file, has the dispatcher
 * load it and reads the converted values back from the static fields of several AI classes. The
 * other group starts chases, by request or directly in a slot, and checks the level, strategy,
 * backups and roadblock they get. The dispatcher and those static fields are shared by all the
 * code here, so a test that loops must clear the previous round's chase and roadblock before it
 * starts the next.
 */
#include "source/game_objects/ai/aicopdispatcher.h"

#include <gtest/gtest.h>

#include <string>

#include "port/fs/path.h"
#include "source/game_objects/ai/aicoptestkit_test.h"
#include "source/game_objects/ai/aihelicoptermanager.h"
#include "source/game_objects/ai/aiperp.h"
#include "source/game_objects/ai/aispikestrip.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/system_init/argmanager.h"
#include "tools/datakit/lib/aidata.h"
#include "tools/datakit/lib/io.h"

namespace aicopdispatcher_test {

using aitest::PlacedCop;
using aitest::PlacedRacer;

// The base fixture is constructed before the member that fetches the dispatcher, so instance()
// runs only after the base constructor has done its work.
class DispatcherTest : public aitest::PoliceTest {
protected:
    DispatcherTest() : PoliceTest("aicopdispatcher") {}
    // Writes the sections as the definitions file that the next LoadChaseDefs reads. ASSERT_TRUE
    // leaves only this helper when the write fails; the calling test goes on.
    void WriteDefs(const std::vector<datakit::IniSection>& doc) {
        const std::string text = datakit::WriteIniText(doc);
        const std::string path =
            Fs_MapPath((std::string(systemManager()->GetPathSystem()->GetPath(14)) + "AIChaseDefs.ini").c_str());
        std::string error;
        ASSERT_TRUE(datakit::WriteFile(path, text.data(), text.size(), &error)) << error;
        // Drops cached ini contents, so a test that loads more than once gets the text just
        // written and not an earlier reading.
        IniCache_Flush();
    }
    // The demo file with the keys replaced.
    static std::vector<datakit::IniSection> Defs(const std::vector<std::pair<std::string, std::string>>& values) {
        // Replaces values only in keys the demo file already has, in whichever section they stand.
        // A name that matches no key changes nothing and reports nothing, so a misspelled key
        // shows up only as an unchanged value.
        std::vector<datakit::IniSection> doc = datakit::DemoAIChaseDefs();
        for (const auto& v : values)
            for (datakit::IniSection& s : doc)
                for (auto& k : s.keys)
                    if (k.first == v.first) k.second = v.second;
        return doc;
    }
    // Two roadblock cops and a spike strip, enough for any roadblock.
    void AddRoadblockParts() {
        d->addRoadblockCop(new PlacedCop);
        d->addRoadblockCop(new PlacedCop);
        d->getSpikestrips().add(new AI::Spikestrip(nullptr));
    }
    // A fresh dispatcher, with or without roadblock parts, and one patrol cop that starts a chase
    // of a human perp at the level; *lead gets the chase's cop.
    AI::Chase* StartHumanChase(int level, bool roadblocksFree, PlacedCop** lead) {
        // The dispatcher is reset first so that parts added in an earlier round cannot make a
        // roadblock possible when the caller wants none.
        d->LevelDeInit();
        d->setRoadblockChase(nullptr);
        if (roadblocksFree) AddRoadblockParts();
        // This cop is a spare that a strategy may call as backup. The cop that starts the chase is
        // a different one and is not added to the dispatcher.
        d->addCop(new PlacedCop);
        PlacedCop* cop = new PlacedCop;
        PlacedRacer* human = new PlacedRacer;
        human->type = AI::kPlayer;
        AI::Chase* chase = d->getChase(0);
        // Starting the slot directly, without joinChase, lets the caller fix the level. No
        // strategy has been chosen yet: the caller runs configurePursuitLevel, and afterwards ends
        // the chase.
        chase->start(cop, human, level);
        *lead = cop;
        return chase;
    }
    AI::CopDispatcher* d = AI::CopDispatcher::instance();
};

// Most times are held in ticks, 60 to the second: 300 is 5 seconds and 1800 is 30. Pursuit
// durations and the immunity before the finish stay in seconds. The spawn delay is a parameter
// because the demo file sets its own.
void ExpectDefaults(const AI::CopDispatcher* d, int32_t spawnDelay = 1800) {
    EXPECT_EQ(AI::gCopSecondsBetweenTacticCalls, 300);
    EXPECT_EQ(AI::CopBase::ms_copMeterThreshold, 50);
    EXPECT_FLOAT_EQ(AI::AIPerp::ms_perpEvadeRoadblock, 0.5f);
    EXPECT_EQ(AI::gInitialSpawnDelay, spawnDelay);
    // Levels run from 1 to 5 and index the array directly, so entry 0 is only a filler and the
    // loop skips it.
    const int durations[6] = {0, 30, 30, 45, 45, 45};
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(AI::Chase::ms_pursuitDurations[i], durations[i]) << i;
    EXPECT_EQ(AI::CopDispatcher::ms_playerBustResetCopDist, 10.0f);
    EXPECT_EQ(AI::CopDispatcher::ms_playerBustResetSpikeDist, 30.0f);
    EXPECT_EQ(AI::gCopBoredomThreshold, 360);
    EXPECT_EQ(AI::CopBase::ms_copSpawnDistanceThreshold, 350.0f);
    EXPECT_EQ(AI::AICop::ms_secondsImmunityBeforeFinish, 20);
    // Here -1 means that nothing is forced. Zero would not do, since it is a start level with an
    // effect of its own.
    EXPECT_EQ(AI::CopDispatcher::ms_startPursuitLevel, -1);
    EXPECT_EQ(AI::CopDispatcher::ms_startPursuitStrategy, -1);
    EXPECT_FALSE(d->freezeCops());
    EXPECT_EQ(AI::Spikestrip::ms_sizeScale, 1.0f);
    EXPECT_FLOAT_EQ(AI::CopDispatcher::ms_fudgeSpacing, 0.2f);
    EXPECT_EQ(AI::gSecondsMinBackupWait, 600);
    EXPECT_EQ(AI::gSecondsMaxBackupWait, 900);
    // 7.5 seconds: delays need not be whole seconds, only whole ticks.
    EXPECT_EQ(AI::gHelicopterActivationDelay, 450);
    EXPECT_EQ(AI::gHelicopterMaxFlightTime, 3600);
    EXPECT_FLOAT_EQ(AI::HelicopterManager::ms_bladeRotationIncrement, 3.8f);
    EXPECT_EQ(AI::HelicopterManager::ms_projectileDropHeight, 25.0f);
    EXPECT_EQ(AI::gHelicopterProjectileDropFreqMin, 180);
    EXPECT_EQ(AI::gHelicopterProjectileDropFreqMax, 600);
    EXPECT_EQ(AI::gHelicopterPatternWaitMin, 300);
    EXPECT_EQ(AI::gHelicopterPatternWaitMax, 300);
    EXPECT_EQ(AI::HelicopterManager::ms_projectileMass, 250.0f);
    EXPECT_FLOAT_EQ(AI::HelicopterManager::ms_projectileElasticity, 1.5f);
    EXPECT_EQ(AI::gHelicopterProjectileLifetime, 600);
    EXPECT_EQ(AI::AICop::ms_minAICopStunPeriod, 1);
    EXPECT_EQ(AI::gMaxAICopStunPeriod, 300);
    EXPECT_TRUE(AI::AICop::ms_copCanBeStunned);
}

TEST_F(DispatcherTest, WithoutTheFileEveryValueIsItsDefault) {
    d->LoadChaseDefs();
    ExpectDefaults(d);
    // The demo file says the same, but for its first cop, placed before the short demo race starts.
    WriteDefs(datakit::DemoAIChaseDefs());
    d->LoadChaseDefs();
    // 180 ticks are the 3 seconds of the demo file, against 30 seconds without a file.
    ExpectDefaults(d, 180);
    // This limit is kept by the game rules, not by the AI classes, so the load has to pass it on.
    EXPECT_EQ(gameRules()->GetSingleRaceSupportMax(), 3);
}

TEST_F(DispatcherTest, EveryKeyIsReadAndConverted) {
    // Difficulty 1 selects the medium keys. It must be set before the load, which picks the keys
    // by it.
    gameRules()->SetData(kOppSkill, 1);
    WriteDefs(Defs({{"copSecondsBetweenTacticCalls", "2.51"},
                    {"mediumCopMeterThreshold", "70"},
                    {"hardCopMeterThreshold", "90"},
                    {"mediumPerpEvadeRoadblock", "25"},
                    {"initialSpawnDelay", "12"},
                    {"pursuitLevel_1_Duration", "11"},
                    {"pursuitLevel_5_Duration", "55"},
                    {"playerBustResetCopDist", "12.5"},
                    {"playerBustResetSpikeDist", "0"},
                    {"copBoredomThreshold", "9"},
                    {"copSpawnDistanceThreshold", "200.0"},
                    {"SingleRaceSupportMax", "7"},
                    {"SecondsImmunityBeforeFinish", "4"},
                    {"startPursuitLevel", "2"},
                    {"freezeCops", "1"},
                    {"spikestripSize", "1.5"},
                    {"secondsMinBackupWait", "3"},
                    {"secondsMaxBackupWait", "4"},
                    {"helicopterActivationDelay", "2.5"},
                    {"helicopterMaxFlightTime", "20"},
                    {"helicopterProjectileDropFreqMin", "0.5"},
                    {"helicopterPatternWaitMax", "8"},
                    {"helicopterProjectileLifetime", "1.99"},
                    {"minAICopStunPeriod", "2"},
                    {"maxAICopStunPeriod", "7"},
                    {"copCanBeStunned", "0"}}));
    d->LoadChaseDefs();
    EXPECT_EQ(AI::gCopSecondsBetweenTacticCalls, 150);  // 150.6 truncated
    EXPECT_EQ(AI::CopBase::ms_copMeterThreshold, 70);   // the medium key only
    // The file gives a percentage and the field holds a fraction: 25 becomes 0.25.
    EXPECT_FLOAT_EQ(AI::AIPerp::ms_perpEvadeRoadblock, 0.25f);
    EXPECT_EQ(AI::gInitialSpawnDelay, 720);
    // Durations are taken over unscaled, so 11 stays 11 and does not become 660 ticks.
    EXPECT_EQ(AI::Chase::ms_pursuitDurations[1], 11);
    EXPECT_EQ(AI::Chase::ms_pursuitDurations[5], 55);
    EXPECT_EQ(AI::CopDispatcher::ms_playerBustResetCopDist, 12.5f);
    EXPECT_EQ(AI::CopDispatcher::ms_playerBustResetSpikeDist, 30.0f);  // zero keeps the default
    EXPECT_EQ(AI::gCopBoredomThreshold, 540);
    EXPECT_EQ(AI::CopBase::ms_copSpawnDistanceThreshold, 200.0f);
    EXPECT_EQ(gameRules()->GetSingleRaceSupportMax(), 7);
    EXPECT_EQ(AI::AICop::ms_secondsImmunityBeforeFinish, 4);
    EXPECT_EQ(AI::CopDispatcher::ms_startPursuitLevel, 2);
    EXPECT_TRUE(d->freezeCops());
    EXPECT_EQ(AI::Spikestrip::ms_sizeScale, 1.5f);
    EXPECT_EQ(AI::gSecondsMinBackupWait, 180);
    EXPECT_EQ(AI::gSecondsMaxBackupWait, 240);
    EXPECT_EQ(AI::gHelicopterActivationDelay, 150);
    EXPECT_EQ(AI::gHelicopterMaxFlightTime, 1200);
    // The scaling comes before the cut to a whole number: 0.5 times 60 is 30, where cutting first
    // would give 0.
    EXPECT_EQ(AI::gHelicopterProjectileDropFreqMin, 30);
    EXPECT_EQ(AI::gHelicopterPatternWaitMax, 480);
    // 1.99 times 60 is 119.4, and the fraction is dropped.
    EXPECT_EQ(AI::gHelicopterProjectileLifetime, 119);
    // The stun minimum is given in seconds like the maximum, so 2 becomes 120 ticks. Its default
    // of 1 is a single tick.
    EXPECT_EQ(AI::AICop::ms_minAICopStunPeriod, 120);
    EXPECT_EQ(AI::gMaxAICopStunPeriod, 420);
    EXPECT_FALSE(AI::AICop::ms_copCanBeStunned);
}

TEST_F(DispatcherTest, OddValuesAreMadeSafe) {
    WriteDefs(Defs({{"playerBustResetCopDist", "0"},
                    {"minAICopStunPeriod", "0"},
                    {"secondsMinBackupWait", "20"},
                    {"secondsMaxBackupWait", "5"},
                    {"helicopterProjectileDropFreqMin", "9"},
                    {"helicopterProjectileDropFreqMax", "-1"},
                    {"helicopterPatternWaitMin", "6"},
                    {"helicopterPatternWaitMax", "2"},
                    {"initialSpawnDelay", "99999999"}}));
    d->LoadChaseDefs();
    // A zero distance counts as not given, so the default of 10 stays.
    EXPECT_EQ(AI::CopDispatcher::ms_playerBustResetCopDist, 10.0f);
    // Zero seconds would be zero ticks; the minimum is held at one tick.
    EXPECT_EQ(AI::AICop::ms_minAICopStunPeriod, 1);
    // A maximum below its minimum is raised to it: every draw range holds at least one value.
    EXPECT_EQ(AI::gSecondsMaxBackupWait, 1200);
    // The minimum is 9 times 60, or 540 ticks, and the negative maximum is lifted to it.
    EXPECT_EQ(AI::gHelicopterProjectileDropFreqMax, 540);
    EXPECT_EQ(AI::gHelicopterPatternWaitMax, 360);
    // 99999999 times 60 is about 6 billion, beyond the 32-bit range, so the result stops at the
    // largest value and does not wrap to a negative delay.
    EXPECT_EQ(AI::gInitialSpawnDelay, INT32_MAX);
    PlacedCop* cop = new PlacedCop;
    PlacedRacer* perp = new PlacedRacer;
    // A chase of the test's own, outside the dispatcher's slots. With both wait limits at 1200 the
    // draw has one possible result, so the exact value can be checked.
    AI::Chase chase;
    chase.start(cop, perp, 1);
    EXPECT_EQ(chase.getBackupWait(), 1200);
    chase.end();
}

TEST_F(DispatcherTest, ADifficultyOutOfRangeReadsNoDifficultyKey) {
    // Valid difficulties are 0 to 2. With 3 the load raises an assertion but carries on, and the
    // hard key's 90 is not taken.
    gameRules()->SetData(kOppSkill, 3);
    WriteDefs(Defs({{"hardCopMeterThreshold", "90"}}));
    d->LoadChaseDefs();
    EXPECT_TRUE(Asserted("Invalid difficulty"));
    EXPECT_EQ(AI::CopBase::ms_copMeterThreshold, 50);
}

TEST_F(DispatcherTest, TheStartLevelTable) {
    PlacedRacer* human = new PlacedRacer;
    human->type = AI::kPlayer;
    // Rows are the difficulty, columns the number of chases before this one. From four chases on
    // the last column applies: at difficulty 1, five earlier chases give level 4.
    const int table[3][5] = {{1, 1, 2, 2, 3}, {2, 2, 3, 3, 4}, {3, 4, 4, 5, 5}};
    for (int difficulty = 0; difficulty < 3; ++difficulty)
        for (int chases = 0; chases <= 5; ++chases)
            EXPECT_EQ(AI::CopDispatcher::startPursuitLevel(human, chases, difficulty),
                      table[difficulty][chases < 4 ? chases : 4])
                << difficulty << " " << chases;
    // startPursuitLevel stands in for the count; 0 wraps to the largest count.
    AI::CopDispatcher::ms_startPursuitLevel = 3;
    EXPECT_EQ(AI::CopDispatcher::startPursuitLevel(human, 0, 1), 3);
    AI::CopDispatcher::ms_startPursuitLevel = 0;
    // The wrapped count lands in the last column, which holds 3, 4 and 5 for the three
    // difficulties.
    for (int difficulty = 0; difficulty < 3; ++difficulty)
        EXPECT_EQ(AI::CopDispatcher::startPursuitLevel(human, 0, difficulty), 3 + difficulty);
    // A computer racer always starts at 1.
    PlacedRacer* racer = new PlacedRacer;
    // A human with the same four chases at difficulty 2 would start at 5.
    EXPECT_EQ(AI::CopDispatcher::startPursuitLevel(racer, 4, 2), 1);
}

TEST_F(DispatcherTest, AComputerRacerGetsTheFirstLevelOnly) {
    // At the highest difficulty a human would start at level 3 or above, so a level of 1 below
    // comes from the perp being a computer racer.
    gameRules()->SetData(kOppSkill, 2);
    PlacedCop* spare = new PlacedCop;
    // With a spare cop on hand, a chase without backups is the strategy's choice and not a
    // shortage of cops.
    d->addCop(spare);
    // The strategy is drawn at random, so many rounds are needed to meet its different outcomes.
    for (int i = 0; i < 30; ++i) {
        PlacedCop* cop = new PlacedCop;
        PlacedRacer* racer = new PlacedRacer;
        AI::Chase* chase = d->joinChase(cop, racer, 0);
        ASSERT_NE(chase, nullptr);
        EXPECT_EQ(chase->getPursuitLevel(), 1u);
        const AI::PursuitStrategy& s = chase->getStrategy();
        EXPECT_LT(s.strategy, 3);
        EXPECT_EQ(cop->getPursuitTactic(), s.strategy == 2 ? AI::kTacticBasic : AI::kTacticContentToPursue);
        EXPECT_EQ(s.backups, 0);
        EXPECT_EQ(s.roadblock, -1);
        EXPECT_FALSE(s.helicopter);
        EXPECT_EQ(chase->getNumCops(), 1);
        EXPECT_TRUE(chase->getSupportCalled());  // nothing to escalate to
        // A second computer racer may not be chased meanwhile.
        EXPECT_EQ(d->joinChase(new PlacedCop, new PlacedRacer, 0), nullptr);
        chase->end();
        // The flag has to be down before the next round, or joinChase would refuse the next racer.
        d->m_AIRacerIsInChase = false;
    }
}

TEST_F(DispatcherTest, HelicoptersOnlyFromLevelThree) {
    ArgManager::SetFlag(ARG_HELICOPTERSONLY, 1);
    for (int level = 3; level <= 5; ++level) {
        PlacedCop* spare = new PlacedCop;
        // Each level starts over with exactly one spare cop, which the count of chase cops below
        // relies on.
        d->LevelDeInit();
        d->addCop(spare);
        PlacedCop* cop = new PlacedCop;
        PlacedRacer* human = new PlacedRacer;
        human->type = AI::kPlayer;
        AI::Chase* chase = d->getChase(0);
        chase->start(cop, human, level);
        d->configurePursuitLevel(chase, cop);
        EXPECT_TRUE(chase->getStrategy().helicopter) << level;
        EXPECT_EQ(chase->getStrategy().roadblock, -1) << level;
        EXPECT_EQ(cop->getPursuitTactic(), AI::kTacticBasic);
        // At level 3 the lead cop is alone with the helicopter; at levels 4 and 5 the spare joins
        // as a backup.
        EXPECT_EQ(chase->getNumCops(), level == 3 ? 1 : 2) << level;
        chase->end();
    }
}

TEST_F(DispatcherTest, ARoadblockThatCannotBeServedFallsBackToTheHelicopter) {
    for (int level = 3; level <= 5; ++level) {
        bool sawRoadblock = false;
        for (int i = 0; i < 60; ++i) {
            // Rounds 0 and 1 share a seed, as do 2 and 3, so 30 seeds per level each run once
            // without roadblock parts and once with them.
            Sim_SeedRandom(uint32_t(1000 * level + i / 2));  // each seed with and without roadblocks
            const bool roadblocksFree = i % 2 == 1;
            PlacedCop* cop = nullptr;
            AI::Chase* chase = StartHumanChase(level, roadblocksFree, &cop);
            EXPECT_EQ(d->canCallRoadblock(chase), roadblocksFree);
            d->configurePursuitLevel(chase, cop);
            const AI::PursuitStrategy& s = chase->getStrategy();
            // The same strategy number means different things by level: the roadblock is 1 at
            // levels 3 and 5 but 2 at level 4, and the helicopter is 2, 3 and 0 at levels 3, 4 and
            // 5.
            const int roadblockStrategy = level == 4 ? 2 : 1;
            const int helicopterStrategy = level == 3 ? 2 : level == 4 ? 3 : 0;
            if (s.roadblock != -1) {
                sawRoadblock = true;
                EXPECT_TRUE(roadblocksFree);
                EXPECT_EQ(s.strategy, roadblockStrategy);
                EXPECT_LE(s.roadblock, 2);
                EXPECT_EQ(d->getRoadblockChase(), chase);
            } else {
                EXPECT_NE(s.strategy, roadblockStrategy);
                // The helicopter flag must agree with the strategy number both ways. A level 3
                // draw of 1 without parts, for example, has to end as strategy 2 with the
                // helicopter set.
                EXPECT_EQ(s.helicopter, s.strategy == helicopterStrategy) << level << " " << s.strategy;
            }
            d->setRoadblockChase(nullptr);
            chase->end();
        }
        // Without this check the test would pass even if no seed ever drew a roadblock, leaving
        // the first branch untried.
        EXPECT_TRUE(sawRoadblock) << level;
    }
}

// The debug page's roadblock commands set start level 3 and start strategies 2, 3 and 4: a human
// perp's chase then gets that roadblock at whatever level the difficulty makes of it, and falls
// back like a drawn roadblock when none is free.
TEST_F(DispatcherTest, AStartStrategyForcesItsRoadblock) {
    AI::CopDispatcher::ms_startPursuitLevel = 3;
    for (int strategy = 2; strategy <= 4; ++strategy) {
        AI::CopDispatcher::ms_startPursuitStrategy = strategy;
        // The level is handed straight to the chase, so the start level set above does not decide
        // it and every level from 2 to 5 can be tried.
        for (int level = 2; level <= 5; ++level)
            for (int seed = 0; seed < 6; ++seed) {
                Sim_SeedRandom(uint32_t(100 * level + seed));
                const bool roadblocksFree = seed % 2 == 0;
                PlacedCop* cop = nullptr;
                AI::Chase* chase = StartHumanChase(level, roadblocksFree, &cop);
                d->configurePursuitLevel(chase, cop);
                const AI::PursuitStrategy& s = chase->getStrategy();
                const std::string where = std::to_string(strategy) + " at level " + std::to_string(level);
                if (roadblocksFree) {
                    // Start strategies 2, 3 and 4 map to roadblock kinds 0, 1 and 2.
                    EXPECT_EQ(s.roadblock, strategy - 2) << where;
                    EXPECT_EQ(d->getRoadblockChase(), chase) << where;
                    EXPECT_EQ(s.backups, 0) << where;
                    EXPECT_FALSE(s.helicopter) << where;
                } else {
                    EXPECT_EQ(s.roadblock, -1) << where;
                    EXPECT_EQ(d->getRoadblockChase(), nullptr) << where;
                    // Levels 3 to 5 fall back to the helicopter.
                    EXPECT_EQ(s.helicopter, level >= 3) << where;
                }
                d->setRoadblockChase(nullptr);
                chase->end();
            }
    }
    // A computer racer is not forced.
    d->LevelDeInit();
    // The start strategy is still 4 from the loop's last pass and the parts for a roadblock are
    // present, so only the kind of perp can keep the roadblock away.
    AddRoadblockParts();
    PlacedCop* cop = new PlacedCop;
    AI::Chase* chase = d->getChase(0);
    chase->start(cop, new PlacedRacer, 1);
    d->configurePursuitLevel(chase, cop);
    EXPECT_EQ(chase->getStrategy().roadblock, -1);
    EXPECT_EQ(d->getRoadblockChase(), nullptr);
    chase->end();
}

TEST_F(DispatcherTest, AnotherChasesRoadblockBlocksTheNext) {
    d->addRoadblockCop(new PlacedCop);
    d->addRoadblockCop(new PlacedCop);
    d->getSpikestrips().add(new AI::Spikestrip(nullptr));
    AI::Chase* first = d->getChase(0);
    AI::Chase* second = d->getChase(1);
    first->start(new PlacedCop, new PlacedRacer, 3);
    EXPECT_TRUE(d->canCallRoadblock(second));
    // Either sign of a roadblock elsewhere is enough to refuse a new one: first the other chase's
    // strategy alone, then, with that cleared, the dispatcher's roadblock chase alone.
    first->getStrategy().roadblock = 1;
    EXPECT_FALSE(d->canCallRoadblock(second));
    first->getStrategy().roadblock = -1;
    d->setRoadblockChase(first);
    EXPECT_FALSE(d->canCallRoadblock(second));
}

TEST_F(DispatcherTest, TwoChasesAtMost) {
    PlacedRacer* a = new PlacedRacer;
    PlacedRacer* b = new PlacedRacer;
    PlacedRacer* c = new PlacedRacer;
    // All three are human, because a second computer racer would be refused for its kind even with
    // a slot free.
    for (PlacedRacer* r : {a, b, c}) r->type = AI::kPlayer;
    EXPECT_NE(d->joinChase(new PlacedCop, a, 0), nullptr);
    EXPECT_NE(d->joinChase(new PlacedCop, b, 1), nullptr);
    EXPECT_EQ(d->joinChase(new PlacedCop, c, 0), nullptr);
    // The slots fill in order and each new chase takes the next serial number.
    EXPECT_EQ(d->getChase(0)->GetBustMeter()->getSerial() + 1, d->getChase(1)->GetBustMeter()->getSerial());
    // The refused third request is still seen, since the watcher is told of a request whatever its
    // outcome.
    EXPECT_EQ(joins.last().perp, c);
}

}  // namespace aicopdispatcher_test
