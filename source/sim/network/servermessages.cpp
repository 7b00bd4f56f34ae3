// The server's side of the clients' messages: the checks every message passes first, the
// handlers, and the messages the server builds for its clients.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "cmn/comm/connection_inet.h"
#include "cmn/tarn/bytes.h"
#include "port/win/crt.h"
#include "port/win/sync.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/car/carstats.h"
#include "source/game_objects/car/vehicleid.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/track/trackmanager.h"
#include "source/sim/network/carbitstream.h"
#include "source/sim/network/client.h"
#include "source/sim/network/messages.h"
#include "source/sim/network/net.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/netlog.h"
#include "source/sim/network/netmessage.h"
#include "source/sim/network/netsystems.h"
#include "source/sim/network/nettap.h"
#include "source/sim/network/server.h"
#include "source/sim/race/checkpointlogic.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/text/textids.h"
#include "source/utilities/text/textsys.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

// Six recipients fill the id table of a directed message exactly: two bytes each from offset 6 end
// at 18, where OnDirectedMessage starts reading the text. Raising the count alone would read text
// bytes as player ids.
enum { kServerChatText = 128, kPrivateText = 512, kMaxRecipients = 6 };
enum { kFirstFinishGraceMs = 250 };

// Null while there is no system manager, so each caller tests the result before it reads or writes
// a rule.
GameRules* Rules() { return systemManager() ? gameRules() : nullptr; }

}  // namespace

// Copies a table text into a plain char buffer. The result is terminated even when the text is
// missing, in which case it is empty; size must be at least 1, since the first byte is written
// before any test.
void Server::NarrowText(int id, char* out, size_t size) {
    out[0] = 0;
    const void* text = TextSys_GetString(id);
    if (!text) return;
    size_t n = 0;
    if (TextSys_IsUnicode()) {
        // The n + 1 keeps one place for the terminator, so a text longer than the buffer is cut.
        // Wide characters from 256 up do not fit a byte and become a question mark.
        for (const char16_t* w = static_cast<const char16_t*>(text); n + 1 < size && w[n]; ++n)
            out[n] = w[n] < 256 ? char(w[n]) : '?';
    } else {
        for (const char* c = static_cast<const char*>(text); n + 1 < size && c[n]; ++n) out[n] = c[n];
    }
    out[n] = 0;
}

namespace {

// A player id of the message is the sender's when its player came on the sender's record.
struct Sender {
    // May be null; OwnsPlayer then answers false for any id, so a message naming a player cannot
    // pass as the sender's own.
    NetGame* net;
    int16_t clientId;
};

// Handed to NetMsg_Validate as a callback, with a Sender as its context. It looks the player up by
// id and compares the connection stored with that player against the sender's record, so an
// unknown id fails like a foreign one.
bool OwnsPlayer(int16_t playerId, void* context) {
    const Sender* sender = static_cast<const Sender*>(context);
    NetPlayerInfo player;
    return sender->net && sender->net->Get(&playerId, &player) && player.connectionId == sender->clientId;
}

// The kinds the server handles; anything else from a client is ignored.
bool IsHandled(uint8_t id) {
    // A kind needs an entry here as well as its own branch in ProcessMessage. Without the entry it
    // is refused before any handler runs; without the branch it passes the checks and then has no
    // effect.
    switch (id) {
    case MSG_CLIENT_CHECKPOINT:
    case MSG_CLIENT_CONNECT:
    case MSG_CLIENT_REQUESTCAR:
    case MSG_CLIENT_OBSERVE:
    case MSG_CLIENT_CHAT:
    case MSG_CLIENT_GAMESTATE:
    case MSG_CLIENT_REQUESTNAME:
    case MSG_LAP_COMPLETED_STATS:
    case MSG_DIRECTED_MESSAGE:
    case MSG_FOCUS:
    case MSG_SPAM:
    case MSG_SPAM_QUANT:
    case MSG_PING:
    case MSG_CLIENT_VOTE:
    case MSG_PING_REPORT:
    case MSG_CLIENT_GHOST:
    case MSG_CLIENT_CHAT_WIDE:
    // Carries a server's name but is taken from clients as well: a racing client's message leads
    // to CheckpointFinishReceived.
    case MSG_SERVER_CHECKPOINTTIMER:
        return true;
    default:
        return false;
    }
}

// Reads two bytes with no length test, so the caller must know that the message reaches that far.
// The cast keeps negative ids negative.
int16_t PlayerIdAt(const uint8_t* message, uint32_t at) { return int16_t(BYTES_get16(message + at)); }

}  // namespace

// An index outside the table gives the plain "AI" instead of reading past it. The strings are
// static, so callers may keep the pointer.
const char* Server::GetAIName(int i) {
    static const char* const kNames[kNumAINames] = {"AI 1",   "AI 2",   "AI 3",    "AI 4",   "AI 5",  "AI 6",
                                                    "AI ERR1", "AI ERR2", "Redline", "Gearjam", "Apex",  "Tailwind",
                                                    "Skidmark", "Drafter", "Overrev", "Backfire"};
    return i >= 0 && i < kNumAINames ? kNames[i] : "AI";
}

// ---- tests ------------------------------------------------------------------------------------

void Server::ResetClients() {
    // Besides the records, this restarts the client ids at 1, zeroes the count of dropped messages
    // and forgets the chat allowances. Those are keyed by player id, so an old entry would
    // otherwise limit a new player with the same id.
    Clear();
    m_nextClientId.store(1);
    m_dropped.store(0);
    std::lock_guard<std::mutex> lock(m_chatLock);
    m_chatAllowances.clear();
}

// ---- sending ----------------------------------------------------------------------------------

void Server::SendToClient(ClientRecord* record, const void* message, uint32_t length, uint32_t flags) {
    // The empty message is turned away here because its first byte is read below as the message
    // kind.
    if (!record || !message || length == 0) return;
    const uint8_t* bytes = static_cast<const uint8_t*>(message);
    if (NetTap* tap = NetTap_Get()) tap->OnSent(this, NETTAP_SERVER, record->m_id, bytes, length, flags);
    // Time and kind are noted on the record the caller passed, which may itself be a copy, before
    // the sending copy is made.
    record->m_lastSendTime = Net::GetTime();
    record->m_lastSentId = bytes[0];
    // The host's own player's messages come with its record of the server: a reply on that
    // record would go back to the server.
    ClientRecord to = *record;
    to.m_server = 0;
    Network::SendMessage(&to, bytes, length, flags);
}

