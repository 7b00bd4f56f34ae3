/*
 * Drives the AIDebug page as a user would, by selecting rows, and checks the effect on the cop
 * dispatcher. The fixture sets up a race with one cop and one human, so a forced chase has exactly
 * one possible pair. The dispatcher is a shared instance with static overrides, so chases are
 * ended and levels closed between steps. The last test runs without any race and expects every
 * command to leave things unchanged.
 */
#include "source/utilities/debug_console/aidebug.h"

#include <gtest/gtest.h>

#include "source/game_objects/ai/aicoptestkit_test.h"
#include "source/game_objects/ai/aispikestrip.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/utilities/debug/ssassert.h"

namespace aidebug_test {

using aitest::PlacedCop;
using aitest::PlacedRacer;

// Asks for focus as well as the id, so that a title or spacer row sharing the id is not taken for
// the command.
cMenuItem* RowWithId(Menu& page, int id) {
    for (int i = 0; i < page.GetNumItems(); ++i)
        if (page.GetItem(i)->getId() == id && page.GetItem(i)->canHaveFocus()) return page.GetItem(i);
    return nullptr;
}

// A missing row is reported as a failure and gives -1, which differs from the 0 that the commands
// return.
int Select(AIDebug& page, int id) {
    cMenuItem* row = RowWithId(page, id);
    EXPECT_NE(row, nullptr) << id;
    return row ? page.itemSelected(row, 0) : -1;
}

// The police of a race: one idle computer cop and the local human as the only perp.
class AIDebugPoliceTest : public aitest::PoliceTest {
protected:
    AIDebugPoliceTest() : PoliceTest("aidebugpage") {}
    void SetUp() override {
        PoliceTest::SetUp();
        // The rules must be filled in before the race is created from them, and the race must
        // exist before the dispatcher's level starts.
        gameRules()->SetData(kNumPlayers, 1);
        gameRules()->SetData(kRaceType, 0);
        raceManager()->CreateRace();
        ASSERT_NE(raceManager()->GetRace(), nullptr);
        raceManager()->GetRace()->LevelInit();
        d->LevelInit();
        human = new PlacedRacer;
        human->type = AI::kPlayer;
        human->setEnabled(true);
        human->m_carIndex = 0;
        aiSystem()->setLocalHumanCar(0, human);
        AddCop();
    }
    void TearDown() override {
        // Takes the human out of the AI system before the level is closed, so the system no longer
        // points at this test's racer.
        aiSystem()->setLocalHumanCar(0, nullptr);
        d->LevelDeInit();
        raceManager()->LevelDeInit();
        PoliceTest::TearDown();
    }
    // The pursuit level of a human's chase under the override 3, which stands for two chases before.
    static int Level() {
        static const int kByDifficulty[3] = {2, 3, 4};
        const int difficulty = AI::CopDispatcher::RulesDifficulty();
        // Limits the difficulty to the table's range: -1 reads entry 0 and gives 2, while 5 reads
        // entry 2 and gives 4.
        return kByDifficulty[difficulty < 0 ? 0 : difficulty > 2 ? 2 : difficulty];
    }
    // Separate from SetUp because a test that closes and reopens the dispatcher's level has to add
    // a cop again.
    void AddCop() {
        cop = new PlacedCop;
        cop->setEnabled(true);
        cop->m_carIndex = 3;
        ASSERT_TRUE(d->addCop(cop));
    }

