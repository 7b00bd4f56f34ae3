/*
 * Runs the network game with the systems that the SystemsTest fixture brings up, and checks its
 * player table, server states, requests, race clock, remote cars and system start and end. Table
 * tests add players with OnPlayerJoined, give them cars with OnRacerUpdate and read copies back.
 * State tests feed OnServerState, which writes the pending state and the request flags, then let
 * ProcessRequests, ReloadCars or ReturnToSetup act on them. Many checks search the trace of noted
 * calls for how often or in what order a step ran. Cars and camera directors on the stack are lent
 * to global managers and must be taken out before the test returns.
 */
#include "source/sim/network/netgame.h"
#include "source/sim/network/netprefs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

#include "cmn/comm/comm_api.h"
#include "cmn/comm/connection_udp.h"
#include "cmn/comm/mailbox.h"
#include "source/game_objects/ai/aicartestkit_test.h"
#include "source/game_objects/ai/aientity.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/sim/network/netcarstate.h"
#include "source/sim/gamespyapp/gamespybrowser.h"
#include "source/sim/gamespyapp/gamespycommon.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/sim/network/client.h"
#include "source/sim/network/clientlist.h"
#include "source/sim/network/net.h"
#include "source/sim/network/netmessage.h"
#include "source/sim/network/server.h"
#include "source/sim/network/server.h"
#include "source/sim/network/netgamefe.h"
#include "source/game_objects/fe/fe.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/text/textids.h"
#include "port/win/clock.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"

namespace netgame_test {

class NetPlayerTableTest : public aitest::SystemsTest {
protected:
    NetPlayerTableTest() : SystemsTest("netplayers") {}
};

// Returns a copy of the client's row. The copy is filled with 0xCC first, so a field that Get
// leaves unwritten shows up as nonsense (a 16-bit one reads -13108) and not as a plausible zero.
// An unknown client fails the check but still returns the filled pattern.
NetPlayerInfo Player(NetGame* net, int16_t clientId) {
    NetPlayerInfo p;
    std::memset(static_cast<void*>(&p), 0xCC, sizeof(p));
    EXPECT_TRUE(net->Get(&clientId, &p));
    return p;
}

// A second join with a known client id must update the row, not add one. The name and the
// connection change from 1 to 5, while car 2, the racer state, the slot and the counters stay as
// they were set between the two joins.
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
    // The 38 characters are cut at 23, which leaves "A name far longer than" with its trailing
    // blank.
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
    // A null name still makes a row; its name is the empty string, so GetPlayerName succeeds for
    // client 8 where it failed before the join.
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
    // An active game makes GetPlayerDifficulty read the network table. Without this it would
    // answer with the AI difficulty, and the -1 checks below would say nothing about the updates.
    net->SetState(true, false);
    net->OnPlayerJoined(1, "Ann", 1);
    CarSlot slot;
    slot.mAIDifficulty = 2;
    slot.mVehicleId = 6;
    std::memset(slot.mName, 'x', sizeof(slot.mName));  // no terminator from the peer

    net->OnRacerUpdate(99, 3, CLIENT_STATE_RACER, slot);  // nobody
    EXPECT_EQ(Player(net, 1).carIndex, -1);
    EXPECT_EQ(net->Count(), 1);
    // Values beyond both ends of the accepted range: -2 lies below the -1 that means no car, and
    // kMaxCars is the first index past the last slot. The state is checked because a bad index
    // must refuse the whole update, not just the car.
    for (int16_t bad : {int16_t(-2), int16_t(kMaxCars), int16_t(300)}) {
        net->OnRacerUpdate(1, bad, CLIENT_STATE_RACER, slot);
        EXPECT_EQ(Player(net, 1).state, CLIENT_STATE_LOADING) << bad;
    }
    net->OnRacerUpdate(1, 8, CLIENT_STATE_RACER, slot);
    EXPECT_EQ(Player(net, 1).carIndex, 8);
    // The peer's name filled the array to its last byte. The table must end it itself, or later
    // reads of the name would run past the array.
    EXPECT_EQ(Player(net, 1).carSlot.mName[CarSlot::kNameSize - 1], 0);
    // Car 8 was accepted with difficulty 2 in its slot, yet it reads -1 like the others: the
    // difficulty passes into the network table when mDifficultyTable is 1, as the third update
    // below shows.
    for (int car = 0; car < 9; ++car) EXPECT_EQ(GetPlayerDifficulty(car), -1) << car;
    slot.mDifficultyTable = 0;
    net->OnRacerUpdate(1, 3, CLIENT_STATE_RACER, slot);
    EXPECT_EQ(GetPlayerDifficulty(3), -1) << "word 1 of 0 leaves the table alone";
    slot.mDifficultyTable = 1;
    net->OnRacerUpdate(1, 3, CLIENT_STATE_RACER, slot);
    EXPECT_EQ(GetPlayerDifficulty(3), 2);
    // SetState changes the activity and the race state but not the difficulty table, so entry 3 is
    // put back to unset by hand.
    SetNetPlayerDifficulty(3, -1);
    net->SetState(false, false);
}