void Server::SendVisitor(ClientRecord* record, const void* message, uint32_t length, uint32_t flags,
                         const ClientRecord* excluded) {
    // The filter each broadcast passes through, one record at a time. A client is skipped when it
    // is inactive, is the excluded one, is local under SEND_REMOTE_ONLY, or has no player yet.
    // Direct sends through SendToClient bypass it, which is how a refused join can still be
    // answered.
    if (!record->m_active) return;
    // Ids are compared, not addresses: the record visited is a copy and never the caller's object.
    if (excluded && excluded->m_id == record->m_id) return;
    if ((flags & SEND_REMOTE_ONLY) && record->m_local) return;
    // A stream that has not joined hears nothing of the game: the password is asked at the join.
    NetGame* net = CurrentNetGame();
    if (!net || !net->Get(&record->m_id, nullptr, &gMatchConnection)) return;
    SendToClient(record, message, length, flags);
}

void Server::Broadcast(const void* message, uint32_t length, uint32_t flags, const ClientRecord* excluded) {
    CallTrace_Note("Server::Broadcast", int(length));
    if (!message || length == 0) return;
    // The tap hears a broadcast once here with client -1, and again from SendToClient for each
    // client that gets it.
    if (NetTap* tap = NetTap_Get())
        tap->OnSent(this, NETTAP_SERVER, -1, static_cast<const uint8_t*>(message), length, flags);
    // Records are copied out one by one: a send never runs under the list's lock.
    ForEachHeldRecord(*this, [&](ClientRecord& record) { SendVisitor(&record, message, length, flags, excluded); });
}

void Server::SendGameData(ClientRecord* record) {
    // With a record the data goes to that client alone; with null it goes to the remote clients.
    // Fields whose source is absent, such as the rules or the network game, stay zero.
    MsgServerGameData message{};
    std::snprintf(message.gameName, sizeof message.gameName, "%s", m_settings.hostName);
    message.serverState = GetState();
    GameDataSetup& setup = message.setup;
    NetGame* net = CurrentNetGame();
    if (GameRules* rules = Rules()) {
        setup.raceType = uint32_t(rules->GetRaceType());
        setup.setupField3 = uint32_t(rules->GetData(kRaceTime));
        setup.track = uint32_t(rules->GetData(kTrack));
        setup.direction = uint32_t(rules->GetData(kDirection));
        setup.numLaps = uint32_t(rules->GetData(kNumLaps));
        setup.numRaces = uint32_t(rules->GetData(kNumRaces));
        setup.night = uint32_t(rules->GetData(kNight));
        setup.weather = uint32_t(rules->GetData(kWeather));
        setup.numCops = uint32_t(rules->GetNumCops());
        // The client fills its car list from the class restriction it reads here.
        setup.oppCarClass = uint32_t(rules->GetData(kOppCarClass));
        setup.serverCarCount = uint8_t(rules->GetNumCars());
    }
    // The racer count goes out twice, as numNetRacers and serverData, while serverData2 holds the
    // count of all players cut to eight bits.
    if (net) {
        setup.numNetRacers = uint32_t(net->CountRacers());
        setup.serverData = setup.numNetRacers;
        setup.serverData2 = uint8_t(net->Count());
        // Hands the remote cars' disabled word to this machine's own network game too.
        net->SetAllRemoteCarsDisabled(uint32_t(m_settings.gameDataValue));
    }
    setup.serverData3 = uint8_t(m_settings.maxPlayers);
    setup.raceClock = uint32_t(SimClock::Get().GetRaceTicks());
    setup.remotePhysicsOff = uint32_t(m_settings.gameDataValue);
    // These three factors are fixed here and follow no setting or rule.
    setup.handlingFactor = 1.25f;
    setup.catchUpFactor = 1.25f;
    setup.humanTimeComp = 1.15f;
    const std::vector<uint8_t> bytes = NetMsg_Build(message);
    if (record)
        SendToClient(record, bytes.data(), uint32_t(bytes.size()), 0);
    else
        Broadcast(bytes.data(), uint32_t(bytes.size()), SEND_REMOTE_ONLY, nullptr);
}

// A null record means a broadcast. The flags count only then; a single client is sent the message
// with flags 0.
void Server::SendClientUpdate(ClientRecord* record, const NetPlayerInfo& player, uint32_t flags) {
    MsgServerClientUpdate message{};
    message.player = player;
    const std::vector<uint8_t> bytes = NetMsg_Build(message);
    if (record)
        SendToClient(record, bytes.data(), uint32_t(bytes.size()), 0);
    else
        Broadcast(bytes.data(), uint32_t(bytes.size()), flags, nullptr);
}

// Also changes this machine: a player with a difficulty table and a valid car index has its
// difficulty entered here before the message is built. An observer's index of -1 fails the range
// test, so nothing is entered for it.
void Server::SendRacerUpdate(ClientRecord* record, const NetPlayerInfo& player, uint32_t flags) {
    if (player.carSlot.mDifficultyTable != 0 && player.carIndex >= 0 && player.carIndex < kNumDifficulties)
        SetNetPlayerDifficulty(player.carIndex, player.carSlot.mAIDifficulty);
    MsgServerRacerUpdate message{};
    message.clientId = player.clientId;
    message.carIndex = player.carIndex;
    message.state = uint16_t(player.state);
    message.slot = player.carSlot;
    const std::vector<uint8_t> bytes = NetMsg_Build(message);
    if (record)
        SendToClient(record, bytes.data(), uint32_t(bytes.size()), 0);
    else
        Broadcast(bytes.data(), uint32_t(bytes.size()), flags, nullptr);
}

void Server::SendFormatMessage(uint32_t textId, int32_t parameter, ClientRecord* record, bool flag0, int32_t value,
                               bool flag1) {
    // Written by hand: the kind at 0, the text id at 4, the value at 8, the parameter at 12 and
    // the two flags as bits at 16. The parameter comes before the value among the arguments but
    // after it in the message. With both flags set the byte at 16 is 3; the unused bytes are zero.
    uint8_t bytes[20] = {MSG_SERVER_FORMAT_MSG};
    BYTES_put32(bytes + 4, textId);
    BYTES_put32(bytes + 8, uint32_t(value));
    BYTES_put32(bytes + 12, uint32_t(parameter));
    bytes[16] = uint8_t((flag0 ? 1 : 0) | (flag1 ? 2 : 0));
    if (record)
        SendToClient(record, bytes, sizeof bytes, 0);
    else
        Broadcast(bytes, sizeof bytes, 0, nullptr);
}

namespace {

// MSG_SERVER_CHAT: the sender, the value, the text cut to limit characters, then zeros to 12 + n.
std::vector<uint8_t> BuildChat(int16_t sender, uint32_t value, const char* text, uint32_t available, uint32_t limit) {
    // Stops at the limit, at the end of the available bytes or at the first zero, whichever comes
    // first, so a text that arrives without a terminator is not read past its message.
    uint32_t n = 0;
    while (n < limit && n < available && text[n]) ++n;
    // The four extra bytes guarantee a terminator. "hello" gives n = 5 and 17 bytes: the text at 8
    // to 12 and zeros at 13 to 16.
    std::vector<uint8_t> bytes(12 + n, 0);
    bytes[0] = MSG_SERVER_CHAT;
    BYTES_put16(bytes.data() + 2, uint16_t(sender));
    BYTES_put32(bytes.data() + 4, value);
    std::memcpy(bytes.data() + 8, text, n);
    return bytes;
}

}  // namespace

