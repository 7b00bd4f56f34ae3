/*
 * Drives a network client through its message handler, its per-frame update and its joins, then
 * checks the sends, log lines, exit codes and game state that result. Most tests need no server:
 * they mark the client's own connection record active, hand message bytes straight to the handler
 * and read back the recorded sends. The join tests run a second connection manager on loopback
 * whose callbacks play the server's side of the conversation. The fixture redirects process exit,
 * launcher output and car states into places a test can inspect, and undoes this afterwards. Tests
 * that register objects from their own stack must unregister them before they return.
 */
#include "source/sim/network/client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

#include "cmn/comm/comm_api.h"
#include "cmn/comm/commtestkit.h"
#include "cmn/comm/connection_inet.h"
#include "cmn/comm/connection_tcp.h"
#include "cmn/comm/connection_udp.h"
#include "cmn/comm/driver.h"
#include "pc/tarn/threads.h"
#include "port/fs/path.h"
#include "port/sock/sock.h"
#include "port/win/clock.h"
#include "port/win/process.h"
#include "source/game_objects/ai/aicartestkit_test.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/network/messages.h"
#include "source/sim/network/net.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/netgamefe.h"
#include "source/sim/network/netlog.h"
#include "source/sim/network/netmessage.h"
#include "source/sim/network/netrecord_test.h"
#include "source/sim/network/nettestkit_test.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textsys.h"
#include "tools/datakit/lib/texttable.h"

namespace client_test {

// The launcher shell's records land here while a test runs.
std::string ShellSink() { return Fs_MapPath("shell.bin"); }

// SetUp deletes the log through this path and Log reads it through the same one, so the two cannot
// come to mean different files.
std::string SaveDataFile(const char* name) { return Fs_MapPath((std::string(GetSaveDataPath()) + name).c_str()); }

// Fixture that holds one client with its surroundings captured. Connected prepares the record,
// Deliver plays the server, and SentOf, Logged, exits and intake show the effects.
class ClientTest : public aitest::SystemsTest {
protected:
    nettest::KeepHandlingFactors factors;
    // A connected racer in car 1 of a started race.
    void RaceInCar(Car_tObj* car) {
        Connected();
        // The two bytes of the id differ, so a test can see their order in a sent message: 0x0203
        // must go out as 03 02.
        own->SetClientId(0x0203);
        own->SetCarIndex(1);
        own->SetState(CLIENT_STATE_RACER);
        car->SetCarIndex(1);
        car->m_body = Newton_Alloc();
        car->m_body->position[0] = 12.5f;
        // Elements 0, 4 and 8 are the diagonal of the 3x3 matrix, which makes this the identity
        // rotation.
        car->m_body->orientMat[0] = car->m_body->orientMat[4] = car->m_body->orientMat[8] = 1.0f;
        // The manager now refers to a car that lives on the calling test's stack, so the caller
        // has to set slot 1 back to null before it returns.
        carManager()->SetCar(1, car);
        SimClock::Get().SetCountdown(0);
        Ticks(1);
        SimClock::Get().CheckCountdown();
    }
    ClientTest() : SystemsTest("client") {}
    void SetUp() override {
        // Set before the base class brings the systems up and lifted only after it has taken them
        // down, so the setting covers the whole life of the systems.
        Sock::SetLoopbackOnly(true);
        SystemsTest::SetUp();
        // The log is closed before it is deleted; a line left over from an earlier test could
        // otherwise satisfy Logged in this one.
        gNetLogFile.Close();
        std::remove(SaveDataFile("netlog.txt").c_str());
        std::remove(Fs_MapPath("client.txt").c_str());
        std::remove(ShellSink().c_str());
        setenv("TZ2_SHELL", ("file:" + ShellSink()).c_str(), 1);
        // With the hook in place an exit is only noted and control returns to the client code, so
        // a test can go on and check what happened after it.
        Win_SetExitProcessHook([this](UINT code) { exits.push_back(int(code)); });
        own = client();
        // Drops whatever was sent while the systems came up, so that a test counts only its own
        // messages.
        nettest::ClearSent(own);
        // A distant car's state is taken as 20 bytes and any other as 40. The bytes are copied
        // because tests compare them after the delivered vector is gone.
        own->SetCarStateSink([this](const uint8_t* m, bool distant) {
            intake.push_back(std::vector<uint8_t>(m, m + (distant ? 20 : 40)));
        });
    }
    void TearDown() override {
        // The sink and the exit hook capture this fixture, so both are removed before it is
        // destroyed. The client may already be gone here, hence the check.
        if (client()) client()->SetCarStateSink({});
        Win_SetExitProcessHook({});
        unsetenv("TZ2_SHELL");
        SystemsTest::TearDown();
        // Closed after the base teardown, so that anything logged during shutdown is not left in
        // an open file when the next test deletes it.
        gNetLogFile.Close();
        Sock::SetLoopbackOnly(false);
    }
    // A record of a server reached over the network (no sockets behind it), or a local one.
    ClientRecord& Connected(bool local = false) {
        // This is the client's single record, not a new one. A later call changes what an earlier
        // returned reference sees, and the tests use that to switch between a local and a remote
        // server.
        ClientRecord& r = own->GetConnectionRecord();
        r.m_active = 1;
        r.m_local = local ? 1 : 0;
        r.m_id = 5;
        return r;
    }
    // Runs the handler on the calling thread, so direct effects can be checked as soon as it
    // returns. The first byte of the message selects its kind.
    void Deliver(ClientRecord& r, const std::vector<uint8_t>& m) {
        own->ProcessIncomingMessage(&r, m.data(), uint32_t(m.size()));
    }
    std::string Log() {
        // Closing first brings buffered lines into the file before it is read. Tests log more
        // after this call, so the log has to open again by itself.
        gNetLogFile.Close();
        return ReadWholeFile(SaveDataFile("netlog.txt"));
    }
    bool Logged(const std::string& text) { return Log().find(text) != std::string::npos; }
    std::vector<std::vector<uint8_t>> SentOf(uint8_t id, uint32_t option) {
        std::vector<std::vector<uint8_t>> out;
        // The two lists run in parallel: options[i] tells how sent[i] went out, which is why one
        // index serves both.
        const auto sent = nettest::Sent(own);
        const auto options = nettest::SentOptions(own);
        for (size_t i = 0; i < sent.size(); ++i)
            if (sent[i][0] == id && options[i] == option) out.push_back(sent[i]);
        return out;
    }
    static uint32_t U32At(const std::vector<uint8_t>& m, size_t at) {
        // Lowest byte first: 78 00 00 00 in hex gives 120. The top byte is cast before its shift
        // because a byte of 0x80 or more, promoted to a signed int, would not fit when shifted by
        // 24.
        return m[at] | m[at + 1] << 8 | m[at + 2] << 16 | uint32_t(m[at + 3]) << 24;
    }
    static std::vector<uint8_t> Spam(uint8_t car, int16_t clientId) {
        MsgSpam spam{};
        spam.carIndex = car;
        spam.clientId = clientId;
        // The time makes each car's record distinct, 102 for car 2, and keeps the state from being
        // all zeros even for car 0. A record with a zero state in a block is passed over.
        spam.state.time = 100u + car;
        return NetMsg_Build(spam);
    }