TEST_F(NetPlayerTableTest, ARestartSeatsNobody) {
    netgame()->SetState(true, false);
    netgame()->OnPlayerJoined(1, "Ann", 1);
    CarSlot slot;
    slot.mAIDifficulty = 2;
    slot.mDifficultyTable = 1;
    netgame()->OnRacerUpdate(1, 3, CLIENT_STATE_RACER, slot);
    ASSERT_EQ(GetPlayerDifficulty(3), 2);
    netgame()->SetState(false, false);
    // Every access goes through netgame() again because the restart replaces the systems; a
    // pointer taken before the shutdown must not be used after it. The new game also has to be
    // made active again, or the last check would read the AI difficulty.
    SystemManager_Shutdown();
    SystemManager_Create();
    netgame()->SetState(true, false);
    EXPECT_EQ(GetPlayerDifficulty(3), -1);
    netgame()->SetState(false, false);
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
    // Three players hold car index -1 at this point, so a plain comparison with the index would
    // find one of them. The lookup has to treat -1 as no car.
    EXPECT_EQ(net->GetClientIdByCar(-1), -1) << "a player without a car drives nothing";
    net->OnRacerUpdate(1, 0, CLIENT_STATE_RACER, slot);
    net->OnRacerUpdate(2, 5, CLIENT_STATE_RACER, slot);
    net->Change(2, [](NetPlayerInfo& p) { p.carFlag = 7; });
    EXPECT_EQ(net->GetClientIdByCar(5), 2);
    EXPECT_EQ(net->GetPlayerFlagByCar(5), 7);
    EXPECT_EQ(net->GetPlayerFlagByCar(4), 255);
    EXPECT_EQ(net->CountRacers(), 2);

    EXPECT_FALSE(net->AllRacersReported(4));
    // One racer of two has reported, so the answer stays false until client 2 follows. Client 3
    // has no car and is not a racer, so its missing report does not hold the others up.
    net->Change(1, [](NetPlayerInfo& p) { p.gameState = 4; });
    EXPECT_FALSE(net->AllRacersReported(4));
    net->Change(2, [](NetPlayerInfo& p) { p.gameState = 4; });
    EXPECT_TRUE(net->AllRacersReported(4)) << "the observer does not count";

    int16_t key = 5;
    NetPlayerInfo p;
    // The third argument selects what the key is compared with, and the key's type must suit it:
    // characters for gMatchName, an int16_t for the car index and the connection. Without it the
    // client id is compared. Names match by exact case, so "bob" finds nobody.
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

    // gApplyCarSlot raises the car count as it copies slots, so the count starts from zero here.
    // Cars 0 and 1 make it 2; the observer's car 2 is passed over.
    rules->SetNumCars(0);
    net->Enumerate(NETLIST_HEAD_FIRST, nullptr, &gApplyCarSlot);
    EXPECT_EQ(rules->GetNumCars(), 2) << "racers only";
    EXPECT_EQ(rules->GetCarSlot(0)->mRemote, 1);
    // A racer's slot counts as remote unless it is the active client's own car. The client was
    // given car index 1 above, so slot 1 is local and slot 0 is remote.
    EXPECT_EQ(rules->GetCarSlot(1)->mRemote, 0) << "the client's own car";
    EXPECT_EQ(rules->GetCarSlot(1)->mVehicleId, 9);

    // Releasing a car touches three places that must agree: the table row, the car slot in the
    // game rules and, for the client's own id, the client object's state and car index. The checks
    // below cover each of them.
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
    // This visitor also takes the car away, but leaves the player loading where gReleaseCar leaves
    // an observer.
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
    // Both loops can overlap, each adding 2000. The join comes before the read, so the total must
    // be exactly 4000; one increment lost between a read and its write would make it smaller.
    std::thread other(bump);
    bump();
    other.join();
    EXPECT_EQ(Player(net, 1).racesOther, 4000);
}

// The car slots come from the racers only, and a car index the race has no slot for is left out.
TEST_F(NetPlayerTableTest, CarsLoadedTakeTheRacersSlots) {
    NetGame* net = netgame();
    GameRules* rules = gameRules();
    // Five is a wrong count set beforehand, so the 1 found later shows that OnCarsLoaded replaced
    // it and did not add to it.
    rules->SetNumCars(5);
    CarSlot slot;
    slot.mHuman = 1;
    slot.mVehicleId = 9;
    net->OnPlayerJoined(1, "Near", 1);
    net->OnPlayerJoined(2, "Far", 2);
    net->OnPlayerJoined(3, "Watcher", 3);
    net->OnRacerUpdate(1, 0, CLIENT_STATE_RACER, slot);
    // OnRacerUpdate refuses this index, so "Far" stays a loading player without a car. With the
    // watcher an observer, "Near" is the one racer left to be counted.
    net->OnRacerUpdate(2, kMaxCars, CLIENT_STATE_RACER, slot);
    net->OnRacerUpdate(3, 1, CLIENT_STATE_OBSERVER, slot);
    net->OnCarsLoaded();
    EXPECT_EQ(rules->GetNumCars(), 1);
    EXPECT_EQ(rules->GetCarSlot(0)->mVehicleId, 9);
    EXPECT_EQ(rules->GetCarSlot(0)->mRemote, 1) << "no client here: every car is remote";
    EXPECT_TRUE(net->IsRaceStarted());
    EXPECT_EQ(net->GetMode(), NETGAME_STATE_GRID);
    EXPECT_TRUE(net->AreCarsLoadedByLevel());
    net->LevelDeInit();
    EXPECT_FALSE(net->AreCarsLoadedByLevel());
}

class NetGameStateTest : public aitest::SystemsTest {
protected:
    NetGameStateTest() : SystemsTest("netgamestate") {}
    // The clock is virtual before the comm layer's thread starts.
    void SetUp() override {
        Clock::SetVirtual(true);
        SystemsTest::SetUp();
    }
    // The limiter and the computer racer count are globals, so they are put back for the next
    // test. A test may have shut the systems down already, hence the check before the server and
    // the client are touched. The clock is restored last, after the base class has taken the
    // systems down.
    void TearDown() override {
        NetPrefs::SetUpdateLimiterMs(0);
        if (systemManager()) {
            server()->SetRunning(false);
            client()->SetActive(false);
        }
        gNumAICars = 0;
        SystemsTest::TearDown();
        Clock::SetVirtual(m_wasVirtual);
    }
    int Count(const std::string& name) const { return int(std::count(trace.begin(), trace.end(), name)); }
    // Initialised when the fixture is constructed, which is before SetUp makes the clock virtual,
    // so it holds the earlier setting.
    bool m_wasVirtual = Clock::IsVirtual();
};

