/*
 * Drives the game server through hosting, race cycling, voting, heartbeats and shutdown, and
 * checks the states, records, log lines and messages that result. ServerTest brings up the game
 * systems with loopback sockets, and its subclasses add a track table or a scripted list of three
 * clients. A test typically puts records or players in place, moves the virtual clock, calls
 * Update or feeds a message in, then reads what nettest recorded as sent. Server, network game,
 * game rules and several globals are shared state, so fixtures and tests reset what they touch.
 * Sent messages accumulate until cleared, which is why many tests clear them just before the step
 * they measure.
 */
#include "source/sim/network/server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "cmn/comm/comm_api.h"
#include "cmn/comm/commtestkit.h"
#include "cmn/comm/connection_tcp.h"
#include "cmn/comm/connection_udp.h"
#include "port/online/online.h"
#include "port/sock/sock.h"
#include "port/win/crt.h"
#include "port/win/clock.h"
#include "source/game_objects/ai/aicartestkit_test.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/track/trackmanager.h"
#include "source/sim/gamespyapp/gamespybrowser.h"
#include "source/sim/gamespyapp/gamespyqnr.h"
#include "source/sim/gamespyapp/gamespyserver.h"
#include "source/sim/network/client.h"
#include "source/sim/network/messages.h"
#include "source/sim/network/net.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/netlog.h"
#include "source/sim/network/netrecord_test.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/text/textids.h"
#include "source/utilities/audio/pc/audio.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/pc/winmain.h"
#include "source/utilities/system_init/systemmanager.h"
#include "tools/datakit/lib/trackfiles.h"

