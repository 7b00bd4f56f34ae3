/*
 * Checks the reward queries by the amount returned and by the assert text raised, since a bad
 * argument is expected to be reported and still give a usable value. The game rules are changed
 * through SetData between calls, because lap and medal rewards depend on the rules at the moment
 * of the query.
 */
#include "source/sim/race/rewardsmanager.h"

#include <gtest/gtest.h>

#include "source/sim/gob_manager/leveltestkit_test.h"
#include "source/sim/race/gamerules.h"

namespace rewardsmanager_test {

class RewardsTest : public leveltest::LevelTest {};

TEST_F(RewardsTest, PlacePointsCheckTheirArguments) {
    RewardsManager rewards;
    // A null assertText means that the call must raise no assert at all.
    struct Case {
        int place, difficulty, expected;
        const char* assertText;
    };
    const Case cases[] = {
        {0, 5, 2000, "difficulty<=kAdvanced"},
        {24, 0, 0, "zeroBasedPlace< sizeof(placePoints[0])/sizeof(placePoints[0][0])"},
        {-2, 0, 0, "zeroBasedPlace< sizeof(placePoints[0])/sizeof(placePoints[0][0])"},
        {30, 0, 0, nullptr},
        {130, 0, 0, "zeroBasedPlace<RR_MAX"},
        {7, 0, 10, nullptr},
        {6, 1, 0, nullptr},
        {8, 0, 0, nullptr},  // places past the eighth pay nothing
        {23, 2, 0, nullptr},
        {3, 2, 600, nullptr},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that an assert from the previous case cannot satisfy this one.
        boxes.clear();
        EXPECT_EQ(rewards.GetPlacePoints(c.place, c.difficulty), c.expected) << c.place << " " << c.difficulty;
        EXPECT_EQ(boxes.size(), c.assertText ? 1u : 0u) << c.place;
        if (c.assertText) {
            EXPECT_TRUE(BoxSays(c.assertText)) << c.assertText;
        }
    }
}

TEST_F(RewardsTest, EludeArrestAndLapRewards) {
    RewardsManager rewards;
    // Intensity 12 is read as 8 and, below, 0 as 1: the two ends of a row.
    EXPECT_EQ(rewards.GetEludeReward(12, 1), 600);
    EXPECT_EQ(rewards.GetEludeReward(0, 0), 100);
    EXPECT_EQ(rewards.GetEludeReward(8, 2), 1200);
    EXPECT_EQ(rewards.GetArrestReward(1), 75);
    gameRules()->SetData(kNumOpps, 0);
    gameRules()->SetData(kNumPlayers, 0);
    EXPECT_EQ(rewards.GetLapBonus(2), 0);
    gameRules()->SetData(kNumPlayers, 1);
    EXPECT_EQ(rewards.GetLapBonus(2), 100);
}

TEST_F(RewardsTest, MedalsPayInCareersOnly) {
    RewardsManager rewards;
    const int32_t medals[3] = {1000, 2500, 6000};
    rewards.SetMedalRewards(medals);
    gameRules()->SetData(kGameMode, 1);
    EXPECT_EQ(rewards.GetMedalReward(2), 0);
    EXPECT_EQ(rewards.GetMedalUpgrade(0, 2), 0);
    gameRules()->SetData(kGameMode, 2);
    EXPECT_EQ(rewards.GetMedalReward(1), 2500);
    EXPECT_EQ(rewards.GetMedalUpgrade(2, 1), 0);
    EXPECT_EQ(rewards.GetMedalUpgrade(0, 2), 5000);
    boxes.clear();
    // Medal 4 is reported and then held at 2, so it pays the gold amount.
    EXPECT_EQ(rewards.GetMedalReward(4), 6000);
    EXPECT_TRUE(BoxSays("medal<=kMedalGold"));
}

}  // namespace rewardsmanager_test