TEST_F(NetGameStateTest, ServerStatesSetThePendingStateAndTheRequests) {
    // One row gives the value from the server, the pending state before and after it, and which of
    // the three requests it must raise.
    struct Case {
        int16_t value;
        int16_t before;
        int16_t after;
        bool leave, raceOver, reload;
    };
    // Server values and pending states are numbered differently: 3 gives SETUP, which is 2, and 4
    // gives LOADINGCARS, which is 3, while 5 and 6 are the numbers of RACING and RESULTS. A 4
    // heard on the grid changes nothing, so a repeated message cannot reload cars that are already
    // placed. 1 and 8 lie just outside the accepted range.
    const Case cases[] = {
        {2, NETGAME_STATE_RACING, NETGAME_STATE_NULL, true, false, false},
        {3, NETGAME_STATE_NULL, NETGAME_STATE_SETUP, false, false, false},
        {4, NETGAME_STATE_SETUP, NETGAME_STATE_LOADINGCARS, false, false, true},
        {4, NETGAME_STATE_GRID, NETGAME_STATE_GRID, false, false, false},
        {5, NETGAME_STATE_GRID, NETGAME_STATE_RACING, false, false, false},
        {6, NETGAME_STATE_RACING, NETGAME_STATE_RESULTS, false, true, false},
        {7, NETGAME_STATE_RESULTS, NETGAME_STATE_NULL, true, true, false},
        {1, NETGAME_STATE_SETUP, NETGAME_STATE_SETUP, false, false, false},
        {8, NETGAME_STATE_SETUP, NETGAME_STATE_SETUP, false, false, false},
    };
    for (const Case& c : cases) {
        // Each row gets its own game, so a request raised by one row cannot still be set in the
        // next.
        NetGame net(1);
        net.SetMode(c.before);
        net.OnServerState(c.value);
        EXPECT_EQ(net.GetMode(), c.after) << c.value;
        EXPECT_EQ(net.IsLeaveRaceRequested(), c.leave) << c.value;
        EXPECT_EQ(net.IsRaceOverRequested(), c.raceOver) << c.value;
        EXPECT_EQ(net.IsReloadCarsRequested(), c.reload) << c.value;
        EXPECT_FALSE(net.IsRaceStarted()) << "nothing is committed yet";
    }

    // back to the set-up before any race: the players keep their cars
    NetGame* net = netgame();
    CarSlot slot;
    net->OnPlayerJoined(1, "Ann", 1);
    net->OnRacerUpdate(1, 0, CLIENT_STATE_RACER, slot);
    trace.clear();
    net->OnServerState(3);
    EXPECT_EQ(net->GetMode(), NETGAME_STATE_SETUP);
    EXPECT_EQ(Player(net, 1).carIndex, 0);
    // The change happens while the gate is held, so no remote car state is filed during it. One
    // wait must pair with one release: a gate left taken would make TryGate fail and later car
    // states be dropped.
    EXPECT_EQ(Count("NetGame::WaitGate"), 1);
    EXPECT_EQ(Count("NetGame::ReleaseGate"), 1);
    // from the set-up, the cars are given back; from a started race, the set-up is requested
    net->OnServerState(3);
    EXPECT_EQ(Player(net, 1).carIndex, -1);
    EXPECT_EQ(Player(net, 1).state, CLIENT_STATE_OBSERVER);
    // This commits the grid, so the same server value 3 now takes its third path: the return is
    // requested for ProcessRequests, and the dedicated results flag is cleared at once.
    net->SetState(false, true);
    net->SetOverlayFlag(NetGame::kOverlayDedicatedResults, true);
    net->OnServerState(3);
    EXPECT_TRUE(net->IsReturnToSetupRequested());
    EXPECT_FALSE(net->GetOverlayFlag(NetGame::kOverlayDedicatedResults));

    // the race starts: quick chat closes and the countdown runs five seconds from now
    net->SetOverlayFlag(NetGame::kOverlayQuickChatOpen, true);
    net->OnServerState(5);
    EXPECT_FALSE(net->GetOverlayFlag(NetGame::kOverlayQuickChatOpen));
    EXPECT_EQ(SimClock::Get().GetTicksToMark(), Sim_SecondsToTicks(5.0f));
}

// The race start heard a second time (a repeated game data) leaves the countdown where the
// first one put it.
TEST_F(NetGameStateTest, AStartHeardTwiceKeepsTheCountdown) {
    NetGame* net = netgame();
    net->SetMode(NETGAME_STATE_GRID);
    SimClock& clock = SimClock::Get();
    net->OnServerState(5);
    const int32_t end = clock.GetCountdownEnd();
    // Thirty ticks pass between the two messages. A countdown set afresh by the second one would
    // end 30 ticks later, which the comparison of absolute end ticks would show.
    for (int i = 0; i < 30; ++i) clock.Tick();
    net->OnServerState(5);
    EXPECT_EQ(clock.GetCountdownEnd(), end);
    EXPECT_EQ(net->GetMode(), NETGAME_STATE_RACING);
}