void Server::SendChat(const char* text, ClientRecord* record) {
    if (!text) return;
    // The text must be terminated or hold at least 128 characters, because its real length is not
    // known here and the limit stands in for it. The value is 0 for these lines and 1 for private
    // ones.
    const std::vector<uint8_t> bytes = BuildChat(kServerSender, 0, text, kServerChatText, kServerChatText);
    if (record)
        SendToClient(record, bytes.data(), uint32_t(bytes.size()), 0);
    else
        Broadcast(bytes.data(), uint32_t(bytes.size()), 0, nullptr);
}

void Server::SendDisconnect(ClientRecord* record, uint32_t reason) {
    // The order matters: the message is queued first, then the stream is told to close once it is
    // flushed, then the client is marked inactive. Closing first could lose the reason the client
    // is meant to read.
    if (!record) return;
    MsgServerDisconnect message{};
    message.reason = reason;
    const std::vector<uint8_t> bytes = NetMsg_Build(message);
    SendToClient(record, bytes.data(), uint32_t(bytes.size()), 0);
    // the stream ends once the message has left: its loss then takes the record away
    if (record->m_tcp) record->m_tcp->CloseWhenFlushed();
    // ProcessMessage drops whatever an inactive record sends, and SendVisitor skips it in
    // broadcasts.
    record->m_active = 0;
    // The stored record too: nothing more is taken from or broadcast to the client.
    NetListLocked locked(*this);
    // The caller's record may be a copy, so the one in the list is fetched, changed and put back.
    // The lock spans both calls; otherwise a change made between them would be overwritten with
    // old contents.
    ClientRecord stored;
    if (Get(record, &stored)) {
        stored.m_active = 0;
        Set(&stored, &stored);
    }
}

// Every racer's driver reports its car, the players' as well as the computer's: a game that
// loaded after the start missed the laps of each.
void Server::SendRaceState(ClientRecord* record) {
    // Used for a client that has finished loading while the server is already past the grid; see
    // OnGameState.
    Race* race = CurrentRace();
    AI::System* ai = systemManager() ? aiSystem() : nullptr;
    for (int car = 0; car < kMaxCars; ++car) {
        Car_tObj* object = CarAt(car);
        // Slots with no car object or no entry in the AI system are passed over, so the client
        // gets one message for each car actually driven.
        if (!object || !AI::System::findCarBase(ai, car)) continue;
        MsgServerRaceResultUpdate msg{};
        msg.carIndex = uint32_t(car);
        // Without a race the lap fields stay zero, but the speeds are still sent.
        if (race) {
            msg.summary.stillRacing = race->IsStillRacing(car) ? 1u : 0u;
            msg.summary.finalLap = race->IsOnFinalLap(car) ? 1u : 0u;
            msg.summary.lapTicks = race->GetLapTime(car);
            // Clamped before the conversion: a count of -1 would otherwise go out as 4294967295
            // laps.
            msg.lapsCompleted = uint32_t(std::max(race->GetRaceResults(car)->GetLapsCompleted(), 0));
        }
        msg.topSpeed = object->GetStats()->GetTopSpeed();
        msg.speed = object->GetStats()->GetSpeed();
        // Sent at the kind's full length; what follows the fields stays zero.
        uint8_t bytes[124] = {};
        NetMsg_Write(msg, bytes, sizeof bytes);
        SendToClient(record, bytes, sizeof bytes, 0);
        NetLog_Printf("race state of car %d to client %d: %u laps completed, lap time %d\n", car, record->m_id,
                      msg.lapsCompleted, msg.summary.lapTicks);
    }
}

// ---- players ----------------------------------------------------------------------------------

void Server::AddPlayer(ClientRecord* from, const char* name, int16_t clientId) {
    // Makes a player for a connection, tells everyone, then introduces the computer's drivers to a
    // remote newcomer. The clientId argument is the connection's id; the player's own id is drawn
    // here.
    NetGame* net = CurrentNetGame();
    if (!from || !net) return;
    // The atomic increment returns the old value, so two joins can never draw the same id.
    const int16_t playerId = m_nextPlayerId.fetch_add(1);
    MsgServerClientJoined joined{};
    joined.clientId = playerId;
    joined.connectionId = uint16_t(clientId);
    std::snprintf(joined.name, sizeof joined.name, "%s", name ? name : "");
    // The network game learns of the player before the broadcast. SendVisitor skips connections
    // without a player, so in the other order the newcomer would miss its own join message.
    net->OnPlayerJoined(playerId, joined.name, clientId);
    std::vector<uint8_t> bytes = NetMsg_Build(joined);
    Broadcast(bytes.data(), uint32_t(bytes.size()), 0, nullptr);
    // Only a remote machine needs to be told the computer drivers' names.
    if (from->m_local) return;
    for (int i = 0; i < gNumAICars && i < kNumDifficulties; ++i) {
        MsgServerClientJoined ai{};
        // Computer drivers are numbered upward from their own base: the third, i = 2, is
        // kAIPlayerIdBase + 2.
        ai.clientId = int16_t(kAIPlayerIdBase + i);
        ai.connectionId = uint16_t(clientId + 1 + i);
        std::snprintf(ai.name, sizeof ai.name, "%s", GetAIName(i));
        bytes = NetMsg_Build(ai);
        SendToClient(from, bytes.data(), uint32_t(bytes.size()), 0);
    }
}

bool Server::RemovePlayer(int16_t clientId) {
    CallTrace_Note("Server::RemovePlayer", clientId);
    NetGame* net = CurrentNetGame();
    NetPlayerInfo player;
    if (!net || !net->Get(&clientId, &player, net->GetConnectionMatcher())) return false;
    RemoveRacer(player.clientId);
    // Read again because RemoveRacer may just have taken the car away or changed its index. If the
    // cars were still loading, the player now has no car and the block below is skipped; later on
    // the car stays and is marked instead.
    net->Get(&player.clientId, &player);
    if (net->GetMode() >= NETGAME_STATE_LOADINGCARS && player.HasCar()) {
        // The rules keep the slot as the player last had it, since the entry it came from is about
        // to go.
        if (GameRules* rules = Rules()) *rules->GetCarSlot(player.carIndex) = player.carSlot;
        RaceManager* races = systemManager() ? raceManager() : nullptr;
        Race* both[] = {races ? races->GetRace() : nullptr, races ? races->GetResultRace() : nullptr};
        // The running race and the result race are separate objects and either may be absent; both
        // have to know, or the results would still show the driver as connected.
        for (Race* race : both)
            if (race) race->SetDisconnected(player.carIndex, true);
    }
    // The local copy keeps the name and id for the texts below. As the entry is gone before the
    // broadcast, the client that left is no longer among those who hear it.
    net->Remove(&player.clientId);
    char text[128], line[160];
    NarrowText(TextIds::kTxtLeftServer, text, sizeof text);
    std::snprintf(line, sizeof line, "%s %s", player.name, text);
    net->AddMessageText(line, kServerSender, false);
    MsgServerClientRemove removed{};
    removed.clientId = player.clientId;
    const std::vector<uint8_t> bytes = NetMsg_Build(removed);
    Broadcast(bytes.data(), uint32_t(bytes.size()), 0, nullptr);
    return true;
}