    // Borrowed from the systems that the base class sets up; the fixture does not delete it.
    Client* own = nullptr;
    // Exit codes in the order the client asked for them; empty means that the program would still
    // be running.
    std::vector<int> exits;
    // Copies of the car states that got past the client's checks, in order of arrival.
    std::vector<std::vector<uint8_t>> intake;
};

// ---- the message table --------------------------------------------------------------------------

TEST_F(ClientTest, PingRepliesGiveRoundTripsBetweenZeroAnd9999) {
    ClientRecord& r = Connected();
    own->SetClientId(3);
    netgame()->OnPlayerJoined(3, "Me", 5);
    // Moves the clock on by 30 s, so that subtracting 20000 ms from it below cannot wrap under
    // zero.
    Clock::AdvanceNs(30000ull * 1000000);
    const uint32_t now = Net::GetTime();
    struct Case {
        uint32_t echoed;
        uint32_t roundTrip;
    } cases[] = {{now + 50, 0}, {now - 20000, 9999}, {now - 120, 120}};
    // An echo 50 ms in the future counts as 0 instead of a huge unsigned difference, one that is
    // 20000 ms old is held at 9999, and one of 120 ms passes unchanged.
    for (const Case& c : cases) {
        nettest::ClearSent(own);
        MsgPingReply reply{};
        reply.clock = c.echoed;
        Deliver(r, NetMsg_Build(reply));
        // Each reply must lead to exactly one report to the server by UDP, with the round trip at
        // offset 4, and the same number must land in the player's own entry.
        const auto reports = SentOf(MSG_PING_REPORT, NET_SEND_UDP);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(U32At(reports[0], 4), c.roundTrip) << c.echoed;
        NetPlayerInfo p{};
        int16_t key = 3;
        ASSERT_TRUE(netgame()->Get(&key, &p));
        EXPECT_EQ(p.ping, int32_t(c.roundTrip));
    }
}

// While the main thread is busy (loading a level) the service thread's messages for it wait in
// a bounded queue; what does not fit is counted.
TEST_F(ClientTest, TheMainThreadsQueueIsBounded) {
    ClientRecord& r = Connected();
    const std::vector<uint8_t> remove = NetMsg_Build(MsgServerClientRemove{});
    // Delivering from a second thread is the point: the handler then has to queue the work instead
    // of doing it. The thread is joined before the counter is read.
    std::thread service([&] {
        for (int i = 0; i < 2000; ++i) Deliver(r, remove);
    });
    service.join();
    // Of the 2000 removals 512 fit into the queue and the other 1488 are counted as dropped.
    EXPECT_EQ(own->GetMainWorkDropped(), 2000u - 512u);
    EXPECT_TRUE(Logged("main thread busy: server messages dropped"));
    // Works off the queued messages while the client and the game they refer to still exist.
    own->RunMainThreadWork();
}

// A denied car ends a joined player's game; the host's own player stays in its game.
TEST_F(ClientTest, ADeniedCarEndsOnlyARemotePlayersGame) {
    const std::vector<uint8_t> denied = {MSG_SERVER_CARREQUESTDENIED, 0, 0, 0};
    // Both deliveries use the same record and the same bytes; only its local flag differs, so that
    // flag alone decides whether the program ends.
    Deliver(Connected(true), denied);
    EXPECT_TRUE(exits.empty()) << "the host goes on";
    EXPECT_TRUE(Logged("car request denied"));
    Deliver(Connected(false), denied);
    EXPECT_EQ(exits, std::vector<int>{0});
}

TEST_F(ClientTest, ServerMessagesChangeTheClientAsTheirKindSays) {
    ClientRecord& r = Connected();
    own->SetClientId(3);
    own->SetCarIndex(4);
    own->SetState(CLIENT_STATE_OBSERVER);

    // a refused password: booted, and the reason kept
    MsgServerDisconnect bye{};
    // The reason must still be readable once the client has been booted, because GetRefusalReason
    // is asked after the message has been handled.
    bye.reason = 2;
    Deliver(r, NetMsg_Build(bye));
    EXPECT_EQ(own->GetState(), CLIENT_STATE_BOOTED);
    EXPECT_EQ(own->GetRefusalReason(), 2u);

    // the client's own removal
    Connected();
    own->SetState(CLIENT_STATE_OBSERVER);
    // Enters the player first, so that the failed lookup after the removal shows that the entry
    // was taken out and not that it never existed.
    netgame()->OnPlayerJoined(3, "Me", 5);
    MsgServerClientRemove gone{};
    gone.clientId = 3;
    Deliver(r, NetMsg_Build(gone));
    EXPECT_EQ(own->GetCarIndex(), -1);
    EXPECT_EQ(own->GetState(), CLIENT_STATE_LEAVING);
    NetPlayerInfo p{};
    EXPECT_FALSE(netgame()->Get(&gone.clientId, &p));
    // The client is made active in a racing game so that one Update has something to undo: it must
    // turn the client inactive and the game from racing to paused.
    own->SetActive(true);
    netgame()->SetMode(NETGAME_STATE_RACING);
    own->Update();
    EXPECT_FALSE(Logged("unhandled m_state")) << "a removed client leaves";
    EXPECT_FALSE(own->IsActive());
    // an inactive client is updated no more: it leaves its race at once
    EXPECT_EQ(netgame()->GetMode(), NETGAME_STATE_PAUSED);

    // a chat line longer than its kind is ignored after its opcode line
    std::vector<uint8_t> chat(141, 'a');
    // One byte too many: a chat message of 140 bytes is accepted in the text test below, while 141
    // is logged by name and then dropped.
    chat[0] = MSG_SERVER_CHAT;
    Deliver(r, chat);
    EXPECT_TRUE(Logged("ProcessIncomingMessage: opcode = MSG_SERVER_CHAT\n"));
    EXPECT_TRUE(Logged("dropped MSG_SERVER_CHAT (141 bytes)"));

    // kinds the client has no row for
    std::vector<uint8_t> description(8, 0);
    description[0] = MSG_SERVER_GAMEDESCRIPTION;
    Deliver(r, description);
    EXPECT_TRUE(Logged("Client::ProcessIncomingMessage, unhandled message 1\n"));
    // No message kind has to exist for this byte; the handler reports the bare number and must not
    // look it up beyond its table.
    const std::vector<uint8_t> beyond = {57, 0, 0, 0};
    Deliver(r, beyond);
    EXPECT_TRUE(Logged("Client::ProcessIncomingMessage, unhandled message 57\n"));
}

TEST_F(ClientTest, CarStatesReachTheIntakeExceptLocalOnesOfClient8AndAbove) {
    ClientRecord& r = Connected(true);
    // Three deliveries around the limit: local with client 8 is ignored, local with client 7 is
    // taken, and client 8 is taken once the record is remote.
    Deliver(r, Spam(2, 8));
    EXPECT_TRUE(intake.empty()) << "a local delivery about client 8";
    Deliver(r, Spam(2, 7));
    ASSERT_EQ(intake.size(), 1u);
    Connected(false);
    Deliver(r, Spam(2, 8));
    ASSERT_EQ(intake.size(), 2u);
    EXPECT_EQ(intake[1], Spam(2, 8));

    intake.clear();
    // A block is eight 40-byte records in a row, 320 bytes in all, each beginning with the block's
    // own kind. The intake must still see each one as an ordinary single state, so the handler has
    // to restore the first byte.
    std::vector<uint8_t> block;
    for (uint8_t car = 0; car < 8; ++car) {
        std::vector<uint8_t> one = Spam(car, 0);
        one[0] = MSG_SPAM_BLOCK;
        block.insert(block.end(), one.begin(), one.end());
    }
    Deliver(r, block);
    ASSERT_EQ(intake.size(), 8u);
    for (uint8_t car = 0; car < 8; ++car) EXPECT_EQ(intake[car], Spam(car, 0)) << int(car);
    EXPECT_FALSE(Logged("opcode = MSG_SPAM")) << "car states are not logged";

    // a record without a state (this client's own car, or one the server has none of) is passed over
    intake.clear();
    // Clears bytes 4 to 39 of the first record, its whole state, and leaves the 4-byte header
    // alone. Seven states remain and the first of them is car 1's.
    std::fill(block.begin() + 4, block.begin() + 40, uint8_t(0));
    Deliver(r, block);
    ASSERT_EQ(intake.size(), 7u);
    EXPECT_EQ(intake[0], Spam(1, 0));

    // a car index the race cannot have never reaches the intake
    intake.clear();
    Deliver(r, Spam(24, 0));
    EXPECT_TRUE(intake.empty());
}

TEST_F(ClientTest, GhostTicksAreCappedAndPastGhostsChangeNothing) {
    ClientRecord& r = Connected();
    Car_tObj car;
    car.SetCarIndex(3);
    car.m_body = Newton_Alloc();
    carManager()->SetCar(3, &car);
    SimClock::Get().SetCountdown(0);
    Ticks(1);
    SimClock::Get().CheckCountdown();
    // Gives the race clock enough ticks for the later start of now - 50 to lie inside the race.
    Ticks(100);
    const uint32_t now = uint32_t(SimClock::Get().GetRaceTicks());

    MsgServerGhost ghost{};
    ghost.carIndex = 3;
    ghost.ticks = now;
    ghost.ghostTicks = 200;
    Deliver(r, NetMsg_Build(ghost));
    // The ghost starts now and asks for 200 ticks, but only 60 are granted.
    EXPECT_EQ(car.m_body->disabled, 60);

    // Starts the second case from zero, so a stale 60 cannot hide what the message does.
    Newton::SetDisabledTicks(car.m_body, 0);
    // This ghost began 50 ticks ago and lasted 40, so it ended 10 ticks before now and must not
    // disable the car.
    ghost.ticks = now - 50;
    ghost.ghostTicks = 40;
    Deliver(r, NetMsg_Build(ghost));
    EXPECT_EQ(car.m_body->disabled, 0);
    carManager()->SetCar(3, nullptr);
}

// Every index, length and value a server sends is checked before it is used.
TEST_F(ClientTest, MalformedServerMessagesAreDropped) {
    ClientRecord& r = Connected();
    own->SetClientId(3);
    own->SetCarIndex(4);
    own->SetState(CLIENT_STATE_OBSERVER);
    GameRules* rules = gameRules();
    // A copy and not a reference, so that a write to the slot shows up in the comparison at the
    // end.
    const CarSlot before = *rules->GetCarSlot(0);

    MsgServerRacerUpdate racer{};
    // The client id is the client's own and the state is valid, which leaves the car index as the
    // only ground for dropping the message.
    racer.clientId = 3;
    racer.carIndex = 24;
    racer.state = CLIENT_STATE_RACER;
    MsgServerAddDummyCar dummy{};
    // Read as a signed number this index is negative, so a check against the upper limit alone
    // would let it through.
    dummy.slotIndex = 0x80000000u;
    dummy.slot.mVehicleId = 7;
    MsgServerClientUpdate update{};
    update.player.clientId = 3;
    update.player.carIndex = 30;
    MsgServerFormatMsg format{};
    format.textId = 2630;
    MsgServerGameData data{};
    data.setup.track = 12;
    MsgServerGameData nan{};
    // A NaN compares false with everything, so a test for too small or too large does not catch
    // it; it has to be looked for.
    nan.setup.handlingFactor = std::nanf("");
    MsgServerCarData params;
    // With all bits set the exponent is full and the fraction is not zero, which makes each 4-byte
    // float a NaN.
    std::memset(params.block, 0xFF, sizeof(params.block));  // every float a NaN
    const std::vector<uint8_t> shortRemove = {MSG_SERVER_CLIENTREMOVE, 0, 3};

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"racer update of car 24", NetMsg_Build(racer)},
        {"dummy car beyond the slots", NetMsg_Build(dummy)},
        {"player record of car 30", NetMsg_Build(update)},
        {"text id past the table", NetMsg_Build(format)},
        {"track 12", NetMsg_Build(data)},
        {"a handling factor that is not a number", NetMsg_Build(nan)},
        {"car parameters of NaNs", NetMsg_Build(params)},
        {"a removal cut short", shortRemove},
    };
    for (const Case& c : cases) {
        Deliver(r, c.bytes);
        EXPECT_TRUE(Logged("Client::ProcessIncomingMessage, dropped " + std::string(GetMessageName(c.bytes[0]))))
            << c.what;
    }
    // A drop has to be complete: none of the messages may have changed the car, state, slot, car
    // data or track before its bad field was noticed.
    EXPECT_EQ(own->GetCarIndex(), 4);
    EXPECT_EQ(own->GetState(), CLIENT_STATE_OBSERVER);
    EXPECT_EQ(rules->GetCarSlot(0)->mVehicleId, before.mVehicleId);
    EXPECT_FALSE(own->HasCarData());
    EXPECT_NE(rules->GetData(kTrack), 12);
}