// Back to the set-up from the set-up: an active client tells the server its state again, unless
// its car selection is open.
TEST_F(NetGameStateTest, BackToTheSetupMakesAClientReportItsStateAgain) {
    NetGame* net = netgame();
    Client* own = client();
    own->SetActive(true);
    net->SetMode(NETGAME_STATE_SETUP);
    // ReportGameState returns true when it has something new to tell and remembers what it told.
    // The test uses that answer to see whether OnServerState(3) made the client forget its last
    // report.
    ASSERT_TRUE(own->ReportGameState());
    EXPECT_FALSE(own->ReportGameState()) << "an unchanged state is reported once";
    net->SetOverlayFlag(NetGame::kOverlayCarSelectRunning, true);
    net->OnServerState(3);
    EXPECT_FALSE(own->ReportGameState()) << "the open car selection reports for itself";
    net->SetOverlayFlag(NetGame::kOverlayCarSelectRunning, false);
    net->OnServerState(3);
    EXPECT_TRUE(own->ReportGameState());
    net->SetMode(NETGAME_STATE_RACING);
    EXPECT_TRUE(own->ReportGameState());
    net->OnServerState(3);  // from a race the state changes anyway; nothing is forgotten
    // This report is due to the change from racing to the set-up; the call after it finds nothing
    // new.
    EXPECT_TRUE(own->ReportGameState());
    EXPECT_FALSE(own->ReportGameState());
}

TEST_F(NetGameStateTest, RequestsRunInTheirOrder) {
    NetGame* net = netgame();
    net->SetState(true, false);
    // Value 2 asks to leave, and 4 then asks for a reload. ProcessRequests handles the leave and
    // stops there, so the reload request and the pending LOADINGCARS outlast it.
    net->OnServerState(2);
    net->OnServerState(4);
    net->ProcessRequests();
    EXPECT_EQ(frontEnd()->GetMode(), 24);
    EXPECT_TRUE(net->IsReloadCarsRequested()) << "leaving does nothing else";
    EXPECT_EQ(net->GetMode(), NETGAME_STATE_LOADINGCARS);
    EXPECT_FALSE(net->IsRaceStarted());

    net->SetState(true, true);
    // The return to the set-up is requested here, while the reload request still stands from the
    // first half. Both survive the leave in the next ProcessRequests and run in the one after it.
    net->OnServerState(3);
    net->OnServerState(4);
    net->OnServerState(7);  // race over and leave: leaving wins
    net->ProcessRequests();
    net->OnServerState(6);
    EXPECT_TRUE(net->IsRaceOverRequested());
    trace.clear();
    net->ProcessRequests();
    EXPECT_FALSE(net->IsRaceOverRequested());
    EXPECT_FALSE(net->IsReturnToSetupRequested());
    EXPECT_FALSE(net->IsReloadCarsRequested());
    const auto back = std::find(trace.begin(), trace.end(), "NetGame::ReturnToSetup");
    const auto reload = std::find(trace.begin(), trace.end(), "NetGame::StartCars");
    ASSERT_NE(back, trace.end());
    ASSERT_NE(reload, trace.end());
    // The trace was cleared just before the call, so both names come from that one pass. In the
    // other order, the return to the set-up would take away the cars that had just been started.
    EXPECT_LT(back, reload) << "the set-up first, then the next cars";
    EXPECT_EQ(net->GetMode(), NETGAME_STATE_SETUP) << "the reload started from the set-up";
    EXPECT_FALSE(net->IsRaceStarted());
}

TEST_F(NetGameStateTest, TheLimiterThrottlesUpdatesOnTheVirtualClock) {
    NetGame* net = netgame();
    client()->SetActive(true);
    struct Case {
        int32_t limiter;
        int updates;
    };
    // Sixty steps of a sixtieth of a second make one second. A limiter of 0 or below lets every
    // step through, and 100 ms allows about ten updates.
    for (const Case& c : {Case{0, 60}, Case{-5, 60}, Case{100, 10}}) {
        NetPrefs::SetUpdateLimiterMs(c.limiter);
        trace.clear();
        for (int step = 0; step < 60; ++step) {
            net->Update();
            Clock::AdvanceNs(1000000000ull / 60);
        }
        EXPECT_LE(Count("Client::Update"), c.updates) << c.limiter;
        // One update fewer is accepted because the step is rounded down to 16666666 ns. Six steps
        // then fall just short of 100 ms, so an update may have to wait for a seventh.
        EXPECT_GE(Count("Client::Update"), c.updates - 1) << c.limiter;
    }
    for (int step = 0; step < 120; ++step) {  // whole windows at the limited pace
        net->Update();
        Clock::AdvanceNs(1000000000ull / 60);
    }
    const int32_t rate = net->GetUpdatesPerSecond();
    EXPECT_GE(rate, 9);
    EXPECT_LE(rate, 11);
    client()->SetActive(false);
    Clock::AdvanceNs(5000000000ull);
    net->Update();
    EXPECT_EQ(net->GetUpdatesPerSecond(), rate) << "kept while nothing updates";
}

TEST_F(NetGameStateTest, TheClockCatchesUpWithTheRemoteCars) {
    NetGame* net = netgame();
    GameRules* rules = gameRules();
    SimClock::Get().Reset();
    SimClock::Get().SetWallSeconds(0.0f);
    // A remote time up to three ticks past the race clock counts as level, so leads are measured
    // from there. The driver's checks at the end show the edge: base gives 1.0, and one tick more
    // gives 2.0.
    const uint32_t base = uint32_t(SimClock::Get().GetRaceTicks() + 3);
    // Without a local car this machine is a spectator. At 60 ticks a second, 12 ticks are 0.2 s
    // and slow the clock to a quarter, 60 ticks keep the normal pace, and 120 ticks speed it up to
    // 1.5.
    rules->SetLocalCar(-1, 0);
    EXPECT_EQ(net->CatchUpScale(base + 12), 0.25f) << "0.2 s ahead";
    EXPECT_EQ(net->CatchUpScale(base + 60), 1.0f) << "1.0 s ahead";
    EXPECT_EQ(net->CatchUpScale(base + 120), 1.5f) << "2.0 s ahead";
    rules->SetLocalCar(0, 0);
    EXPECT_EQ(net->CatchUpScale(base + 1), 2.0f);
    EXPECT_EQ(net->CatchUpScale(base), 1.0f);
}