void Server::ApplyAndBroadcastRacer(const NetPlayerInfo& player) {
    // The host's own list is updated directly, which is why the message then goes to remote
    // clients only.
    if (NetGame* net = CurrentNetGame()) net->OnRacerUpdate(player.clientId, player.carIndex, player.state, player.carSlot);
    SendRacerUpdate(nullptr, player, SEND_REMOTE_ONLY);
}

void Server::RemoveRacer(int16_t playerId) {
    // The grid start holds the lock for a while: each try waits a moment, so the service
    // thread never spins, and gives up once the cars are no longer loading.
    while (GetState() == SERVER_STATE_LOADINGCARS) {
        if (!m_carSlotLock || WaitForSingleObject(m_carSlotLock, 1) != WAIT_OBJECT_0) {
            // With no lock object there is nothing to wait for, and the slots are left as they are
            // rather than changed without protection.
            if (!m_carSlotLock) return;
            continue;
        }
        // Tested again under the lock, as the state may have moved on while this thread waited.
        if (GetState() == SERVER_STATE_LOADINGCARS) RemoveRacerLocked(playerId);
        UnlockCarSlots();
        return;
    }
}

void Server::RemoveRacerLocked(int16_t playerId) {
    // The caller must hold the car slot lock. Car indices stay without gaps: the freed index is
    // filled by the last car. With five cars and index 1 freed, last is 4, the count drops to 4
    // and the player in car 4 moves to car 1.
    NetGame* net = CurrentNetGame();
    GameRules* rules = Rules();
    NetPlayerInfo player;
    if (!net || !rules || !net->Get(&playerId, &player)) return;
    if (player.state != CLIENT_STATE_RACER || !player.HasCar()) return;
    const int freed = player.carIndex;
    player.carIndex = -1;
    player.state = CLIENT_STATE_OBSERVER;
    player.carSlot = CarSlot::Zeroed();
    // The freed player is stored without a car before the mover takes its index, so no two players
    // hold the same car at any moment.
    ApplyAndBroadcastRacer(player);
    const int last = rules->GetNumCars() - 1;
    rules->SetNumCars(last > 0 ? last : 0);
    // The freed car was the last one, so there is no gap to fill.
    if (freed >= last) return;
    NetPlayerInfo mover;
    const int16_t key = int16_t(last);
    // Looks up by car index instead of player id. When no player holds the last car the move is
    // dropped.
    if (!net->Get(&key, &mover, &gMatchCarIndex)) return;
    mover.carIndex = int16_t(freed);
    mover.state = CLIENT_STATE_RACER;
    mover.carSlot.mStartPosition = 7 - freed;
    ApplyAndBroadcastRacer(mover);
}

void Server::OnLapKnockout(int car) {
    MsgServerLapKO message{};
    message.carIndex = uint32_t(car);
    const std::vector<uint8_t> bytes = NetMsg_Build(message);
    Broadcast(bytes.data(), uint32_t(bytes.size()), SEND_REMOTE_ONLY, nullptr);
    NetGame* net = CurrentNetGame();
    // The knockout itself is sent for any car, but the text only when a player drives it: a
    // negative id means there is nobody to name.
    const int16_t player = net ? net->GetClientIdByCar(car) : -1;
    if (player >= 0) SendFormatMessage(TextIds::kTxtElminatedFromRace, kServerSender, nullptr, true, player, true);
}

void Server::OnFirstFinish(int car) {
    NetGame* net = CurrentNetGame();
    // Only a player's finish starts the countdown; a car without a player does not.
    if (!net || net->GetClientIdByCar(car) < 0) return;
    // A deadline other than zero is already running and must not be pushed back by the next
    // finisher. A timeout of zero turns the countdown off.
    if (m_phaseDeadline.load() != 0 || m_settings.finishTimeout == 0) return;
    // With a timeout of 30000, say, the deadline is 30250 ms from now.
    m_phaseDeadline.store(Net::GetTime() + uint32_t(m_settings.finishTimeout) + kFirstFinishGraceMs);
}

// ---- the dispatcher ---------------------------------------------------------------------------

void Server::Drop(const ClientRecord* from, const uint8_t* message, uint32_t length, int verdict) {
    CallTrace_Note("Server::Drop", verdict);
    Drop(from, message, length, NetMsg_VerdictName(NetMsgVerdict(verdict)));
}

void Server::Drop(const ClientRecord* from, const uint8_t* message, uint32_t length, const char* why) {
    // Counted before the log call, so the total includes drops whose log line is held back. Both
    // from and message must be valid here, as ProcessMessage has made sure.
    m_dropped.fetch_add(1);
    // rate-limited: a client repeating a bad message cannot fill the log
    Network::LogRefusal(nullptr, "dropped %s (%u bytes) from client %d: %s", GetMessageName(message[0]), length,
                        from->m_id, why);
}

// Needs a player on this connection who is a racer and has a car, and a server in the racing
// state; a spectator or a client still loading gets false.
bool Server::RacesACar(const ClientRecord* from) {
    NetGame* net = CurrentNetGame();
    if (!net || GetState() != SERVER_STATE_RACING) return false;
    NetPlayerInfo player;
    // The list is walked by position until GetAt finds no further player.
    for (int i = 0; net->GetAt(nullptr, i, NETLIST_HEAD_FIRST, &player); ++i)
        if (player.connectionId == from->m_id && player.state == CLIENT_STATE_RACER && player.HasCar()) return true;
    return false;
}