// A player who joins a running race learns each car's race from the server: the race keeps the
// report (and counts the laps it missed), the car its speeds, its driver the laps it completed.
TEST_F(ClientTest, RaceStatesReachTheRaceAndTheCar) {
    ClientRecord& r = Connected();
    Car_tObj car;
    car.SetCarIndex(5);
    carManager()->SetCar(5, &car);
    AI::ScopedEntityList owned;  // the test owns the driver, not the AI's list
    aitest::IdleDriver driver;
    owned.close();
    driver.m_carIndex = 5;
    aitest::RacerList racers;  // gone before the driver
    racers.put(&driver);
    MsgServerRaceResultUpdate state{};
    state.carIndex = 5;
    state.summary = {1, 0, 731};
    state.lapsCompleted = 2;
    state.topSpeed = 61.5f;
    state.speed = 40.0f;

    Deliver(r, NetMsg_Build(state));  // no race yet: nothing to tell
    EXPECT_LT(car.GetStats()->GetTopSpeed(), 61.5f);

    // The same message is delivered again after the race exists; the first delivery must neither
    // have crashed nor have raised the car's top speed.
    raceManager()->CreateRace();
    Race* race = CurrentRace();
    ASSERT_NE(race, nullptr);
    race->LevelInit();
    Deliver(r, NetMsg_Build(state));
    const NetRaceReport* report = race->GetNetResult(5);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->summary.stillRacing, 1u);
    EXPECT_EQ(report->summary.finalLap, 0u);
    EXPECT_EQ(report->summary.lapTicks, 731);
    EXPECT_EQ(report->lapsCompleted, 2);
    EXPECT_EQ(driver.GetNetResultValue(), 2u);
    EXPECT_EQ(driver.getLapsCompleted(), 2) << "the laps count toward the race distance";
    EXPECT_EQ(car.GetStats()->GetTopSpeed(), 61.5f);
    EXPECT_EQ(car.GetStats()->GetSpeed(), 40.0f);
    // Only the reported car gets a report; for any other the race answers null, so callers have to
    // check the pointer.
    EXPECT_EQ(race->GetNetResult(4), nullptr);
    EXPECT_TRUE(Logged("race state of car 5: 2 laps completed by the host's count"));
    EXPECT_TRUE(Logged("by the host's count, 0 here, 1 after the report, still racing"));

    // laps no race can have are dropped whole
    state.lapsCompleted = GameRules_kMaxLaps + 1;
    // A marker value: had any part of the refused message been stored, the lap time would read 9
    // instead of 731.
    state.summary.lapTicks = 9;
    Deliver(r, NetMsg_Build(state));
    EXPECT_TRUE(Logged("Client::ProcessIncomingMessage, dropped MSG_SERVER_RACERESULT_UPDATE"));
    EXPECT_EQ(race->GetNetResult(5)->summary.lapTicks, 731);
    // Takes the stack car out of the manager before it goes out of scope.
    carManager()->SetCar(5, nullptr);
    raceManager()->LevelDeInit();
}