TEST_F(NetGameStateTest, NamesTracksAndTheGate) {
    NetGame* net = netgame();
    for (int track : {12, 13, -1}) EXPECT_EQ(NetGame::GetTrackTextId(track), TextIds::kTxtEngRandom) << track;
    EXPECT_EQ(NetGame::GetTrackTextId(0), TextIds::kTxtEngCoastalParklands);
    net->SetGameName("A game name of thirty letters!");
    // The 30 characters are cut to "A game name of thirty l". The null that follows must leave
    // this name in place, which is why its length is still 23.
    EXPECT_EQ(std::string(net->GetGameName()), std::string("A game name of thirty letters!").substr(0, 23));
    net->SetGameName(nullptr);
    EXPECT_EQ(std::string(net->GetGameName()).size(), 23u);
    EXPECT_FALSE(net->IsQuitRequested());

    EXPECT_TRUE(net->TryGate());
    EXPECT_FALSE(net->TryGate()) << "taken: a state is dropped, never waited for";
    net->ReleaseGate();
    EXPECT_TRUE(net->TryGate());
    net->ReleaseGate();

    NetgameFE overlay;
    // No overlay is set yet, so this line is discarded and not queued. That is why exactly one
    // message arrives after DeliverMessages.
    net->AddMessageText("before", -1, false);
    net->SetNetgameFE(&overlay);
    net->AddMessageText("hello", -2, true);
    EXPECT_TRUE(overlay.GetMessages().empty()) << "lines wait for the main thread";
    net->DeliverMessages();
    ASSERT_EQ(overlay.GetMessages().size(), 1u);
    EXPECT_EQ(overlay.GetMessages()[0].text, u"hello");
    EXPECT_EQ(overlay.GetMessages()[0].sender, -2);

    net->OnPlayerJoined(1, "Ann", 1);
    net->SetOverlayFlag(2, true);
    net->SetState(true, true);
    // Reset must also drop the overlay pointer: the game does not own the overlay, which here is a
    // local object about to go out of scope.
    net->Reset();
    EXPECT_EQ(net->Count(), 0);
    EXPECT_FALSE(net->GetOverlayFlag(2));
    EXPECT_EQ(net->GetNetgameFE(), nullptr);
    EXPECT_FALSE(net->IsActive());
    EXPECT_EQ(net->GetMode(), NETGAME_STATE_NULL);
}

TEST_F(NetGameStateTest, CarsLoadedAndReloadedKeepTheirCounts) {
    NetGame* net = netgame();
    GameRules* rules = gameRules();
    CarSlot slot;
    slot.mVehicleId = 5;
    net->OnPlayerJoined(1, "Ann", 1);
    net->OnPlayerJoined(2, "Bob", 2);
    net->OnRacerUpdate(1, 0, CLIENT_STATE_RACER, slot);
    net->OnRacerUpdate(2, 1, CLIENT_STATE_RACER, slot);
    // None of these counts changes the two racers' total: 0 and 25 lie outside the possible car
    // counts, and 2 and 1 ask for no more cars than there are. The 4 announced afterwards is
    // larger, so two further slots are filled.
    for (uint8_t announced : {uint8_t(0), uint8_t(25), uint8_t(2), uint8_t(1)}) {
        net->SetServerCarCount(announced);
        net->OnCarsLoaded();
        EXPECT_EQ(rules->GetNumCars(), 2) << int(announced);
    }
    net->SetServerCarCount(4);
    net->OnCarsLoaded();
    EXPECT_EQ(rules->GetNumCars(), 4);
    EXPECT_TRUE(net->IsRaceStarted());

    // the first reload after the level's own loading only clears the flags
    net->OnServerState(4);
    net->SetMode(NETGAME_STATE_LOADINGCARS);
    // The flag set by OnCarsLoaded is still up, so this call uses it up and leaves the four cars
    // alone. Without that, the cars the level has just built would be started a second time. The
    // next call does a real reload.
    net->ReloadCars();
    EXPECT_FALSE(net->AreCarsLoadedByLevel());
    EXPECT_FALSE(net->IsReloadCarsRequested());
    EXPECT_EQ(rules->GetNumCars(), 4);
    EXPECT_EQ(rules->GetCarSlot(1)->mVehicleId, 5);

    // a host adds its computer racers right after the racers (a player still loading has no car),
    // no further than eight and the last slot
    server()->SetRunning(true);
    net->OnPlayerJoined(3, "Late", 3);
    gNumAICars = 3;
    net->ReloadCars();
    const auto added = std::find(trace.begin(), trace.end(), "NetGame::AddComputerRacers");
    ASSERT_NE(added, trace.end());
    // The arguments list runs parallel to the trace, so the position of a call's name there is
    // also the position of its argument, here the number of computer racers.
    EXPECT_EQ(arguments[added - trace.begin()], 3);
    EXPECT_EQ(net->GetMode(), NETGAME_STATE_GRID);
    const int players = 2;
    for (int k = 0; k < 3; ++k) {
        // Cars 0 and 1 belong to Ann and Bob, so the computer racers take slots 2 to 4. For k = 0
        // that is slot 2, named "AI 1", with start position 2.
        const CarSlot* ai = rules->GetCarSlot(players + k);
        EXPECT_EQ(std::string(ai->mName), "AI " + std::to_string(k + 1)) << k;
        EXPECT_EQ(ai->mKind, 4) << k;
        EXPECT_EQ(ai->mStartPosition, players + k) << k;
        EXPECT_EQ(ai->mHuman, 0) << k;
        EXPECT_EQ(ai->mRemote, 0) << k;
    }
    // Clients 4 to 24 take cars 2 to 22. With Ann and Bob that makes 23 racers in 24 slots, so the
    // 30 computer racers asked for are cut first by the limit of eight and then by the single free
    // slot.
    for (int16_t id = 4; id < 25; ++id) {
        net->OnPlayerJoined(id, "More", id);
        net->OnRacerUpdate(id, id - 2, CLIENT_STATE_RACER, slot);
    }
    gNumAICars = 30;
    if (net->AreCarsLoadedByLevel()) net->ReloadCars();  // the cars' own start loaded them again
    // Both lists are cleared together; clearing just one would break the match between a call's
    // position and its argument.
    trace.clear();
    arguments.clear();
    net->ReloadCars();
    const auto clamped = std::find(trace.begin(), trace.end(), "NetGame::AddComputerRacers");
    ASSERT_NE(clamped, trace.end());
    EXPECT_EQ(arguments[clamped - trace.begin()], 1) << "23 players leave one slot";
}