void Server::ProcessMessage(ClientRecord* from, const uint8_t* message, uint32_t length) {
    // The order of the gates is: size, tap, active record, known kind, then the content check. The
    // handlers run only after these and do not repeat them.
    if (!from || !message || length == 0 || length > NET_MAX_MESSAGE_SIZE) return;
    // Placed before the refusals, so the tap also hears messages that are then ignored or dropped.
    if (NetTap* tap = NetTap_Get()) tap->OnHeard(this, NETTAP_SERVER, from->m_id, message, length);
    if (!from->m_active) return;
    if (!IsHandled(message[0])) {
        Network::LogRefusal(from->m_tcp, "message refused from client %d: %s is not a client's", from->m_id,
                            GetMessageName(message[0]));
        return;
    }
    NetGame* net = CurrentNetGame();
    // This kind branches off before NetMsg_Validate, so its handler receives the bytes as they
    // came, together with their length.
    if (message[0] == MSG_SPAM_QUANT) {
        OnQuantizedCarState(from, message, length);
        return;
    }
    Sender sender = {net, from->m_id};
    // The handlers below read at fixed offsets, mostly without looking at the length, and take the
    // player ids as the sender's own. Both depend on this check having passed.
    const NetMsgVerdict verdict = NetMsg_Validate(message, length, OwnsPlayer, &sender);
    if (verdict != NETMSG_VALID) {
        Drop(from, message, length, verdict);
        return;
    }
    switch (message[0]) {
    // The checkpoints are a racing car's: nobody else moves their state or makes every player
    // check its time.
    case MSG_CLIENT_CHECKPOINT:
        if (Race* race = CurrentRace(); race && RacesACar(from))
            race->GetCheckPointLogic()->ServerCheckpointQuery(message, int(length));
        break;
    case MSG_SERVER_CHECKPOINTTIMER:
        if (Race* race = CurrentRace(); race && RacesACar(from)) race->GetCheckPointLogic()->CheckpointFinishReceived();
        break;
    case MSG_CLIENT_CONNECT:
        OnConnect(from, message, length);
        break;
    case MSG_CLIENT_REQUESTCAR:
        OnRequestCar(from, message, length);
        break;
    case MSG_CLIENT_OBSERVE:
        // Takes effect only while the cars are loading, through the state test in RemoveRacer.
        RemoveRacer(PlayerIdAt(message, 2));
        break;
    case MSG_CLIENT_CHAT:
        OnChat(from, const_cast<uint8_t*>(message), length, false);
        break;
    case MSG_CLIENT_CHAT_WIDE:
        OnChat(from, const_cast<uint8_t*>(message), length, true);
        break;
    case MSG_CLIENT_GAMESTATE:
        OnGameState(from, message);
        break;
    case MSG_CLIENT_REQUESTNAME:
        OnRequestName(from, message);
        break;
    case MSG_LAP_COMPLETED_STATS:
        OnLapStats(from, message, length);
        break;
    case MSG_DIRECTED_MESSAGE:
        OnDirectedMessage(from, message, length);
        break;
    case MSG_FOCUS: {
        const uint8_t focus = message[4];
        // The host's list is changed directly and the message is relayed as it came to the other
        // remote clients; the sender already knows its focus.
        if (net) net->Change(PlayerIdAt(message, 2), [&](NetPlayerInfo& p) { p.carFlag = focus; });
        Broadcast(message, length, SEND_REMOTE_ONLY, from);
        break;
    }
    case MSG_SPAM: {
        // The relay works on its own copy, with the sender's car index at 1.
        uint8_t spam[MsgSpam::kSize];
        std::memcpy(spam, message, sizeof spam);
        OnCarState(from, spam);
        break;
    }
    case MSG_PING: {
        MsgPingReply reply{};
        // The client's own clock value is handed back unchanged, so it can measure the round trip
        // without the two machines' clocks agreeing.
        reply.clock = BYTES_get32(message + 4);
        const std::vector<uint8_t> bytes = NetMsg_Build(reply);
        SendToClient(from, bytes.data(), uint32_t(bytes.size()), SEND_UDP);
        break;
    }
    case MSG_CLIENT_VOTE:
        OnVote(from, message);
        break;
    case MSG_PING_REPORT: {
        // Copied out before the change, so the callback holds a plain value and does not look into
        // the message.
        const int32_t ping = int32_t(BYTES_get32(message + 4));
        if (net) net->Change(PlayerIdAt(message, 2), [&](NetPlayerInfo& p) { p.ping = ping; });
        Broadcast(message, length, SEND_REMOTE_ONLY, from);
        break;
    }
    case MSG_CLIENT_GHOST:
        OnGhost(from, message);
        break;
    default:
        break;
    }
}

// ---- the handlers -----------------------------------------------------------------------------

void Server::OnConnect(ClientRecord* from, const uint8_t* message, uint32_t length) {
    // Joining runs in three steps: refusals, a unique name, then the state of the game. A remote
    // newcomer is sent the players, the cars already placed and the game data, in that order.
    NetGame* net = CurrentNetGame();
    MsgClientConnect connect{};
    if (!net || !NetMsg_Read(message, length, &connect)) return;
    // The host's own player skips every refusal, so a full game or a password cannot keep it out.
    if (!from->m_local) {
        // one player a connection: a second join would take another player's place
        if (net->Get(&from->m_id, nullptr, &gMatchConnection)) {
            Network::LogRefusal(from->m_tcp, "join refused, client %d: a player already", from->m_id);
            return;
        }
        uint32_t refusal = 0;
        // The first reason that applies is the one sent: a full or running game comes before a
        // wrong version, and that before a wrong password. With room for 8, the eighth player
        // joins while the count is 7 and the ninth is refused.
        if (net->Count() >= m_settings.maxPlayers || GetState() > SERVER_STATE_GRID)
            refusal = kDisconnectFull;
        else if (connect.version != NET_PROTOCOL_VERSION)
            refusal = kDisconnectVersion;
        else if (m_settings.password[0] &&
                 std::strncmp(m_settings.password, connect.password, sizeof m_settings.password) != 0)
            refusal = kDisconnectPassword;
        else if (GetState() == SERVER_STATE_IDLE)
            refusal = kDisconnectShutdown;
        if (refusal) {
            // One reason number covers a full game and a running race: the line says which.
            const char* why = refusal == kDisconnectFull && GetState() > SERVER_STATE_GRID
                                  ? "a race is running, join when it ends"
                              : refusal == kDisconnectFull     ? "the game is full"
                              : refusal == kDisconnectVersion  ? "another version of the game"
                              : refusal == kDisconnectPassword ? "wrong password"
                                                               : "the host is not taking players";
            Network::LogRefusal(from->m_tcp, "join refused, client %d: %s", from->m_id, why);
            // The chat line must go before the disconnect, which closes the stream. Both are sent
            // to the record directly, since a broadcast would skip a client without a player.
            SendChat(why, from);
            SendDisconnect(from, refusal);
            return;
        }
    }
    char name[NetPlayerInfo::kNameSize];
    if (connect.name[0])
        std::snprintf(name, sizeof name, "%s", connect.name);
    else
        NarrowText(TextIds::kTxtEngPlayer, name, sizeof name);
    // Without a text table a player still has a name.
    if (!name[0]) std::snprintf(name, sizeof name, "Player");
    char wanted[NetPlayerInfo::kNameSize];
    // The first choice is kept apart so that the numbers do not pile up: a second Sam becomes
    // (0)Sam and a third (1)Sam, not (1)(0)Sam.
    std::memcpy(wanted, name, sizeof wanted);
    NetPlayerInfo same;
    // Gives up after 1000 attempts, so a crowded or cut name cannot hold the server in this loop.
    for (int counter = 0; counter < 1000 && net->Get(name, &same, &gMatchName); ++counter)
        Crt_FormatTrunc(name, sizeof name, "(%d)%s", counter, wanted);
    // The player must exist before the list below is sent, so that the list includes the newcomer
    // too.
    AddPlayer(from, name, from->m_id);
    // The host's player shares this machine's game and needs none of the state that follows.
    if (from->m_local) return;

    for (int i = 0;; ++i) {
        NetPlayerInfo player;
        if (!net->GetAt(nullptr, i, NETLIST_HEAD_FIRST, &player)) break;
        SendClientUpdate(from, player, 0);
    }
    GameRules* rules = Rules();
    // Past the setup cars may already be placed, and a late client has to build them from these
    // messages. Slots without a car object are skipped.
    if (net->GetMode() > NETGAME_STATE_SETUP && rules) {
        for (int slot = 0; slot < kMaxCars && slot < rules->GetNumCars(); ++slot) {
            if (!CarAt(slot)) continue;
            MsgServerAddDummyCar dummy{};
            dummy.slotIndex = uint32_t(slot);
            dummy.slot = *rules->GetCarSlot(slot);
            uint8_t bytes[8 + sizeof(CarSlot) + 4] = {};
            NetMsg_Write(dummy, bytes, sizeof bytes);
            SendToClient(from, bytes, sizeof bytes, 0);
        }
    }
    SendGameData(from);
}