    AI::CopDispatcher* d = AI::CopDispatcher::instance();
    AIDebug page;
    PlacedRacer* human = nullptr;
    PlacedCop* cop = nullptr;
};

// Each command must store its own strategy and start one chase against the human. The second half
// shows that the overrides outlive the level.
TEST_F(AIDebugPoliceTest, RoadblockCommandsForceAChaseAndTheOverridesStay) {
    const struct {
        int id, strategy;
    } cases[] = {{AIDebug::kCopSpikeRoadblock, 2}, {AIDebug::kTwoCopRoadblock, 3}, {AIDebug::kTwoCopSpikeRoadblock, 4}};
    for (const auto& c : cases) {
        EXPECT_EQ(Select(page, c.id), 0);
        EXPECT_EQ(AI::CopDispatcher::ms_startPursuitLevel, 3);
        EXPECT_EQ(AI::CopDispatcher::ms_startPursuitStrategy, c.strategy);
        ASSERT_EQ(d->getNumActiveChases(), 1) << c.id;
        // The one active chase may sit in either of the first two slots, so the active one is
        // looked up.
        AI::Chase* chase = d->getChase(0)->isActive() ? d->getChase(0) : d->getChase(1);
        EXPECT_EQ(chase->getPerp(), human);
        EXPECT_EQ(int(chase->getPursuitLevel()), Level());
        // Ends the chase so that the next case starts from none and its count of 1 proves a new
        // one.
        EXPECT_EQ(Select(page, AIDebug::kEndChase), 0);
        EXPECT_EQ(d->getNumActiveChases(), 0);
    }

    // A later race: its first chase starts the same way, with no command pressed.
    Select(page, AIDebug::kTwoCopRoadblock);
    // Only the chase is ended here; the overrides stay, which is what the rest of the test relies
    // on.
    d->endAllChases();
    d->LevelDeInit();
    d->LevelInit();
    AddCop();
    // Joined directly, without the page, so the level can only come from the override left by the
    // earlier command.
    AI::Chase* later = d->joinChase(cop, human, 0);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(int(later->getPursuitLevel()), Level());
    EXPECT_EQ(AI::CopDispatcher::ms_startPursuitStrategy, 3);
    EXPECT_EQ(AI::CopDispatcher::ms_startPursuitLevel, 3);
}

TEST_F(AIDebugPoliceTest, ARoadblockCommandGoesThroughTheCopsOwnStart) {
    // The cop itself refuses a human who has finished: the dispatcher is never asked.
    human->setFinished(true);
    // Remembers how many joins were asked for, so that a refusal by the cop can be told from one
    // by the dispatcher: the count must not move.
    const int asked = joins.last().count;
    EXPECT_EQ(Select(page, AIDebug::kCopSpikeRoadblock), 0);
    EXPECT_EQ(d->getNumActiveChases(), 0);
    EXPECT_EQ(joins.last().count, asked);
    // The same command now goes through, which shows that the finished flag alone had stopped it.
    human->setFinished(false);
    Select(page, AIDebug::kCopSpikeRoadblock);
    EXPECT_EQ(joins.last().count, asked + 1);
    EXPECT_EQ(joins.last().cop, cop);
    EXPECT_EQ(d->getNumActiveChases(), 1);
}

TEST_F(AIDebugPoliceTest, TheChaseOfARoadblockCommandClaimsItsRoadblock) {
    // Supplies two roadblock cops and a spike strip, so the choice of a roadblock with cops only
    // comes from strategy 3 and not from a lack of parts.
    d->addRoadblockCop(new PlacedCop);
    d->addRoadblockCop(new PlacedCop);
    d->getSpikestrips().add(new AI::Spikestrip(nullptr));
    Select(page, AIDebug::kTwoCopRoadblock);
    ASSERT_EQ(d->getNumActiveChases(), 1);
    AI::Chase* chase = d->getChase(0)->isActive() ? d->getChase(0) : d->getChase(1);
    EXPECT_EQ(chase->getStrategy().roadblock, 1);  // two cops
    EXPECT_EQ(d->getRoadblockChase(), chase);
    EXPECT_FALSE(chase->getStrategy().helicopter);
}

TEST_F(AIDebugPoliceTest, FreezeStaysAndEndingWithoutAChaseChangesNothing) {
    EXPECT_FALSE(d->freezeCops());
    Select(page, AIDebug::kFreezeCops);
    // Selected twice on purpose: the command sets the freeze and does not toggle it, so the cops
    // stay frozen.
    Select(page, AIDebug::kFreezeCops);
    EXPECT_TRUE(d->freezeCops());

    // Ending chases when there are none must not look like a change, so the serial is compared
    // before and after.
    const int serial = d->getChaseSerial();
    EXPECT_EQ(Select(page, AIDebug::kEndChase), 0);
    EXPECT_EQ(Select(page, AIDebug::kArrestMe), 0);
    EXPECT_EQ(d->getNumActiveChases(), 0);
    EXPECT_EQ(d->getChaseSerial(), serial);
    // No roadblock command has run in this test, so the strategy override is still at its unset
    // value.
    EXPECT_EQ(AI::CopDispatcher::ms_startPursuitStrategy, -1);

    // The chased car wins: the chase closes in its favour.
    AI::Chase* chase = d->joinChase(cop, human, 0);
    ASSERT_NE(chase, nullptr);
    Select(page, AIDebug::kArrestMe);
    EXPECT_EQ(chase->getWinner(), AI::Chase::kPerpWins);
    EXPECT_FALSE(chase->isActive());
}

TEST(AIDebugPage, WithoutARaceEveryCommandDoesNothing) {
    // The test is about missing systems, so it can only run while none are up.
    if (systemManager()) GTEST_SKIP() << "systems are running";
    AIDebug page;
    // A title, a spacer and seven commands.
    ASSERT_EQ(page.GetNumItems(), 9);
    AI::gAIDebugCarIndex = 0;
    // A failed assert would store its expression text here, so a pointer that is still null
    // afterwards shows that no command ran into one.
    gAssertExpression = nullptr;
    // Relies on the ids being consecutive, from kNextCar = 1 to kArrestMe = 7.
    for (int id = AIDebug::kNextCar; id <= AIDebug::kArrestMe; ++id) EXPECT_EQ(Select(page, id), 0);
    EXPECT_EQ(gAssertExpression, nullptr);
    EXPECT_EQ(AI::gAIDebugCarIndex, 0);
    EXPECT_EQ(AI::CopDispatcher::ms_startPursuitLevel, -1);
    EXPECT_FALSE(AI::CopDispatcher::instance()->freezeCops());
}

}  // namespace aidebug_test