// A client in a started race waits for the race's cars, then asks the watch check.
TEST_F(NetGameStateTest, AClientsLevelResetWaitsBoundedForCars) {
    NetGame* net = netgame();
    GameRules* rules = gameRules();
    client()->SetActive(true);
    net->SetMode(NETGAME_STATE_RACING);
    net->CommitState();
    // With no cars the reset waits out its full three seconds, then the watch check finds nothing
    // to follow and the client becomes inactive. Time is read from the virtual clock, so the
    // bounds can be as tight as 10 ms.
    rules->SetNumCars(0);
    uint32_t start = Net::GetTime();
    net->LevelReset();
    EXPECT_GE(Net::GetTime() - start, 3000u);
    EXPECT_LE(Net::GetTime() - start, 3010u);
    EXPECT_EQ(Count("Client::CheckWatchCar"), 1);
    EXPECT_FALSE(client()->IsActive()) << "nothing to watch";

    client()->SetActive(true);
    rules->SetNumCars(2);
    start = Net::GetTime();
    net->LevelReset();
    EXPECT_GE(Net::GetTime() - start, 500u);
    EXPECT_LE(Net::GetTime() - start, 510u);
    EXPECT_EQ(rules->GetNumCars(), 2) << "the cars stay";
    // The trace was not cleared, so this 1 is still the call from the first reset. With two cars
    // present the wait ends after half a second, and the watch check is not asked again.
    EXPECT_EQ(Count("Client::CheckWatchCar"), 1);
}

// A remote player's car, as the AI system marks one.
class RemoteEntity : public AI::Entity {
public:
    RemoteEntity() : AI::Entity(nullptr) {}
    // This type marks the car as remote. The network game then expects its movement from the car's
    // queue of received states, so update does nothing.
    int getType() const override { return AI::kNetCar; }
    const float* getPosition() const override { return m_position; }
    void update() override {}

private:
    float m_position[3] = {};
};

// A client joining a race in progress takes the race clock from the car its view follows; a
// server that sends nothing costs three seconds and the watch check, never a hang.
TEST_F(NetGameStateTest, TheRaceClockStartsFromTheFollowedRemoteCar) {
    NetGame* net = netgame();
    GameRules* rules = gameRules();
    client()->SetActive(true);
    net->SetMode(NETGAME_STATE_RACING);
    net->CommitState();
    rules->SetNumCars(1);
    SimClock& clock = SimClock::Get();

    net->SyncRaceClock();  // no remote car has a state: the clock starts at 1
    EXPECT_EQ(clock.GetRaceTicks(), 1);
    EXPECT_TRUE(clock.IsRaceStarted());

    RemoteEntity* entity = new RemoteEntity;  // the AI system's entity list owns it
    Car_tObj car;
    car.SetAIEntity(entity);
    carManager()->SetCar(0, &car);
    SSCameraDirector director(0);
    SSCameraDirector* saved = gCameraDirectors[0];
    // The clock is taken from the car that view 0 follows, so a director on the stack stands in
    // the global array. The former pointer is kept and put back at the end.
    gCameraDirectors[0] = &director;
    director.SetCar(&car);

    // Now there is a remote car, but its queue is empty. SyncRaceClock waits its three seconds,
    // asks the watch check and leaves the clock unstarted, unlike the first call, which had no
    // remote car and started at once.
    clock.Reset();
    const uint32_t start = Net::GetTime();
    net->SyncRaceClock();
    EXPECT_GE(Net::GetTime() - start, 3000u);
    EXPECT_LE(Net::GetTime() - start, 3010u);
    EXPECT_EQ(Count("Client::CheckWatchCar"), 1);
    EXPECT_FALSE(clock.IsRaceStarted()) << "the clock is left alone";

    const float at[3] = {1.0f, 2.0f, 3.0f};
    // A position alone carries enough for the clock: its time of 500 becomes the race ticks. No
    // further watch check is noted, so the total stays at 1.
    car.GetNetQueue().PushPosition(500, at);
    net->SyncRaceClock();
    EXPECT_EQ(clock.GetRaceTicks(), 500);
    EXPECT_TRUE(clock.IsRaceStarted());
    EXPECT_EQ(Count("Client::CheckWatchCar"), 1);

    gCameraDirectors[0] = saved;
    carManager()->SetCar(0, nullptr);
    // The car lets go of the entity before it is destroyed, because the entity belongs to the AI
    // system's list.
    car.SetAIEntity(nullptr);
}

