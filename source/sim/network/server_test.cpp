#include "source/sim/network/server.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "port/sock/sock.h"
#include "port/win/crt.h"
#include "port/win/clock.h"
#include "source/game_objects/ai/aicartestkit_test.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/track/trackmanager.h"
#include "source/sim/gamespyapp/gamespyqnr.h"
#include "source/sim/gamespyapp/gamespyserver.h"
#include "source/sim/network/messages.h"
#include "source/sim/network/net.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/netlog.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/audio/pc/audio.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/pc/winmain.h"
#include "source/utilities/system_init/systemmanager.h"
#include "tools/datakit/lib/trackfiles.h"

namespace {

class ServerTest : public aitest::SystemsTest {
protected:
    ServerTest() : SystemsTest("server") {}
    void SetUp() override {
        Sock::SetLoopbackOnly(true);
        SystemsTest::SetUp();
        gNetLogFile.Close();
        // What an earlier test's connections logged is not this server's.
        std::remove(SaveDataFile("netlog.txt").c_str());
        gGameSpyServer = GameSpyServer();
        // Ports the system picks.
        if (gNet) {
            gNet->SetTCPPort(0);
            gNet->SetUDPPort(0);
        }
    }
    void TearDown() override {
        if (server() && server()->IsRunning()) server()->Shutdown();
        SystemsTest::TearDown();
        gNetLogFile.Close();
        gAudioEnabled = true;
        minimc::ReleaseInstanceMutex();
        Sock::SetLoopbackOnly(false);
    }
    static std::string SaveDataFile(const char* name) {
        return Fs_MapPath((std::string(GetSaveDataPath()) + name).c_str());
    }
    void WriteServerIni(const std::string& lines) { WriteWholeFile(SaveDataFile("server.ini"), "[Settings]\n" + lines); }
    static ClientRecord Record(int16_t id, uint32_t local) {
        ClientRecord record{};
        record.m_id = id;
        record.m_local = local;
        record.m_active = 1;
        return record;
    }
    static ClientRecord Stored(int16_t id) {
        ClientRecord key{}, record{};
        key.m_id = id;
        server()->Get(&key, &record);
        return record;
    }
    static std::vector<Server::SentMessage> SentOfKind(uint8_t kind) {
        std::vector<Server::SentMessage> out;
        for (const Server::SentMessage& sent : server()->GetSent())
            if (!sent.bytes.empty() && sent.bytes[0] == kind) out.push_back(sent);
        return out;
    }
    void Host(const char* options = "") {
        ArgManager::SetFlag(ARG_SERVER, 1);
        if (std::strstr(options, "dedicated")) ArgManager::SetFlag(ARG_DEDICATED, 1);
        server()->SystemInit();
    }
};

TEST_F(ServerTest, WithoutTheServerOptionOnlyTheSettingsAreReset) {
    Server* s = server();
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
    gNetLogFile.Close();
    EXPECT_EQ(ReadWholeFile(SaveDataFile("netlog.txt")).find("Listening"), std::string::npos);
    EXPECT_EQ(s->GetNextPlayerId(), 1);
}

TEST_F(ServerTest, ServerIniSetsUpTheHostedRace) {
    const struct {
        const char* ini;
        int32_t raceType, laps, track;
    } cases[] = {
        // The one-lap tracks take no lap knockout.
        {"gameType=1\ntrackId=5\nlaps=4\n", 0, 1, 5},
        // A lap knockout runs a lap per player but the last.
        {"gameType=1\ntrackId=3\n", 1, 7, 3},
        {"gameType=0\ntrackId=4\nlaps=3\n", 0, 3, 4},
    };
    for (const auto& c : cases) {
        gGameSpyServer = GameSpyServer();
        WriteServerIni(std::string(c.ini) + "hostName=" + std::string(30, 'n') + "\n");
        Host();
        const ServerSettings& settings = server()->GetSettings();
        EXPECT_EQ(settings.raceType, c.raceType) << c.ini;
        EXPECT_EQ(settings.laps, c.laps) << c.ini;
        EXPECT_EQ(settings.track, c.track) << c.ini;
        EXPECT_EQ(std::string(settings.hostName), std::string(23, 'n'));
        EXPECT_TRUE(server()->IsRunning());
        if (c.track == 5) EXPECT_EQ(gameRules()->GetData(kNumLaps), 1);
        EXPECT_EQ(gameRules()->GetData(kTrack), c.track) << c.ini;
        server()->Shutdown();
    }
    gNetLogFile.Close();
    const std::string log = ReadWholeFile(SaveDataFile("netlog.txt"));
    EXPECT_NE(log.find("Listening on TCP port: 0...\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Listening on UDP port: 0...\n"), std::string::npos) << log;
}

TEST_F(ServerTest, ADedicatedHostGivesUpTheInstanceGuardAndTheSound) {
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

    // Hosted again, the end of the system puts the sound back too.
    minimc::ReleaseInstanceMutex();
    Host("dedicated");
    server()->SystemDeInit();
    EXPECT_TRUE(gAudioEnabled);
    EXPECT_FALSE(server()->IsRunning());
}

TEST_F(ServerTest, LevelResetLoadsTheCarsAgainWithoutCountingAgainstTheHeartbeat) {
    Server* s = server();
    ClientRecord local = Record(1, 1), remote = Record(2, 0);
    s->Add(&local, "client");
    s->Add(&remote, "client");
    s->LevelReset();
    EXPECT_EQ(s->GetState(), Server::SERVER_STATE_IDLE) << "not hosting: nothing changes";
    EXPECT_TRUE(s->GetSent().empty());

    Host();
    s->ClearSent();
    Clock::AdvanceNs(5000ull * 1000000ull);
    const uint32_t before = Net::GetTime();
    s->LevelReset();
    const uint32_t now = s->GetStateTime();
    EXPECT_GE(now, before);
    EXPECT_LE(now, Net::GetTime());
    EXPECT_EQ(s->GetState(), Server::SERVER_STATE_LOADINGCARS);
    EXPECT_EQ(netgame()->GetMode(), NETGAME_STATE_LOADINGCARS);
    EXPECT_EQ(s->GetSetupStartTime(), now);
    EXPECT_EQ(s->GetPhaseDeadline(), 0u);
    ASSERT_EQ(s->GetSent().size(), 1u) << "the game data goes to the remote client only";
    const Server::SentMessage& data = s->GetSent()[0];
    EXPECT_EQ(data.clientId, 2);
    ASSERT_EQ(data.bytes.size(), 104u);
    EXPECT_EQ(data.bytes[0], MSG_SERVER_GAMEDATA);
    EXPECT_EQ(data.bytes[26], Server::SERVER_STATE_LOADINGCARS);
    EXPECT_EQ(Stored(1).m_lastReceiveTime, now);
    EXPECT_EQ(Stored(2).m_lastReceiveTime, now);
}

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
    s->ClearSent();