namespace server_test {

// Base fixture for tests that need the whole set of game systems. The base SetUp has to run before
// anything here touches server(), gNet or the save data path, and TearDown stops a running server
// while those systems still exist.
class ServerTest : public aitest::SystemsTest {
protected:
    ServerTest() : SystemsTest("server") {}
    void SetUp() override {
        // Set before the systems start, so that sockets opened during start-up are already limited
        // to loopback. TearDown lifts the limit last, after the systems are down.
        Sock::SetLoopbackOnly(true);
        SystemsTest::SetUp();
        // The log is closed before its file is removed: an open handle could block the removal or
        // keep later lines going to the old file.
        gNetLogFile.Close();
        // What an earlier test's connections logged is not this server's.
        std::remove(SaveDataFile("netlog.txt").c_str());
        // A global that outlives each test, so its rotation, message of the day and dedicated mark
        // are put back to their initial values here.
        gGameSpyServer = GameSpyServer();
        // Ports the system picks.
        if (gNet) {
            gNet->SetTCPPort(0);
            gNet->SetUDPPort(0);
        }
    }
    void TearDown() override {
        // Shutdown needs the server object, so it comes before the base TearDown. A test that
        // already shut down, or never hosted, skips it.
        if (server() && server()->IsRunning()) server()->Shutdown();
        SystemsTest::TearDown();
        gNetLogFile.Close();
        // A dedicated host turns the sound off and may hold or give up the instance guard. Both
        // are process-wide, so they are put back for the next test even if an assertion ended this
        // one early.
        gAudioEnabled = true;
        minimc::ReleaseInstanceMutex();
        Sock::SetLoopbackOnly(false);
    }
    static std::string SaveDataFile(const char* name) {
        return Fs_MapPath((std::string(GetSaveDataPath()) + name).c_str());
    }
    // Replaces the whole file under one [Settings] header, so each call starts from an empty set
    // of keys. It must come before Host(), whose SystemInit takes the settings in.
    void WriteServerIni(const std::string& lines) { WriteWholeFile(SaveDataFile("server.ini"), "[Settings]\n" + lines); }
    // Builds an active client record. Everything not named here is zero, so the record has no TCP
    // stream and no UDP link unless the test sets them. A non-zero local marks the host's own
    // client.
    static ClientRecord Record(int16_t id, uint32_t local) {
        ClientRecord record{};
        record.m_id = id;
        record.m_local = local;
        record.m_active = 1;
        return record;
    }
    // Looks the record up by id, the one field the key fills in. The result is a copy: a change to
    // it reaches the server's list when it is handed to Set.
    static ClientRecord Stored(int16_t id) {
        ClientRecord key{}, record{};
        key.m_id = id;
        server()->Get(&key, &record);
        return record;
    }
    // Filters the recorded messages by their first byte, which is the message kind, and keeps them
    // in the order sent. Empty messages are skipped before that byte is read.
    static std::vector<nettest::SentMessage> SentOfKind(uint8_t kind) {
        std::vector<nettest::SentMessage> out;
        for (const nettest::SentMessage& sent : nettest::Sent(server()))
            if (!sent.bytes.empty() && sent.bytes[0] == kind) out.push_back(sent);
        return out;
    }
    // A comm layer of the test's own when none runs.
    struct OwnComm {
        // Evaluated before the constructor body runs, so it remembers whether the layer was down
        // beforehand. The destructor then shuts down just the layer this object started and leaves
        // one owned by the game systems alone.
        const bool own = !COMM_isinitialised();
        OwnComm() {
            COMM_SETTINGS manual = {0, 0};
            if (own) {
                EXPECT_TRUE(COMM_init(&manual));
            }
        }
        ~OwnComm() {
            if (own) COMM_shutdown();
        }
    };
    // Connections whose sends go to the test's driver at once, as they are made.
    static TARNCOMM::CONNECTION_INFO SentAtOnce(TARNCOMM::DRIVER* driver) {
        TARNCOMM::CONNECTION_INFO info;
        info.m_pDriver = driver;
        // With queueing and packetizing both off, a send reaches the driver inside the call that
        // makes it. The tests on stream holds and on the heartbeat depend on that timing.
        info.m_queued = 0;
        info.m_usePacketizer = 0;
        return info;
    }
    // Hosts the way the command line would: the flags are set first because SystemInit reads them.
    // Options are matched by substring. The flags stay set afterwards, so a second Host() without
    // "dedicated" does not take an earlier dedicated flag back.
    void Host(const char* options = "") {
        ArgManager::SetFlag(ARG_SERVER, 1);
        if (std::strstr(options, "dedicated")) ArgManager::SetFlag(ARG_DEDICATED, 1);
        server()->SystemInit();
    }
};

TEST_F(ServerTest, WithoutTheServerOptionOnlyTheSettingsAreReset) {
    Server* s = server();
    // A value other than the default, so that the reset to 1 lap can be seen.
    s->GetSettings().laps = 7;
    s->SystemInit();
    EXPECT_EQ(s->GetState(), Server::SERVER_STATE_IDLE);
    EXPECT_FALSE(s->IsRunning());
    const ServerSettings& settings = s->GetSettings();
    EXPECT_EQ(settings.laps, 1);
    EXPECT_STREQ(settings.hostName, "Unnamed KRV-TZ2 Server");
    EXPECT_EQ(settings.heartbeatTimeout, 20000);
    EXPECT_EQ(settings.resultsTime, 1000);
    EXPECT_EQ(settings.lapTimeout, 900000);
    EXPECT_EQ(settings.finishTimeout, 90000);
    EXPECT_EQ(settings.countdown, 30000);
    EXPECT_EQ(settings.racesPerRotation, 3);
    EXPECT_EQ(settings.classRestriction, 6);
    EXPECT_EQ(settings.setupValue3, 1000000);
    EXPECT_EQ(settings.reserved41, 1);
    // Closing the log gets its lines onto disk before the file is read. The other tests that read
    // netlog.txt do the same.
    gNetLogFile.Close();
    EXPECT_EQ(ReadWholeFile(SaveDataFile("netlog.txt")).find("Listening"), std::string::npos);
    EXPECT_EQ(s->GetNextPlayerId(), 1);
}

// Each row goes through server.ini, Host() and Shutdown(), and the result is compared in both the
// server's settings and the game rules. The rows show where a value from the file is corrected:
// laps=4 becomes 1 on track 5, and countdown=20 becomes 5000 ms.
TEST_F(ServerTest, ServerIniSetsUpTheHostedRace) {
    const struct {
        const char* ini;
        int32_t raceType, laps, track;
        int32_t countdown;
    } cases[] = {
        // The one-lap tracks take no lap knockout.
        {"gameType=1\ntrackId=5\nlaps=4\n", 0, 1, 5, 30000},
        // A lap knockout runs a lap per player but the last.
        {"gameType=1\ntrackId=3\ncountdown=600000\n", 1, 7, 3, 600000},
        // A countdown takes at least five seconds.
        {"gameType=0\ntrackId=4\nlaps=3\ncountdown=20\n", 0, 3, 4, 5000},
        // A race of no laps could never end: it has one (also without server.ini's laps).
        {"gameType=0\ntrackId=0\nlaps=0\n", 0, 1, 0, 30000},
        {"gameType=0\ntrackId=1\n", 0, 1, 1, 30000},
    };
    for (const auto& c : cases) {
        gGameSpyServer = GameSpyServer();
        // Thirty characters go in and 23 come out, in the settings and in the network game's name
        // alike, so an overlong host name is cut rather than refused.
        WriteServerIni(std::string(c.ini) + "hostName=" + std::string(30, 'n') + "\n");
        // The trace is emptied for each row, so that the PrepareNetworkCars entry found below
        // comes from this row's hosting.
        trace.clear();
        Host();
        EXPECT_EQ(std::string(netgame()->GetGameName()), std::string(23, 'n')) << "the network game's name";
        EXPECT_TRUE(Traced("AI::System::PrepareNetworkCars"));
        const ServerSettings& settings = server()->GetSettings();
        EXPECT_EQ(settings.raceType, c.raceType) << c.ini;
        EXPECT_EQ(settings.laps, c.laps) << c.ini;
        EXPECT_EQ(settings.track, c.track) << c.ini;
        EXPECT_EQ(settings.countdown, c.countdown) << c.ini;
        EXPECT_EQ(std::string(settings.hostName), std::string(23, 'n'));
        EXPECT_TRUE(server()->IsRunning());
        if (c.track == 5) {
            EXPECT_EQ(gameRules()->GetData(kNumLaps), 1);
        }
        EXPECT_EQ(gameRules()->GetData(kTrack), c.track) << c.ini;
        // Stops the server before the next row, so that each Host() starts from a server that is
        // not running.
        server()->Shutdown();
    }
    gNetLogFile.Close();
    const std::string log = ReadWholeFile(SaveDataFile("netlog.txt"));
    // The log names the port that was asked for, which is the 0 from SetUp, and not the one the
    // system then picked.
    EXPECT_NE(log.find("Listening on TCP port: 0...\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Listening on UDP port: 0...\n"), std::string::npos) << log;
}

TEST_F(ServerTest, ADedicatedHostGivesUpTheInstanceGuardAndTheSound) {
    // The guard and the sound are both held before hosting, so that giving them up is a visible
    // change and getting them back can be checked as well.
    ASSERT_TRUE(minimc::AcquireInstanceMutex());
    gAudioEnabled = true;
    Host("dedicated");
    EXPECT_TRUE(server()->IsDedicated());
    EXPECT_TRUE(gGameSpyServer.IsDedicated());
    EXPECT_FALSE(gAudioEnabled);
    EXPECT_FALSE(minimc::HoldsInstanceMutex());
    EXPECT_TRUE(GameSpyQNR::IsReporting());

    server()->Shutdown();
    EXPECT_TRUE(gAudioEnabled);
    EXPECT_TRUE(minimc::HoldsInstanceMutex());
    EXPECT_FALSE(server()->IsDedicated());
    EXPECT_FALSE(GameSpyQNR::IsReporting());

    // Hosted again, the end of the system puts the sound back too, and stops the reporting.
    minimc::ReleaseInstanceMutex();
    // Taken while nothing is hosted. An equal balance after SystemDeInit shows that each network
    // start-up made by the second hosting was matched by a clean-up.
    const int startups = Online::StartupBalance();
    Host("dedicated");
    // Called without a Shutdown first: ending the system has to undo the dedicated set-up by
    // itself.
    server()->SystemDeInit();
    EXPECT_TRUE(gAudioEnabled);
    EXPECT_FALSE(server()->IsRunning());
    EXPECT_FALSE(GameSpyQNR::IsReporting());
    EXPECT_EQ(Online::StartupBalance(), startups) << "the reporting socket is closed";
}

TEST_F(ServerTest, LevelResetLoadsTheCarsAgainWithoutCountingAgainstTheHeartbeat) {
    Server* s = server();
    ClientRecord local = Record(1, 1), remote = Record(2, 0);
    s->Add(&local, "client");
    s->Add(&remote, "client");
    // The server has clients but is not running, and LevelReset must then leave its state alone
    // and send nothing.
    s->LevelReset();
    EXPECT_EQ(s->GetState(), Server::SERVER_STATE_IDLE) << "not hosting: nothing changes";
    EXPECT_TRUE(nettest::Sent(s).empty());

    Host();
    // Hosting may send messages of its own. They are dropped here so that the count below covers
    // LevelReset alone.
    nettest::ClearSent(s);
    // Five seconds pass so that the new state time is clearly later than the receive times in the
    // records, which are still zero.
    Clock::AdvanceNs(5000ull * 1000000ull);
    const uint32_t before = Net::GetTime();
    s->LevelReset();
    // The time is bracketed between two readings and not compared for equality, because LevelReset
    // reads the clock itself somewhere between them.
    const uint32_t now = s->GetStateTime();
    EXPECT_GE(now, before);
    EXPECT_LE(now, Net::GetTime());
    EXPECT_EQ(s->GetState(), Server::SERVER_STATE_LOADINGCARS);
    EXPECT_EQ(netgame()->GetMode(), NETGAME_STATE_SETUP) << "the players choose their cars";
    EXPECT_EQ(s->GetSetupStartTime(), now);
    EXPECT_EQ(s->GetPhaseDeadline(), 0u);
    ASSERT_EQ(nettest::Sent(s).size(), 1u) << "the game data goes to the remote client only";
    const nettest::SentMessage data = nettest::Sent(s)[0];
    EXPECT_EQ(data.clientId, 2);
    ASSERT_EQ(data.bytes.size(), 104u);
    EXPECT_EQ(data.bytes[0], MSG_SERVER_GAMEDATA);
    // The game data message carries the server state at byte 26, so the client learns of the
    // loading phase from this one message.
    EXPECT_EQ(data.bytes[26], Server::SERVER_STATE_LOADINGCARS);
    // Both records, the local one too, get the reset's own time as their last receive time.
    // Silence from before the level reset therefore no longer counts towards the heartbeat
    // time-out.
    EXPECT_EQ(Stored(1).m_lastReceiveTime, now);
    EXPECT_EQ(Stored(2).m_lastReceiveTime, now);
}

// Fills every list that Shutdown has to empty: clients, players, votes and changed settings. It
// also checks that the id counter starts at 1 again, so a server hosted later starts from a clean
// slate.
TEST_F(ServerTest, ShutdownSendsEveryClientAwayAndForgetsTheSetUp) {
    Host();
    Server* s = server();
    ClientRecord local = Record(1, 1), remote = Record(2, 0);
    s->Add(&local, "client");
    s->Add(&remote, "client");
    netgame()->OnPlayerJoined(1, "Host", 1);
    netgame()->OnPlayerJoined(2, "Guest", 2);
    VoteRecord vote{};
    vote.voterId = 2;
    s->GetVotingBooth()->Add(&vote, "vote");
    s->GetSettings().laps = 5;
    nettest::ClearSent(s);

    const uint32_t start = Net::GetTime();
    s->Shutdown();
    // Shutdown takes at least half a second on the game's clock after it starts, so callers must
    // expect it to hold them up.
    EXPECT_GE(Net::GetTime() - start, 500u);
    EXPECT_FALSE(s->IsRunning());
    EXPECT_EQ(s->GetState(), Server::SERVER_STATE_IDLE);
    // The players' removals go out first; then every client is told why it goes.
    const std::vector<nettest::SentMessage> disconnects = SentOfKind(MSG_SERVER_DISCONNECT);
    ASSERT_EQ(disconnects.size(), 2u);
    for (int16_t id : {1, 2}) {
        // Disconnects go out in list order, so client 1's message is at index 0 and client 2's at
        // index 1. The host's own client gets one like the others.
        const nettest::SentMessage& sent = disconnects[size_t(id - 1)];
        EXPECT_EQ(sent.clientId, id);
        // Eight bytes: the kind, three zero bytes, then a 32-bit value with its low byte first,
        // here 3. The heartbeat and vote tests find 7 and 14 in the same place.
        EXPECT_EQ(sent.bytes, (std::vector<uint8_t>{MSG_SERVER_DISCONNECT, 0, 0, 0, 3, 0, 0, 0}));
    }
    EXPECT_EQ(s->Count(), 0);
    EXPECT_EQ(netgame()->Count(), 0);
    EXPECT_EQ(s->GetVotingBooth()->Count(), 0);
    EXPECT_EQ(s->GetSettings().laps, 1);
    EXPECT_EQ(s->GetNextPlayerId(), 1);
}

TEST_F(ServerTest, ServicesOfTheClientList) {
    Server* s = server();
    ClientRecord local = Record(1, 1), remote = Record(2, 0);
    s->Add(&local, "client");
    s->Add(&remote, "client");
    EXPECT_TRUE(s->IsLocalClient(1));
    EXPECT_FALSE(s->IsLocalClient(2));
    // Unknown ids are answered rather than treated as errors: not local, address 0, and no client
    // found.
    EXPECT_FALSE(s->IsLocalClient(9));
    EXPECT_EQ(s->GetPlayerAddress(9), 0u);
    ClientRecord out;
    EXPECT_FALSE(s->GetClientOfPlayer(9, &out));
    // With no players in the network game there is nobody to compare with state 4, so nothing is
    // sent even though client records exist.
    s->DropRacersNotAt(4);
    EXPECT_TRUE(nettest::Sent(s).empty());

    // Players of the network game's table lead to the client they came on: a racer still in
    // another state is dropped with its connection's every player, and the client is told why.
    NetPlayerInfo racer = NetPlayerInfo::Joined(7, "racer", 2), second = NetPlayerInfo::Joined(8, "second", 2);
    racer.state = second.state = CLIENT_STATE_RACER;
    racer.gameState = 3;
    second.gameState = 4;
    netgame()->Add(&racer, "player");
    netgame()->Add(&second, "player");
    ASSERT_TRUE(s->GetClientOfPlayer(7, &out));
    EXPECT_EQ(out.m_id, 2);
    s->DropRacersNotAt(4);
    EXPECT_EQ(netgame()->Count(), 0);
    const std::vector<nettest::SentMessage> disconnects = SentOfKind(MSG_SERVER_DISCONNECT);
    ASSERT_EQ(disconnects.size(), 1u);
    EXPECT_EQ(disconnects[0].clientId, 2);
    // Client 2's players are already gone, so removing again reports false instead of sending a
    // second disconnect.
    EXPECT_FALSE(s->RemovePlayer(2));
}

// Client ids count up from 1 and start again at 1 after the largest: the negative ids are
// the server's own senders.
TEST_F(ServerTest, ClientIdsNeverTurnNegative) {
    Server* s = server();
    nettest::ResetClients(s);
    int16_t id = 0;
    // INT16_MAX calls from a fresh counter hand out 1 to 32767. The next call would overflow an
    // int16_t and must give 1, not 0 and not -32768.
    for (int i = 0; i < INT16_MAX; ++i) id = s->NextClientId();
    EXPECT_EQ(id, INT16_MAX);
    EXPECT_EQ(s->NextClientId(), 1);
    EXPECT_EQ(s->NextClientId(), 2);
    // Leaves the counter and the client list fresh instead of at the ids this loop reached.
    nettest::ResetClients(s);
}

TEST_F(ServerTest, DifficultiesComeFromTheNetworkTableInANetworkGame) {
    // Outside a network game the answer is the AI's own difficulty. Once the network game is on,
    // the same function goes to the player table, and slot 8, for which no player was added, gives
    // -1.
    EXPECT_EQ(GetPlayerDifficulty(0), AI::GetDifficulty());
    netgame()->SetState(true, false);
    EXPECT_EQ(GetPlayerDifficulty(8), -1);
    // Switches the network game off again, because the difficulty lookup depends on that state.
    netgame()->SetState(false, false);
}

TEST_F(ServerTest, ErrorsAreDatedLinesOfServerTxt) {
    Server::LogError("Server Timed out");
    struct tm now;
    int ms;
    Clock::LocalTime(&now, &ms);
    char expected[64];
    // tm_mon counts from 0, so 1 is added. tm_year counts from 1900, so the remainder by 100 gives
    // the two-digit year: 2005 is stored as 105 and printed as 05. The time is read after the
    // error is logged, so both sides agree as long as the clock stays within the same second.
    std::snprintf(expected, sizeof expected, "%02d/%02d/%02d\t%02d:%02d:%02d\tERROR: Server Timed out\n", now.tm_mon + 1,
                  now.tm_mday, now.tm_year % 100, now.tm_hour, now.tm_min, now.tm_sec);
    EXPECT_EQ(ReadWholeFile(dir.path() + "/server.txt"), expected);
    Server::LogError("again");
    EXPECT_NE(ReadWholeFile(dir.path() + "/server.txt").find("\tERROR: again\n"), std::string::npos);
}

// A second TryLockCarSlots fails even on the thread that holds the lock, so the lock does not nest
// and each successful take needs one UnlockCarSlots. The last part shows that LockCarSlots takes
// the same lock that TryLockCarSlots tests.
TEST_F(ServerTest, TheCarSlotLockIsTakenOnceUntilGivenBack) {
    Server* s = server();
    EXPECT_TRUE(s->TryLockCarSlots());
    EXPECT_FALSE(s->TryLockCarSlots());
    s->UnlockCarSlots();
    s->LockCarSlots();
    EXPECT_FALSE(s->TryLockCarSlots());
    s->UnlockCarSlots();
}

// The host's network game reads the server's states as a client's does (cars chosen is the
// set-up, the grid loads the cars), and only the grid's change to racing waits for the start.
TEST_F(ServerTest, TheHostsNetworkGameFollowsTheServerAsAClientsDoes) {
    Server* s = server();
    const struct {
        uint16_t state;
        int16_t mode;
        bool reload, raceOver;
    } steps[] = {
        {Server::SERVER_STATE_LOADINGCARS, NETGAME_STATE_SETUP, false, false},
        {Server::SERVER_STATE_GRID, NETGAME_STATE_LOADINGCARS, true, false},
        {Server::SERVER_STATE_RACING, NETGAME_STATE_LOADINGCARS, true, false},
        {Server::SERVER_STATE_RESULTS, NETGAME_STATE_RESULTS, true, true},
        {Server::SERVER_STATE_RACEOVER, NETGAME_STATE_NULL, true, true},
        {Server::SERVER_STATE_IDLE, NETGAME_STATE_NULL, true, true},
    };
    for (const auto& step : steps) {
        // SetState alone moves the network game along. No Update runs and no message arrives
        // between the steps.
        s->SetState(step.state);
        EXPECT_EQ(netgame()->GetMode(), step.mode) << step.state;
        EXPECT_EQ(netgame()->IsReloadCarsRequested(), step.reload) << step.state;
        EXPECT_EQ(netgame()->IsRaceOverRequested(), step.raceOver) << step.state;
    }
}

TEST(VotingBooth, OneVotePerVoterAndType) {
    VotingBooth booth;
    auto vote = [&](int16_t voter, uint8_t type, int32_t value) {
        VoteRecord v{};
        v.voterId = voter;
        v.type = type;
        v.value = value;
        booth.AddVote(v);
    };
    vote(1, VOTE_REMOVE_PLAYER, 5);
    vote(2, VOTE_REMOVE_PLAYER, 5);
    vote(3, VOTE_CHANGE_TRACK, 4);
    vote(1, VOTE_RESTART, 0);
    // CountVotes needs both the type and the value to match, while CountVotesOfType ignores the
    // value. Voter 1's restart vote is thus counted separately from its remove vote.
    EXPECT_EQ(booth.CountVotes(VOTE_REMOVE_PLAYER, 5), 2);
    // A second remove vote of the same voter replaces the first.
    vote(1, VOTE_REMOVE_PLAYER, 6);
    EXPECT_EQ(booth.CountVotes(VOTE_REMOVE_PLAYER, 5), 1);
    EXPECT_EQ(booth.CountVotes(VOTE_REMOVE_PLAYER, 6), 1);
    EXPECT_EQ(booth.CountVotesOfType(VOTE_REMOVE_PLAYER), 2);
    EXPECT_EQ(booth.CountVotesOfType(VOTE_RESTART), 1);
    // Five votes were cast and four are kept: the second remove vote of voter 1 took the place of
    // the first instead of adding a record.
    EXPECT_EQ(booth.Count(), 4);
    booth.Clear();
    EXPECT_EQ(booth.CountVotesOfType(VOTE_CHANGE_TRACK), 0);
}

// The main thread's senders hold a record's stream while they send on it: the service thread may
// lose and release the stream at any moment, and destroys it only once nobody holds it.
TEST_F(ServerTest, MainThreadSendsHoldTheStreamTheySendOn) {
    // Notes the stream's reference count from inside Send, the moment at which the sender must be
    // holding it. Looking after LevelReset returned would be too late, as the hold is given back
    // by then.
    struct HoldWatchingDriver : commtest::RecordingDriver {
        std::vector<int32_t> holds;
        int32_t Send(TARNCOMM::CONNECTION* c, TARNCOMM::PACKET* p) override {
            holds.push_back(c->GetRefCount().GetRefCount());
            return RecordingDriver::Send(c, p);
        }
    } driver;
    OwnComm comm;
    TARNCOMM::CONNECTION_INFO info = SentAtOnce(&driver);
    auto* stream = new TARNCOMM::CONNECTION_TCP(&info, gNet);
    Server* s = server();
    ClientRecord remote = Record(2, 0);
    // Set before Add, so that the record put into the list already points to the stream.
    remote.m_tcp = stream;
    s->Add(&remote, "client");
    netgame()->OnPlayerJoined(7, "Remote", 2);
    // The count while nobody is sending. It is read after the record is in the list, so that a
    // reference kept by the list itself could not be mistaken for a sender's hold.
    const int32_t alone = stream->GetRefCount().GetRefCount();
    // LevelReset does nothing on a server that is not running. Setting the flag directly gets past
    // that without hosting.
    s->SetRunning(true);
    s->LevelReset();  // the game data to every remote client
    s->SetRunning(false);
    // Without this check the loop below would pass even if nothing had been sent.
    ASSERT_FALSE(driver.holds.empty());
    for (int32_t hold : driver.holds) EXPECT_GT(hold, alone);
    // The list lets go of its record before the stream is deleted, so no record is left pointing
    // at freed memory. The heartbeat test below follows the same order.
    s->Clear();
    delete stream;
}

// The heartbeat's ping leaves from a copy of the record: storing the copy back must not undo what
// the service thread set in the meantime (here the client's datagram link, set during the send).
TEST_F(ServerTest, TheHeartbeatKeepsALinkSetWhileItPinged) {
    // Runs a callback in the middle of a send, which stands in for the service thread changing the
    // record at that moment without needing a second thread.
    struct LinkingDriver : commtest::RecordingDriver {
        std::function<void()> during;
        int32_t Send(TARNCOMM::CONNECTION* c, TARNCOMM::PACKET* p) override {
            // The callback is moved out and emptied before it is called, so it runs for the first
            // send only, and a send made from within it would not start it again.
            if (auto now = std::exchange(during, nullptr)) now();
            return RecordingDriver::Send(c, p);
        }
    } driver;
    OwnComm comm;
    TARNCOMM::CONNECTION_INFO info = SentAtOnce(&driver);
    auto* stream = new TARNCOMM::CONNECTION_TCP(&info, gNet);
    auto* link = new TARNCOMM::CONNECTION_UDP(&info, gNet);
    Server* s = server();
    ClientRecord quiet = Record(2, 0);
    quiet.m_tcp = stream;
    quiet.m_lastReceiveTime = Net::GetTime();
    s->Add(&quiet, "client");
    netgame()->OnPlayerJoined(7, "Quiet", 2);  // joined: not a stream the door ends
    // Reads and writes the record under one hold of the list lock, so no other change can slip
    // between the two. The record serves as both key and value for Set.
    driver.during = [&] {
        NetListLocked locked(*s);
        ClientRecord stored = Stored(2);
        stored.m_udp = link;
        s->Set(&stored, &stored);
    };
    s->GetSettings().heartbeatTimeout = 20000;
    // Eleven seconds of silence bring a ping but not a drop when the time-out is 20 seconds.
    Clock::AdvanceNs(11000ull * 1000000ull);
    s->Update();
    ASSERT_EQ(SentOfKind(MSG_PING).size(), 1u);
    EXPECT_EQ(driver.Sent().size(), 1u);
    // Both changes have to survive: the link stored during the send, and the last sent id that the
    // heartbeat writes afterwards. Storing the heartbeat's whole earlier copy would put the null
    // link back.
    EXPECT_EQ(Stored(2).m_udp, link);
    EXPECT_EQ(Stored(2).m_lastSentId, MSG_PING);
    s->Clear();
    delete stream;
    delete link;
}

// Three records with the same silence, of which just the active remote one is pinged and dropped.
// The host's own client and the inactive record are passed over. The steps then walk the silence
// from 9 to 21.5 seconds around a 20 second time-out.
TEST_F(ServerTest, SilentClientsArePingedThenDropped) {
    Server* s = server();
    ClientRecord quiet = Record(2, 0), local = Record(1, 1), gone = Record(3, 0);
    gone.m_active = 0;
    const uint32_t start = Net::GetTime();
    for (ClientRecord* r : {&quiet, &local, &gone}) {
        r->m_lastReceiveTime = start;
        s->Add(r, "client");
    }
    auto advance = [](uint32_t ms) { Clock::AdvanceNs(uint64_t(ms) * 1000000ull); };

    // A time-out of 0 turns the heartbeat off altogether, so even 30 seconds of silence has no
    // effect.
    s->GetSettings().heartbeatTimeout = 0;
    advance(30000);
    s->Update();
    EXPECT_TRUE(nettest::Sent(s).empty()) << "no heartbeat: nobody is pinged or dropped";

    s->GetSettings().heartbeatTimeout = 20000;
    // The 30 seconds above already exceed the new time-out. Each record's receive time is moved to
    // now, so that the silence is measured from here.
    for (ClientRecord* r : {&quiet, &local, &gone}) {
        ClientRecord stored = Stored(r->m_id);
        stored.m_lastReceiveTime = Net::GetTime();
        s->Set(&stored, &stored);
    }
    advance(9000);
    s->Update();
    EXPECT_TRUE(nettest::Sent(s).empty());
    advance(2000);  // 11 s
    const uint32_t pingTime = Net::GetTime();
    s->Update();
    ASSERT_EQ(nettest::Sent(s).size(), 1u);
    EXPECT_EQ(nettest::Sent(s)[0].clientId, 2);
    const std::vector<uint8_t> ping = nettest::Sent(s)[0].bytes;
    ASSERT_EQ(ping.size(), 8u);
    EXPECT_EQ(ping[0], MSG_PING);
    uint32_t clock;
    // The ping carries the sender's clock in bytes 4 to 7. It is copied out because a byte buffer
    // gives no promise of alignment for a 32-bit read.
    std::memcpy(&clock, &ping[4], 4);
    EXPECT_EQ(clock, pingTime);
    advance(5000);  // 16 s: the ping is still fresh
    s->Update();
    EXPECT_EQ(nettest::Sent(s).size(), 1u);

    // Silence is now 21.5 seconds, past the 20 allowed, so the ping is followed by a disconnect
    // with the value 7.
    advance(5500);  // 21.5 s
    s->Update();
    ASSERT_EQ(nettest::Sent(s).size(), 2u);
    EXPECT_EQ(nettest::Sent(s)[1].bytes, (std::vector<uint8_t>{MSG_SERVER_DISCONNECT, 0, 0, 0, 7, 0, 0, 0}));
    // The dropped client's record stays in the list and is only marked inactive. That mark is what
    // keeps the next Update from sending it away a second time.
    EXPECT_EQ(Stored(2).m_active, 0u);
    gNetLogFile.Close();
    EXPECT_NE(ReadWholeFile(SaveDataFile("netlog.txt")).find("server lost heartbeat to client unknown:0\n"),
              std::string::npos);
    s->Update();
    EXPECT_EQ(nettest::Sent(s).size(), 2u) << "a client sent away is not checked again";
}

TEST_F(ServerTest, ResultsLeadToTheRaceOverAndTheEndOfHosting) {
    Host();
    Server* s = server();
    ClientRecord remote = Record(2, 0);
    s->Add(&remote, "client");
    s->SetState(Server::SERVER_STATE_RACING);
    nettest::ClearSent(s);
    netgame()->OnRaceOver();  // the race's end reaches the server through the network game
    EXPECT_EQ(s->GetState(), Server::SERVER_STATE_RESULTS);
    EXPECT_EQ(netgame()->GetMode(), NETGAME_STATE_RESULTS);
    ASSERT_EQ(nettest::Sent(s).size(), 1u);
    EXPECT_EQ(nettest::Sent(s)[0].bytes[0], MSG_SERVER_GAMEDATA);
    // EndRace may be called again while results are showing. It must not send the game data twice.
    s->EndRace();
    EXPECT_EQ(nettest::Sent(s).size(), 1u) << "already showing results";

    // The comparison is strict: with a results time of 1000 ms the state holds at exactly 1000 and
    // changes at 1001.
    Clock::AdvanceNs(1000ull * 1000000ull);
    s->Update();
    EXPECT_EQ(s->GetState(), Server::SERVER_STATE_RESULTS) << "1000 ms is not more than the results time";
    Clock::AdvanceNs(1000000ull);
    s->Update();
    EXPECT_EQ(s->GetState(), Server::SERVER_STATE_RACEOVER);
    EXPECT_EQ(netgame()->GetMode(), NETGAME_STATE_NULL);
    // The race-over state lasts until the following Update, which stops the server and empties the
    // client list.
    s->Update();
    EXPECT_FALSE(s->IsRunning());
    EXPECT_EQ(s->GetState(), Server::SERVER_STATE_IDLE);
    EXPECT_EQ(s->Count(), 0);
}

TEST_F(ServerTest, WithoutResultsTimeTheNextRaceIsSetUpAtOnce) {
    Host();
    Server* s = server();
    // Zero means no results phase: EndRace goes straight to NextRace without passing through the
    // results state, and leaves no phase deadline behind.
    s->GetSettings().resultsTime = 0;
    s->SetState(Server::SERVER_STATE_RACING);
    trace.clear();
    s->EndRace();
    EXPECT_TRUE(Traced("Server::NextRace"));
    EXPECT_NE(s->GetState(), Server::SERVER_STATE_RESULTS);
    EXPECT_EQ(s->GetPhaseDeadline(), 0u);
}

// Races of the settings with the rotation and the random choices; every race starts a cycle
// again unless the test says otherwise.
class ServerRaceTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        const std::string path = Fs_MapPath("c:\\servertracks.ini");
        WriteWholeFile(path, datakit::IniText(datakit::TracksIni(datakit::DemoTracks())));
        trackManager()->ReadTable("c:\\servertracks.ini");
        // A fatal failure in SetUp keeps googletest from running the test body, so no test goes on
        // with a wrong number of tracks.
        ASSERT_EQ(trackManager()->GetTrackCount(), 12);
    }
};