void Server::DenyCar(ClientRecord* from) {
    // The kind alone is the whole message; no reason is given to the client.
    const uint8_t denied[1] = {MSG_SERVER_CARREQUESTDENIED};
    SendToClient(from, denied, sizeof denied, SEND_WAIT);
}

void Server::OnRequestCar(ClientRecord* from, const uint8_t* message, uint32_t length) {
    NetGame* net = CurrentNetGame();
    GameRules* rules = Rules();
    MsgClientRequestCar request{};
    NetMsg_Read(message, length, &request);
    // Tries the lock instead of waiting for it. If another thread holds the slots the request is
    // denied, and the service of the other clients does not stall.
    const bool locked = TryLockCarSlots();
    NetPlayerInfo player;
    bool granted = locked && net && rules && GetState() == SERVER_STATE_LOADINGCARS &&
                   net->Get(&request.clientId, &player);
    if (granted) {
        VehicleManager* vehicles = systemManager() ? vehicleManager() : nullptr;
        VehicleId* list = vehicles ? vehicles->GetVehicleIdTable() : nullptr;
        const int restriction = rules->GetData(kOppCarClass);
        const int id = request.slot.mVehicleId;
        // The vehicle must be in the table, and its class must be allowed by the restriction the
        // client was given in the game data.
        if (!list || !list->GetName(id)) granted = false;
        else if (!IsClassAllowed(list->GetClass(id), restriction)) granted = false;
    }
    int slot = -1;
    bool fresh = false;
    if (granted) {
        // A player without a car takes the next free index, one with a car keeps its own. With
        // three cars in the game a newcomer gets slot 3 and the count becomes 4; a change of car
        // leaves the count alone.
        fresh = !player.HasCar();
        slot = fresh ? rules->GetNumCars() : player.carIndex;
        // Cars exist for slots 0..23 only.
        if (slot < 0 || slot >= kMaxCars) granted = false;
    }
    if (!granted) {
        DenyCar(from);
        // Released only if it was obtained; a request denied for want of the lock holds nothing to
        // release.
        if (locked) UnlockCarSlots();
        return;
    }
    CarSlot record = request.slot;
    if (fresh) {
        // The lock is still held since the count was read, so two requests cannot be given the
        // same slot.
        rules->SetNumCars(slot + 1);
        if (slot < kNumDifficulties) {
            if (record.mDifficultyTable != 0) {
                // Finite by the message check; held to the AI's range before truncation.
                const float wanted = std::fmin(std::fmax(record.mDifficulty, -1.0f), 2.0f);
                // The fraction is cut toward zero: 1.7 gives 1, -0.4 gives 0, and 5.0 is first
                // held to 2.0 and gives 2.
                const int32_t difficulty = int32_t(std::trunc(wanted));
                SetNetPlayerDifficulty(slot, difficulty);
                record.mAIDifficulty = difficulty;
            } else {
                // No difficulty table was sent, so -1 is entered in place of a value an earlier
                // user of the slot may have left.
                SetNetPlayerDifficulty(slot, -1);
            }
        } else {
            DEBUGPRINTF("car slot %d has no difficulty entry\n", slot);
        }
    }
    if (slot < kNumDifficulties) record.mStartPosition = slot;
    player.carIndex = int16_t(slot);
    player.state = CLIENT_STATE_RACER;
    player.carSlot = record;
    net->OnRacerUpdate(player.clientId, player.carIndex, player.state, player.carSlot);
    // Sent with flags 0, so the host's own client hears of it too, unlike the updates from
    // ApplyAndBroadcastRacer.
    SendRacerUpdate(nullptr, player, 0);
    UnlockCarSlots();
}

void Server::OnGameState(ClientRecord* from, const uint8_t* message) {
    // Follows a player through loading. A report of 0 from an observer or racer marks it as
    // loading; the next report, whatever its number, ends the loading and makes it an observer.
    NetGame* net = CurrentNetGame();
    const int16_t playerId = PlayerIdAt(message, 2);
    const int16_t reported = int16_t(BYTES_get16(message + 4));
    NetPlayerInfo player;
    if (!net || !net->Get(&playerId, &player)) return;
    if (reported == 0 && (player.state == CLIENT_STATE_OBSERVER || player.state == CLIENT_STATE_RACER)) {
        NetLog_Printf("\n\nplayer %s should be loading.\n", player.name);
        player.state = CLIENT_STATE_LOADING;
    } else if (player.state == CLIENT_STATE_LOADING) {
        player.state = CLIENT_STATE_OBSERVER;
        if (player.clientId > 0) NetLog_Printf("\nplayer %s should be in OK.\n\n", player.name);
        // Sent only on leaving the loading state and only past the grid, when there are laps the
        // client has missed.
        if (GetState() > SERVER_STATE_GRID) SendRaceState(from);
    }
    player.gameState = reported;
    net->Set(&player.clientId, &player);
    // A client whose reported state differs from the host's mode is sent the game data again; one
    // that agrees gets no answer.
    if (reported != net->GetMode()) SendGameData(from);
}