    const uint32_t start = Net::GetTime();
    s->Shutdown();
    EXPECT_GE(Net::GetTime() - start, 500u);
    EXPECT_FALSE(s->IsRunning());
    EXPECT_EQ(s->GetState(), Server::SERVER_STATE_IDLE);
    // The players' removals go out first; then every client is told why it goes.
    const std::vector<Server::SentMessage> disconnects = SentOfKind(MSG_SERVER_DISCONNECT);
    ASSERT_EQ(disconnects.size(), 2u);
    for (int16_t id : {1, 2}) {
        const Server::SentMessage& sent = disconnects[size_t(id - 1)];
        EXPECT_EQ(sent.clientId, id);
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
    EXPECT_FALSE(s->IsLocalClient(9));
    EXPECT_EQ(s->GetPlayerAddress(9), 0u);
    ClientRecord out;
    EXPECT_FALSE(s->GetClientOfPlayer(9, &out));
    s->DropRacersNotAt(4);
    EXPECT_TRUE(s->GetSent().empty());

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
    const std::vector<Server::SentMessage> disconnects = SentOfKind(MSG_SERVER_DISCONNECT);
    ASSERT_EQ(disconnects.size(), 1u);
    EXPECT_EQ(disconnects[0].clientId, 2);
    EXPECT_FALSE(s->RemovePlayer(2));
}

TEST_F(ServerTest, DifficultiesComeFromTheNetworkTableInANetworkGame) {
    EXPECT_EQ(GetPlayerDifficulty(0), AI::GetDifficulty());
    netgame()->SetState(true, false);
    EXPECT_EQ(GetPlayerDifficulty(8), -1);
    netgame()->SetState(false, false);
}

TEST_F(ServerTest, ErrorsAreDatedLinesOfServerTxt) {
    Server::LogError("Server Timed out");
    struct tm now;
    int ms;
    Clock::LocalTime(&now, &ms);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%02d/%02d/%02d\t%02d:%02d:%02d\tERROR: Server Timed out\n", now.tm_mon + 1,
                  now.tm_mday, now.tm_year % 100, now.tm_hour, now.tm_min, now.tm_sec);
    EXPECT_EQ(ReadWholeFile(dir.path() + "/server.txt"), expected);
    Server::LogError("again");
    EXPECT_NE(ReadWholeFile(dir.path() + "/server.txt").find("\tERROR: again\n"), std::string::npos);
}