// With the default of 3 races per rotation and the tracks 3 and 4, seven races give 3, 3, 3, 4, 4,
// 4 and then 3 again: the rotation wraps after its last track.
TEST_F(ServerRaceTest, TheRotationChangesTrackEveryRacesPerRotation) {
    gGameSpyServer.AddTrack(3);
    gGameSpyServer.AddTrack(4);
    Server* s = server();
    std::vector<int> tracks;
    for (int i = 0; i < 7; ++i) {
        s->NextRace();
        tracks.push_back(gameRules()->GetData(kTrack));
    }
    EXPECT_EQ(tracks, (std::vector<int>{3, 3, 3, 4, 4, 4, 3}));
    EXPECT_EQ(trackManager()->GetCurrentTrackIndex(), 3);
}

TEST_F(ServerRaceTest, RandomChoicesFollowTheirRules) {
    Server* s = server();
    ServerSettings& set = s->GetSettings();
    set.raceType = kMultiplayGameType_LapKnockout;
    // One race per rotation makes each call start a new cycle, so the random track is drawn afresh
    // for every seed.
    set.racesPerRotation = 1;
    for (unsigned seed = 1; seed <= 200; ++seed) {
        // A fixed seed makes each draw repeatable, and the seed is printed on failure so that the
        // case can be run again.
        crt_srand(seed);
        set.track = kRandomTrack;
        s->NextRace();
        const int track = gameRules()->GetData(kTrack);
        // Lap knockout needs several laps, so the one-lap tracks are left out of the draw. Of the
        // 12 tracks, 2, 5, 8 and 11 may not come up.
        EXPECT_TRUE(track >= 0 && track < 12 && track != 2 && track != 5 && track != 8 && track != 11) << seed;
        // The drawn track goes into the game rules and not into the setting. Storing it in the
        // setting would fix the track for all later races.
        EXPECT_EQ(set.track, kRandomTrack) << "the setting stays random";
    }

    // A random direction is drawn at a cycle's first race and kept for the others.
    set.raceType = kMultiplayGameType_StandardRace;
    set.racesPerRotation = 3;
    // Index 0 marks the first race of a cycle, the point where a random direction is drawn. The
    // seed loop below sets it again for the same reason.
    set.raceIndex = 0;
    set.track = 1;
    set.direction = kRandomDirection;
    // Laps of -1 ask for a random number, as kRandomDirection does for the direction.
    set.laps = -1;
    // The order of the script matters: the direction takes the first draw and the laps take the
    // second.
    const int script[] = {2, 1};  // direction 2, laps 1 * 2 + 2
    crt_ScriptRand(script, 2);
    s->NextRace();
    EXPECT_EQ(gameRules()->GetData(kDirection), 2);
    EXPECT_EQ(gameRules()->GetData(kNumLaps), 4);
    for (int i = 0; i < 2; ++i) {
        s->NextRace();
        EXPECT_EQ(gameRules()->GetData(kDirection), 2);
        EXPECT_EQ(gameRules()->GetData(kNumLaps), 4) << "laps within 1..9 are kept within a cycle";
    }
    for (unsigned seed = 1; seed <= 50; ++seed) {
        crt_srand(seed);
        set.raceIndex = 0;
        s->NextRace();
        const int laps = gameRules()->GetData(kNumLaps);
        // A draw of 0 to 3, doubled and raised by 2, can give 2, 4, 6 or 8 and nothing else.
        EXPECT_TRUE(laps == 2 || laps == 4 || laps == 6 || laps == 8) << laps;
    }
}

