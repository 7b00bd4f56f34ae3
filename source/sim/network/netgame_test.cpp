#include "source/sim/network/netgame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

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

NetPlayerInfo Player(NetGame* net, int16_t clientId) {
    NetPlayerInfo p;
    std::memset(&p, 0xCC, sizeof(p));
    EXPECT_TRUE(net->Get(&clientId, &p));
    return p;
}

TEST_F(NetPlayerTableTest, JoinsRenameKnownPlayersAndKeepTheirCarStateAndCounters) {
    NetGame* net = netgame();
    CarSlot slot;
    slot.mVehicleId = 4;
    net->OnPlayerJoined(7, "Ann", 1);
    net->OnRacerUpdate(7, 2, CLIENT_STATE_RACER, slot);
    net->Change(7, [](NetPlayerInfo& p) {
        p.winsOther = 3;
        p.racesKnockout = 5;
    });
    net->OnPlayerJoined(7, "A name far longer than the table keeps", 5);  // the same client again
    const NetPlayerInfo p = Player(net, 7);
    EXPECT_EQ(std::string(p.name), std::string("A name far longer than the table keeps").substr(0, 23));
    EXPECT_EQ(p.connectionId, 5);
    EXPECT_EQ(p.carIndex, 2);
    EXPECT_EQ(p.state, CLIENT_STATE_RACER);
    EXPECT_EQ(p.carSlot.mVehicleId, 4);
    EXPECT_EQ(p.winsOther, 3);
    EXPECT_EQ(p.racesKnockout, 5);
    EXPECT_EQ(net->Count(), 1);

    char name[NetPlayerInfo::kNameSize];
    EXPECT_FALSE(net->GetPlayerName(8, name));
    net->OnPlayerJoined(8, nullptr, 2);
    ASSERT_TRUE(net->GetPlayerName(8, name));
    EXPECT_STREQ(name, "");
    const NetPlayerInfo fresh = Player(net, 8);
    EXPECT_EQ(fresh.carIndex, -1);
    EXPECT_EQ(fresh.state, CLIENT_STATE_LOADING);
    EXPECT_EQ(fresh.ping, 0);
    EXPECT_EQ(net->CountRacers(), 1) << "a new player is loading";
}

TEST_F(NetPlayerTableTest, RacerUpdatesCheckTheClientTheCarAndTheDifficultyGate) {
    NetGame* net = netgame();
    net->SetState(true, false);
    net->OnPlayerJoined(1, "Ann", 1);
    CarSlot slot;
    slot.mAIDifficulty = 2;
    slot.mVehicleId = 6;
    std::memset(slot.mName, 'x', sizeof(slot.mName));  // no terminator from the peer

    net->OnRacerUpdate(99, 3, CLIENT_STATE_RACER, slot);  // nobody
    EXPECT_EQ(Player(net, 1).carIndex, -1);
    EXPECT_EQ(net->Count(), 1);
    for (int16_t bad : {int16_t(-2), int16_t(kMaxCars), int16_t(300)}) {
        net->OnRacerUpdate(1, bad, CLIENT_STATE_RACER, slot);
        EXPECT_EQ(Player(net, 1).state, CLIENT_STATE_LOADING) << bad;
    }
    net->OnRacerUpdate(1, 8, CLIENT_STATE_RACER, slot);
    EXPECT_EQ(Player(net, 1).carIndex, 8);
    EXPECT_EQ(Player(net, 1).carSlot.mName[CarSlot::kNameSize - 1], 0);
    for (int car = 0; car < 9; ++car) EXPECT_EQ(GetPlayerDifficulty(car), -1) << car;
    slot.mDifficultyTable = 0;
    net->OnRacerUpdate(1, 3, CLIENT_STATE_RACER, slot);
    EXPECT_EQ(GetPlayerDifficulty(3), -1) << "word 1 of 0 leaves the table alone";
    slot.mDifficultyTable = 1;
    net->OnRacerUpdate(1, 3, CLIENT_STATE_RACER, slot);
    EXPECT_EQ(GetPlayerDifficulty(3), 2);
    SetNetPlayerDifficulty(3, -1);
    net->SetState(false, false);
}