TEST_F(ClientTest, RacerUpdatesSetTheOwnCarAndInvertTheTransmissionWord) {
    ClientRecord& r = Connected();
    own->SetClientId(3);
    struct Case {
        int32_t slotWord;
        int setupFlag;
    } cases[] = {{1, 0}, {0, 1}};
    // Word 1 must give flag 0 and word 0 must give flag 1. Both directions are run because a flag
    // that happened to have the right value already would satisfy one of them.
    for (const Case& c : cases) {
        MsgServerRacerUpdate racer{};
        racer.clientId = 3;
        racer.carIndex = 2;
        racer.state = CLIENT_STATE_RACER;
        racer.slot.mTransmission = c.slotWord;
        Deliver(r, NetMsg_Build(racer));
        EXPECT_EQ(own->GetCarIndex(), 2);
        EXPECT_EQ(own->GetState(), CLIENT_STATE_RACER);
        EXPECT_EQ(gameRules()->GetData(kTransmission), c.setupFlag) << c.slotWord;
    }
}

// A server's text ids name texts of this machine's table; only a lone "%d" or "%s" is filled.
TEST_F(ClientTest, FormattedServerTextsFillOnlyALoneNumberOrName) {
    // The table is filled to its full size, so each id has a text, and any line that is not
    // expected shows up as x.
    std::vector<std::string> texts(datakit::TEXT_STRING_COUNT, "x");
    texts[100] = "Lap %d of the race";
    texts[101] = "%s left the game";
    texts[102] = "%s%s%s%n";
    texts[103] = "%d laps, %d cars";
    texts[104] = "Plain";
    WriteTexts(texts);
    NetgameFE overlay;
    netgame()->SetNetgameFE(&overlay);
    netgame()->OnPlayerJoined(6, "Ann", 2);
    ClientRecord& r = Connected();

    struct Case {
        uint32_t id, argument;
        uint8_t flags;
        const char16_t* line;  // null: no line
    } cases[] = {
        {100, 3, 1, u"Lap 3 of the race"},
        {101, 6, 3, u"Ann left the game"},
        {101, 9, 3, nullptr},  // an unknown player
        {102, 6, 3, u"%s%s%s%n"},
        {103, 7, 1, u"%d laps, %d cars"},
        {104, 0, 0, u"Plain"},
    };
    for (const Case& c : cases) {
        // The count is taken before each delivery, so the case with an unknown player can prove
        // that no line was added.
        const size_t before = overlay.GetMessages().size();
        MsgServerFormatMsg format{};
        format.textId = c.id;
        format.argument = c.argument;
        // In these cases flag value 1 goes with a plain number, 3 with a player id that is turned
        // into a name, and 0 with no argument.
        format.flags = c.flags;
        format.sender = -2;
        Deliver(r, NetMsg_Build(format));
        // Lines are looked for in the overlay only after this call, which passes on what the
        // message handler left with the game.
        netgame()->DeliverMessages();
        if (!c.line) {
            EXPECT_EQ(overlay.GetMessages().size(), before) << c.id;
            continue;
        }
        // Texts with more than one placeholder must come out untouched. Handing them to a
        // printf-style call would read arguments that do not exist, and %n would even write to
        // memory.
        ASSERT_EQ(overlay.GetMessages().size(), before + 1) << c.id;
        EXPECT_EQ(overlay.GetMessages().back().text, std::u16string(c.line)) << c.id;
        EXPECT_EQ(overlay.GetMessages().back().sender, -2);
    }

    // a chat text without its terminator is cut at its field's end
    std::vector<uint8_t> chat(140, 'z');
    chat[0] = MSG_SERVER_CHAT;
    // Bytes 2 and 3 hold the sender, low byte first, so this is player 6, entered above as Ann.
    // The text starts at offset 8.
    chat[2] = 6;
    chat[3] = 0;
    std::memset(&chat[4], 0, 4);
    Deliver(r, chat);
    netgame()->DeliverMessages();
    ASSERT_FALSE(overlay.GetMessages().empty());
    const std::u16string& shown = overlay.GetMessages().back().text;
    EXPECT_EQ(shown.substr(0, 3), u"Ann") << "a player's line leads with the name";
    // The text field has 132 bytes, all z. The last one gives way to the terminator, so 131
    // remain. The x before them comes neither from the name nor from the line; it matches the
    // table's filler text.
    EXPECT_EQ(shown.substr(shown.size() - 132), u"x" + std::u16string(131, u'z'));
    // The overlay is a local object, so the game must let go of it before the test returns.
    netgame()->SetNetgameFE(nullptr);
    TextSys_Unload();
}