// Every race is chosen for afresh: the host's own player's car choice goes with the last race.
TEST_F(ServerRaceTest, ANextRaceClearsTheHostPlayersCarChoice) {
    // Any chosen car will do here. The point is that NextRace puts the index back to -1, which
    // stands for no choice.
    client()->SetCarIndex(4);
    server()->NextRace();
    EXPECT_EQ(client()->GetCarIndex(), -1);
}

// The host's laps ("/server laps", the set-up dialog, server.ini) are the race's, except on the
// one-lap tracks.
TEST_F(ServerRaceTest, TheSettingsLapsAreTheRaces) {
    Server* s = server();
    ServerSettings& set = s->GetSettings();
    const struct {
        int32_t track, laps, raced;
    } cases[] = {{1, 1, 1}, {1, 3, 3}, {4, 7, 7}, {2, 5, 1}, {1, 1000, GameRules_kMaxLaps}};
    for (const auto& c : cases) {
        // A stale lap count in the rules. If NextRace failed to apply the setting, the 2 left here
        // would show up.
        gameRules()->SetData(kNumLaps, 2);
        set.track = c.track;
        set.laps = c.laps;
        // Inside a cycle, so the track comes from the setting and the rotation does not step in.
        set.raceIndex = 1;
        s->NextRace();
        EXPECT_EQ(gameRules()->GetData(kNumLaps), c.raced) << c.track << " " << c.laps;
    }
}

