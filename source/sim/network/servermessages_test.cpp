/*
 * Feeds the game server raw client messages, byte by byte, and checks what it does with them. The
 * fixture builds a server with client records, hands each message to ProcessMessage as if it came
 * from one of them, and reads the result back from the recorded sends, the player list, the game
 * rules, the relay entries and the log. Server, player list, rules, car manager and clock are
 * reached through global accessors, so SetUp puts them in a known state and TearDown takes the
 * test's cars out again. A test usually joins its players first, clears the recorded sends, and
 * only then sends the message whose effect it counts.
 */
#include <gtest/gtest.h>

#include <optional>

#include "source/sim/simulation/simulation.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "cmn/tarn/bytes.h"
#include "port/fs/path.h"
#include "port/sock/sock.h"
#include "port/win/clock.h"
#include "source/game_objects/ai/aicartestkit_test.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/car/vehicleid.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/sim/network/carbitstream.h"
#include "source/sim/network/client.h"
#include "source/sim/network/messages.h"
#include "source/sim/network/net.h"
#include "source/sim/network/netdiagnostics.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/netlog.h"
#include "source/sim/network/netprefs.h"
#include "source/sim/network/netrecord_test.h"
#include "source/sim/network/nettestkit_test.h"
#include "source/sim/network/server.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/sim/race/raceresults.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/system_init/systemmanager.h"
#include "tools/datakit/lib/cartable.h"

namespace servermessages_test {

using nettest::MsgBuilder;
using Bytes = std::vector<uint8_t>;

// Ids of client records, not of players: a player's id is handed out at the join and returned by
// Join. Some expectations hold the bare numbers, such as "client 2" in a log line for kRemote, so
// renumbering these breaks them.
enum : int16_t { kLocal = 1, kRemote = 2, kOther = 3 };

// The server with three client records: the host's own (1) and two remote ones (2, 3). What it
// sends is recorded per client record.
class ServerMessagesTest : public aitest::SystemsTest {
protected:
    ServerMessagesTest() : SystemsTest("servermessages") {}
    void SetUp() override {
        Sock::SetLoopbackOnly(true);
        SystemsTest::SetUp();
        // The log is closed before its file is removed, so that the removal does not meet an open
        // file. Tests search the whole file for a line, and one left over from an earlier test
        // would count as a match.
        gNetLogFile.Close();
        std::remove(Fs_MapPath((std::string(GetSaveDataPath()) + "netlog.txt").c_str()).c_str());
        s = server();
        s->ResetSettings();
        nettest::ResetClients(s);
        s->SetRunning(true);
        s->SetState(Server::SERVER_STATE_LOADINGCARS);
        for (int16_t id : {kLocal, kRemote, kOther}) AddRecord(id, id == kLocal);
        gNumAICars = 0;
        // The class rule that lets the alpha car through. The denial test sets 3 instead to have
        // beta turned down.
        gameRules()->SetData(kOppCarClass, 6);
        // With no cars counted yet, the first car request of a test gets slot 0 and the next one
        // slot 1.
        gameRules()->SetNumCars(0);
        CarBitStream::SetDefaultQuantizers();
        WriteCars();
    }
    // The order follows the raw pointers. The car manager lets go of each car before its owner in
    // cars deletes it, and the racer list goes before the drivers it points to. Swapping these
    // steps leaves pointers to deleted objects for whatever runs in between.
    void TearDown() override {
        for (auto& car : cars)
            if (car) carManager()->SetCar(car->GetCarIndex(), nullptr);
        racerList.reset();
        drivers.clear();
        cars.clear();
        gNumAICars = 0;
        s->SetRunning(false);
        nettest::ResetClients(s);
        SystemsTest::TearDown();
        gNetLogFile.Close();
        Sock::SetLoopbackOnly(false);
    }
    // Writes a car table of two cars, loads it and keeps their ids. A failed ASSERT here leaves
    // only this function, but gtest then skips the test body, because SetUp has recorded a fatal
    // failure. No test therefore runs with an id of -1.
    void WriteCars() {
        datakit::CarSpec a, b;
        a.section = 0;
        a.name = "alpha";
        b.section = 1;
        b.name = "beta";
        b.keys["class"] = "2";
        std::string error;
        ASSERT_TRUE(datakit::WriteCarTable(Fs_MapPath("CARS"), {a, b}, &error)) << error;
        // The ids are loaded after the table is written and asked for by name, so nothing here
        // depends on the id that a section number ends up with.
        VehicleId* ids = vehicleManager()->GetVehicleIdTable();
        ids->Init();
        alpha = ids->GetIdByName("alpha");
        beta = ids->GetIdByName("beta");
        ASSERT_GE(alpha, 0);
        ASSERT_GE(beta, 0);
    }
    void AddRecord(int16_t id, bool local) {
        ClientRecord record{};
        record.m_id = id;
        record.m_local = local;
        // A record has to be active to be heard: a message handed over with m_active at 0 is
        // ignored without even being counted as dropped.
        record.m_active = 1;
        s->Add(&record, "client");
        if (id >= 4) return;
    }
    // Looks the record up by its id and returns it by value. A change to the result, such as
    // setting m_active, reaches the server only when it is given back with Set.
    ClientRecord Record(int16_t id) {
        ClientRecord key{}, record{};
        key.m_id = id;
        s->Get(&key, &record);
        return record;
    }
    // A client's message as the message object hands it over: with a copy of the record.
    void From(int16_t id, const Bytes& message) {
        // The record is fetched anew for each message, so what the server changed in it since, for
        // instance making it inactive after a refusal, holds for the next message as well.
        ClientRecord record = Record(id);
        s->ProcessMessage(&record, message.data(), uint32_t(message.size()));
    }
    // The join message: the version at offset 4, the name at 8 and the password at 32. The name
    // field is thus 24 bytes long, which leaves 23 characters and a terminator.
    static Bytes Connect(const std::string& name, uint32_t version = NET_PROTOCOL_VERSION, const std::string& password = "") {
        return MsgBuilder(MSG_CLIENT_CONNECT, 92).U32(4, version).Text(8, name).Text(32, password);
    }
    // Joins the client; its player's id.
    int16_t Join(int16_t id, const std::string& name) {
        // The id has to be read before the message goes out, as a successful join uses it up and
        // the next call gives another. When the join is refused, the id returned here belongs to
        // no player.
        const int16_t player = s->GetNextPlayerId();
        From(id, Connect(name));
        return player;
    }
    NetPlayerInfo Player(int16_t id) {
        NetPlayerInfo p{};
        netgame()->Get(&id, &p);
        return p;
    }
    // The car slot is an image of 32-bit words that starts at offset 4, so word n lies at 4 + 4 *
    // n: word 1 at 8, word 17 at 72 and word 18, the vehicle, at 76. The image is 96 bytes long,
    // which makes the message 100.
    Bytes RequestCar(int16_t player, int vehicle, int32_t word1 = 0, float word17 = 1.0f) {
        return MsgBuilder(MSG_CLIENT_REQUESTCAR, 100).U16(2, uint16_t(player)).U32(4 + 4, uint32_t(word1))
            .F32(4 + 68, word17).U32(4 + 72, uint32_t(vehicle));
    }
    // Sent to a client (or broadcast, -1), of one kind.
    std::vector<nettest::SentMessage> Sent(int16_t to, uint8_t kind) {
        std::vector<nettest::SentMessage> out;
        // The receiver is compared exactly, so a broadcast is not found under the clients it
        // reaches: ask for it with -1. The first byte of a message is its kind.
        for (const nettest::SentMessage& m : nettest::Sent(s))
            if (m.clientId == to && !m.bytes.empty() && m.bytes[0] == kind) out.push_back(m);
        return out;
    }
    // The race's grid for `racers` cars: the AI cars take the slots after them.
    void Grid(int racers) {
        // The number of racers must be set before the grid starts, since the first AI slot comes
        // from it: two racers take slots 0 and 1 and the AI begins at 2. What the start itself
        // sends is cleared away at the end.
        gameRules()->SetNumCars(racers);
        s->StartGrid();
        ASSERT_EQ(s->GetFirstAISlot(), racers);
        nettest::ClearSent(s);
    }
    // A racer's car object, optionally driven by the AI.
    Car_tObj* MakeCar(int index, bool ai = false) {
        // The fixture owns the car and the caller gets a plain pointer. It stays valid while more
        // cars are added, because a growing vector moves the owning pointers and not the cars
        // themselves.
        cars.emplace_back(new Car_tObj);
        Car_tObj* car = cars.back().get();
        car->SetCarIndex(index);
        car->CreateBody();
        carManager()->SetCar(index, car);
        if (ai) {
            AI::ScopedEntityList own;  // the test owns the driver, not the AI's list
            drivers.emplace_back(new aitest::IdleDriver);
            own.close();
            // The driver gets its car index before it enters the list, because that index is what
            // the AI finds it by.
            drivers.back()->m_carIndex = index;
            if (!racerList) racerList.emplace();
            racerList->put(drivers.back().get());
        }
        return car;
    }
    // A plain car state message for a player at position x. It names the player and not a car:
    // which car it moves is the server's to decide from that player. The result is 40 bytes, a
    // head of 4 and the packed state after it, which is why other tests read the state from data()
    // + 4.
    Bytes Spam(int16_t player, float x, uint32_t time = 100) {
        CarNetState state{};
        state.time = time;
        state.position[0] = x;
        // Elements 0, 4 and 8 are the diagonal of the 3 by 3 orientation matrix, so the car stands
        // unrotated. Left at zero, the matrix would be no rotation at all.
        state.orientation[0] = state.orientation[4] = state.orientation[8] = 1.0f;
        state.flags = 5u << CARSTATE_COMPARTMENT_SHIFT;
        MsgSpam spam{};
        spam.clientId = player;
        spam.state = PackCarState(state);
        return NetMsg_Build(spam);
    }
    // A relay block's record of a car without a state for its receiver.
    static Bytes NoState(int car) {
        // One record of the relay block is 40 bytes, and a block holds eight of them, 320 in all.
        // Apart from the kind and the car index, everything here is zero.
        Bytes record(40, 0);
        record[0] = MSG_SPAM_BLOCK;
        record[1] = uint8_t(car);
        return record;
    }
    std::string Log() { return ReadWholeFile(Fs_MapPath((std::string(GetSaveDataPath()) + "netlog.txt").c_str())); }

