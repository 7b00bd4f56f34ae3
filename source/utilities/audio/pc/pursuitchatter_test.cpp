/*
 * Exercises the radio decisions of a chase by stepping its elapsed ticks and listing which report
 * kinds come out. The fixture replaces the random draw with a scripted one and hooks the call
 * trace, so each Speech::PoliceRadio note lands in events as its integer argument. Tests shape
 * chase and state, run the ticks, then compare events. A test that starts a second scenario resets
 * state and clears events first, since both carry over between runs.
 */
#include "source/utilities/audio/pc/pursuitchatter.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "source/sim/gob_manager/leveltestkit_test.h"
#include "source/utilities/audio/speech.h"
#include "source/utilities/audio/speechtestkit_test.h"
#include "source/utilities/debug/calltrace.h"

namespace pursuitchatter_test {

int gNextRandom = 0;
// The modulo keeps the scripted value inside the asked range: 899 comes back as 899 for a range of
// 900 but as 99 for a range of 100.
int ScriptedRandom(int range) { return gNextRandom % range; }

class PursuitChatterTest : public leveltest::LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        PursuitChatter_SetRandom(ScriptedRandom);
        gNextRandom = 0;
        gSpeechPlaying = 0;
        // The hook captures this fixture, so TearDown has to clear it before the object goes away.
        CallTrace_SetHook([this](const char* name, int argument) {
            if (std::string(name) == "Speech::PoliceRadio") events.push_back(argument);
        });
        chase = PursuitChatterChase{};
        chase.openingDelay = 100;
        chase.numCops = 1;
        chase.bustFraction = 0.5f;
        chase.copDistance = 20.0f;
        chase.perpBodyValue = 1.0f;
        chase.perpIsLocalPlayer0 = true;
        chase.numHumanPlayers = 1;
    }
    void TearDown() override {
        CallTrace_SetHook({});
        PursuitChatter_SetRandom(nullptr);
        LevelTest::TearDown();
    }
    // The chase holds metres per second, so 60 mph is stored as about 26.8.
    void Mph(float mph) { chase.perpSpeed = mph / 2.23699f; }
    // Updates once per tick from `from` to `to`, both included.
    void Run(int from, int to) {
        for (int t = from; t <= to; ++t) {
            chase.elapsed = t;
            PursuitChatter_Update(&state, chase);
        }
    }
    PursuitChatterChase chase;
    PursuitChatterState state;
    std::vector<int> events;
    RadioRequests radio;
};

TEST_F(PursuitChatterTest, BelowTheBustThresholdOnlyTheOpeningLineComes) {
    // Ready flag, low body value and 90 mph are all set as well, so silence after the opening line
    // is down to the bust meter.
    chase.bustFraction = 0.14f;
    chase.targetValid = true;
    chase.targetKind = 1;
    state.ready = true;
    chase.perpBodyValue = 0.2f;
    Mph(90.0f);
    Run(0, 5000);
    EXPECT_EQ(events, (std::vector<int>{21}));

    // Kinds 0 and 2 say 21 for random values below 41, else 28; the second flag the location line.
    for (auto [kind, random, event] : std::vector<std::tuple<int, int, int>>{{0, 40, 21}, {2, 41, 28}}) {
        state = PursuitChatterState{};
        events.clear();
        chase.targetKind = kind;
        gNextRandom = random;
        Run(0, 60);
        EXPECT_EQ(events, (std::vector<int>{event})) << kind;
    }
    state = PursuitChatterState{};
    events.clear();
    chase.targetValid = false;
    chase.targetSecond = true;
    Run(0, 60);
    EXPECT_EQ(events, (std::vector<int>{0}));
    EXPECT_EQ(0, radio.last().n);
}

TEST_F(PursuitChatterTest, FastChaseLinesNeedSixtyMphAndComeAfterTheTimer) {
    Mph(59.0f);
    Run(0, 20000);
    EXPECT_TRUE(events.empty());

    // The expected limit is 900 plus the draw, counted from tick 11. A draw of 0 is silent through
    // tick 911 and speaks at 912; a draw of 899 is silent through 1810 and speaks at 1811.
    for (int random : {0, 899}) {
        state = PursuitChatterState{};
        events.clear();
        Mph(60.0f);
        gNextRandom = random;
        Run(0, 11);  // the timer starts at tick 11
        Run(12, 11 + 900 + random);
        EXPECT_TRUE(events.empty()) << random;
        Run(12 + 900 + random, 12 + 900 + random);
        EXPECT_EQ(events.size(), 1u) << random;
    }
}

TEST_F(PursuitChatterTest, TheBackupChanceFollowsTheCount) {
    Mph(80.0f);
    state.count = 4;
    int tens = 0, twentyThrees = 0;
    std::vector<int> tenValues;
    for (int random = 0; random < 100; ++random) {
        // The timer is rearmed for each draw, so 901 elapsed ticks always exceed the limit of 900.
        state.fastStart = 11;
        state.fastLimit = 900;
        events.clear();
        gNextRandom = random;
        chase.elapsed = 11 + 901;
        PursuitChatter_Update(&state, chase);
        ASSERT_EQ(events.size(), 1u);
        if (events[0] == 10) {
            ++tens;
            tenValues.push_back(random);
        }
        twentyThrees += events[0] == 23;
    }
    EXPECT_EQ(19, tens);
    EXPECT_EQ(81, twentyThrees);
    // Together with the tallies this pins the split at a count of 4: draws 0 to 80 give 23 and
    // draws 81 to 99 give 10.
    EXPECT_EQ(81, tenValues.front());
}

TEST_F(PursuitChatterTest, ThePeriodicLineAndTheSpeedLine) {
    gNextRandom = 100;
    // The timer starts at 0 with a limit of 300 + 100 and fires once it has run longer.
    for (int t = 0; t <= 400; ++t) {
        chase.elapsed = t;
        PursuitChatter_Periodic(&state, chase);
    }
    EXPECT_TRUE(events.empty());
    chase.elapsed = 401;
    PursuitChatter_Periodic(&state, chase);
    EXPECT_EQ(events, (std::vector<int>{16}));

    events.clear();
    state = PursuitChatterState{};
    // The opening line is marked as said so that it cannot add an event of its own.
    state.openingSaid = true;
    state.ready = true;
    Mph(15.0f);
    Run(20, 30);
    EXPECT_TRUE(events.empty());
    Mph(16.0f);
    // Ten updates above the threshold must still yield a single event.
    Run(31, 40);
    EXPECT_EQ(events, (std::vector<int>{20}));
}

}  // namespace pursuitchatter_test