// The race cycle over a scripted player list: the host's own client 1 and remote clients 2
// and 3, the virtual clock, no heartbeat.
class ServerCycleTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        s = server();
        nettest::ResetClients(s);
        // The order matters: the reset brings back the 20 second heartbeat, which is then turned
        // off so that long clock jumps do not drop the scripted clients.
        s->ResetSettings();
        s->GetSettings().heartbeatTimeout = 0;
        s->SetRunning(true);
        s->SetState(Server::SERVER_STATE_LOADINGCARS);
        for (int16_t id : {1, 2, 3}) {
            ClientRecord record = Record(id, id == 1);
            record.m_lastReceiveTime = Net::GetTime();
            s->Add(&record, "client");
        }
        gNumAICars = 0;
        gameRules()->SetNumCars(0);
        gameRules()->SetData(kRaceType, kMultiplayGameType_StandardRace);
        // With a message of the day set, Update would send chat lines to clients that have loaded
        // and add to the messages that tests count.
        gGameSpyServer.SetMessageOfTheDay("");
        // Tests look for time-out errors in server.txt, so lines from the fixture's start-up must
        // not be there.
        std::remove((dir.path() + "/server.txt").c_str());
    }
    void TearDown() override {
        gNumAICars = 0;
        ArgManager::SetFlag(ARG_NUMCLIENTS, 0);
        // Cleared before the base TearDown, which would otherwise see a running server and go
        // through the whole Shutdown with its wait.
        s->SetRunning(false);
        nettest::ResetClients(s);
        netgame()->Clear();
        ServerTest::TearDown();
    }
    // A player of the client, in the player state (a racer gets the next car slot).
    void Player(int16_t id, int16_t client, int16_t state, int16_t subState = 0, int32_t ping = 0) {
        netgame()->OnPlayerJoined(id, ("P" + std::to_string(id)).c_str(), client);
        netgame()->Change(id, [&](NetPlayerInfo& p) {
            p.state = state;
            p.gameState = subState;
            p.ping = ping;
            if (state == CLIENT_STATE_RACER) p.carIndex = int16_t(gameRules()->GetNumCars());
        });
        if (state == CLIENT_STATE_RACER) gameRules()->SetNumCars(gameRules()->GetNumCars() + 1);
    }
    // Returns a copy of the player's entry. Use Change to alter the table.
    NetPlayerInfo PlayerOf(int16_t id) {
        NetPlayerInfo p{};
        netgame()->Get(&id, &p);
        return p;
    }
    static void Advance(uint32_t ms) { Clock::AdvanceNs(uint64_t(ms) * 1000000ull); }
    // Messages of one kind recorded for one client. Client -1 stands for a broadcast, which is
    // recorded there once and, as the chat check in the track vote test shows, also under each
    // client it reached.
    std::vector<nettest::SentMessage> SentTo(int16_t client, uint8_t kind) {
        std::vector<nettest::SentMessage> out;
        for (const nettest::SentMessage& m : SentOfKind(kind))
            if (m.clientId == client) out.push_back(m);
        return out;
    }
    // The text ids of the format messages sent.
    std::vector<uint32_t> Formats() {
        std::vector<uint32_t> ids;
        for (const nettest::SentMessage& m : SentOfKind(MSG_SERVER_FORMAT_MSG)) {
            uint32_t id;
            // The text id sits in bytes 4 to 7 of a format message. It is copied out, as the
            // buffer may not be aligned for it.
            std::memcpy(&id, &m.bytes[4], 4);
            ids.push_back(id);
        }
        return ids;
    }
    bool Formatted(uint32_t textId) {
        const std::vector<uint32_t> ids = Formats();
        return std::find(ids.begin(), ids.end(), textId) != ids.end();
    }
    std::string ServerTxt() { return ReadWholeFile(dir.path() + "/server.txt"); }
    // Builds a 24-byte vote message by hand, with the voter at byte 4, the type at 6 and the value
    // at 8, and passes it to ProcessMessage as if the client had sent it. The server's own checks
    // on votes therefore run. Client and voter are separate because one client can bring several
    // players.
    void Vote(int16_t client, int16_t voter, uint8_t type, int32_t value) {
        std::vector<uint8_t> message(24, 0);
        message[0] = MSG_CLIENT_VOTE;
        std::memcpy(&message[4], &voter, 2);
        message[6] = type;
        std::memcpy(&message[8], &value, 4);
        ClientRecord record = Stored(client);
        s->ProcessMessage(&record, message.data(), uint32_t(message.size()));
    }

    Server* s = nullptr;
};