    Server* s = nullptr;
    int alpha = -1, beta = -1;
    std::vector<std::unique_ptr<Car_tObj>> cars;
    // The computer drivers of cars made with ai, found by the AI under their car index.
    std::vector<std::unique_ptr<aitest::IdleDriver>> drivers;
    std::optional<aitest::RacerList> racerList;
};

// ---- the join ---------------------------------------------------------------------------------

TEST_F(ServerMessagesTest, JoinRefusalsComeInTheirOrder) {
    // Each row also breaks the checks that come after the one it is about, so the reason shows
    // which check ran first. The first row has a full server, a wrong version and a wrong password
    // and must give 19. The third has room but the other two flaws and gives 1, the fourth has a
    // right version and gives 2, and the last is turned away only for the idle state, with 3.
    const struct {
        const char* what;
        int32_t maxPlayers;
        uint16_t state;
        uint32_t version;
        const char* password;
        uint32_t reason;
    } cases[] = {
        {"full beats everything", 1, Server::SERVER_STATE_LOADINGCARS, 7, "bad", 19},
        {"racing counts as full", 8, Server::SERVER_STATE_RACING, 7, "bad", 19},
        {"wrong version", 8, Server::SERVER_STATE_LOADINGCARS, 7, "bad", 1},
        {"wrong password", 8, Server::SERVER_STATE_IDLE, NET_PROTOCOL_VERSION, "bad", 2},
        {"idle server", 8, Server::SERVER_STATE_IDLE, NET_PROTOCOL_VERSION, "secret", 3},
    };
    for (const auto& c : cases) {
        netgame()->Clear();
        // The host counts as a player, so a maximum of 1 makes the server full in the first row.
        // It is also the one player still counted after each refusal.
        netgame()->OnPlayerJoined(50, "Host", kLocal);
        nettest::ClearSent(s);
        s->GetSettings().maxPlayers = c.maxPlayers;
        std::snprintf(s->GetSettings().password, 24, "secret");
        s->SetState(c.state);
        // The refusal in the row before left this record inactive, and the server ignores messages
        // from inactive records. It is made active again here, or no later row would be answered.
        AddRecord(kRemote, false);
        ClientRecord record = Record(kRemote);
        record.m_active = 1;
        s->Set(&record, &record);
        From(kRemote, Connect("Guest", c.version, c.password));
        const auto refused = Sent(kRemote, MSG_SERVER_DISCONNECT);
        ASSERT_EQ(refused.size(), 1u) << c.what;
        // The reason is a 32-bit word at offset 4 with its low byte first, so 19 shows up as 19,
        // 0, 0, 0.
        EXPECT_EQ(refused[0].bytes, (Bytes{MSG_SERVER_DISCONNECT, 0, 0, 0, uint8_t(c.reason), 0, 0, 0})) << c.what;
        EXPECT_EQ(netgame()->Count(), 1) << c.what;
        EXPECT_EQ(Record(kRemote).m_active, 0u) << c.what << ": nothing more is taken from it";
    }
}

TEST_F(ServerMessagesTest, AJoinerGetsAFreeNameEveryPlayerTheCarsAndTheGame) {
    gNumAICars = 2;
    const int16_t host = Join(kLocal, "Bob");
    netgame()->SetMode(NETGAME_STATE_LOADINGCARS);
    GameRules* rules = gameRules();
    rules->SetNumCars(2);
    rules->GetCarSlot(0)->mVehicleId = alpha;
    MakeCar(0);
    MakeCar(1);
    nettest::ClearSent(s);
    const int16_t guest = Join(kRemote, "Bob");
    // The host already has the name Bob, so the second Bob is let in under a changed name and not
    // refused.
    EXPECT_STREQ(Player(guest).name, "(0)Bob");
    EXPECT_EQ(Player(guest).connectionId, kRemote);
    EXPECT_EQ(Player(guest).state, CLIENT_STATE_LOADING);
    EXPECT_EQ(Player(guest).carIndex, -1);
    const int16_t third = Join(kOther, "");
    EXPECT_GT(std::strlen(Player(third).name), 0u) << "the text for a player";

    // To the joiner, in order: the new player to all, the AI cars, every player, a dummy car
    // per race car, the game data.
    std::string kinds;
    std::vector<nettest::SentMessage> toGuest;
    for (const nettest::SentMessage& m : nettest::Sent(s)) {
        if (m.clientId != kRemote) continue;
        toGuest.push_back(m);
        kinds += std::to_string(m.bytes[0]) + " ";
        // The game data ends the messages of a join. Stopping there keeps out whatever the third
        // client's join sends to this one afterwards.
        if (m.bytes[0] == MSG_SERVER_GAMEDATA) break;
    }
    // Traced by count: one message of kind 3 for the joiner and one for each of the two AI cars,
    // one of kind 4 for the host and one for the guest, one of kind 50 for each of the two race
    // cars, then the game data. The third player joined later and is not in it.
    EXPECT_EQ(kinds, "3 3 3 4 4 50 50 2 ");
    // The AI cars have 8 and 9 at offset 2, and at offset 4 the receiver's client id plus 1 and
    // plus 2, so 3 and 4 for this guest.
    EXPECT_EQ(BYTES_get16(&toGuest[1].bytes[2]), 8);
    EXPECT_EQ(BYTES_get16(&toGuest[1].bytes[4]), kRemote + 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(&toGuest[1].bytes[6]), "AI 1");
    EXPECT_EQ(BYTES_get16(&toGuest[2].bytes[2]), 9);
    EXPECT_EQ(BYTES_get16(&toGuest[2].bytes[4]), kRemote + 2);
    EXPECT_EQ(BYTES_get16(&toGuest[3].bytes[4]), uint16_t(host));
    EXPECT_EQ(BYTES_get32(&toGuest[5].bytes[4]), 0u);
    // The slot image starts at offset 8 in this message and not at 4 as in a car request, so word
    // 18, the vehicle, lies at 8 + 72 = 80.
    EXPECT_EQ(BYTES_get32(&toGuest[5].bytes[8 + 72]), uint32_t(alpha));
    EXPECT_EQ(BYTES_get32(&toGuest[6].bytes[4]), 1u);
    // The local joiner is not sent the AI cars or the list.
    EXPECT_EQ(Sent(kLocal, MSG_SERVER_CLIENTUPDATE).size(), 0u);
}

// ---- car requests and racers ------------------------------------------------------------------

TEST_F(ServerMessagesTest, CarRequestsHandOutSlotsOrAreDenied) {
    netgame()->SetMode(NETGAME_STATE_LOADINGCARS);
    const int16_t a = Join(kRemote, "A"), b = Join(kOther, "B");
    nettest::ClearSent(s);

    // A difficulty from word 17, truncated, when word 1 asks for one.
    From(kRemote, RequestCar(a, alpha, 1, 2.7f));
    EXPECT_EQ(Player(a).carIndex, 0);
    EXPECT_EQ(Player(a).state, CLIENT_STATE_RACER);
    EXPECT_EQ(Player(a).carSlot.mAIDifficulty, 2);
    EXPECT_EQ(Player(a).carSlot.mStartPosition, 0);
    EXPECT_EQ(GetPlayerDifficulty(0), 2);
    EXPECT_EQ(gameRules()->GetNumCars(), 1);
    auto update = Sent(-1, MSG_SERVER_RACERUPDATE);
    ASSERT_EQ(update.size(), 1u);
    EXPECT_EQ(update[0].flags, 0u);
    EXPECT_EQ(BYTES_get16(&update[0].bytes[4]), 0);
    EXPECT_EQ(BYTES_get16(&update[0].bytes[6]), CLIENT_STATE_RACER);

    From(kOther, RequestCar(b, alpha, 0));
    EXPECT_EQ(Player(b).carIndex, 1);
    // Word 1 was 0 in this request, so the value of word 17 is not taken and the difficulty stays
    // at -1.
    EXPECT_EQ(GetPlayerDifficulty(1), -1);
    // A racer asking again keeps its slot.
    From(kRemote, RequestCar(a, alpha, 1, 0.5f));
    EXPECT_EQ(Player(a).carIndex, 0);
    EXPECT_EQ(gameRules()->GetNumCars(), 2);

    const struct {
        const char* what;
        // The numbers -2 and -3 are turned into alpha and beta where the request is built, as
        // those ids are known only at run time. Any other number goes out as it is, so 99 reaches
        // the server as a car that is not in the table.
        int vehicle;
        int classRule;
        int cars;
        uint16_t state;
    } denials[] = {
        {"while racing", -2, 6, 2, Server::SERVER_STATE_RACING},
        {"unknown car", 99, 6, 2, Server::SERVER_STATE_LOADINGCARS},
        {"wrong class", -3, 3, 2, Server::SERVER_STATE_LOADINGCARS},
        {"no slot left", -2, 6, kMaxCars, Server::SERVER_STATE_LOADINGCARS},
    };
    for (const auto& d : denials) {
        // The player's car is taken away first, since a racer who asks again keeps its slot. The
        // -1 expected at the end then shows that the denied request gave it none.
        netgame()->Change(b, [](NetPlayerInfo& p) { p.carIndex = -1; });
        gameRules()->SetNumCars(d.cars);
        gameRules()->SetData(kOppCarClass, d.classRule);
        s->SetState(d.state);
        nettest::ClearSent(s);
        From(kOther, RequestCar(b, d.vehicle == -2 ? alpha : d.vehicle == -3 ? beta : d.vehicle));
        const auto denied = Sent(kOther, MSG_SERVER_CARREQUESTDENIED);
        ASSERT_EQ(denied.size(), 1u) << d.what;
        EXPECT_EQ(denied[0].bytes, Bytes{MSG_SERVER_CARREQUESTDENIED}) << d.what;
        EXPECT_EQ(denied[0].flags, 1u) << d.what;
        EXPECT_EQ(Player(b).carIndex, -1) << d.what;
    }
    // A denial that returned early with the slot lock still held would block every later request.
    // Taking the lock here proves that it is free, and it has to be released again at once.
    EXPECT_TRUE(s->TryLockCarSlots()) << "the lock was given back";
    s->UnlockCarSlots();
}

TEST_F(ServerMessagesTest, RemovingARacerMovesTheLastOneIntoItsSlot) {
    netgame()->SetMode(NETGAME_STATE_LOADINGCARS);
    // A removal in the middle takes three racers to see, and there are only two remote records so
    // far, hence a fourth client.
    AddRecord(4, false);
    const int16_t a = Join(kRemote, "A"), b = Join(kOther, "B"), c = Join(4, "C");
    From(kRemote, RequestCar(a, alpha));
    From(kOther, RequestCar(b, alpha));
    From(4, RequestCar(c, alpha));
    ASSERT_EQ(Player(c).carIndex, 2);

    // While racing an observer keeps its car.
    s->SetState(Server::SERVER_STATE_RACING);
    netgame()->CommitState();  // the host's game takes the race
    From(kOther, MsgBuilder(MSG_CLIENT_OBSERVE, 4).U16(2, uint16_t(b)));
    EXPECT_EQ(Player(b).carIndex, 1);

    s->SetState(Server::SERVER_STATE_LOADINGCARS);
    nettest::ClearSent(s);
    From(kOther, MsgBuilder(MSG_CLIENT_OBSERVE, 4).U16(2, uint16_t(b)));
    EXPECT_EQ(Player(b).carIndex, -1);
    EXPECT_EQ(Player(b).state, CLIENT_STATE_OBSERVER);
    // The cars were 0, 1 and 2 for A, B and C. B leaves car 1, C as the last one moves from 2 to 1
    // and takes over that slot's start position of 6, and the number of cars drops from 3 to 2, so
    // the slots stay without a gap.
    EXPECT_EQ(Player(c).carIndex, 1);
    EXPECT_EQ(Player(c).carSlot.mStartPosition, 6);
    EXPECT_EQ(gameRules()->GetNumCars(), 2);
    const auto updates = Sent(-1, MSG_SERVER_RACERUPDATE);
    // The order matters to a receiver: first B is told to have no car, then C is shown in the
    // slot. The other way round, two players would hold car 1 for a moment. The start position is
    // word 8 of the slot image, at 8 + 32.
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0].flags, 32u);
    EXPECT_EQ(int16_t(BYTES_get16(&updates[0].bytes[4])), -1);
    EXPECT_EQ(BYTES_get16(&updates[1].bytes[2]), uint16_t(c));
    EXPECT_EQ(BYTES_get32(&updates[1].bytes[8 + 32]), 6u);
}