// A game that loaded while the race ran counts its race clock from its own start: it takes the
// host's car states, far ahead of that clock, until its clock has taken the host's time from them.
TEST_F(NetGameStateTest, AGameLoadedIntoARunningRaceTakesTheHostsStatesUntilItsClockDoes) {
    NetGame* net = netgame();
    client()->SetActive(true);
    // LevelInit opens the intake, and the committed racing state below meets its other condition.
    // Without both, OnCarState would drop the state early, and the refusal checked below would say
    // nothing about its time.
    net->LevelInit();
    net->SetMode(NETGAME_STATE_RACING);
    net->CommitState();
    gameRules()->SetNumCars(1);
    Car_tObj remote;
    remote.SetAIEntity(new RemoteEntity);  // the AI system's entity list owns it
    carManager()->SetCar(0, &remote);
    SimClock& clock = SimClock::Get();
    // The clock stands at 5 and the state is stamped 2400, about 40 seconds ahead at 60 ticks a
    // second. The same message is refused first and accepted once AwaitRaceClock has been called.
    clock.SetRaceTicks(5);
    CarNetState state{};
    state.time = 2400;
    state.position[0] = 5.0f;
    state.orientation[0] = state.orientation[4] = state.orientation[8] = 1.0f;
    MsgSpam spam{};
    spam.carIndex = 0;
    spam.state = PackCarState(state);

    net->OnCarState(spam);
    EXPECT_FALSE(net->HasRemoteCarState()) << "a running clock takes no state so far ahead";
    net->AwaitRaceClock();
    net->OnCarState(spam);
    ASSERT_TRUE(net->HasRemoteCarState());
    // Taking the clock also ends the waiting, so later states are measured against the new race
    // time again.
    net->SyncRaceClock();
    EXPECT_EQ(clock.GetRaceTicks(), 2400);
    EXPECT_FALSE(net->IsAwaitingRaceClock());

    carManager()->SetCar(0, nullptr);
    remote.SetAIEntity(nullptr);
    net->LevelDeInit();
}

// The AI leaves a remote car alone until a placed state says it takes part.
TEST_F(NetGameStateTest, ARemoteCarIsActiveOnceAPlacedStateSaysSo) {
    NetGame* net = netgame();
    Car_tObj local;
    Car_tObj remote;
    remote.SetAIEntity(new RemoteEntity);  // the AI system's entity list owns it
    carManager()->SetCar(0, &local);
    carManager()->SetCar(1, &remote);
    EXPECT_TRUE(net->IsCarActive(0));
    EXPECT_FALSE(net->IsCarActive(1)) << "no current state";
    for (uint32_t flags : {0u, uint32_t(CARSTATE_FLAG_DISABLED_UNFINISHED)}) {
        CarNetState state{};
        // The second state needs a later time than the first, or the queue could treat it as old
        // news; adding the flags to 10 gives that.
        state.time = 10 + flags;
        state.flags = flags;
        state.position[0] = 5.0f;
        state.orientation[0] = state.orientation[4] = state.orientation[8] = 1.0f;
        remote.GetNetQueue().PushState(PackCarState(state));
        CarNetState taken;
        int32_t kind = 0;
        // Queuing a state is not enough: IsCarActive goes by the state last taken from the queue.
        // Once taken, the state without flags leaves the car inactive, and the one with
        // CARSTATE_FLAG_DISABLED_UNFINISHED makes it active.
        ASSERT_TRUE(remote.GetNetQueue().TakeState(state.time, 0, &taken, &kind));
        EXPECT_EQ(net->IsCarActive(1), flags != 0) << flags;
    }
    carManager()->SetCar(0, nullptr);
    carManager()->SetCar(1, nullptr);
    remote.SetAIEntity(nullptr);
}