// Each row sets up loading afresh and finds the last moment at which the server still waits. Two
// racers go after 3.5 seconds, a lone racer after the full 30, and a known client count starts the
// grid at once when it is reached but holds out for the full time when it is not.
TEST_F(ServerCycleTest, TheCountdownStartsTheGrid) {
    struct Case {
        const char* name;
        int racers;
        int numClients;  // 0: no option
        uint32_t wait;   // ms after the countdown begins that still loads
        bool logged;
    };
    const Case cases[] = {
        {"two racers start early", 2, 0, 3500, true},
        {"one racer waits for the whole countdown", 1, 0, 30000, true},
        {"all the expected clients start at once", 2, 2, 0, false},
        {"a client still expected: the whole countdown", 2, 3, 30000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        netgame()->Clear();
        gameRules()->SetNumCars(0);
        // The error line of one row would satisfy the search of the next, so the file is removed
        // for each row.
        std::remove((dir.path() + "/server.txt").c_str());
        s->ResetSettings();
        s->GetSettings().heartbeatTimeout = 0;
        s->SetState(Server::SERVER_STATE_LOADINGCARS);
        ArgManager::SetFlag(ARG_NUMCLIENTS, 0);
        if (c.numClients) {
            ArgManager::SetFlag(ARG_NUMCLIENTS, 1);
            ArgManager::SetValue(ARG_NUMCLIENTS, std::to_string(c.numClients).c_str());
        }
        // A loading player holds the countdown back until it is removed further down.
        Player(1, 1, CLIENT_STATE_LOADING);
        for (int i = 0; i < c.racers; ++i) Player(int16_t(2 + i), int16_t(2 + i), CLIENT_STATE_RACER);
        s->Update();
        EXPECT_EQ(s->GetPhaseDeadline(), 0u) << "no countdown while a player loads";
        const int16_t loading = 1;
        netgame()->Remove(&loading);
        s->Update();
        const uint32_t begun = Net::GetTime();
        // Despite its name, the value holds the moment the countdown began, not when it will end.
        // Zero means that no countdown is running.
        EXPECT_EQ(s->GetPhaseDeadline(), begun);
        if (c.wait) {
            Advance(c.wait);
            s->Update();
            EXPECT_EQ(s->GetState(), Server::SERVER_STATE_LOADINGCARS);
            // The limit is exclusive: the state still holds at the full wait and changes one
            // millisecond later. For a wait of 0 the next Update is enough, with no time passing.
            Advance(1);
        }
        s->Update();
        EXPECT_EQ(s->GetState(), Server::SERVER_STATE_GRID);
        EXPECT_EQ(s->GetGridDeadline(), Net::GetTime() + 30000);
        // The time-out error is logged when the clock ended the wait, and not when all the
        // expected clients were there.
        EXPECT_EQ(ServerTxt().find("ERROR: Server Timed out\n") != std::string::npos, c.logged);
    }
}

// An observer alone makes no race. The set-up time runs out at 1001 ms and is logged, but the
// server stays in loading, tells the clients there are no entrants and clears the countdown.
TEST_F(ServerCycleTest, WithoutCarsTheGridWaitsAndLoadingGoesOn) {
    Player(1, 1, CLIENT_STATE_OBSERVER);
    s->GetSettings().maxSetupTime = 1000;
    s->LevelReset();
    Advance(1001);
    s->Update();
    EXPECT_EQ(s->GetState(), Server::SERVER_STATE_LOADINGCARS);
    EXPECT_TRUE(Formatted(TextIds::kTxtNoEntrants));
    EXPECT_EQ(s->GetPhaseDeadline(), 0u);
    EXPECT_NE(ServerTxt().find("ERROR: Server Timed out\n"), std::string::npos);
    // The time-outs off: nothing times out.
    nettest::ClearSent(s);
    // The clock is still past the limit, so the silence that follows comes from the switch alone.
    s->GetSettings().timeoutsEnabled = 0;
    s->Update();
    EXPECT_FALSE(Formatted(TextIds::kTxtNoEntrants));
}

TEST_F(ServerCycleTest, TheGridSendsEveryRacerAndTheAICarsThatFit) {
    AI::System* ai = aiSystem();
    ai->PrepareNetworkCars();
    // 23 joins and leaves since the program started, and a player still loading, hold no car: the
    // AI cars start right after the two racers (a count of joins put them past the race's cars).
    ClientRecord host = Stored(1);
    for (int i = 0; i < 23; ++i) {
        s->AddPlayer(&host, "Passing", 1);
        s->RemovePlayer(1);
    }
    // Human ids start at 30 here so that they cannot be mistaken for AI ids, which the loop below
    // takes to run from kAIPlayerIdBase up to 29.
    Player(30, 2, CLIENT_STATE_RACER);
    Player(32, 4, CLIENT_STATE_LOADING);
    Player(31, 3, CLIENT_STATE_RACER);
    gameRules()->SetData(kRaceType, kMultiplayGameType_LapKnockout);
    gNumAICars = 3;
    nettest::ClearSent(s);
    s->StartGrid();
    EXPECT_EQ(s->GetFirstAISlot(), 2);
    EXPECT_EQ(s->GetState(), Server::SERVER_STATE_GRID);
    // The two racers give 2 - 1 = 1 lap. The three AI cars are not part of that sum.
    EXPECT_EQ(gameRules()->GetData(kNumLaps), 1) << "lap knockout: one lap less than the cars";

    std::vector<MsgServerRacerUpdate> humans, computers;
    // The broadcasts, each kept once.
    for (const nettest::SentMessage& m : SentTo(-1, MSG_SERVER_RACERUPDATE)) {
        MsgServerRacerUpdate update{};
        ASSERT_TRUE(NetMsg_Read(m.bytes.data(), uint32_t(m.bytes.size()), &update));
        (update.clientId >= Server::kAIPlayerIdBase && update.clientId < 30 ? computers : humans).push_back(update);
        // Updates about human players go to remote clients only, while those about AI cars carry
        // no flag and so reach the host's own client as well.
        EXPECT_EQ(m.flags, update.clientId >= 30 ? uint32_t(Server::SEND_REMOTE_ONLY) : 0u);
    }
    ASSERT_EQ(humans.size(), 3u) << "every player, the one loading too";
    for (const MsgServerRacerUpdate& h : humans) EXPECT_EQ(h.slot.mDifficultyTable, 1);
    ASSERT_EQ(computers.size(), 3u);
    // The racers hold slots 0 and 1, so the AI cars take 2, 3 and 4 without a gap. The loading
    // player holds none.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(computers[i].carIndex, 2 + i) << i;
    const MsgServerRacerUpdate& first = computers[0];
    EXPECT_EQ(first.clientId, 8);
    EXPECT_STREQ(first.slot.mName, "AI 1");
    EXPECT_EQ(first.slot.mAIDifficulty, -1);
    EXPECT_EQ(first.slot.mDifficultyTable, 0);
    EXPECT_EQ(first.slot.mRemote, 1);
    EXPECT_EQ(first.slot.mStartPosition, 0);
    EXPECT_EQ(first.slot.mKind, 4);
    EXPECT_EQ(first.slot.mVehicleId, ai->getNetworkCarModel(0));
    EXPECT_EQ(first.slot.mSkin, ai->getNetworkCarSkin(0));
    EXPECT_EQ(SentTo(2, MSG_SERVER_GAMEDATA).size(), 1u);
    EXPECT_TRUE(SentTo(1, MSG_SERVER_GAMEDATA).empty()) << "the host's own client is not sent the game data";
    EXPECT_EQ(s->GetGridDeadline(), Net::GetTime() + 30000);
    EXPECT_TRUE(Traced("NetGame::ResetRaceData"));
    // StartGrid must not return with the car slots locked. TryLockCarSlots succeeding proves that,
    // and the test then gives back its own hold.
    EXPECT_TRUE(s->TryLockCarSlots()) << "the lock is given back";
    s->UnlockCarSlots();
}

// The 23 racers fill slots 0 to 22. The first AI car gets slot 23, the last one, while the next
// two would need 24 and 25. Those are left out and logged, with no update sent for them.
TEST_F(ServerCycleTest, AICarsPastTheLastCarSlotStayOffTheGrid) {
    aiSystem()->PrepareNetworkCars();
    for (int i = 0; i < 23; ++i) Player(int16_t(30 + i), int16_t(2 + i), CLIENT_STATE_RACER);
    gNumAICars = 3;
    nettest::ClearSent(s);
    s->StartGrid();
    int computers = 0;
    for (const nettest::SentMessage& m : SentTo(-1, MSG_SERVER_RACERUPDATE)) {
        MsgServerRacerUpdate update{};
        ASSERT_TRUE(NetMsg_Read(m.bytes.data(), uint32_t(m.bytes.size()), &update));
        if (update.clientId >= Server::kAIPlayerIdBase && update.clientId < 30) {
            EXPECT_EQ(update.carIndex, 23);
            ++computers;
        }
    }
    EXPECT_EQ(computers, 1) << "only the AI car that fits below slot 24";
    gNetLogFile.Close();
    const std::string log = ReadWholeFile(SaveDataFile("netlog.txt"));
    EXPECT_NE(log.find("AI car 1 left off the grid: car slot 24 is past the last\n"), std::string::npos);
    EXPECT_NE(log.find("AI car 2 left off the grid: car slot 25 is past the last\n"), std::string::npos);
}

// The start is planned ahead by half the longest ping, at most 10 seconds, and each racer is told
// half its own ping early so that all start together. With pings of 400, 100 and 0 ms the messages
// are due 9800, 9950 and 10000 ms after planning.
TEST_F(ServerCycleTest, EveryRacerIsStartedAtItsOwnTime) {
    s->SetState(Server::SERVER_STATE_GRID);
    Player(1, 1, CLIENT_STATE_RACER, 4, 0);
    Player(2, 2, CLIENT_STATE_RACER, 4, 400);
    Player(3, 3, CLIENT_STATE_RACER, 3, 100);
    Player(4, 3, CLIENT_STATE_OBSERVER, 0, 30000);
    s->Update();
    EXPECT_EQ(s->GetState(), Server::SERVER_STATE_GRID) << "racer 3 is not at the grid yet";
    // The last racer reaches the grid, and the Update that sees this plans the start.
    netgame()->Change(3, [](NetPlayerInfo& p) { p.gameState = 4; });
    s->Update();
    const uint32_t planned = Net::GetTime() + 10000;  // the observer's 15 s half-ping, at most 10 s
    EXPECT_EQ(s->GetState(), Server::SERVER_STATE_RACING);
    EXPECT_EQ(netgame()->GetMode(), NETGAME_STATE_LOADINGCARS) << "the network game waits for the start";
    EXPECT_TRUE(s->IsStartPending());
    EXPECT_EQ(s->GetGridDeadline(), planned);

    nettest::ClearSent(s);
    Advance(10000 - 200);
    s->Update();
    EXPECT_EQ(SentTo(2, MSG_SERVER_GAMEDATA).size(), 1u) << "200 ms ahead for a 400 ms ping";
    EXPECT_EQ(PlayerOf(2).gameState, 5);
    EXPECT_EQ(PlayerOf(3).gameState, 4);
    // 9800 + 149 = 9949 ms, one short of player 3's moment. The next millisecond starts it.
    Advance(149);
    s->Update();
    EXPECT_EQ(PlayerOf(3).gameState, 4);
    Advance(1);
    s->Update();
    EXPECT_EQ(PlayerOf(3).gameState, 5);
    EXPECT_EQ(PlayerOf(1).gameState, 4) << "not yet: 0 ms of ping";
    EXPECT_TRUE(s->IsStartPending());
    Advance(50);
    s->Update();
    EXPECT_EQ(PlayerOf(1).gameState, 5);
    // Once the last racer has started, the pending mark and the deadline are cleared, the network
    // game moves to racing and the state time becomes the moment of the start. Lap time-outs are
    // measured from that time.
    EXPECT_FALSE(s->IsStartPending());
    EXPECT_EQ(netgame()->GetMode(), NETGAME_STATE_RACING);
    EXPECT_EQ(s->GetStateTime(), Net::GetTime());
    EXPECT_EQ(s->GetGridDeadline(), 0u);
    // Client 3 got its racer's start and then, with the rest, its observer's.
    EXPECT_EQ(SentTo(3, MSG_SERVER_GAMEDATA).size(), 2u);
    EXPECT_TRUE(SentTo(1, MSG_SERVER_GAMEDATA).empty());
}

TEST_F(ServerCycleTest, RacersMissingFromTheGridAreDroppedAfter30Seconds) {
    Player(1, 1, CLIENT_STATE_RACER, 4);
    Player(2, 2, CLIENT_STATE_RACER, 4);
    Player(3, 3, CLIENT_STATE_RACER, 3);
    s->StartGrid();
    nettest::ClearSent(s);
    // At exactly 30 seconds nobody is dropped. One millisecond later the racer still in state 3 is
    // sent away, and the Update after that starts the race with the two who are ready.
    Advance(30000);
    s->Update();
    EXPECT_TRUE(SentOfKind(MSG_SERVER_DISCONNECT).empty());
    Advance(1);
    s->Update();
    const std::vector<nettest::SentMessage> gone = SentOfKind(MSG_SERVER_DISCONNECT);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].clientId, 3);
    EXPECT_EQ(gone[0].bytes[4], 7);
    s->Update();
    EXPECT_EQ(s->GetState(), Server::SERVER_STATE_RACING);
}