TEST_F(ServerMessagesTest, AClientWithoutPlayersLeftIsDone) {
    const int16_t a = Join(kRemote, "A");
    nettest::ClearSent(s);
    EXPECT_TRUE(s->RemovePlayer(kRemote));
    // No player of this client is left for the second call, so it returns false and sends nothing.
    // That is why a single removal is recorded below.
    EXPECT_FALSE(s->RemovePlayer(kRemote));
    const auto removed = Sent(-1, MSG_SERVER_CLIENTREMOVE);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].bytes, (Bytes{MSG_SERVER_CLIENTREMOVE, 0, uint8_t(a), 0}));
}

// ---- the other kinds --------------------------------------------------------------------------

TEST_F(ServerMessagesTest, PingsGhostsChatsAndLapsAreAnsweredOrRelayed) {
    const int16_t a = Join(kRemote, "A"), b = Join(kOther, "B");
    Join(kLocal, "Host");
    nettest::ClearSent(s);

    From(kRemote, MsgBuilder(MSG_PING, 8).U32(4, 0xA1B2C3D4));
    auto reply = Sent(kRemote, MSG_PING_REPLY);
    ASSERT_EQ(reply.size(), 1u);
    // The word of the ping comes back unchanged, low byte first, and only to the client that sent
    // it.
    EXPECT_EQ(reply[0].bytes, (Bytes{MSG_PING_REPLY, 0, 0, 0, 0xD4, 0xC3, 0xB2, 0xA1}));
    EXPECT_EQ(reply[0].flags, 4u);
    // The host's own player pings with its record of the server: the answer reaches its client
    // part, not the server again.
    ClientRecord own = Record(kLocal);
    own.m_server = 1;
    const Bytes ping = MsgBuilder(MSG_PING, 8).U32(4, 0x01020304);
    s->ProcessMessage(&own, ping.data(), uint32_t(ping.size()));
    bool answered = false;
    for (const Bytes& m : nettest::Received(client())) answered |= m[0] == MSG_PING_REPLY && BYTES_get32(&m[4]) == 0x01020304;
    EXPECT_TRUE(answered);
    for (const nettest::HeardMessage& m : nettest::Heard(s)) EXPECT_NE(m.bytes[0], MSG_PING_REPLY);

    // A ghosted B's car on its screen: B's game ghosts A's car (none yet: 255) in turn.
    From(kRemote, MsgBuilder(MSG_CLIENT_GHOST, 16).U16(2, uint16_t(b)).U16(4, uint16_t(a)).U32(8, 777).U8(12, 9));
    EXPECT_TRUE(Sent(kRemote, MSG_SERVER_GHOST).empty());
    auto ghost = Sent(kOther, MSG_SERVER_GHOST);
    ASSERT_EQ(ghost.size(), 1u);
    // The bytes in turn: the kind, then car index 255, which is -1 in a single byte, then at
    // offset 4 the 777 as 0x0309 with its low byte first, and at offset 8 the 9 from the ghost
    // message.
    EXPECT_EQ(ghost[0].bytes, (Bytes{MSG_SERVER_GHOST, 255, 0, 0, 0x09, 0x03, 0, 0, 9, 0, 0, 0}));
    EXPECT_EQ(ghost[0].flags, 4u);
    // Naming another player as its own is refused.
    From(kRemote, MsgBuilder(MSG_CLIENT_GHOST, 16).U16(2, uint16_t(a)).U16(4, uint16_t(b)).U32(8, 777).U8(12, 9));
    EXPECT_EQ(Sent(kOther, MSG_SERVER_GHOST).size(), 1u);
    EXPECT_EQ(s->GetDroppedCount(), 1u);

    // Chat: relayed to everyone but the sender as the server's kind; 141 bytes are too many.
    From(kRemote, MsgBuilder(MSG_CLIENT_CHAT, 140).U16(2, uint16_t(a)).Text(8, std::string(100, 'c')));
    EXPECT_EQ(Sent(kOther, MSG_SERVER_CHAT).size(), 1u);
    EXPECT_EQ(Sent(kLocal, MSG_SERVER_CHAT).size(), 1u);
    EXPECT_EQ(Sent(kRemote, MSG_SERVER_CHAT).size(), 0u);
    From(kRemote, MsgBuilder(MSG_CLIENT_CHAT, 141).U16(2, uint16_t(a)));
    EXPECT_EQ(Sent(kOther, MSG_SERVER_CHAT).size(), 1u);
    EXPECT_EQ(s->GetDroppedCount(), 2u);
    // The longest wide line a client may send is relayed as one every client takes.
    MsgBuilder wide(MSG_CLIENT_CHAT_WIDE, 269);
    wide.U16(2, uint16_t(a));
    for (int i = 0; i < 128; ++i) wide.U16(8 + 2 * i, 'w');
    From(kRemote, wide);
    const auto relayed = Sent(kOther, MSG_SERVER_CHAT_WIDE);
    ASSERT_EQ(relayed.size(), 1u);
    const Bytes& line = relayed[0].bytes;
    EXPECT_EQ(NetMsg_Validate(line.data(), uint32_t(line.size())), NETMSG_VALID) << line.size() << " bytes";
    // The relayed line has 8 bytes of head, 128 characters and a terminator, of two bytes each: 8
    // + 2 * 129 = 266. The other 3 of the 269 bytes received are not passed on.
    ASSERT_EQ(line.size(), 8u + 2 * 129);
    EXPECT_EQ(BYTES_get16(&line[2]), uint16_t(a));
    EXPECT_EQ(BYTES_get16(&line[8 + 2 * 127]), 'w');
    EXPECT_EQ(BYTES_get16(&line[8 + 2 * 128]), 0);

    // Private message: seven recipients count as six, served last to first, the text cut.
    nettest::ClearSent(s);
    MsgBuilder directed(MSG_DIRECTED_MESSAGE, 18 + 600 + 1);
    const int16_t order[] = {b, a, b, 99, a, a};
    // Six ids of two bytes from offset 6 end at 18, exactly where the text begins. Taking the
    // count of 7 at its word would read the first two letters as a seventh player id.
    for (int i = 0; i < 6; ++i) directed.U16(6 + 2 * i, uint16_t(order[i]));
    directed.U16(2, uint16_t(a)).U8(4, 7).Text(18, std::string(600, 'p'));
    From(kRemote, directed);
    std::vector<int16_t> served;
    for (const nettest::SentMessage& m : nettest::Sent(s)) {
        if (m.bytes[0] != MSG_SERVER_CHAT) continue;
        served.push_back(m.clientId);
        // The 600 letters are cut to 512. The last one kept is at 8 + 511 and a zero follows it.
        EXPECT_EQ(m.bytes.size(), 12u + 512u);
        EXPECT_EQ(BYTES_get16(&m.bytes[2]), uint16_t(a));
        EXPECT_EQ(BYTES_get32(&m.bytes[4]), 1u);
        EXPECT_EQ(m.bytes[8 + 511], 'p');
        EXPECT_EQ(m.bytes[8 + 512], 0);
    }
    // The ids read backwards are a, a, 99, b, a, b. No player has id 99, so it is passed over
    // without ending the loop, and a player named more than once gets the message each time, the
    // sender included.
    EXPECT_EQ(served, (std::vector<int16_t>{kRemote, kRemote, kOther, kRemote, kOther}));

    // Lap statistics of the sender's own car move the state time and go to the other remotes.
    netgame()->Change(a, [](NetPlayerInfo& p) { p.carIndex = 0; });
    nettest::ClearSent(s);
    // With the clock moved on, a state time set earlier would differ from the time now, so the
    // equality below can only come from this message.
    Clock::AdvanceNs(3000ull * 1000000ull);
    From(kRemote, MsgBuilder(MSG_LAP_COMPLETED_STATS, 24).U16(2, uint16_t(a)).U32(8, 1).F32(12, 600.0f).F32(20, 40.0f));
    EXPECT_EQ(s->GetStateTime(), Net::GetTime());
    auto laps = Sent(kOther, MSG_LAP_COMPLETED_STATS);
    ASSERT_EQ(laps.size(), 1u);
    EXPECT_EQ(laps[0].flags, 32u);
    EXPECT_TRUE(Sent(kLocal, MSG_LAP_COMPLETED_STATS).empty());
    EXPECT_TRUE(Sent(kRemote, MSG_LAP_COMPLETED_STATS).empty());
}