TEST_F(ServerTest, TheCarSlotLockIsTakenOnceUntilGivenBack) {
    Server* s = server();
    EXPECT_TRUE(s->TryLockCarSlots());
    EXPECT_FALSE(s->TryLockCarSlots());
    s->UnlockCarSlots();
    s->LockCarSlots();
    EXPECT_FALSE(s->TryLockCarSlots());
    s->UnlockCarSlots();
}

TEST_F(ServerTest, OnlyTheGridsChangeToRacingIsKeptFromTheNetworkGame) {
    Server* s = server();
    s->SetState(Server::SERVER_STATE_GRID);
    EXPECT_EQ(netgame()->GetMode(), NETGAME_STATE_GRID);
    s->SetState(Server::SERVER_STATE_RACING);
    EXPECT_EQ(netgame()->GetMode(), NETGAME_STATE_GRID);
    s->SetState(Server::SERVER_STATE_RESULTS);
    EXPECT_EQ(netgame()->GetMode(), NETGAME_STATE_RESULTS);
    s->SetState(Server::SERVER_STATE_RACEOVER);
    EXPECT_EQ(netgame()->GetMode(), NETGAME_STATE_NULL);
}

}  // namespace

namespace {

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
    EXPECT_EQ(booth.CountVotes(VOTE_REMOVE_PLAYER, 5), 2);
    // A second remove vote of the same voter replaces the first.
    vote(1, VOTE_REMOVE_PLAYER, 6);
    EXPECT_EQ(booth.CountVotes(VOTE_REMOVE_PLAYER, 5), 1);
    EXPECT_EQ(booth.CountVotes(VOTE_REMOVE_PLAYER, 6), 1);
    EXPECT_EQ(booth.CountVotesOfType(VOTE_REMOVE_PLAYER), 2);
    EXPECT_EQ(booth.CountVotesOfType(VOTE_RESTART), 1);
    EXPECT_EQ(booth.Count(), 4);
    booth.Clear();
    EXPECT_EQ(booth.CountVotesOfType(VOTE_CHANGE_TRACK), 0);
}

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

    s->GetSettings().heartbeatTimeout = 0;
    advance(30000);
    s->Update();
    EXPECT_TRUE(s->GetSent().empty()) << "no heartbeat: nobody is pinged or dropped";

    s->GetSettings().heartbeatTimeout = 20000;
    for (ClientRecord* r : {&quiet, &local, &gone}) {
        ClientRecord stored = Stored(r->m_id);
        stored.m_lastReceiveTime = Net::GetTime();
        s->Set(&stored, &stored);
    }
    advance(9000);
    s->Update();
    EXPECT_TRUE(s->GetSent().empty());
    advance(2000);  // 11 s
    const uint32_t pingTime = Net::GetTime();
    s->Update();
    ASSERT_EQ(s->GetSent().size(), 1u);
    EXPECT_EQ(s->GetSent()[0].clientId, 2);
    const std::vector<uint8_t>& ping = s->GetSent()[0].bytes;
    ASSERT_EQ(ping.size(), 8u);
    EXPECT_EQ(ping[0], MSG_PING);
    uint32_t clock;
    std::memcpy(&clock, &ping[4], 4);
    EXPECT_EQ(clock, pingTime);
    advance(5000);  // 16 s: the ping is still fresh
    s->Update();
    EXPECT_EQ(s->GetSent().size(), 1u);

    advance(5500);  // 21.5 s
    s->Update();
    ASSERT_EQ(s->GetSent().size(), 2u);
    EXPECT_EQ(s->GetSent()[1].bytes, (std::vector<uint8_t>{MSG_SERVER_DISCONNECT, 0, 0, 0, 7, 0, 0, 0}));
    EXPECT_EQ(Stored(2).m_active, 0u);
    gNetLogFile.Close();
    EXPECT_NE(ReadWholeFile(SaveDataFile("netlog.txt")).find("server lost heartbeat to client unknown:0\n"),
              std::string::npos);
    s->Update();
    EXPECT_EQ(s->GetSent().size(), 2u) << "a client sent away is not checked again";
}

}  // namespace


