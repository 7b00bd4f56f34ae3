#include "source/sim/network/netgame.h"

#include <gtest/gtest.h>

#include <string>

#include "source/game_objects/ai/aicartestkit_test.h"
#include "source/sim/network/client.h"
#include "source/sim/race/gamerules.h"

namespace {

class NetPlayerTableTest : public aitest::SystemsTest {
protected:
    NetPlayerTableTest() : SystemsTest("netplayers") {}
};

TEST_F(NetPlayerTableTest, JoinsRenameKnownPlayersAndNamesAreCut) {
    NetGame* net = netgame();
    CarSlot slot;
    slot.mVehicleId = 4;
    net->OnPlayerJoined(7, "Ann", 1);
    net->OnRacerUpdate(7, 2, CLIENT_STATE_RACER, slot);
    net->OnPlayerJoined(7, "A name far longer than the table keeps", 5);  // the same client again
    ASSERT_NE(net->GetPlayerName(7), nullptr);
    EXPECT_EQ(std::string(net->GetPlayerName(7)), std::string("A name far longer than the table keeps").substr(0, 23));
    EXPECT_EQ(net->GetClientIdByCar(2), 7) << "the car is kept";
    EXPECT_EQ(net->GetNumPlayers(), 1);
    EXPECT_EQ(net->CountRacers(), 1);
    EXPECT_EQ(net->GetClientIdByCar(3), -1);
    EXPECT_EQ(net->GetPlayerName(8), nullptr);
    net->OnPlayerJoined(8, nullptr, 2);
    EXPECT_STREQ(net->GetPlayerName(8), "");
    EXPECT_EQ(net->CountRacers(), 1) << "a new player is loading";
}

// The car slots come from the racers only, and a car index the race has no slot for is left out.
TEST_F(NetPlayerTableTest, CarsLoadedTakeTheRacersSlots) {
    NetGame* net = netgame();
    GameRules* rules = gameRules();
    rules->SetNumCars(5);
    CarSlot slot;
    slot.mHuman = 1;
    slot.mVehicleId = 9;
    net->OnPlayerJoined(1, "Near", 1);
    net->OnPlayerJoined(2, "Far", 2);
    net->OnPlayerJoined(3, "Watcher", 3);
    net->OnRacerUpdate(1, 0, CLIENT_STATE_RACER, slot);
    net->OnRacerUpdate(2, kMaxCars, CLIENT_STATE_RACER, slot);
    net->OnRacerUpdate(3, 1, CLIENT_STATE_OBSERVER, slot);
    net->OnCarsLoaded();
    EXPECT_EQ(rules->GetNumCars(), 1);
    EXPECT_EQ(rules->GetCarSlot(0)->mVehicleId, 9);
    EXPECT_EQ(rules->GetCarSlot(0)->mRemote, 1) << "no client here: every car is remote";
    EXPECT_TRUE(net->IsRaceStarted());
    EXPECT_EQ(net->GetMode(), NetGame::kStateGrid);
    EXPECT_TRUE(net->AreCarsLoadedByLevel());
    net->LevelDeInit();
    EXPECT_FALSE(net->AreCarsLoadedByLevel());
}

}  // namespace