// A player's chat comes in a burst of eight, then a line each half second; the sender hears of
// a refusal once a burst, and private messages count with the chat.
TEST_F(ServerMessagesTest, ChatIsRateLimitedPerPlayer) {
    const int16_t a = Join(kRemote, "A"), b = Join(kOther, "B");
    nettest::ClearSent(s);
    const Bytes line = MsgBuilder(MSG_CLIENT_CHAT, 20).U16(2, uint16_t(a)).Text(8, "hello");
    for (int i = 0; i < 12; ++i) From(kRemote, line);
    // Of the twelve lines the first eight are relayed and the other four refused. The sender still
    // gets a single notice, which carries the server's own sender number and not a player's.
    EXPECT_EQ(Sent(kOther, MSG_SERVER_CHAT).size(), size_t(Server::kChatBurst));
    const auto told = Sent(kRemote, MSG_SERVER_CHAT);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(int16_t(BYTES_get16(&told[0].bytes[2])), Server::kServerSender);
    From(kOther, MsgBuilder(MSG_CLIENT_CHAT, 20).U16(2, uint16_t(b)).Text(8, "mine"));
    // Client 2 now has two chat messages: the notice of its refusal and the line from B.
    EXPECT_EQ(Sent(kRemote, MSG_SERVER_CHAT).size(), 2u) << "another player's allowance is its own";
    // One interval earns one line. The first line below is relayed, the ninth in all, and the
    // second is refused and brings the sender a new notice, its third chat message.
    Clock::AdvanceNs(uint64_t(Server::kChatIntervalMs) * 1000000ull);
    From(kRemote, line);
    From(kRemote, line);
    EXPECT_EQ(Sent(kOther, MSG_SERVER_CHAT).size(), size_t(Server::kChatBurst) + 1);
    EXPECT_EQ(Sent(kRemote, MSG_SERVER_CHAT).size(), 3u) << "a new burst is told again";
    gNetLogFile.Close();
    EXPECT_NE(Log().find("chat refused from player"), std::string::npos);
}

// A checkpoint's word comes from a racing car only: a player without one, or outside a race,
// neither makes every player check its time nor moves the checkpoints.
TEST_F(ServerMessagesTest, OnlyARacingCarsCheckpointsCount) {
    if (!CurrentRace()) raceManager()->CreateRace();
    ASSERT_NE(CurrentRace(), nullptr);
    const int16_t a = Join(kRemote, "A");
    Join(kOther, "B");
    // Everything after the kind stays zero, so the same message is sent each time. What differs is
    // only the server's state and whether the player has a car.
    const Bytes timer = MsgBuilder(MSG_SERVER_CHECKPOINTTIMER, 16);
    // Sets both conditions, clears the record of sends, sends the timer and returns how often it
    // was broadcast. The calls below leave out one condition at a time before both are met, so
    // each is shown to be needed.
    const auto race = [&](bool racing, bool car) {
        s->SetState(racing ? Server::SERVER_STATE_RACING : Server::SERVER_STATE_LOADINGCARS);
        netgame()->Change(a, [&](NetPlayerInfo& p) {
            p.carIndex = car ? 0 : -1;
            p.state = car ? CLIENT_STATE_RACER : CLIENT_STATE_OBSERVER;
        });
        nettest::ClearSent(s);
        From(kRemote, timer);
        return Sent(-1, MSG_SERVER_CHECKPOINTTIMER).size();
    };
    EXPECT_EQ(race(true, false), 0u) << "an observer's";
    EXPECT_EQ(race(false, true), 0u) << "outside a race";
    EXPECT_EQ(race(true, true), 1u) << "a racer's";
    raceManager()->LevelDeInit();
}