TEST_F(ServerCycleTest, StalledOrEmptyRacesEnd) {
    s->SetState(Server::SERVER_STATE_RACING);
    Player(2, 2, CLIENT_STATE_RACER, 5);
    ServerSettings& set = s->GetSettings();
    // Short limits keep the clock steps small. The two time-outs are tested one after the other,
    // with the lap time-out turned off before the second.
    set.lapTimeout = 1000;
    set.finishTimeout = 500;

    // A completed lap moves the lap time-out on.
    Advance(900);
    MsgLapCompletedStats stats{};
    stats.clientId = 2;
    stats.carIndex = uint32_t(PlayerOf(2).carIndex);
    const std::vector<uint8_t> lap = NetMsg_Build(stats);
    ClientRecord from = Stored(2);
    // The lap message comes in at 900 ms and sets the state time to now. The 1000 ms limit then
    // runs from there, so the race ends at 1901 ms and not at 1001.
    s->ProcessMessage(&from, lap.data(), uint32_t(lap.size()));
    EXPECT_EQ(s->GetStateTime(), Net::GetTime());
    Advance(1000);
    trace.clear();
    s->Update();
    EXPECT_FALSE(Traced("Server::EndCurrentRace"));
    Advance(1);
    s->Update();
    EXPECT_TRUE(Formatted(TextIds::kTxtInactivity));
    EXPECT_TRUE(Traced("Server::EndCurrentRace"));

    // The finish time-out, but not in lap knockout.
    set.lapTimeout = 0;
    for (int type : {kMultiplayGameType_LapKnockout, kMultiplayGameType_StandardRace}) {
        gameRules()->SetData(kRaceType, type);
        // A race object may not exist in this set-up. If there is one, its type must match the
        // rules, or the time-out would be judged by the wrong kind of race.
        if (Race* race = raceManager()->GetRace()) {
            ASSERT_EQ(race->GetRaceType(), type) << "the race follows the set-up";
        }
        s->OnFirstFinish(PlayerOf(2).carIndex);
        ASSERT_NE(s->GetPhaseDeadline(), 0u);
        // Ten times the finish time-out, so only the race type can keep the race going: lap
        // knockout carries on and the standard race ends.
        Advance(5000);
        trace.clear();
        s->Update();
        EXPECT_EQ(Traced("Server::EndCurrentRace"), type == kMultiplayGameType_StandardRace);
    }

    // Nobody left: the next race.
    netgame()->Clear();
    nettest::ClearSent(s);
    trace.clear();
    s->Update();
    EXPECT_TRUE(Formatted(TextIds::kTxtNoRaceLeft));
    EXPECT_TRUE(Traced("Server::NextRace"));
    EXPECT_EQ(s->GetPhaseDeadline(), 0u);
}

TEST_F(ServerCycleTest, RestartVotesNeedEveryRacer) {
    s->SetState(Server::SERVER_STATE_RACING);
    Player(2, 2, CLIENT_STATE_RACER, 5);
    Vote(2, 2, VOTE_RESTART, 0);
    trace.clear();
    s->Update();
    EXPECT_TRUE(Traced("Server::NextRace")) << "the only racer restarts at once";
    // The majority message is for votes among several racers and is left out when the only racer
    // decides alone.
    EXPECT_FALSE(Formatted(TextIds::kTxtMajorityRestart));

    s->SetState(Server::SERVER_STATE_RACING);
    Player(3, 3, CLIENT_STATE_RACER, 5);
    Player(4, 3, CLIENT_STATE_RACER, 5);
    nettest::ClearSent(s);
    Vote(2, 2, VOTE_RESTART, 0);
    Vote(3, 3, VOTE_RESTART, 0);
    trace.clear();
    s->Update();
    EXPECT_FALSE(Traced("Server::NextRace")) << "two of three racers";
    // Voter 4 comes from client 3, which has already voted through player 3. Votes count per
    // player, so this is the third of three and completes the set.
    Vote(3, 4, VOTE_RESTART, 0);
    s->Update();
    EXPECT_TRUE(Traced("Server::NextRace"));
    EXPECT_TRUE(Formatted(TextIds::kTxtMajorityRestart));
}