// ---- senders and the update ---------------------------------------------------------------------

TEST_F(ClientTest, TheConnectNameIsClientUnlessNamedOrLocal) {
    own->SetName("Zed");
    struct Case {
        bool local;
        const char* option;
        const char* sent;
    } cases[] = {{false, nullptr, "CLIENT"}, {false, "Zed", "Zed"}, {true, nullptr, "Zed"}};
    // A remote server is told CLIENT although the player has set a name, unless the name was given
    // as an option; a local server gets the player's name.
    for (const Case& c : cases) {
        // Without this the name option of one case would still be in force in the next.
        ArgManager::Clear();
        if (c.option) {
            ArgManager::SetFlag(ARG_CLIENTNAME, 1);
            ArgManager::SetValue(ARG_CLIENTNAME, c.option);
        }
        Connected(c.local);
        nettest::ClearSent(own);
        own->SendConnect();
        ASSERT_EQ(nettest::Sent(own).size(), 1u);
        const std::vector<uint8_t> m = nettest::Sent(own)[0];
        // The 92-byte connect message holds the protocol version at offset 4 and the name, ended
        // by a zero, at offset 8.
        ASSERT_EQ(m.size(), 92u);
        EXPECT_STREQ(reinterpret_cast<const char*>(&m[8]), c.sent);
        EXPECT_EQ(U32At(m, 4), NET_PROTOCOL_VERSION);
    }
}

TEST_F(ClientTest, PingsFollowTheirClocks) {
    Connected();
    own->SetState(CLIENT_STATE_OBSERVER);
    // Twenty seconds exceed both ping intervals, so the first Update has to send a TCP ping and
    // start its clock.
    Clock::AdvanceNs(20000ull * 1000000);
    own->Update();
    EXPECT_EQ(SentOf(MSG_PING, NET_SEND_TCP).size(), 1u);
    nettest::ClearSent(own);
    Clock::AdvanceNs(9000ull * 1000000);
    own->Update();
    EXPECT_TRUE(SentOf(MSG_PING, NET_SEND_TCP).empty()) << "9 s after the last TCP ping";
    Clock::AdvanceNs(1001ull * 1000000);
    own->Update();
    EXPECT_EQ(SentOf(MSG_PING, NET_SEND_TCP).size(), 1u) << "10 s after it";
    // nothing went over UDP here, so the UDP ping goes at every update past 5 s
    EXPECT_FALSE(SentOf(MSG_PING, NET_SEND_UDP).empty());
    // It is timed from the last datagram that arrived: the client's own sends do not count.
    ASSERT_NE(gNet, nullptr);
    TARNCOMM::CONNECTION_INFO info;
    info.m_usePacketizer = 0;
    // This connection only tells the notification that the datagram came by UDP. It is given back
    // through COMM_releaseconnection at the end and not deleted.
    auto* udp = new TARNCOMM::CONNECTION_UDP(&info, gNet);
    const uint8_t datagram[8] = {MSG_PING_REPLY};
    gNet->Notify(TARNCOMM::COMM_EVENT_RECEIVED, TARNCOMM::COMM_PARAM(datagram), sizeof datagram, udp);
    nettest::ClearSent(own);
    own->Update();
    EXPECT_TRUE(SentOf(MSG_PING, NET_SEND_UDP).empty()) << "a datagram has just arrived";
    Clock::AdvanceNs(4000ull * 1000000);
    // Reported 4 s after the datagram arrived. At the next Update 5.001 s have passed since the
    // arrival but only 1.001 s since this send, so a ping goes out only if sends leave the clock
    // alone.
    gNet->Notify(TARNCOMM::COMM_EVENT_SENT, 1, 0, udp);
    Clock::AdvanceNs(1001ull * 1000000);
    own->Update();
    EXPECT_FALSE(SentOf(MSG_PING, NET_SEND_UDP).empty()) << "5 s after it, whatever was sent since";
    COMM_releaseconnection(udp);
}