// A client's lap time reaches the host's race as the ticks the client's race counted.
TEST_F(ServerMessagesTest, LapTimesSurviveTheWire) {
    const int16_t a = Join(kRemote, "A");
    netgame()->Change(a, [](NetPlayerInfo& p) { p.carIndex = 2; });
    if (!CurrentRace()) raceManager()->CreateRace();
    Race* race = CurrentRace();
    ASSERT_NE(race, nullptr);
    race->LevelInit();
    MakeCar(2);
    MsgLapCompletedStats sent{};
    sent.clientId = a;
    sent.carIndex = 2;
    // Laps count from 1 on the wire and from 0 in the results, so lap 1 ends up as end time 0. The
    // 2202.5 has an exact binary form, which is why the test may compare floats for equality.
    sent.lap = 1;
    sent.raceTicks = 2202.5f;
    sent.topSpeed = 55.0f;
    From(kRemote, NetMsg_Build(sent));
    EXPECT_EQ(s->GetDroppedCount(), 0u);
    EXPECT_EQ(race->GetRaceResults(2)->GetLapEndTime(0), 2202.5f);

    // Times no clock can show are refused whole.
    for (float bad : {-1.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        // Lap 2 has no time yet, so its entry at index 1 must stay at -1 after each refusal.
        // Not-a-number compares false with everything: a check written only as "less than zero"
        // would let it through.
        sent.lap = 2;
        sent.raceTicks = bad;
        const uint32_t dropped = s->GetDroppedCount();
        From(kRemote, NetMsg_Build(sent));
        EXPECT_EQ(s->GetDroppedCount(), dropped + 1) << bad;
        EXPECT_EQ(race->GetRaceResults(2)->GetLapEndTime(1), -1.0f) << bad;
    }
}

TEST_F(ServerMessagesTest, StateReportsRenamesFocusAndPingReports) {
    const int16_t a = Join(kRemote, "A"), b = Join(kOther, "B");
    nettest::ClearSent(s);
    // While the cars are chosen a client is in its set-up, as the host's game is: no answer.
    From(kRemote, MsgBuilder(MSG_CLIENT_GAMESTATE, 6).U16(2, uint16_t(a)).U16(4, NETGAME_STATE_SETUP));
    EXPECT_EQ(Player(a).state, CLIENT_STATE_OBSERVER);
    EXPECT_EQ(Player(a).gameState, NETGAME_STATE_SETUP);
    EXPECT_TRUE(Sent(kRemote, MSG_SERVER_GAMEDATA).empty()) << "the reported state is the game's";
    // The reported 0 does not fit a game in which the cars are being loaded. The server marks the
    // player as loading and sends it the game data, while the set-up report above changed its
    // state without an answer.
    From(kRemote, MsgBuilder(MSG_CLIENT_GAMESTATE, 6).U16(2, uint16_t(a)).U16(4, 0));
    EXPECT_EQ(Player(a).state, CLIENT_STATE_LOADING);
    EXPECT_EQ(Sent(kRemote, MSG_SERVER_GAMEDATA).size(), 1u);
    gNetLogFile.Close();
    EXPECT_NE(Log().find("player A should be in OK."), std::string::npos);
    EXPECT_NE(Log().find("player A should be loading."), std::string::npos);

    From(kRemote, MsgBuilder(MSG_CLIENT_REQUESTNAME, 28).U16(2, uint16_t(a)).Text(4, "B"));
    EXPECT_STREQ(Player(a).name, "A") << "a name in use is refused";
    From(kRemote, MsgBuilder(MSG_CLIENT_REQUESTNAME, 28).U16(2, uint16_t(a)).Text(4, std::string(24, 'n')));
    // The 24 letters fill the name field of the 28-byte message to its end and leave no room for a
    // terminator. The name is cut to 23 letters, and of the two requests only this one is
    // broadcast.
    EXPECT_EQ(std::string(Player(a).name), std::string(23, 'n'));
    EXPECT_EQ(Sent(-1, MSG_CLIENT_REQUESTNAME).size(), 1u);

    From(kRemote, MsgBuilder(MSG_FOCUS, 6).U16(2, uint16_t(a)).U8(4, 5));
    EXPECT_EQ(Player(a).carFlag, 5);
    From(kRemote, MsgBuilder(MSG_PING_REPORT, 8).U16(2, uint16_t(a)).U32(4, 85));
    EXPECT_EQ(Player(a).ping, 85);
    EXPECT_EQ(Sent(kOther, MSG_PING_REPORT).size(), 1u);
    EXPECT_TRUE(Sent(kRemote, MSG_PING_REPORT).empty());
    EXPECT_TRUE(Sent(kLocal, MSG_FOCUS).empty());
    (void)b;
}

TEST_F(ServerMessagesTest, InactiveRecordsAndUnknownKindsAreIgnored) {
    ClientRecord gone = Record(kRemote);
    gone.m_active = 0;
    const Bytes join = Connect("A");
    s->ProcessMessage(&gone, join.data(), uint32_t(join.size()));
    // A kind that only a server sends and a number that is no known kind are passed over in
    // silence. The dropped count stays at 0, since it is for messages of a known kind that turn
    // out to be malformed or not the sender's to send.
    From(kRemote, MsgBuilder(MSG_SERVER_STATS, 12));
    From(kRemote, MsgBuilder(200, 12));
    EXPECT_EQ(netgame()->Count(), 0);
    EXPECT_TRUE(nettest::Sent(s).empty());
    EXPECT_EQ(s->GetDroppedCount(), 0u);
}

TEST_F(ServerMessagesTest, FinishesAndKnockoutsFromTheRace) {
    const int16_t a = Join(kRemote, "A");
    netgame()->Change(a, [](NetPlayerInfo& p) { p.carIndex = 2; });
    nettest::ClearSent(s);
    s->OnLapKnockout(2);
    auto ko = Sent(-1, MSG_SERVER_LAPKO);
    ASSERT_EQ(ko.size(), 1u);
    EXPECT_EQ(ko[0].flags, 32u);
    auto format = Sent(-1, MSG_SERVER_FORMAT_MSG);
    ASSERT_EQ(format.size(), 1u);
    EXPECT_EQ(BYTES_get32(&format[0].bytes[8]), uint32_t(a));

    s->OnFirstFinish(5);
    EXPECT_EQ(s->GetPhaseDeadline(), 0u) << "no player drives car 5";
    s->OnFirstFinish(2);
    // The first finisher gives the others 90 seconds, plus 250 ms, from the time now.
    EXPECT_EQ(s->GetPhaseDeadline(), Net::GetTime() + 90000u + 250u);
    const uint32_t deadline = s->GetPhaseDeadline();
    // The clock moves on by a second, so a deadline set anew by the second call would come out
    // later than the stored one. It has to stay where the first finish put it.
    Clock::AdvanceNs(1000ull * 1000000ull);
    s->OnFirstFinish(2);
    EXPECT_EQ(s->GetPhaseDeadline(), deadline);
}

// ---- the server's messages, byte by byte ------------------------------------------------------

// The client takes these two words into its own race time and class restriction: the car list it
// offers is the class's, so the HUD switches beside them in the set-up must not stand in for them.
TEST_F(ServerMessagesTest, TheGameDataCarriesTheRaceTimeAndTheClassRestriction) {
    ClientRecord to = Record(kRemote);
    GameRules* rules = gameRules();
    // The switch is set to 1, a value that neither the race time nor either restriction has, so a
    // wrong word in their place shows up at once.
    rules->SetData(kOptionsHUDVisible, 1);
    for (const int restriction : {6, 40}) {
        rules->SetData(kOppCarClass, restriction);
        rules->SetData(kRaceTime, 54321);
        s->SendGameData(&to);
        const Bytes b = Sent(kRemote, MSG_SERVER_GAMEDATA).back().bytes;
        ASSERT_EQ(b.size(), 104u);
        // The rule words start after a head of 28 bytes: the race time is at 28 + 4 and the class
        // restriction at 28 + 40.
        EXPECT_EQ(BYTES_get32(&b[28 + 4]), 54321u);
        EXPECT_EQ(BYTES_get32(&b[28 + 40]), uint32_t(restriction));
    }
}

TEST_F(ServerMessagesTest, EveryServerMessageHasItsImage) {
    ClientRecord to = Record(kRemote);
    // This player is never added to the player list. The send functions get it by argument, so the
    // images can be checked without a join.
    NetPlayerInfo player = NetPlayerInfo::Joined(4, "Ann", kRemote);
    player.carIndex = 3;
    player.carSlot.mVehicleId = 11;
    // Takes the newest message of a kind to client 2. It may be called only after one was sent,
    // since back() on an empty vector is undefined.
    const auto last = [&](uint8_t kind) { return Sent(kRemote, kind).back().bytes; };

    s->SendGameData(&to);
    Bytes b = last(MSG_SERVER_GAMEDATA);
    ASSERT_EQ(b.size(), 104u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[1]), "Unnamed KRV-TZ2 Server");
    EXPECT_EQ(BYTES_get16(&b[26]), Server::SERVER_STATE_LOADINGCARS);
    EXPECT_EQ(b[28 + 53], 8);
    EXPECT_EQ(BYTES_getfloat(&b[28 + 64]), 1.25f);
    EXPECT_EQ(BYTES_getfloat(&b[28 + 72]), 1.15f);

    s->SendClientUpdate(&to, player, 0);
    b = last(MSG_SERVER_CLIENTUPDATE);
    ASSERT_EQ(b.size(), 172u);
    EXPECT_EQ(BYTES_get16(&b[4]), 4);
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[8]), "Ann");

    s->SendRacerUpdate(&to, player, 0);
    b = last(MSG_SERVER_RACERUPDATE);
    ASSERT_EQ(b.size(), 124u);
    // After the kind come the player id 4 at offset 2, car 3 at offset 4 and the state at offset
    // 6. The slot's 96 bytes run from 8 to 103, and the last 20 of the 124 are zero.
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 8), (Bytes{7, 0, 4, 0, 3, 0, 7, 0}));
    EXPECT_EQ(BYTES_get32(&b[8 + 72]), 11u);
    EXPECT_EQ(Bytes(b.begin() + 104, b.end()), Bytes(20, 0));

    s->SendFormatMessage(77, -2, &to, true, 9, false);
    // The text number 77 is at offset 4, the 9 at offset 8 and the -2 at offset 12, written as FE
    // FF FF FF. The first of the two switches is the 1 at offset 16.
    EXPECT_EQ(last(MSG_SERVER_FORMAT_MSG),
              (Bytes{51, 0, 0, 0, 77, 0, 0, 0, 9, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0}));
    s->SendChat(std::string(200, 'x').c_str(), &to);
    b = last(MSG_SERVER_CHAT);
    // A server line is cut to 128 letters. A chat message is 12 bytes longer than its text, 8 of
    // head and 4 zeros at the end, so 140 bytes here and 14 for "hi". The FE FF in the head is the
    // server's sender number, -2.
    ASSERT_EQ(b.size(), 12u + 128u);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 8), (Bytes{13, 0, 0xFE, 0xFF, 0, 0, 0, 0}));
    EXPECT_EQ(b[8 + 128], 0);
    s->SendChat("hi", &to);
    EXPECT_EQ(last(MSG_SERVER_CHAT), (Bytes{13, 0, 0xFE, 0xFF, 0, 0, 0, 0, 'h', 'i', 0, 0, 0, 0}));
    s->SendDisconnect(&to, 14);
    EXPECT_EQ(last(MSG_SERVER_DISCONNECT), (Bytes{16, 0, 0, 0, 14, 0, 0, 0}));
    s->OnLapKnockout(6);
    EXPECT_EQ(Sent(-1, MSG_SERVER_LAPKO).back().bytes, (Bytes{33, 0, 0, 0, 6, 0, 0, 0}));

    // The join's own messages and the race state.
    to = Record(kOther);
    gNumAICars = 1;
    netgame()->SetMode(NETGAME_STATE_RACING);
    gameRules()->SetNumCars(1);
    MakeCar(0, true);
    // Only this car is given a top speed, so the 61.5 found below can come from no other car's
    // record.
    MakeCar(1, true)->GetStats()->SetTopSpeed(61.5f);
    MakeCar(2);
    From(kOther, Connect("Zed"));
    const Bytes joined = Sent(-1, MSG_SERVER_CLIENTJOINED).back().bytes;
    ASSERT_EQ(joined.size(), 30u);
    // Player id 1 is at offset 2, client 3 at offset 4 and the name from offset 6. Nobody has
    // joined before in this test, so the first id goes to Zed, and the game state message below
    // uses that 1.
    EXPECT_EQ(Bytes(joined.begin(), joined.begin() + 10), (Bytes{3, 0, 1, 0, 3, 0, 'Z', 'e', 'd', 0}));
    const Bytes dummy = Sent(kOther, MSG_SERVER_ADDDUMMYCAR).back().bytes;
    ASSERT_EQ(dummy.size(), 108u);
    EXPECT_EQ(Bytes(dummy.begin() + 104, dummy.end()), Bytes(4, 0));
    s->SetState(Server::SERVER_STATE_RACING);
    From(kOther, MsgBuilder(MSG_CLIENT_GAMESTATE, 6).U16(2, 1).U16(4, 5));
    // One a driven car, the player's as well as the computer's; none for a car nobody drives.
    const auto state = Sent(kOther, MSG_SERVER_RACERESULT_UPDATE);
    ASSERT_EQ(state.size(), 2u);
    EXPECT_EQ(BYTES_get32(&state[0].bytes[4]), 0u);
    ASSERT_EQ(state[1].bytes.size(), 124u);
    EXPECT_EQ(BYTES_get32(&state[1].bytes[4]), 1u);
    EXPECT_EQ(BYTES_get32(&state[1].bytes[20]), 0u) << "laps completed: none without a race";
    EXPECT_EQ(BYTES_getfloat(&state[1].bytes[24]), 61.5f);
    EXPECT_EQ(Bytes(state[1].bytes.begin() + 32, state[1].bytes.end()), Bytes(92, 0));
    EXPECT_NE(Log().find("race state of car 1 to client"), std::string::npos);
}