void Server::OnRequestName(ClientRecord* from, const uint8_t* message) {
    NetGame* net = CurrentNetGame();
    MsgClientRequestName request{};
    if (!net || !NetMsg_Read(message, 28, &request)) return;
    // Ended by force before the comparisons and the format call below, which read up to a zero.
    request.name[NetPlayerInfo::kNameSize - 1] = 0;
    NetPlayerInfo player, same;
    // A name already in use is refused without a word to the client, so names stay unique here as
    // they do on joining.
    if (net->Get(request.name, &same, &gMatchName)) return;
    if (!net->Get(&request.clientId, &player)) return;
    if (std::strncmp(player.name, request.name, NetPlayerInfo::kNameSize) == 0) return;
    char old[NetPlayerInfo::kNameSize];
    // Saved before the change, because the line for the players shows both the old name and the
    // new one.
    std::memcpy(old, player.name, sizeof old);
    net->Change(request.clientId, [&](NetPlayerInfo& p) { p.SetName(request.name); });
    char text[128], line[200];
    NarrowText(TextIds::kTxtPlayerChangedTo, text, sizeof text);
    std::snprintf(line, sizeof line, "%s %s %s", old, text, request.name);
    net->AddMessageText(line, kServerSender, false);
    // The name relayed is the one stored: cut and terminated.
    const std::vector<uint8_t> bytes = NetMsg_Build(request);
    Broadcast(bytes.data(), uint32_t(bytes.size()), 0, nullptr);
    (void)from;
}

void Server::OnLapStats(ClientRecord* from, const uint8_t* message, uint32_t length) {
    NetGame* net = CurrentNetGame();
    MsgLapCompletedStats stats{};
    NetMsg_Read(message, length, &stats);
    // Only the sender's own car: the index reaches the race and the car's statistics.
    NetPlayerInfo player;
    // The finite test is needed beside the sign test: a NaN is not below zero and would slip
    // through that one alone. One failure of any kind drops the whole message, so it is neither
    // relayed nor applied.
    if (!net || !net->Get(&stats.clientId, &player) || player.carIndex != int32_t(stats.carIndex) ||
        stats.lap >= uint32_t(GameRules_kMaxLaps) || !std::isfinite(stats.raceTicks) || stats.raceTicks < 0.0f) {
        Drop(from, message, length, NETMSG_BAD_INDEX);
        return;
    }
    m_stateTime.store(Net::GetTime());
    Broadcast(message, length, SEND_REMOTE_ONLY, from);
    // The host's player drives in this same process, so its laps need only be relayed, not entered
    // from a message.
    if (from->m_local) return;
    const int car = int(stats.carIndex);
    if (Race* race = CurrentRace()) {
        // The lock covers just the lap entry; the car's speeds are set after it is released.
        race->Lock();
        race->LapCompleted(car, int(stats.lap), stats.raceTicks, -1.0f);
        race->Unlock();
    }
    if (Car_tObj* object = CarAt(car)) {
        object->GetStats()->SetSpeed(stats.speed);
        object->GetStats()->SetTopSpeed(stats.topSpeed);
    }
}

void Server::OnDirectedMessage(ClientRecord* from, const uint8_t* message, uint32_t length) {
    NetGame* net = CurrentNetGame();
    const int16_t sender = PlayerIdAt(message, 2);
    // Private lines draw on the same allowance as public ones, so switching between the two gains
    // nothing.
    if (!AllowChat(from, sender)) return;
    const char* text = reinterpret_cast<const char*>(message + 18);
    // An unsigned subtraction: it relies on the message check having ensured at least 18 bytes, or
    // the result would wrap to a huge number.
    const uint32_t available = length - 18;
    // Without an active client on this machine nobody else would show the line here, so the server
    // adds it to the message list itself.
    if (net && !IsClientActive()) {
        char shown[kPrivateText + 1];
        uint32_t n = 0;
        for (; n < kPrivateText && n < available && text[n]; ++n) shown[n] = text[n];
        shown[n] = 0;
        net->AddMessageText(shown, sender, true);
    }
    int count = message[4];
    if (count == 0) return;
    // Holds the highest id read to offset 6 + 2 * 5 = 16, just below the text at 18.
    if (count > kMaxRecipients) count = kMaxRecipients;
    const std::vector<uint8_t> bytes = BuildChat(sender, 1, text, available, kPrivateText);
    for (int i = count - 1; i >= 0; --i) {
        ClientRecord to;
        // An id whose player or client is gone is passed over and the remaining recipients still
        // get the line.
        if (GetClientOfPlayer(PlayerIdAt(message, 6 + 2 * i), &to)) SendToClient(&to, bytes.data(), uint32_t(bytes.size()), 0);
    }
}

// The sender ghosted another player's car on its screen (+2, that player; +4 the sender's own,
// which the checks hold to the sender): that player's game ghosts the sender's car in turn.
void Server::OnGhost(ClientRecord* from, const uint8_t* message) {
    NetGame* net = CurrentNetGame();
    const int16_t ghostedId = PlayerIdAt(message, 2);
    const int16_t senderId = PlayerIdAt(message, 4);
    NetPlayerInfo ghosted, sender;
    ClientRecord to;
    if (!net || !net->Get(&ghostedId, &ghosted) || !net->Get(&senderId, &sender)) return;
    // Nothing is sent when both players share a connection: that machine made the change itself.
    if (!GetClientOfPlayer(ghostedId, &to) || to.m_id == from->m_id) return;
    uint8_t bytes[12] = {MSG_SERVER_GHOST};
    // 255 stands for a sender without a car, as -1 does not fit the unsigned byte.
    bytes[1] = sender.carIndex >= 0 ? uint8_t(sender.carIndex) : 255;
    BYTES_put32(bytes + 4, BYTES_get32(message + 8));
    bytes[8] = message[12];
    SendToClient(&to, bytes, sizeof bytes, SEND_UDP);
}

namespace {

// The host's log names every line it relays; a player's text cannot start lines of its own there.
void LogChat(int16_t sender, const std::u16string& text) {
    std::string shown;
    // Only 0x20 to 0x7E are kept, so a line feed or an accented letter shows as a question mark.
    for (char16_t c : text) shown += c >= 0x20 && c < 0x7F ? char(c) : '?';
    NetLog_Printf("chat from player %d: %s\n", int(sender), shown.c_str());
}

}  // namespace

// The line goes on as the server's kind, rebuilt from its text: the client's kind may be longer
// than the server's carries (a full wide line is), and a relay every client refuses is lost.
void Server::OnChat(ClientRecord* from, uint8_t* message, uint32_t length, bool wide) {
    NetGame* net = CurrentNetGame();
    const int16_t sender = PlayerIdAt(message, 2);
    // Asked before anything is shown, logged or relayed, so a refused line leaves no trace with
    // the other players.
    if (!AllowChat(from, sender)) return;
    // With an active client on this machine the broadcast below reaches it, as its flags do not
    // exclude local records. Adding the line here as well would show it twice.
    const bool shown = net && !IsClientActive();
    std::vector<uint8_t> relayed;
    if (wide) {
        MsgServerChatWide line{};
        line.sender = sender;
        // The text starts at 8 in the client's kind and is cut to what the server's kind holds.
        MsgReader(message, length).WText(8, line.text, MsgServerChatWide::kTextCount);
        if (shown) net->AddMessage(line.text, sender, false);
        LogChat(sender, std::u16string(line.text));
        relayed = NetMsg_Build(line);
    } else {
        MsgServerChat line{};
        line.sender = sender;
        MsgReader(message, length).Text(8, line.text, MsgServerChat::kTextSize);
        if (shown) net->AddMessageText(line.text, sender, false);
        LogChat(sender, std::u16string(line.text, line.text + std::strlen(line.text)));
        relayed = NetMsg_Build(line);
    }
    // The sender is left out of the relay.
    Broadcast(relayed.data(), uint32_t(relayed.size()), 0, from);
}