// The comm layer's service thread answers pings while the main thread sends its own messages.
TEST_F(ClientTest, TwoThreadsSendAtOnce) {
    nettest::ClearSent(own);
    auto pings = [this] {
        for (int i = 0; i < 4000; ++i) own->SendPing(NET_SEND_UDP);
    };
    std::thread service(pings);
    pings();
    service.join();
    // The two threads send 8000 pings together, of which the record keeps 64. Each kept entry must
    // still carry its own option, so the list has to withstand both writers.
    EXPECT_EQ(nettest::Sent(own).size(), 64u);
    EXPECT_EQ(nettest::SentOptions(own), std::vector<uint32_t>(64, NET_SEND_UDP));
}

TEST_F(ClientTest, CarStatesGoEveryFrameBelowFourHumansElseEverySecond) {
    Car_tObj car;
    RaceInCar(&car);

    for (int humans : {3, 4}) {
        AI::SetHumanCarCount(humans);
        nettest::ClearSent(own);
        for (int i = 0; i < 6; ++i) own->Update();
        // Six updates send six states with three humans and three with four humans: from four on,
        // every second frame is skipped.
        EXPECT_EQ(SentOf(MSG_SPAM, NET_SEND_UDP).size(), humans < 4 ? 6u : 3u) << humans;
    }
    CarNetState state;
    // Zeroes the fields that are not filled in below, as the packed image is compared byte for
    // byte with what the client sent for a car at rest.
    std::memset(&state, 0, sizeof(state));
    // The race clock can be read after the updates because no tick has run since the last state
    // was sent.
    state.time = uint32_t(SimClock::Get().GetRaceTicks());
    std::memcpy(state.position, car.m_body->position, sizeof(state.position));
    std::memcpy(state.orientation, car.m_body->orientMat, sizeof(state.orientation));
    // The header is the kind, a zero although the client drives car 1, and client id 0x0203 with
    // its low byte first. The packed state follows from offset 4 up to 40 bytes.
    std::vector<uint8_t> image = {MSG_SPAM, 0, 0x03, 0x02};
    image.resize(40);
    PackedCarState_Write(PackCarState(state), &image[4]);
    EXPECT_EQ(SentOf(MSG_SPAM, NET_SEND_UDP).back(), image);
    carManager()->SetCar(1, nullptr);
    // The count is shared by the whole process, so it is set back for the tests that follow.
    AI::SetHumanCarCount(0);
}

TEST_F(ClientTest, TheCarStateCarriesTheHornSirenAndGas) {
    Car_tObj car;
    RaceInCar(&car);

    const struct {
        uint8_t horn, siren, gas;
        uint16_t flags;
    } cases[] = {
        {0, 0, 0, 0},
        {1, 0, 0, CARSTATE_FLAG_HORN},
        {0, 1, 0, CARSTATE_FLAG_SIREN},
        {0, 0, 1, CARSTATE_FLAG_GAS},
        {1, 1, 255, CARSTATE_FLAG_HORN | CARSTATE_FLAG_SIREN | CARSTATE_FLAG_GAS},
    };
    for (const auto& c : cases) {
        CarControl& control = car.GetControl();
        control.SetHorn(c.horn);
        control.m_siren = c.siren;
        // Gas 1 and gas 255 must set the same flag: the message says only whether the pedal is
        // pressed, not how far.
        control.SetGasInput(c.gas, 1);
        nettest::ClearSent(own);
        own->Update();
        const std::vector<std::vector<uint8_t>> sent = SentOf(MSG_SPAM, NET_SEND_UDP);
        ASSERT_EQ(sent.size(), 1u);
        // The comparison is limited to these three bits, so other flags in the same word may
        // change without upsetting this test.
        const uint16_t low = CARSTATE_FLAG_HORN | CARSTATE_FLAG_SIREN | CARSTATE_FLAG_GAS;
        EXPECT_EQ(PackedCarState_Read(&sent[0][4]).flags & low, c.flags) << int(c.horn) << int(c.siren) << int(c.gas);
    }
    carManager()->SetCar(1, nullptr);
}

TEST_F(ClientTest, DisconnectWaitsSevenAndAHalfSecondsForAServerThatNeverCloses) {
    Connected();
    const uint32_t start = Net::GetTime();
    own->Disconnect(16);
    // Nothing is connected behind the record, so no close ever arrives and the wait runs to its
    // limit. The upper bound of 100 ms more keeps the waiting steps short.
    EXPECT_GE(Net::GetTime() - start, 7500u);
    EXPECT_LT(Net::GetTime() - start, 7600u);
    EXPECT_EQ(own->GetState(), CLIENT_STATE_LEAVING);
    EXPECT_EQ(own->GetRefusalReason(), 16u);
    EXPECT_EQ(own->GetConnectionRecord().m_active, 0u);
}

// ---- joining ------------------------------------------------------------------------------------

using nettest::SilentServer;

TEST_F(ClientTest, AServerThatNeverAnswersEndsTheProgramAfterThirtySeconds) {
    SilentServer silent;
    const uint32_t start = Net::GetTime();
    own->Join("127.0.0.1", silent.port, nullptr, 1);
    const uint32_t waited = Net::GetTime() - start;
    // Two attempts of 15 s end at about 30 s and a third at about 45 s, so the wait must fall
    // between 30 s and 46 s.
    EXPECT_GT(waited, 30000u);
    EXPECT_LT(waited, 46000u) << "attempts of 15 s each";
    ASSERT_EQ(exits, std::vector<int>{0});
    // the shell got exactly record B: its length, then the record
    const std::string sink = ReadWholeFile(ShellSink());
    // A 4-byte length precedes the record. The exact size also shows that no second record was
    // written.
    ASSERT_EQ(sink.size(), 4 + sizeof(LauncherStatusRecord));
    EXPECT_EQ(std::memcmp(sink.data() + 4, &kLauncherJoinFailed, sizeof(LauncherStatusRecord)), 0);
    const std::string errors = ReadWholeFile(Fs_MapPath("client.txt"));
    EXPECT_NE(errors.find("\tERROR: Timed out trying to connect to server\n"), std::string::npos) << errors;
    EXPECT_EQ(errors[2], '/');
    EXPECT_TRUE(Logged("failed to join server\n"));
    EXPECT_EQ(GetInitError(), 9);
    EXPECT_FALSE(own->IsActive());
}