// ---- the relay --------------------------------------------------------------------------------

TEST_F(ServerMessagesTest, CarStatesAreTakenOnlyForTheSendersOwnCar) {
    const int16_t a = Join(kRemote, "A"), b = Join(kOther, "B");
    netgame()->Change(a, [](NetPlayerInfo& p) { p.carIndex = 1; });
    netgame()->Change(b, [](NetPlayerInfo& p) { p.carIndex = 2; });
    Car_tObj* car = MakeCar(1);
    nettest::ClearSent(s);
    netgame()->LevelInit();
    netgame()->SetState(true, true);

    // The message comes from client 3 but names the player of client 2. The relay entry of car 1
    // stays empty, and the message counts as dropped.
    From(kOther, Spam(a, 5.0f));
    Server::RelayEntry entry;
    ASSERT_TRUE(s->GetRelayEntry(1, &entry));
    EXPECT_EQ(entry.length, 0u) << "another client's player";
    EXPECT_EQ(s->GetDroppedCount(), 1u);

    s->GetSettings().gameDataValue = 1;
    From(kRemote, Spam(a, 5.0f, 321));
    ASSERT_TRUE(s->GetRelayEntry(1, &entry));
    EXPECT_EQ(entry.length, 40u);
    EXPECT_EQ(entry.record[0], MSG_SPAM_BLOCK);
    EXPECT_EQ(entry.record[1], 1);
    EXPECT_EQ(BYTES_get32(entry.record + 4), 321u);
    // The upper bits hold compartment 5 as 5 << 9 = 2560, beside the disabled flag. The
    // compartment is also kept on its own in the entry.
    EXPECT_EQ(BYTES_get16(entry.record + 38), (5u << 9) | CARSTATE_FLAG_DISABLED);
    EXPECT_EQ(entry.smallLength, 20u);
    EXPECT_EQ(entry.small[0], MSG_SPAM_BLOCK);
    EXPECT_EQ(BYTES_getfloat(entry.small + 8), 5.0f);
    EXPECT_EQ(entry.source, kRemote);
    EXPECT_EQ(entry.compartment, 5);
    EXPECT_EQ(car->GetNetQueue().GetNewestTime(), 321u) << "the remote car is placed";

    // A dedicated server places from the small record; the quantised form ends the same way.
    s->SetDedicated(true);
    ClientSpamBitStream stream;
    // The + 4 skips the message's head, as the reader takes the packed state alone. The stream
    // writes its own head and the player id.
    stream.Write(PackedCarState_Read(Spam(a, 7.0f, 400).data() + 4), a);
    From(kRemote, Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetNumBytes()));
    ASSERT_TRUE(s->GetRelayEntry(1, &entry));
    EXPECT_EQ(BYTES_get32(entry.record + 4), 400u);
    EXPECT_EQ(car->GetNetQueue().GetNewestTime(), 400u);
    s->SetDedicated(false);

    // Cars being made or released take no state: before the race stands, and behind the gate.
    netgame()->WaitGate();
    // Every state from here on has a time of its own, 500, 501 and 502. A state taken by mistake
    // would show as the newest time, while a refused one leaves it at 400.
    From(kRemote, Spam(a, 5.0f, 500));
    EXPECT_EQ(car->GetNetQueue().GetNewestTime(), 400u) << "the main thread holds the gate";
    netgame()->ReleaseGate();
    netgame()->SetState(true, false);
    From(kRemote, Spam(a, 5.0f, 501));
    EXPECT_EQ(car->GetNetQueue().GetNewestTime(), 400u) << "the race has not started";
    netgame()->SetState(true, true);
    From(kRemote, Spam(a, 5.0f, 502));
    EXPECT_EQ(car->GetNetQueue().GetNewestTime(), 502u);
}

// A car that spins or crashes turns faster than its quantiser carries: its state is still its
// state (the quantiser clamps), while a position beyond the world is refused.
TEST_F(ServerMessagesTest, ASpinningCarsStateIsRelayedAndAPositionBeyondTheWorldIsNot) {
    const int16_t a = Join(kRemote, "A");
    netgame()->Change(a, [](NetPlayerInfo& p) { p.carIndex = 1; });
    MakeCar(1);
    CarBitStream::SetDefaultQuantizers();
    struct Case {
        const char* what;
        float x, spin;
        bool relayed;
    } cases[] = {{"spinning", 5.0f, 3.0f, true}, {"beyond the world", 9000.0f, 0.0f, false}};
    uint32_t time = 100;
    for (const Case& c : cases) {
        CarNetState state{};
        // The times are 101 and 102. The entry still holds the first state when the second is
        // refused, so its length alone would not tell. Comparing the time does: it is still 101
        // and not 102.
        state.time = ++time;
        state.position[0] = c.x;
        state.orientation[0] = state.orientation[4] = state.orientation[8] = 1.0f;
        state.angularVelocity[1] = c.spin;
        MsgSpam spam{};
        spam.clientId = a;
        spam.state = PackCarState(state);
        From(kRemote, NetMsg_Build(spam));
        Server::RelayEntry entry;
        ASSERT_TRUE(s->GetRelayEntry(1, &entry));
        EXPECT_EQ(entry.length != 0 && BYTES_get32(entry.record + 4) == time, c.relayed) << c.what;
    }
    gNetLogFile.Close();
    // The line names the kind, the size, the client and the reason, so it tells this refusal from
    // one for the length or the sender.
    EXPECT_NE(Log().find("dropped MSG_SPAM (40 bytes) from client 2: a position outside the world"), std::string::npos)
        << Log();
}

TEST_F(ServerMessagesTest, TheServersStepSendsTheBlockOfTheFirstEightCars) {
    // Two humans (car 0 the host's, car 1 the guest's), two AI cars after them.
    gNumAICars = 2;
    const int16_t host = Join(kLocal, "Host"), guest = Join(kRemote, "Guest");
    netgame()->Change(host, [](NetPlayerInfo& p) { p.carIndex = 0; p.state = CLIENT_STATE_RACER; });
    netgame()->Change(guest, [](NetPlayerInfo& p) { p.carIndex = 1; p.state = CLIENT_STATE_RACER; });
    // Client 4 has a player, client 3 none.
    AddRecord(4, false);
    // The player is put into the list directly, without a join message. Client 3 keeps its record
    // but has no player, so it must not be among the receivers below.
    netgame()->OnPlayerJoined(40, "Watcher", 4);
    Grid(2);
    MakeCar(2, true);
    MakeCar(3, true);
    s->SetState(Server::SERVER_STATE_RACING);
    From(kRemote, Spam(guest, 3.0f, 50));
    nettest::ClearSent(s);
    // The host's state comes after the record was cleared, so an immediate relay would be seen
    // here. Both states wait in their entries until RelayCarStates is called.
    From(kLocal, Spam(host, 1.0f, 60));
    EXPECT_TRUE(nettest::Sent(s).empty()) << "a car state is relayed on the server's step";
    s->RelayCarStates();

    // Every remote client with a player gets the block, remote only, without its own car: that
    // record, as those of cars without a state, keeps its kind and car index and has no state.
    std::vector<int16_t> receivers;
    Bytes block;
    for (const nettest::SentMessage& m : nettest::Sent(s)) {
        // Only the large block is wanted: eight records of 40 bytes make 320. Other messages of
        // the step are passed over.
        if (m.bytes.size() != 320) continue;
        receivers.push_back(m.clientId);
        if (m.clientId == kRemote) {
            // Record i starts at 40 * i, so the guest's own car 1 lies in bytes 40 to 79.
            EXPECT_EQ(Bytes(m.bytes.begin() + 40, m.bytes.begin() + 80), NoState(1));
        }
        // The last receiver's block is the one that stays. That is client 4, who drives no car, so
        // nothing is left out of it and the states of cars 0 to 3 can all be checked.
        block = m.bytes;
        EXPECT_EQ(m.flags, 32u);
    }
    EXPECT_EQ(receivers, (std::vector<int16_t>{kRemote, 4}));
    ASSERT_EQ(block.size(), 320u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(block[40 * i], MSG_SPAM_BLOCK) << i;
        EXPECT_EQ(block[40 * i + 1], i) << i;
    }
    EXPECT_EQ(BYTES_get32(&block[4]), 60u);
    EXPECT_EQ(BYTES_get32(&block[40 + 4]), 50u);
    for (int i = 4; i < 8; ++i) EXPECT_EQ(Bytes(block.begin() + 40 * i, block.begin() + 40 * i + 40), NoState(i)) << i;
    Server::RelayEntry ai;
    ASSERT_TRUE(s->GetRelayEntry(3, &ai));
    // An AI car has no client to report it. Its entry is made on the host, with the host's client
    // as its source and a small record of the distant kind.
    EXPECT_EQ(ai.small[0], MSG_DISTANT_SPAM);
    EXPECT_EQ(ai.source, kLocal);

    // One log line a second, with the sends of that second.
    for (int i = 0; i < 3; ++i) {
        Clock::AdvanceNs(400ull * 1000000ull);
        s->RelayCarStates();
    }
    gNetLogFile.Close();
    EXPECT_NE(Log().find("1: server sends ai cars this often 4 fps"), std::string::npos)
        << "log: " << Log() << " sent " << nettest::Sent(s).size();
    EXPECT_EQ(Log().find("2: server sends"), std::string::npos);
}