// With three players a removal needs two votes, and the count is checked as each vote arrives,
// without an Update. Voter 2 first votes for 3, then moves to 1, then returns to 3. The removal
// therefore happens only when voters 1 and 2 both name player 3.
TEST_F(ServerCycleTest, RemoveVotesNeedAMajorityAndSpareTheHost) {
    Player(1, 1, CLIENT_STATE_LOADING);
    Player(2, 2, CLIENT_STATE_LOADING);
    Player(3, 3, CLIENT_STATE_LOADING);
    Vote(2, 2, VOTE_REMOVE_PLAYER, 3);
    EXPECT_TRUE(SentOfKind(MSG_SERVER_DISCONNECT).empty()) << "one vote is never enough";
    // A voter's second vote replaces the first.
    Vote(2, 2, VOTE_REMOVE_PLAYER, 1);
    EXPECT_EQ(s->GetVotingBooth()->CountVotes(VOTE_REMOVE_PLAYER, 3), 0);
    Vote(1, 1, VOTE_REMOVE_PLAYER, 3);
    EXPECT_TRUE(SentOfKind(MSG_SERVER_DISCONNECT).empty());
    Vote(2, 2, VOTE_REMOVE_PLAYER, 3);
    const std::vector<nettest::SentMessage> gone = SentOfKind(MSG_SERVER_DISCONNECT);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].clientId, 3);
    EXPECT_EQ(gone[0].bytes[4], 14);
    EXPECT_TRUE(Formatted(TextIds::kTxtServerBooted));

    // Both remaining players vote against player 1, so the count is reached. The host's own player
    // is still kept and the clients are told it cannot be voted off.
    Vote(1, 1, VOTE_REMOVE_PLAYER, 1);
    Vote(2, 2, VOTE_REMOVE_PLAYER, 1);
    EXPECT_TRUE(Formatted(TextIds::kTxtCantVoteOff)) << "the host's own player stays";
    EXPECT_EQ(SentOfKind(MSG_SERVER_DISCONNECT).size(), 1u);
    // Votes of another kind are kept without a check.
    Vote(2, 2, 9, 12345);
    EXPECT_EQ(s->GetVotingBooth()->CountVotes(9, 12345), 1);
}

TEST_F(ServerCycleTest, ATrackVoteRestartsTheRaceOnThatTrack) {
    // Needed so that currentTrack holds a real track for the vote below.
    s->NextRace();
    const int current = s->GetSettings().currentTrack;
    s->SetState(Server::SERVER_STATE_RACING);
    Player(2, 2, CLIENT_STATE_RACER, 5);
    // Values outside the range are refused on arrival and never reach the voting booth, so they
    // cannot be counted later.
    for (int32_t bad : {-1, 13, 99}) Vote(2, 2, VOTE_CHANGE_TRACK, bad);
    EXPECT_EQ(s->GetVotingBooth()->CountVotesOfType(VOTE_CHANGE_TRACK), 0) << "only tracks 0..12";
    Player(1, 1, CLIENT_STATE_OBSERVER);
    nettest::ClearSent(s);
    Vote(2, 2, VOTE_CHANGE_TRACK, current);
    // The chat line goes to every client with a player.
    EXPECT_EQ(SentTo(-1, MSG_SERVER_CHAT).size(), 1u);
    for (int16_t client : {1, 2}) EXPECT_EQ(SentTo(client, MSG_SERVER_CHAT).size(), 1u) << client;
    EXPECT_TRUE(SentTo(3, MSG_SERVER_CHAT).empty()) << "client 3 has not joined";
    // The vote is announced when it arrives but takes effect in the next Update, which writes the
    // track into the settings and clears the passed mark so that it is applied once.
    s->Update();
    EXPECT_TRUE(Formatted(TextIds::kTxtServeChangeTrac));
    EXPECT_EQ(s->GetState(), Server::SERVER_STATE_LOADINGCARS) << "the same track: the cars load again";
    EXPECT_EQ(s->GetSettings().track, current);
    EXPECT_EQ(s->GetSettings().trackVotePassed, 0);
}

TEST_F(ServerCycleTest, TheMessageOfTheDayGoesOnceToEachClientThatHasLoaded) {
    gGameSpyServer.SetMessageOfTheDay("Welcome to the island");
    Player(1, 1, CLIENT_STATE_RACER);
    Player(2, 2, CLIENT_STATE_LOADING);
    Player(3, 3, CLIENT_STATE_OBSERVER);
    Player(4, 3, CLIENT_STATE_RACER);
    s->Update();
    // The second Update shows that the message is not repeated. Client 3 has two players and still
    // gets it once, because it is tracked per client.
    s->Update();
    EXPECT_EQ(SentTo(1, MSG_SERVER_CHAT).size(), 1u);
    EXPECT_TRUE(SentTo(2, MSG_SERVER_CHAT).empty());
    EXPECT_EQ(SentTo(3, MSG_SERVER_CHAT).size(), 1u);
    // The loading client was passed over, not forgotten: it gets the message at the first Update
    // after it has loaded.
    netgame()->Change(2, [](NetPlayerInfo& p) { p.state = CLIENT_STATE_OBSERVER; });
    s->Update();
    ASSERT_EQ(SentTo(2, MSG_SERVER_CHAT).size(), 1u);
    const std::vector<uint8_t> chat = SentTo(2, MSG_SERVER_CHAT)[0].bytes;
    EXPECT_NE(std::string(chat.begin(), chat.end()).find("Welcome to the island"), std::string::npos);
}

TEST_F(ServerCycleTest, ANewTrackSendsEveryPlayerBackToLoading) {
    s->NextRace();
    s->SetState(Server::SERVER_STATE_RACING);
    Player(2, 2, CLIENT_STATE_RACER, 5);
    ServerSettings& set = s->GetSettings();
    // Picks a track that differs from the current one whatever that is: 4 when it is 3, otherwise
    // 3.
    set.track = set.currentTrack == 3 ? 4 : 3;
    set.raceIndex = 1;  // within the cycle: the rotation keeps out
    SimClock& clock = SimClock::Get();
    // Puts the shared simulation clock into a state that a running race could leave behind, with
    // changed time scale and replay set, so that each reset checked below is a real change.
    clock.SetCountdown(-1);
    clock.CheckCountdown();
    clock.SetTimeScale(0.5f);
    clock.SetReplay(true);
    nettest::ClearSent(s);
    s->NextRace();
    EXPECT_EQ(s->GetState(), Server::SERVER_STATE_SETUP);
    EXPECT_FALSE(clock.HasMark()) << "the last track's race clock stops";
    EXPECT_FALSE(clock.IsRaceClockRunning());
    EXPECT_EQ(clock.GetTimeScale(), 1.0f);
    EXPECT_FALSE(clock.IsReplay());
    EXPECT_EQ(PlayerOf(2).state, CLIENT_STATE_LOADING);
    // The car index is cleared and the car count returns to 0 together. Keeping either would let
    // the next racers be given slots that are still counted or still claimed.
    EXPECT_EQ(PlayerOf(2).carIndex, -1);
    EXPECT_EQ(gameRules()->GetNumCars(), 0);
    const std::vector<nettest::SentMessage> updates = SentTo(-1, MSG_SERVER_CLIENTUPDATE);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].flags, uint32_t(Server::SEND_REMOTE_ONLY));
    EXPECT_EQ(SentTo(2, MSG_SERVER_GAMEDATA).size(), 1u);
    // The same track again: the cars load again and the players keep their state.
    Player(3, 3, CLIENT_STATE_OBSERVER);
    // The set track now equals the current one, so NextRace goes to loading the cars instead of to
    // set-up, and the observer is not sent back to loading.
    s->SetState(Server::SERVER_STATE_RESULTS);
    trace.clear();
    s->NextRace();
    EXPECT_EQ(s->GetState(), Server::SERVER_STATE_LOADINGCARS);
    EXPECT_EQ(PlayerOf(3).state, CLIENT_STATE_OBSERVER);
    EXPECT_TRUE(Traced("NetGame::ResetRaceData"));
}

TEST_F(ServerCycleTest, TheUpdateReportsUnlessPrivate) {
    // The game kind is a global that the fixture does not reset, so the test saves it and puts it
    // back at the end.
    const int kind = GameSpyBrowser::GetGameKind();
    for (int k : {GameSpyBrowser::kGameKindLan, GameSpyBrowser::kGameKindPrivate}) {
        GameSpyBrowser::SetGameKindDirect(k);
        trace.clear();
        s->Update();
        EXPECT_EQ(Traced("GameSpyQNR::Think"), k != GameSpyBrowser::kGameKindPrivate) << k;
    }
    GameSpyBrowser::SetGameKindDirect(kind);
}

// Without an argument the whole player table is searched, and with one just that client's players.
// Client 3 has a record but no player, so the answer for it is false.
TEST_F(ServerCycleTest, AnyPlayerLoadingOfOneClientOrAll) {
    Player(1, 1, CLIENT_STATE_RACER);
    Player(2, 2, CLIENT_STATE_LOADING);
    EXPECT_TRUE(s->AnyPlayerLoading());
    EXPECT_TRUE(s->AnyPlayerLoading(2));
    EXPECT_FALSE(s->AnyPlayerLoading(1));
    EXPECT_FALSE(s->AnyPlayerLoading(3));
}

}  // namespace server_test