// A scripted server on its own connection manager: it answers the join conversation with the
// messages a server sends, in their order.
class ScriptedServer : public NetMessage {
public:
    explicit ScriptedServer(uint16_t udpPort) : m_udpPort(udpPort) {}
    // Refuses every join for the reason, with the line first when there is one.
    void Refuse(uint32_t reason, const char* line) {
        // Has to be set before the client joins, as the receive callback reads it. The line is
        // kept as a pointer and not copied, so the text must outlive the server; the tests pass
        // literals.
        m_refuse = reason;
        m_refusalLine = line;
    }
    // Ends the first stream at once, without a word.
    void DropFirstStream() { m_dropFirst = true; }
    int Streams() const { return m_streams.load(); }
    void OnNewConnection(TARNCOMM::CONNECTION* c) override {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // The driver is noted at once, because EndStreams must still be able to ask it about
            // the stream after the connection has been given back.
            m_accepted.push_back({c, c->GetDriver(), false});
        }
        std::memset(&m_record, 0, sizeof(m_record));
        // Replies go to the stream accepted last, so this server can talk to one joining client at
        // a time.
        m_record.m_tcp = static_cast<TARNCOMM::CONNECTION_INET*>(c);
        // fetch_add returns the count before the increase, so 0 means the first stream. It stands
        // left of the && so that streams are counted even when none is to be dropped.
        if (m_streams.fetch_add(1) == 0 && m_dropFirst) {
            m_record.m_tcp->CloseWhenFlushed();
            return;
        }
        MsgServerConnectionControl control{};
        // The client takes over id 5 as its record's id, and the port tells it where to open its
        // UDP side. It answers with its connect message, which OnReceive waits for.
        control.connectionId = 5;
        control.udpPort = m_udpPort;
        Send(NetMsg_Build(control));
    }
    void OnReceive(TARNCOMM::CONNECTION*, const uint8_t* data, uint32_t length) override {
        // The lock stays held while the answers are sent. It is not recursive, so nothing called
        // from here may come back to Release on the same thread.
        std::lock_guard<std::mutex> lock(m_lock);
        m_heard.emplace_back(data, data + length);
        // Everything is recorded, but only the connect message starts an answer; pings and the
        // like are just heard.
        if (data[0] != MSG_CLIENT_CONNECT) return;
        if (m_refuse) {
            // The line goes out ahead of the refusal, because the client quotes it when the
            // disconnect ends the join.
            if (m_refusalLine) {
                MsgServerChat line{};
                line.sender = -2;
                std::snprintf(line.text, sizeof line.text, "%s", m_refusalLine);
                Send(NetMsg_Build(line));
            }
            MsgServerDisconnect refusal{};
            refusal.reason = m_refuse;
            Send(NetMsg_Build(refusal));
            // Closes only after the queued refusal has gone out; closing at once could lose the
            // very message the test is about.
            m_record.m_tcp->CloseWhenFlushed();
            return;
        }
        MsgServerClientJoined joined{};
        joined.clientId = 3;
        joined.connectionId = 5;
        std::strcpy(joined.name, "CLIENT");
        Send(NetMsg_Build(joined));
        MsgServerGameData data2{};
        std::strcpy(data2.gameName, "Harness");
        data2.serverState = 2;
        data2.setup.track = 3;
        data2.setup.direction = 1;
        data2.setup.numLaps = 2;
        data2.setup.handlingFactor = data2.setup.catchUpFactor = data2.setup.humanTimeComp = 1.25f;
        Send(NetMsg_Build(data2));
    }
    void OnConnected(TARNCOMM::CONNECTION*) override {}
    // A lost stream is given back, as the host gives back a stream without a record.
    void OnConnectionLost(TARNCOMM::CONNECTION* c) override { Release(c); }
    // Before the server goes: every stream it took is given back and gone from the comm driver,
    // whose thread would otherwise still report on it to the server's connection manager.
    void EndStreams() {
        // Works on a copy, since Release takes the same lock for itself.
        std::vector<Accepted> accepted;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            accepted = m_accepted;
        }
        for (const Accepted& a : accepted) Release(a.connection);
        // Giving a stream back does not remove it from the driver at once, so this waits until the
        // driver no longer finds any of them.
        EXPECT_TRUE(commtest::WaitFor([&] {
            for (const Accepted& a : accepted)
                if (a.driver && a.driver->FindBlock(a.connection)) return false;
            return true;
        })) << "a stream the scripted server took is still open";
    }
    std::vector<std::vector<uint8_t>> Heard() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_heard;
    }
    Net net;

private:
    // One entry for each accepted stream. Entries stay in the list after the release, so the flag
    // tells which streams have already been given back.
    struct Accepted {
        TARNCOMM::CONNECTION* connection;
        TARNCOMM::DRIVER* driver;
        bool released;
    };
    // Both a lost connection and EndStreams can arrive here for the same stream. The flag is
    // tested and set under the lock, so only the first caller releases it, and it does so after
    // the lock is dropped.
    void Release(TARNCOMM::CONNECTION* c) {
        bool release = false;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            for (Accepted& a : m_accepted)
                if (a.connection == c && !a.released) a.released = release = true;
        }
        if (release) COMM_releaseconnection(c);
    }
    void Send(const std::vector<uint8_t>& m) { net.Send(&m_record, m.data(), int32_t(m.size()), 0); }
    uint16_t m_udpPort;
    ClientRecord m_record{};
    // Zero means that joins are accepted, so zero cannot serve as a scripted refusal reason.
    uint32_t m_refuse = 0;
    const char* m_refusalLine = nullptr;
    bool m_dropFirst = false;
    std::atomic<int> m_streams{0};
    std::mutex m_lock;
    std::vector<std::vector<uint8_t>> m_heard;
    std::vector<Accepted> m_accepted;
};