// A dedicated host has no car of its own: its racing step relays one client's car to the other.
TEST_F(ServerMessagesTest, ADedicatedHostRelaysEveryStep) {
    // All records go, the host's own included, and only the two remote clients come back. The
    // relay must therefore work without a local client.
    nettest::ResetClients(s);
    AddRecord(kRemote, false);
    AddRecord(kOther, false);
    s->SetDedicated(true);
    s->GetSettings().heartbeatTimeout = 0;
    s->GetSettings().lapTimeout = 0;
    const int16_t a = Join(kRemote, "A"), b = Join(kOther, "B");
    netgame()->Change(a, [](NetPlayerInfo& p) { p.carIndex = 0; p.state = CLIENT_STATE_RACER; });
    netgame()->Change(b, [](NetPlayerInfo& p) { p.carIndex = 1; p.state = CLIENT_STATE_RACER; });
    // and a computer car after them, which the host drives
    gNumAICars = 1;
    Grid(2);
    // An easily recognised position for the computer car, read back below from record 2 of the
    // block, which starts at 80, with the packed state 4 bytes further on.
    MakeCar(2, true)->GetBody()->position[2] = 77.0f;
    s->SetState(Server::SERVER_STATE_RACING);
    std::vector<uint32_t> seen;
    for (int step = 0; step < 3; ++step) {
        // Only A sends, with a new time at each step. B must then see 100, 101 and 102 once each:
        // a skipped step would lose one and a repeated send would double it.
        From(kRemote, Spam(a, 10.0f + step, 100 + step));
        nettest::ClearSent(s);
        s->Update();
        for (const nettest::SentMessage& m : nettest::Sent(s)) {
            if (m.bytes.size() != 320) continue;
            if (m.clientId == kRemote)
                EXPECT_EQ(Bytes(m.bytes.begin(), m.bytes.begin() + 40), NoState(0))
                    << "A drives car 0 itself, and its block still starts with its kind";
            else
                seen.push_back(BYTES_get32(&m.bytes[4]));
            // Both players get the computer car's state from the host's own car.
            float ai[CARSTATE_NUM_VALUES];
            PackedCarState_GetValues(PackedCarState_Read(&m.bytes[80 + 4]), ai);
            EXPECT_EQ(m.bytes[80 + 1], 2) << m.clientId;
            EXPECT_NEAR(ai[2], 77.0f, 0.01f) << m.clientId;
        }
    }
    EXPECT_EQ(seen, (std::vector<uint32_t>{100, 101, 102}));
    EXPECT_TRUE(s->DrivesComputerCars()) << "the host's step drives them";
    s->SetDedicated(false);
}

TEST_F(ServerMessagesTest, StatePacketsRoundTrip) {
    MsgSpam spam{};
    spam.carIndex = 6;
    spam.state = PackedCarState_Read(Spam(0, 12.0f, 99).data() + 4);
    ServerSpamBitStream full;
    full.Write(spam);
    EXPECT_EQ(full.GetBuffer()[0], MSG_SPAM_QUANT);
    MsgSpam back{};
    ASSERT_TRUE(ServerSpamBitStream().Read(full.GetBuffer(), uint32_t(full.GetNumBytes()), &back));
    const Bytes plain = NetMsg_Build(back);
    // Quantising is a matter of the wire alone. Once read, the packet is an ordinary state message
    // again and builds as the plain kind, and the same goes for the small one further down.
    EXPECT_EQ(plain[0], MSG_SPAM);
    EXPECT_EQ(back.carIndex, 6);
    EXPECT_EQ(back.state.time, 99u);

    MsgDistantSpam far{};
    far.carIndex = 4;
    far.state.time = 7;
    far.state.position[0] = 12.0f;
    ServerSmallSpamBitStream small;
    small.Write(far);
    EXPECT_EQ(small.GetBuffer()[0], MSG_DISTANT_SPAM_QUANT);
    MsgDistantSpam farBack{};
    ASSERT_TRUE(ServerSmallSpamBitStream().Read(small.GetBuffer(), uint32_t(small.GetNumBytes()), &farBack));
    EXPECT_EQ(NetMsg_Build(farBack)[0], MSG_DISTANT_SPAM);
    EXPECT_EQ(farBack.carIndex, 4);
    // The position passes through a quantiser and comes back only nearly the same, hence the
    // tolerance.
    EXPECT_NEAR(farBack.state.position[0], 12.0f, 0.1f);
}

// While others race, a loading player gets each car's state: quantised when the preferences
// say so, plain otherwise.
TEST_F(ServerMessagesTest, LoadingPlayersGetCarStatesQuantisedWhenAsked) {
    Join(kRemote, "Loading");
    Car_tObj* car = MakeCar(4);
    car->GetNetQueue().PushState(PackedCarState_Read(Spam(0, 9.0f, 70).data() + 4));
    CarNetState taken;
    int32_t kind = 0;
    ASSERT_TRUE(car->GetNetQueue().TakeState(0, 0, &taken, &kind));
    // The preferences are not part of the fixture, so both are kept here and put back at the end
    // of the test.
    const bool lan = NetPrefs::GetUseSpamQuantLan(), internet = NetPrefs::GetUseSpamQuantInternet();
    for (bool quantised : {true, false}) {
        // Both preferences are set alike, so the result does not hang on whether the client counts
        // as one on the local network or on the internet.
        NetPrefs::SetUseSpamQuantLan(quantised);
        NetPrefs::SetUseSpamQuantInternet(quantised);
        // The counters start from zero in each pass. One loading player and one car then give
        // exactly one packet, of one kind or the other.
        NetDiagnostics::Reset();
        int index = 4;
        netgame()->Enumerate(NETLIST_HEAD_FIRST, &index, &gRelayCarState);
        EXPECT_EQ(NetDiagnostics::GetMessageStat(MSG_SPAM_QUANT).GetSentCount(), quantised ? 1u : 0u);
        EXPECT_EQ(NetDiagnostics::GetMessageStat(MSG_SPAM).GetSentCount(), quantised ? 0u : 1u);
    }
    NetPrefs::SetUseSpamQuantLan(lan);
    NetPrefs::SetUseSpamQuantInternet(internet);
}

TEST_F(ServerMessagesTest, LoadingPlayersGetTheRacingCarsAtMost30TimesASecond) {
    Join(kRemote, "Loading");
    const bool lan = NetPrefs::GetUseSpamQuantLan(), internet = NetPrefs::GetUseSpamQuantInternet();
    NetPrefs::SetUseSpamQuantLan(false);
    NetPrefs::SetUseSpamQuantInternet(false);
    for (int index : {0, 1}) {
        Car_tObj* car = MakeCar(index);
        car->GetNetQueue().PushState(PackedCarState_Read(Spam(0, 9.0f, 70).data() + 4));
        CarNetState taken;
        int32_t kind = 0;
        ASSERT_TRUE(car->GetNetQueue().TakeState(0, 0, &taken, &kind));
    }
    gameRules()->SetNumCars(1);  // car 1 takes no part
    SimClock& clock = SimClock::Get();
    const float saved = clock.GetWallSeconds();
    NetDiagnostics::Reset();
    const struct {
        // Traced with an interval of 1/30 s, about 33 ms: the first call sends, 20 ms later is too
        // soon, and 34 ms after the first send the next goes out. Then the clock jumps back to
        // 0.5, which must not silence the sends until 1.034 comes round again, so that call sends
        // at once. At 0.52 it is too soon again.
        float seconds;
        uint32_t sent;  // packets so far
    } steps[] = {{1.0f, 1}, {1.02f, 1}, {1.034f, 2}, {0.5f, 3}, {0.52f, 3}};
    for (const auto& step : steps) {
        clock.SetWallSeconds(step.seconds);
        s->SendCarStatesToLoading();
        EXPECT_EQ(NetDiagnostics::GetMessageStat(MSG_SPAM).GetSentCount(), step.sent) << step.seconds;
    }
    clock.SetWallSeconds(saved);
    NetPrefs::SetUseSpamQuantLan(lan);
    NetPrefs::SetUseSpamQuantInternet(internet);
}

// ---- hostile peers ----------------------------------------------------------------------------