TEST_F(NetPlayerTableTest, LookupsByCarAndRacerChecks) {
    NetGame* net = netgame();
    EXPECT_TRUE(net->AllRacersReported(4)) << "an empty table";
    EXPECT_EQ(net->GetPlayerFlagByCar(0), 255);
    EXPECT_EQ(net->GetClientIdByCar(0), -1);
    CarSlot slot;
    net->OnPlayerJoined(1, "Ann", 1);
    net->OnPlayerJoined(2, "Bob", 2);
    net->OnPlayerJoined(3, "Watcher", 3);
    EXPECT_EQ(net->GetClientIdByCar(-1), -1) << "a player without a car drives nothing";
    net->OnRacerUpdate(1, 0, CLIENT_STATE_RACER, slot);
    net->OnRacerUpdate(2, 5, CLIENT_STATE_RACER, slot);
    net->Change(2, [](NetPlayerInfo& p) { p.carFlag = 7; });
    EXPECT_EQ(net->GetClientIdByCar(5), 2);
    EXPECT_EQ(net->GetPlayerFlagByCar(5), 7);
    EXPECT_EQ(net->GetPlayerFlagByCar(4), 255);
    EXPECT_EQ(net->CountRacers(), 2);

    EXPECT_FALSE(net->AllRacersReported(4));
    net->Change(1, [](NetPlayerInfo& p) { p.gameState = 4; });
    EXPECT_FALSE(net->AllRacersReported(4));
    net->Change(2, [](NetPlayerInfo& p) { p.gameState = 4; });
    EXPECT_TRUE(net->AllRacersReported(4)) << "the observer does not count";

    int16_t key = 5;
    NetPlayerInfo p;
    ASSERT_TRUE(net->Get("Bob", &p, &gMatchName));
    EXPECT_EQ(p.clientId, 2);
    EXPECT_FALSE(net->Get("bob", &p, &gMatchName));
    ASSERT_TRUE(net->Get(&key, &p, &gMatchCarIndex));
    key = 3;
    ASSERT_TRUE(net->Get(&key, &p, &gMatchConnection));
    EXPECT_EQ(p.clientId, 3);
}

TEST_F(NetPlayerTableTest, ReleasingCarsMakesRacersObservers) {
    NetGame* net = netgame();
    GameRules* rules = gameRules();
    Client* own = client();
    CarSlot slot;
    slot.mVehicleId = 9;
    net->OnPlayerJoined(1, "Racer", 1);
    net->OnPlayerJoined(2, "Me", 2);
    net->OnPlayerJoined(3, "Watcher", 3);
    net->OnRacerUpdate(1, 0, CLIENT_STATE_RACER, slot);
    net->OnRacerUpdate(2, 1, CLIENT_STATE_RACER, slot);
    net->OnRacerUpdate(3, 2, CLIENT_STATE_OBSERVER, slot);  // an observer that still holds a car
    own->SetActive(true);
    own->SetClientId(2);
    own->SetCarIndex(1);
    own->SetState(CLIENT_STATE_RACER);

    rules->SetNumCars(0);
    net->Enumerate(NETLIST_HEAD_FIRST, nullptr, &gApplyCarSlot);
    EXPECT_EQ(rules->GetNumCars(), 2) << "racers only";
    EXPECT_EQ(rules->GetCarSlot(0)->mRemote, 1);
    EXPECT_EQ(rules->GetCarSlot(1)->mRemote, 0) << "the client's own car";
    EXPECT_EQ(rules->GetCarSlot(1)->mVehicleId, 9);

    net->Enumerate(NETLIST_HEAD_FIRST, nullptr, &gReleaseCar);
    for (int16_t id : {int16_t(1), int16_t(2), int16_t(3)}) {
        const NetPlayerInfo p = Player(net, id);
        EXPECT_EQ(p.carIndex, -1) << id;
        EXPECT_EQ(p.carSlot.mVehicleId, 0) << id;
        EXPECT_EQ(p.state, CLIENT_STATE_OBSERVER) << id;
    }
    EXPECT_EQ(rules->GetCarSlot(0)->mVehicleId, 0);
    EXPECT_EQ(own->GetState(), CLIENT_STATE_OBSERVER);
    EXPECT_EQ(own->GetCarIndex(), -1);

    net->OnRacerUpdate(1, 0, CLIENT_STATE_RACER, slot);
    net->Enumerate(NETLIST_HEAD_FIRST, nullptr, &gClearToLoading);
    EXPECT_EQ(Player(net, 1).state, CLIENT_STATE_LOADING);
    EXPECT_EQ(Player(net, 1).carIndex, -1);
    own->SetActive(false);
    own->SetState(CLIENT_STATE_DISCONNECTED);
}

// The table is changed on the service thread while the main thread changes it too: a change
// holds the lock from the find to the update, so none is lost.
TEST_F(NetPlayerTableTest, ChangesOnTwoThreadsAreNotLost) {
    NetGame* net = netgame();
    net->OnPlayerJoined(1, "Ann", 1);
    auto bump = [net] {
        for (int i = 0; i < 2000; ++i) net->Change(1, [](NetPlayerInfo& p) { ++p.racesOther; });
    };
    std::thread other(bump);
    bump();
    other.join();
    EXPECT_EQ(Player(net, 1).racesOther, 4000);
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
