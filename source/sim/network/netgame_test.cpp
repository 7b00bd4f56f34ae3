#include "source/sim/network/netgame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cmn/comm/comm_api.h"
#include "cmn/comm/connection_udp.h"
#include "cmn/comm/mailbox.h"
#include "source/game_objects/ai/aicartestkit_test.h"
#include "source/sim/network/client.h"
#include "source/sim/network/clientlist.h"
#include "source/sim/network/net.h"
#include "source/sim/network/server.h"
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

class NetGameSystemTest : public aitest::SystemsTest {
protected:
    NetGameSystemTest() : SystemsTest("netgamesystem") {}
};

// The manager lives from system start to system end; while this machine hosts, a datagram to a
// client goes to the client's own address and port.
TEST_F(NetGameSystemTest, TheNetworkGameOwnsTheConnectionManager) {
    ASSERT_NE(gNet, nullptr);
    EXPECT_TRUE(gNet->IsStarted());
    EXPECT_TRUE(COMM_isinitialised());

    TARNCOMM::CONNECTION_INFO info;
    info.m_usePacketizer = 0;
    auto* udp = new TARNCOMM::CONNECTION_UDP(&info, gNet);
    udp->Disconnect();  // offline: what is sent stays in the mailbox
    ClientRecord r;
    std::memset(&r, 0, sizeof(r));
    r.m_udp = udp;
    std::strcpy(r.m_address, "127.0.0.1");
    r.m_udpPort = 9000;
    const uint8_t spam[] = {37, 1, 2, 3};
    server()->SetRunning(true);
    gNet->Send(&r, spam, 4, Net::SEND_UDP);
    server()->SetRunning(false);
    ASSERT_EQ(udp->GetMailbox()->GetCount(), 1u);
    EXPECT_STREQ(udp->GetMailbox()->GetFirst()->GetHost(), "127.0.0.1");
    EXPECT_EQ(udp->GetMailbox()->GetFirst()->GetPort(), 9000);
    COMM_releaseconnection(udp);

    SystemManager_Shutdown();
    EXPECT_EQ(gNet, nullptr);
    EXPECT_FALSE(COMM_isinitialised());
}

}  // namespace