TEST_F(ServerMessagesTest, HostileMessagesAreDroppedAndCounted) {
    const int16_t mine = Join(kRemote, "Mine"), theirs = Join(kOther, "Theirs");
    netgame()->Change(mine, [](NetPlayerInfo& p) { p.carIndex = 0; });
    s->SetState(Server::SERVER_STATE_LOADINGCARS);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const uint16_t m = uint16_t(mine), t = uint16_t(theirs);
    // Client 2 sends every row, and a row has one flaw that it is named for. The lap rows that
    // leave the car at 0 match the car that Mine drives, so they get past the check of the car and
    // fail on the lap number or the speed. Rows that name Theirs fail because that player belongs
    // to client 3.
    const struct {
        const char* what;
        Bytes message;
    } rows[] = {
        {"short join", MsgBuilder(MSG_CLIENT_CONNECT, 55)},
        {"short car request", MsgBuilder(MSG_CLIENT_REQUESTCAR, 99).U16(2, m)},
        {"short private message", MsgBuilder(MSG_DIRECTED_MESSAGE, 19).U16(2, m)},
        {"short ghost", MsgBuilder(MSG_CLIENT_GHOST, 13).U16(2, m)},
        {"short vote", MsgBuilder(MSG_CLIENT_VOTE, 12).U16(4, m)},
        {"short lap", MsgBuilder(MSG_LAP_COMPLETED_STATS, 23).U16(2, m)},
        {"short car state", MsgBuilder(MSG_SPAM, 39).U16(2, m)},
        {"short quantised state", MsgBuilder(MSG_SPAM_QUANT, 5)},
        {"long quantised state", MsgBuilder(MSG_SPAM_QUANT, 537)},
        {"unterminated chat", MsgBuilder(MSG_CLIENT_CHAT, 40).U16(2, m).Text(8, std::string(32, 'u'))},
        {"unterminated wide chat", MsgBuilder(MSG_CLIENT_CHAT_WIDE, 41).U16(2, m).Text(8, std::string(33, 'u'))},
        {"unterminated private message", MsgBuilder(MSG_DIRECTED_MESSAGE, 60).U16(2, m).U8(4, 1).Text(18, std::string(42, 'u'))},
        {"other's observe", MsgBuilder(MSG_CLIENT_OBSERVE, 4).U16(2, t)},
        {"other's game state", MsgBuilder(MSG_CLIENT_GAMESTATE, 6).U16(2, t)},
        {"other's rename", MsgBuilder(MSG_CLIENT_REQUESTNAME, 28).U16(2, t).Text(4, "x")},
        {"other's car request", RequestCar(theirs, alpha)},
        {"other's chat", MsgBuilder(MSG_CLIENT_CHAT, 20).U16(2, t)},
        {"other's private message", MsgBuilder(MSG_DIRECTED_MESSAGE, 20).U16(2, t)},
        {"other's focus", MsgBuilder(MSG_FOCUS, 6).U16(2, t)},
        {"other's vote", MsgBuilder(MSG_CLIENT_VOTE, 24).U16(4, t).U8(6, VOTE_RESTART)},
        {"other's ping", MsgBuilder(MSG_PING_REPORT, 8).U16(2, t)},
        {"other's ghost", MsgBuilder(MSG_CLIENT_GHOST, 16).U16(2, m).U16(4, t)},
        {"other's wide chat", MsgBuilder(MSG_CLIENT_CHAT_WIDE, 14).U16(2, t)},
        {"other's lap", MsgBuilder(MSG_LAP_COMPLETED_STATS, 24).U16(2, t)},
        {"nobody's player", MsgBuilder(MSG_FOCUS, 6).U16(2, 999)},
        {"lap of car 24", MsgBuilder(MSG_LAP_COMPLETED_STATS, 24).U16(2, m).U32(4, 24)},
        {"lap of car -1", MsgBuilder(MSG_LAP_COMPLETED_STATS, 24).U16(2, m).U32(4, 0xFFFFFFFF)},
        {"lap of another car", MsgBuilder(MSG_LAP_COMPLETED_STATS, 24).U16(2, m).U32(4, 3)},
        {"lap 10000", MsgBuilder(MSG_LAP_COMPLETED_STATS, 24).U16(2, m).U32(8, 10000)},
        {"lap speed not a number", MsgBuilder(MSG_LAP_COMPLETED_STATS, 24).U16(2, m).F32(20, nan)},
        {"lap top speed infinite", MsgBuilder(MSG_LAP_COMPLETED_STATS, 24).U16(2, m).F32(16, inf)},
        {"difficulty not a number", RequestCar(mine, alpha, 1, nan)},
        {"difficulty infinite", RequestCar(mine, alpha, 1, -inf)},
    };
    uint32_t dropped = s->GetDroppedCount();
    for (const auto& row : rows) {
        nettest::ClearSent(s);
        From(kRemote, row.message);
        // Each row must raise the count by exactly one. The expected number moves on either way,
        // so after one row that is not dropped the later ones fail too: the first name reported is
        // the one to look at.
        EXPECT_EQ(s->GetDroppedCount(), ++dropped) << row.what;
        EXPECT_TRUE(nettest::Sent(s).empty()) << row.what;
    }
    // A dropped message must leave no trace, so the player named by the foreign rows is as it was
    // after its join, and no vote was opened.
    EXPECT_EQ(Player(theirs).state, CLIENT_STATE_LOADING);
    EXPECT_STREQ(Player(theirs).name, "Theirs");
    EXPECT_EQ(Player(mine).carIndex, 0);
    EXPECT_EQ(s->GetVotingBooth()->Count(), 0);
    EXPECT_TRUE(boxes.empty()) << "no assertion: " << (boxes.empty() ? "" : boxes[0]);

    // A fixed field without its terminator is cut to the field.
    From(kLocal, MsgBuilder(MSG_CLIENT_CONNECT, 92).U32(4, NET_PROTOCOL_VERSION).Text(8, std::string(48, 'w')));
    const NetPlayerInfo last = Player(int16_t(s->GetNextPlayerId() - 1));
    EXPECT_EQ(std::string(last.name), std::string(23, 'w'));
}

// Mutations of every kind of message never bring the server down: deterministic, a few
// thousand in all.
TEST_F(ServerMessagesTest, MutatedMessagesNeverCrashTheServer) {
    const int16_t a = Join(kRemote, "A"), b = Join(kOther, "B");
    netgame()->Change(a, [](NetPlayerInfo& p) { p.carIndex = 0; });
    MakeCar(0);
    ClientSpamBitStream quantised;
    quantised.Write(PackedCarState_Read(Spam(a, 2.0f).data() + 4), a);
    const std::vector<Bytes> seeds = {
        Connect("Fuzz"),
        RequestCar(a, alpha, 1, 1.5f),
        MsgBuilder(MSG_CLIENT_OBSERVE, 4).U16(2, uint16_t(a)),
        MsgBuilder(MSG_CLIENT_CHAT, 20).U16(2, uint16_t(a)).Text(8, "hello"),
        MsgBuilder(MSG_CLIENT_GAMESTATE, 6).U16(2, uint16_t(a)).U16(4, 3),
        MsgBuilder(MSG_CLIENT_REQUESTNAME, 28).U16(2, uint16_t(a)).Text(4, "Renamed"),
        MsgBuilder(MSG_LAP_COMPLETED_STATS, 24).U16(2, uint16_t(a)).U32(8, 1).F32(16, 3.0f),
        MsgBuilder(MSG_DIRECTED_MESSAGE, 30).U16(2, uint16_t(a)).U8(4, 2).U16(6, uint16_t(b)).Text(18, "psst"),
        MsgBuilder(MSG_FOCUS, 6).U16(2, uint16_t(a)).U8(4, 1),
        Spam(a, 4.0f),
        Bytes(quantised.GetBuffer(), quantised.GetBuffer() + quantised.GetNumBytes()),
        MsgBuilder(MSG_PING, 8).U32(4, 5),
        MsgBuilder(MSG_CLIENT_VOTE, 24).U16(4, uint16_t(a)).U8(6, VOTE_CHANGE_TRACK).U32(8, 3),
        MsgBuilder(MSG_PING_REPORT, 8).U16(2, uint16_t(a)).U32(4, 40),
        MsgBuilder(MSG_CLIENT_GHOST, 16).U16(2, uint16_t(a)).U16(4, uint16_t(b)),
        MsgBuilder(MSG_CLIENT_CHAT_WIDE, 15).U16(2, uint16_t(a)).U16(8, 'h'),
    };
    // The fixed start value makes the numbers the same in each run, so a failing round can be run
    // again. The lowest 8 bits are shifted out because in a generator of this form they repeat
    // after a short while.
    uint32_t seed = 0x2545F491;
    const auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int round = 0; round < 3000; ++round) {
        Bytes message = seeds[next() % seeds.size()];
        const int edits = 1 + int(next() % 4);
        for (int e = 0; e < edits; ++e) {
            switch (next() % 4) {
            case 0:
                message[next() % message.size()] = uint8_t(next());
                break;
            case 1:
                // The new size is between 1 and the old size plus 8, so 30 bytes become 1 to 38.
                // It is never 0, and both the modulo by the size and the write to message[0]
                // depend on that.
                message.resize(1 + next() % (message.size() + 8), uint8_t(next()));
                break;
            case 2:
                message[next() % message.size()] ^= uint8_t(1u << (next() % 8));
                break;
            default:
                // The first byte is left alone here. A message of a single byte has no other, and
                // without the check the modulo would divide by zero.
                if (message.size() > 1) message[1 + next() % (message.size() - 1)] = 0xFF;
                break;
            }
        }
        // The kind is set last and goes round the 16 seeds in turn, whichever seed the body came
        // from. Each kind is so tried 187 or 188 times in 3000 rounds, often with a body meant for
        // another.
        message[0] = seeds[round % seeds.size()][0];
        s->SetState(uint16_t(1 + next() % 7));
        From(next() % 2 ? kRemote : kOther, message);
        // A message may leave its sender's record inactive, after a refused join for example, and
        // from then on that client would be ignored. Both records are made active again, so the
        // rounds that follow still reach the handlers.
        if (!Record(kRemote).m_active || !Record(kOther).m_active) {
            for (int16_t id : {kRemote, kOther}) {
                ClientRecord r = Record(id);
                r.m_active = 1;
                s->Set(&r, &r);
            }
        }
        // The recorded sends are dropped in each round, or they would pile up over all 3000.
        nettest::ClearSent(s);
    }
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0]);
}

}  // namespace servermessages_test