// Back to the set-up: the cars go, the views watch the grid from above its eighth place, and
// the next reload points them at the cars again.
TEST_F(NetGameStateTest, ReturningToTheSetupLeavesTheViewsOnTheGrid) {
    NetGame* net = netgame();
    GameRules* rules = gameRules();
    SSCameraDirector director(0);
    SSCameraDirector* saved = gCameraDirectors[0];
    gCameraDirectors[0] = &director;
    Car_tObj car;
    director.SetCar(&car);
    director.PushCamera(kCamLow);
    const float grid[3] = {10.0f, 1.0f, -4.0f};
    const float up[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Start poses count from 0, so index 7 is the eighth place. The view's focus is later expected
    // at the same x and z but two units higher, at 3.0 for a pose at 1.0.
    carManager()->SetStartPose(7, grid, up);
    rules->SetLocalCar(0, 0);
    rules->SetNumCars(3);
    net->SetMode(NETGAME_STATE_RACING);
    net->CommitState();
    // A countdown that is already over starts the race clock at the next check. Without a running
    // clock, the later check that ReturnToSetup stopped it would prove nothing.
    SimClock::Get().SetCountdown(-10);
    SimClock::Get().CheckCountdown();
    net->SetServerCarCount(3);
    // Cleared here so that a fault seen at the end must come from what follows, the restart of the
    // props included.
    gLevelFault = 0;
    if (!CurrentRace()) raceManager()->CreateRace();
    Race* race = CurrentRace();
    ASSERT_NE(race, nullptr);
    // The race is ended for real first, because ReturnToSetup has to undo both the ended mark and
    // the end tick before another race can run on the loaded track.
    race->SetEndTick(SimClock::Get().GetTicks());
    race->EndRace();
    ASSERT_TRUE(race->HasEnded());

    net->ReturnToSetup();
    EXPECT_FALSE(race->HasEnded()) << "the next race on this track can end again";
    EXPECT_FALSE(race->HasEndTick());
    EXPECT_EQ(net->GetMode(), NETGAME_STATE_SETUP);
    EXPECT_FALSE(net->IsRaceStarted());
    EXPECT_FALSE(SimClock::Get().IsRaceStarted());
    EXPECT_EQ(rules->GetNumCars(), 0);
    EXPECT_EQ(rules->GetCarSlotValue(0), -1);
    EXPECT_EQ(director.GetCar(), nullptr);
    EXPECT_EQ(director.GetActiveCameraID(), kCamNetSetup);
    float focus[3];
    director.GetFocusPoint(focus);
    EXPECT_EQ(focus[0], 10.0f);
    EXPECT_EQ(focus[1], 3.0f);
    EXPECT_EQ(focus[2], -4.0f);
    EXPECT_TRUE(Traced("Streamer::NotifyPlayerPosition"));
    EXPECT_EQ(gLevelFault, 0) << "the props restarted without a fault";
    EXPECT_FALSE(net->IsReturnToSetupRequested());

    // the next race's cars: the view follows one and leaves the spectator camera
    rules->SetLocalCar(-1, 0);
    carManager()->SetCar(0, &car);
    // ReloadCars moves on to the grid from LOADINGCARS; started from the set-up, it would leave
    // the state there. Car 0 is put in place before it so that the view has something to follow.
    net->SetMode(NETGAME_STATE_LOADINGCARS);
    net->ReloadCars();
    carManager()->SetCar(0, nullptr);
    EXPECT_EQ(net->GetMode(), NETGAME_STATE_GRID);
    EXPECT_NE(director.GetActiveCameraID(), kCamNetSetup);
    gCameraDirectors[0] = saved;
}

// In an Internet game each network update gives the online service's usage report and patch
// check their turn; a LAN game leaves them alone.
TEST_F(NetGameStateTest, InternetGamesRunTheOnlineServicesTasks) {
    NetGame* net = netgame();
    client()->SetActive(true);
    for (int kind : {GameSpyBrowser::kGameKindLan, GameSpyBrowser::kGameKindInternet}) {
        GameSpyBrowser::SetGameKindDirect(kind);
        // Each kind is judged by a single update, so the trace starts empty. Both updates fall on
        // the same virtual time, and a limiter left on by another test would swallow the second;
        // TearDown sets it back to 0 for this reason.
        trace.clear();
        net->Update();
        const int expected = kind == GameSpyBrowser::kGameKindInternet ? 1 : 0;
        EXPECT_EQ(Count("GameSpyUsage::Think"), expected) << kind;
        EXPECT_EQ(Count("GameSpyPatching::Think"), expected) << kind;
    }
    // The game kind is static and outlives the systems, so it is put back for the tests that
    // follow.
    GameSpyBrowser::ResetForTest();
}

// A handler that notes, as it goes, whether the comm layer was still up.
class WatchedHandler : public NetMessage {
public:
    explicit WatchedHandler(int* commUp) : m_commUp(commUp) {}
    // Writes 1 or 0 when the handler is destroyed, so an initial -1 tells that it has not been
    // destroyed yet. The int it points to must outlive the handler.
    ~WatchedHandler() override { *m_commUp = COMM_isinitialised() ? 1 : 0; }

private:
    int* m_commUp;
};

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
    // The running server makes Send use the record's own address and port, which the queued
    // datagram is then checked for. The connection was disconnected first, so the datagram is
    // still in the mailbox to be looked at.
    server()->SetRunning(true);
    gNet->Send(&r, spam, 4, Net::SEND_UDP);
    server()->SetRunning(false);
    ASSERT_EQ(udp->GetMailbox()->GetCount(), 1u);
    EXPECT_STREQ(udp->GetMailbox()->GetFirst()->GetHost(), "127.0.0.1");
    EXPECT_EQ(udp->GetMailbox()->GetFirst()->GetPort(), 9000);
    COMM_releaseconnection(udp);

    // the preferences are written at system end and read at system start
    NetPrefs::SetPreferredPlayerName("Zelda");
    // SystemDeInit writes the name, ResetForTest wipes it from memory, and SystemInit below reads
    // it back. Without the wipe, the later check would pass even if nothing had been stored.
    netgame()->SystemDeInit();
    EXPECT_EQ(gNet, nullptr);
    NetPrefs::ResetForTest();
    // outlives the test body: the handler may go in the tear-down
    static int commUpWhenHandlerWent;
    commUpWhenHandlerWent = -1;
    // The handler has to be set between SystemDeInit and SystemInit, since the start installs it.
    // The network game owns it from here, so the test does not delete it.
    netgame()->SetMessageHandlerForTest(new ("NetMessage", CLASS_LEVEL) WatchedHandler(&commUpWhenHandlerWent));
    netgame()->SystemInit();
    EXPECT_STREQ(NetPrefs::GetPreferredPlayerName(), "Zelda");
    EXPECT_STREQ(GameSpyCommon::GetVersionString(), "240");
    // System end writes the preferences, so they are reset before the shutdown to keep the test's
    // name from being stored again.
    NetPrefs::ResetForTest();

    // the service thread may be inside the handler until the comm layer is down
    ASSERT_TRUE(COMM_isinitialised());
    SystemManager_Shutdown();
    EXPECT_EQ(gNet, nullptr);
    EXPECT_FALSE(COMM_isinitialised());
    // 0 means that the handler was destroyed after the comm layer went down. 1 would mean the
    // wrong order, and -1 that the handler was not destroyed at all.
    EXPECT_EQ(commUpWhenHandlerWent, 0);
}

}  // namespace netgame_test