bool Server::AllowChat(ClientRecord* from, int16_t player) {
    const uint32_t now = Net::GetTime();
    // The allowance is kept in milliseconds: each line costs one interval, and time passing pays
    // it back up to a full burst. With an interval of 500 and a burst of 4, say, full is 2000,
    // which allows four lines at once and then one every 500 ms.
    const int32_t full = kChatBurst * kChatIntervalMs;
    bool allowed, tell = false;
    {
        // Held only for the bookkeeping; logging and the reply to the client happen after the lock
        // is released.
        std::lock_guard<std::mutex> lock(m_chatLock);
        auto at = std::find_if(m_chatAllowances.begin(), m_chatAllowances.end(),
                               [&](const ChatAllowance& a) { return a.player == player; });
        if (at == m_chatAllowances.end()) {
            // one entry a player id: the ids of players long gone make room first
            if (m_chatAllowances.size() >= 64) m_chatAllowances.erase(m_chatAllowances.begin());
            // A new player starts with a full allowance. Adding to the vector may move its
            // entries, so the iterator is taken afresh afterwards.
            m_chatAllowances.push_back({player, now, full, false});
            at = m_chatAllowances.end() - 1;
        }
        // The unsigned difference stays right when the clock wraps: from 4294967290 to 10 is 16
        // ms. The sum is made in 64 bits so that a long silence cannot overflow before it is
        // capped.
        at->credit = int32_t(std::min<int64_t>(full, int64_t(at->credit) + int32_t(now - at->stamp)));
        at->stamp = now;
        allowed = at->credit >= kChatIntervalMs;
        if (allowed) {
            at->credit -= kChatIntervalMs;
            at->told = false;
        } else if (!at->told) {
            // Set once for a run of refusals and cleared by the next line allowed, so a flooding
            // client gets one warning instead of a reply to every line.
            at->told = tell = true;
        }
    }
    if (allowed) return true;
    Network::LogRefusal(nullptr, "chat refused from player %d: more than %d lines at once or %d a second", int(player),
                        int(kChatBurst), int(1000 / kChatIntervalMs));
    if (tell) SendChat("too many chat lines: wait a moment", from);
    return false;
}

void Server::OnVote(ClientRecord* from, const uint8_t* message) {
    NetGame* net = CurrentNetGame();
    VoteRecord vote{};
    // The voter's id is at 4, the kind of vote at 6 and its value at 8. What the value means
    // depends on the kind: a player id for a removal, a track id for a change of track.
    vote.voterId = PlayerIdAt(message, 4);
    vote.type = message[6];
    vote.value = int32_t(BYTES_get32(message + 8));
    NetPlayerInfo voter;
    if (!net || !m_votingBooth || !net->Get(&vote.voterId, &voter)) return;
    const bool racing = GetState() == SERVER_STATE_RACING;
    const bool isRacer = voter.state == CLIENT_STATE_RACER;
    const int racers = net->CountRacers();
    switch (vote.type) {
    case VOTE_RESTART: {
        // During a race with at least two racers only they decide about a restart; an observer's
        // vote is ignored without a reply.
        if (!isRacer && racing && racers >= 2) return;
        m_votingBooth->AddVote(vote);
        SendFormatMessage(isRacer ? TextIds::kTxtReqNewRace : TextIds::kTxtIssueChallen, kServerSender, nullptr, true,
                          vote.voterId, true);
        // Every racer has to agree: four racers need four votes. Here only the flag is raised; the
        // restart is not carried out in this handler.
        if (net->GetMode() > NETGAME_STATE_GRID && m_votingBooth->CountVotesOfType(VOTE_RESTART) >= racers)
            Shared(m_settings.restartVotePassed).store(1);
        break;
    }
    case VOTE_REMOVE_PLAYER: {
        if (!m_settings.voting || (!isRacer && racing)) return;
        const int16_t targetId = int16_t(vote.value);
        NetPlayerInfo target;
        if (!net->Get(&targetId, &target)) return;
        m_votingBooth->AddVote(vote);
        SendFormatMessage(TextIds::kTxtServeAddVote, kServerSender, nullptr, true, targetId, true);
        // During a race the racers alone are counted, otherwise everyone in the game.
        const int electorate = racing ? racers : net->Count();
        const int votes = m_votingBooth->CountVotes(VOTE_REMOVE_PLAYER, vote.value);
        // More than half must agree, and never fewer than two: an electorate of 5 needs 3 votes,
        // of 4 also 3, of 2 both.
        if (votes <= 1 || votes < electorate / 2 + 1) break;
        // The host's own player cannot be removed however many votes there are; the players are
        // told so and the game goes on.
        if (IsLocalClient(target.connectionId)) {
            SendFormatMessage(TextIds::kTxtCantVoteOff, kServerSender, nullptr, true, targetId, true);
            break;
        }
        DEBUGPRINTF("Boot requested for %s (id %d)\n", target.name, int(targetId));
        DropClientOfPlayer(targetId, kDisconnectVoted);
        SendFormatMessage(TextIds::kTxtServerBooted, kServerSender, nullptr, true, targetId, true);
        break;
    }
    case VOTE_CHANGE_TRACK: {
        // Track ids 0..11 and 12 for a random one.
        if (!m_settings.voting || (!isRacer && racing) || vote.value < 0 || vote.value > TrackManager::kRandomTrack) return;
        m_votingBooth->AddVote(vote);
        if (vote.value == TrackManager::kRandomTrack) {
            SendFormatMessage(TextIds::kTxtVotedRandom, kServerSender, nullptr, true, vote.voterId, true);
        } else {
            // The random choice has a text id of its own. For a named track the sentence is put
            // together here and sent as chat, since it holds both the voter's name and the
            // track's.
            char track[64], line[160];
            NarrowText(NetGame::GetTrackTextId(vote.value), track, sizeof track);
            std::snprintf(line, sizeof line, "%s voted for the %s track", voter.name, track);
            SendChat(line, nullptr);
        }
        const int votes = m_votingBooth->CountVotes(VOTE_CHANGE_TRACK, vote.value);
        // A race needs all its racers to agree, otherwise a majority of the players is enough: 4
        // of 6.
        const bool passed = racing ? votes >= racers : votes >= net->Count() / 2 + 1;
        if (passed) {
            // The track is stored before the flag, so whoever sees the flag raised already finds
            // the chosen track.
            Shared(m_settings.votedTrack).store(vote.value);
            Shared(m_settings.trackVotePassed).store(1);
        }
        break;
    }
    default:
        // Kept as they come: nothing counts them.
        m_votingBooth->AddVote(vote);
        break;
    }
    (void)from;
}