namespace {

TEST_F(ServerTest, ResultsLeadToTheRaceOverAndTheEndOfHosting) {
    Host();
    Server* s = server();
    ClientRecord remote = Record(2, 0);
    s->Add(&remote, "client");
    s->SetState(Server::SERVER_STATE_RACING);
    s->ClearSent();
    s->EndRace();
    EXPECT_EQ(s->GetState(), Server::SERVER_STATE_RESULTS);
    ASSERT_EQ(s->GetSent().size(), 1u);
    EXPECT_EQ(s->GetSent()[0].bytes[0], MSG_SERVER_GAMEDATA);
    s->EndRace();
    EXPECT_EQ(s->GetSent().size(), 1u) << "already showing results";

    Clock::AdvanceNs(1000ull * 1000000ull);
    s->Update();
    EXPECT_EQ(s->GetState(), Server::SERVER_STATE_RESULTS) << "1000 ms is not more than the results time";
    Clock::AdvanceNs(1000000ull);
    s->Update();
    EXPECT_EQ(s->GetState(), Server::SERVER_STATE_RACEOVER);
    EXPECT_EQ(netgame()->GetMode(), NETGAME_STATE_NULL);
    s->Update();
    EXPECT_FALSE(s->IsRunning());
    EXPECT_EQ(s->GetState(), Server::SERVER_STATE_IDLE);
    EXPECT_EQ(s->Count(), 0);
}

TEST_F(ServerTest, WithoutResultsTimeTheNextRaceIsSetUpAtOnce) {
    Host();
    Server* s = server();
    s->GetSettings().resultsTime = 0;
    s->SetState(Server::SERVER_STATE_RACING);
    trace.clear();
    s->EndRace();
    EXPECT_TRUE(Traced("Server::NextRace"));
    EXPECT_NE(s->GetState(), Server::SERVER_STATE_RESULTS);
    EXPECT_EQ(s->GetPhaseDeadline(), 0u);
}

}  // namespace

namespace {

// Races of the settings with the rotation and the random choices; every race starts a cycle
// again unless the test says otherwise.
class ServerRaceTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        const std::string path = Fs_MapPath("c:\\servertracks.ini");
        WriteWholeFile(path, datakit::IniText(datakit::TracksIni(datakit::DemoTracks())));
        trackManager()->ReadTable("c:\\servertracks.ini");
        ASSERT_EQ(trackManager()->GetTrackCount(), 12);
    }
};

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
    set.racesPerRotation = 1;
    for (unsigned seed = 1; seed <= 200; ++seed) {
        crt_srand(seed);
        set.track = kRandomTrack;
        s->NextRace();
        const int track = gameRules()->GetData(kTrack);
        EXPECT_TRUE(track >= 0 && track < 12 && track != 2 && track != 5 && track != 8 && track != 11) << seed;
        EXPECT_EQ(set.track, kRandomTrack) << "the setting stays random";
    }

    // A random direction is drawn at a cycle's first race and kept for the others.
    set.raceType = kMultiplayGameType_StandardRace;
    set.racesPerRotation = 3;
    set.raceIndex = 0;
    set.track = 1;
    set.direction = kRandomDirection;
    set.laps = -1;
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
        EXPECT_TRUE(laps == 2 || laps == 4 || laps == 6 || laps == 8) << laps;
    }
}

}  // namespace