// The scripted server listening on 127.0.0.1, on a port the system picks.
struct ListeningScript {
    SilentServer udpStandIn;  // only its port matters: the client opens its UDP road to it
    // Reads the port of the member above it, which must therefore stay declared first: members are
    // built in the order of their declaration.
    ScriptedServer scripted{udpStandIn.port};
    uint16_t port = 0;
    ListeningScript() {
        scripted.net.SetTCPPort(0);
        scripted.net.SetUDPPort(0);
        scripted.net.Start();
        // The handler is in place before Listen, so that no stream can arrive with nobody to
        // answer it.
        scripted.net.SetMessageHandler(&scripted);
        scripted.net.Listen();
        // The port is known only once the socket listens, and it is stored in network byte order.
        port = ntohs(scripted.net.GetTCPConnection()->GetLocal()->sin_port);
    }
    ~ListeningScript() {
        // The streams end while the manager still runs, then the handler is detached, and only
        // then does the manager stop.
        scripted.EndStreams();
        scripted.net.SetMessageHandler(nullptr);
        scripted.net.Stop();
    }
};

// A running race (or a full game) may take the player later: the join tries again, a few
// seconds apart, and once the time is up ends the program saying why; another version never
// joins, so the join ends at its first refusal.
TEST_F(ClientTest, ARefusedJoinIsTriedAgainOnlyWhenItMaySucceedAndSaysWhyItEnded) {
    {
        ListeningScript host;
        host.scripted.Refuse(19, "a race is running, join when it ends");
        const uint32_t start = Net::GetTime();
        own->Join("127.0.0.1", host.port, nullptr, 1);
        EXPECT_GT(Net::GetTime() - start, 30000u);
        ASSERT_EQ(exits, std::vector<int>{0});
        EXPECT_GE(host.scripted.Streams(), 2);
        // At most one try for each pause that fits into the time limit, plus the first. More
        // streams than that would mean that the client did not pause between tries.
        EXPECT_LE(host.scripted.Streams(), int(Client::kJoinGiveUpMs / Client::kJoinRetryPauseMs) + 1);
        const std::string errors = ReadWholeFile(Fs_MapPath("client.txt"));
        EXPECT_NE(errors.find("ERROR: Join ended: "), std::string::npos) << errors;
        EXPECT_NE(errors.find("the host refused the join: a race is running, join when it ends"), std::string::npos)
            << errors;
    }
    // The first half left an exit code here, and the second half expects none.
    exits.clear();
    {
        ListeningScript host;
        host.scripted.Refuse(1, "another version of the game");
        own->Join("127.0.0.1", host.port, nullptr, 1);
        EXPECT_TRUE(exits.empty());
        // A single stream shows that this refusal was taken as final. The program is not ended
        // either; the reason stays available through GetJoinEnd.
        EXPECT_EQ(host.scripted.Streams(), 1);
        EXPECT_FALSE(own->IsActive());
        EXPECT_STREQ(own->GetJoinEnd(), "the host refused the join: another version of the game");
        EXPECT_TRUE(Logged("Join ended: the host refused the join: another version of the game\n"));
    }
}

// A host that drops a joiner's first stream without a word (its door was full) still takes it
// on a later try at the same address.
TEST_F(ClientTest, AJoinWhoseFirstStreamIsDroppedTriesTheSameHostAgain) {
    ListeningScript host;
    host.scripted.DropFirstStream();
    own->Join("127.0.0.1", host.port, nullptr, 1);
    EXPECT_EQ(own->GetState(), CLIENT_STATE_LOADING);
    // The dropped stream and the one that succeeded, with no further tries.
    EXPECT_EQ(host.scripted.Streams(), 2);
    EXPECT_TRUE(exits.empty());
    EXPECT_STREQ(own->GetServerAddress(), "127.0.0.1");
    // Leaves the host before its destructor ends the streams and stops its connection manager.
    own->Disconnect(16);
}

TEST_F(ClientTest, AJoinFollowsTheServersConversationToLoading) {
    SilentServer udpStandIn;  // only its port matters: the client opens its UDP road to it
    ScriptedServer scripted(udpStandIn.port);
    scripted.net.SetTCPPort(0);
    scripted.net.SetUDPPort(0);
    scripted.net.Start();
    scripted.net.SetMessageHandler(&scripted);
    scripted.net.Listen();
    const uint16_t port = ntohs(scripted.net.GetTCPConnection()->GetLocal()->sin_port);
    ASSERT_NE(port, 0);

    // Returns once the scripted answers have been handled, so the client is already loading and
    // the server's values can be checked without waiting.
    own->Join("127.0.0.1", port, nullptr, 1);
    EXPECT_EQ(own->GetState(), CLIENT_STATE_LOADING);
    EXPECT_TRUE(own->IsActive());
    EXPECT_EQ(own->GetClientId(), 3);
    EXPECT_EQ(own->GetConnectionRecord().m_id, 5);
    EXPECT_TRUE(Logged("joined server\n"));
    EXPECT_TRUE(exits.empty());
    EXPECT_EQ(gameRules()->GetData(kTrack), 3);
    EXPECT_EQ(gameRules()->GetData(kDirection), 1);
    EXPECT_STREQ(netgame()->GetGameName(), "Harness");
    EXPECT_FALSE(SentOf(MSG_PING, NET_SEND_UDP).empty()) << "the joined client's UDP ping";

    // The first thing the server hears must be the connect message, with the name at offset 8.
    // CLIENT is expected because no name option was given.
    const auto heard = scripted.Heard();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard[0][0], MSG_CLIENT_CONNECT);
    EXPECT_STREQ(reinterpret_cast<const char*>(&heard[0][8]), "CLIENT");

    // A single update takes the joined client from loading to observer.
    own->Update();
    EXPECT_EQ(own->GetState(), CLIENT_STATE_OBSERVER);
    // The client leaves first; the server's streams, handler and manager follow in the same order
    // as in ListeningScript's destructor.
    own->Disconnect(16);
    scripted.EndStreams();
    scripted.net.SetMessageHandler(nullptr);
    scripted.net.Stop();
}

}  // namespace client_test
