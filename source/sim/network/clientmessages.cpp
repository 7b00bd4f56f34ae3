// The client's handling of its server's messages. Every message is checked against its kind's
// length before a field is read, and every car index, slot, text id and value a server sends is
// checked before it touches the game: a bad message is dropped with a line in the network log.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include "cmn/tarn/bytes.h"
#include "port/win/clock.h"
#include "port/win/process.h"
#include "source/game_objects/ai/airacerbase.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/car/vehicleid.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/track/trackmanager.h"
#include "source/sim/network/carbitstream.h"
#include "source/sim/network/client.h"
#include "source/sim/network/messages.h"
#include "source/sim/network/net.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/netlog.h"
#include "source/sim/network/netmessage.h"
#include "source/sim/network/netsystems.h"
#include "source/sim/network/server.h"
#include "source/sim/network/nettap.h"
#include "source/sim/race/checkpointlogic.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"
#include "source/utilities/text/textsys.h"

namespace {

// Text ids run from 1 to kNumTexts - 1, so 2629 is the last one OnFormatMessage takes.
// kMaxGhostTicks caps the time OnGhost may ask for, and kLocalClientLimit is the first id that the
// host's own client part ignores in messages about clients.
enum { kNumTexts = 2630, kMaxGhostTicks = 60, kLocalClientLimit = 8 };
enum { kSetupAutomatic = 0, kSetupManual = 1 };
// The car-handling factors a server may set: finite, and within these bounds.
const float kMinHandlingFactor = 0.1f;
const float kMaxHandlingFactor = 10.0f;

// The 64-bit parameter holds every int32_t and uint32_t unchanged: an unsigned 4294967295 stays
// out of range instead of turning into -1. Pass the field as received and narrow it only after the
// check.
bool IsCar(int64_t index) { return index >= 0 && index < kMaxCars; }
bool IsCarOrNone(int64_t index) { return index == -1 || IsCar(index); }

// Little-endian on every host and without any need for alignment: the bytes 34 12 give 0x1234,
// which is 4660, and FF FF gives -1. The caller must have two bytes to read.
int16_t ReadI16(const uint8_t* at) { return int16_t(uint16_t(at[0] | at[1] << 8)); }

// Only writes the log line; the caller still has to return. It reads message[0], so the message
// must not be empty, which ProcessIncomingMessage rules out at its start.
void Drop(const uint8_t* message, uint32_t length, const char* why) {
    NetLog_Printf("Client::ProcessIncomingMessage, dropped %s (%u bytes): %s\n", GetMessageName(message[0]), length, why);
}

// 0 becomes 0.1, 25 becomes 10 and 1.5 stays. fmax returns its other operand for a NaN, so even
// that would come out as 0.1.
float ClampFactor(float value) { return std::fmin(std::fmax(value, kMinHandlingFactor), kMaxHandlingFactor); }

// Handlers call this before they store anything, because one NaN or infinity would carry on into
// whatever is computed from it. An empty block counts as finite.
bool IsFiniteBlock(const float* values, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i])) return false;
    return true;
}

// A server text used as a format: only a single "%d" (the argument) or a single "%s" (a player
// name) is filled in; any other conversion shows the text as it stands.
char FormatKind(const std::string& text) {
    char kind = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        if (i + 1 < text.size() && text[i + 1] == '%') {
            ++i;
            continue;
        }
        // The text later goes to snprintf with exactly one argument, so a second conversion would
        // read one that was never passed. "Lap %d" gives 'd' and "50%%" gives 0, while "%d of %d",
        // "%5d" and a lone "%" at the end all give 'x'.
        if (kind || i + 1 >= text.size() || (text[i + 1] != 'd' && text[i + 1] != 's')) return 'x';
        kind = text[++i];
    }
    return kind;
}

// The count of "%s" conversions, or -1 when the text has any other.
int CountNameConversions(const std::string& text) {
    // "%s is now %s" gives 2 and "%d: %s" gives -1. OnRequestName passes two names and so uses a
    // text as a format only when the count is exactly 2.
    int names = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        if (i + 1 < text.size() && text[i + 1] == '%') {
            ++i;
            continue;
        }
        if (i + 1 >= text.size() || text[i + 1] != 's') return -1;
        ++names;
        ++i;
    }
    return names;
}


}  // namespace

// The entry point for a received message, on whichever thread received it. The message passes the
// tap, the filter for the host's own part and the length check, and is then either queued for
// RunMainThreadWork or dispatched at once. The queue takes copies of the record and the bytes, so
// the caller's buffers need to last only for this call.
void Client::ProcessIncomingMessage(ClientRecord* record, const uint8_t* message, uint32_t length) {
    if (!record || !message || length == 0) return;
    // The tap comes before the checks, so it also hears messages that are dropped further down.
    if (NetTap* tap = NetTap_Get()) tap->OnHeard(this, NETTAP_CLIENT, -1, message, length);
    const uint8_t id = message[0];
    if (id != MSG_SPAM && id != MSG_SPAM_BLOCK) NetLog_Printf("ProcessIncomingMessage: opcode = %s\n", GetMessageName(id));
    const bool aboutClient = id == MSG_SERVER_CLIENTJOINED || id == MSG_SERVER_RACERUPDATE || id == MSG_SPAM ||
                             id == MSG_SPAM_BLOCK;
    // The host's own client part skips these kinds without a log line when the value in bytes 2
    // and 3 is 8 or more; 7 still goes on. The length check has not run yet, so length >= 4 has to
    // guard the read.
    if (record->m_local && aboutClient && length >= 4 && ReadI16(message + 2) >= kLocalClientLimit) return;
    const MessageLayout* layout = NetMsg_GetLayout(id);
    // A kind without a layout passes here unchecked, and its handler gets the length just as it
    // arrived.
    if (layout && !NetMsg_Check(message, length)) {
        Drop(message, length, "wrong length");
        return;
    }
    // What changes the race, the cars, the set-up or the screens waits for the main thread.
    if (TouchesGame(id) && !Clock::IsMainThread()) {
        // While the main thread loads a level the queue grows at wire speed: it is bounded, and
        // what does not fit is dropped and counted.
        std::lock_guard<std::mutex> lock(m_mainWorkLock);
        if (m_mainWork.size() >= kMaxMainWork) {
            // fetch_add returns the count before the addition, so only the first dropped message
            // writes a line and a full queue does not flood the log.
            if (m_mainWorkDropped.fetch_add(1) == 0) NetLog_Printf("main thread busy: server messages dropped\n");
            return;
        }
        m_mainWork.push_back({*record, std::vector<uint8_t>(message, message + length)});
        return;
    }
    Dispatch(record, message, length);
}

// A kind left out of this list is handled on the thread that received it, so its handler must
// guard what it shares, as OnCarData does with m_lock. A new kind that changes the race, the cars
// or the screens needs a line here as well as its case in Dispatch.
bool Client::TouchesGame(uint8_t id) {
    switch (id) {
    case MSG_SERVER_GAMEDATA:
    case MSG_SERVER_CLIENTREMOVE:
    case MSG_SERVER_RACERUPDATE:
    case MSG_SERVER_CARREQUESTDENIED:
    case MSG_SERVER_CHAT:
    case MSG_SERVER_CHAT_WIDE:
    case MSG_SERVER_FORMAT_MSG:
    case MSG_SERVER_CHECKPOINTUPDATE:
    case MSG_SERVER_CHECKPOINTTIMER:
    case MSG_CLIENT_REQUESTNAME:
    case MSG_SERVER_LAPKO:
    case MSG_LAP_COMPLETED_STATS:
    case MSG_SERVER_RACERESULT_UPDATE:
    case MSG_SERVER_ADDDUMMYCAR:
    case MSG_SERVER_GHOST:
        return true;
    default:
        return false;
    }
}

// Belongs on the main thread, since it runs the handlers that were held back for it. It works
// through the queue oldest first until it is empty, including messages that arrive while it runs.
void Client::RunMainThreadWork() {
    for (;;) {
        MainWork work;
        {
            // The lock covers only the removal from the queue. Held during Dispatch, it would make
            // the receiving thread wait for a whole handler, and a handler that queued a message
            // itself would block on this non-recursive mutex.
            std::lock_guard<std::mutex> lock(m_mainWorkLock);
            if (m_mainWork.empty()) return;
            work = std::move(m_mainWork.front());
            m_mainWork.pop_front();
        }
        // A copy of the record: its local flag is all that these kinds read of it.
        Dispatch(&work.record, work.bytes.data(), uint32_t(work.bytes.size()));
    }
}

// Expects at least one byte and does no length check of its own. For queued kinds the record is a
// copy, so a change made to it would be lost. OnServerDisconnect closes the connection of its
// record, and its kind is accordingly not one of those that TouchesGame holds back.
void Client::Dispatch(ClientRecord* record, const uint8_t* message, uint32_t length) {
    const uint8_t id = message[0];
    switch (id) {
    case MSG_SERVER_GAMEDATA: OnGameData(message, length); break;
    case MSG_SERVER_CLIENTJOINED: OnClientJoined(record, message, length); break;
    case MSG_SERVER_CLIENTUPDATE: OnClientUpdate(message, length); break;
    case MSG_SERVER_CLIENTREMOVE: OnClientRemove(message, length); break;
    case MSG_SERVER_RACERUPDATE: OnRacerUpdate(record, message, length); break;
    case MSG_SERVER_CONNECTIONCONTROL: OnConnectionControl(record, message, length); break;
    case MSG_SERVER_CARREQUESTDENIED: OnCarDenied(record); break;
    case MSG_SERVER_CARDATA: OnCarData(message, length); break;
    case MSG_SERVER_CHAT: OnChat(message, length, false); break;
    case MSG_SERVER_CHAT_WIDE: OnChat(message, length, true); break;
    case MSG_SERVER_FORMAT_MSG: OnFormatMessage(message, length); break;
    case MSG_SERVER_STATS: OnStats(message, length); break;
    case MSG_SERVER_DISCONNECT: OnServerDisconnect(record, message, length); break;
    case MSG_SERVER_CHECKPOINTUPDATE:
        if (Race* race = CurrentRace()) race->GetCheckPointLogic()->ClientStateUpdate(message, int(length));
        break;
    case MSG_SERVER_CHECKPOINTTIMER:
        if (Race* race = CurrentRace()) race->GetCheckPointLogic()->CheckpointFinishReceived();
        break;
    case MSG_CLIENT_REQUESTNAME: OnRequestName(message, length); break;
    case MSG_SERVER_LAPKO: OnLapKnockout(message, length); break;
    case MSG_LAP_COMPLETED_STATS: OnLapStats(message, length); break;
    case MSG_SERVER_RACERESULT_UPDATE: OnRaceResult(message, length); break;
    case MSG_SERVER_ADDDUMMYCAR: OnAddDummyCar(message, length); break;
    case MSG_SERVER_GHOST: OnGhost(message, length); break;
    case MSG_FOCUS: OnFocus(message, length); break;
    case MSG_SPAM: ToIntake(message, false); break;
    case MSG_DISTANT_SPAM: ToIntake(message, true); break;
    case MSG_SPAM_BLOCK: OnSpamBlock(message, length); break;
    case MSG_SPAM_QUANT: OnQuantisedSpam(message, length, false); break;
    case MSG_DISTANT_SPAM_QUANT: OnQuantisedSpam(message, length, true); break;
    case MSG_PING: SendPing(NET_SEND_UDP); break;
    case MSG_PING_REPLY: OnPingReply(message, length); break;
    case MSG_PING_REPORT: OnPingReport(message, length); break;
    default: NetLog_Printf("Client::ProcessIncomingMessage, unhandled message %d\n", id); break;
    }
}

// ---- the join conversation ----------------------------------------------------------------------

void Client::OnConnectionControl(ClientRecord* record, const uint8_t* message, uint32_t length) {
    MsgServerConnectionControl msg{};
    if (!NetMsg_Read(message, length, &msg)) return;
    // An id of 0 means that no join has begun. With an id already taken, the message only gets its
    // own id and port sent back over UDP; going on would reset the car slots and the state of a
    // join under way.
    if (m_record.m_id != 0) {
        MsgClientAddConnection again{};
        again.connectionId = msg.connectionId;
        again.udpPort = msg.udpPort;
        const std::vector<uint8_t> bytes = NetMsg_Build(again);
        Send(bytes.data(), uint32_t(bytes.size()), NET_SEND_UDP);
        return;
    }
    m_record.m_id = int16_t(msg.connectionId);
    if (!record->m_local && gNet) {
        char address[sizeof(m_serverAddress)];
        {
            // The address is copied out so that ConnectUDP runs without m_lock being held.
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            std::memcpy(address, m_serverAddress, sizeof(address));
        }
        // The system picks the local port: a client beside a server on one host must not take
        // the server's.
        if (address[0]) gNet->ConnectUDP(address, msg.udpPort, 0);
    }
    if (NetGame* game = CurrentNetGame()) game->ResetCarSlots();
    // The state is set before the connect message goes out. Set afterwards, it could overwrite a
    // later state that a quick answer had already brought on another thread.
    m_state = CLIENT_STATE_JOINING;
    SendConnect();
}

// Each join is passed to the game, and the connection id then shows whether it is this client's
// own. From there on the client id taken here is what the other handlers compare to recognise
// their own player. The host's own part goes straight to LOADING; a remote client pings and stays
// in JOINED until OnGameData moves it on.
void Client::OnClientJoined(ClientRecord* record, const uint8_t* message, uint32_t length) {
    MsgServerClientJoined msg{};
    if (!NetMsg_Read(message, length, &msg)) return;
    if (NetGame* game = CurrentNetGame()) game->OnPlayerJoined(msg.clientId, msg.name, int16_t(msg.connectionId));
    if (int16_t(msg.connectionId) != m_record.m_id) return;
    m_carIndex = -1;
    m_clientId = msg.clientId;
    if (record->m_local) {
        m_state = CLIENT_STATE_LOADING;
        return;
    }
    m_state = CLIENT_STATE_JOINED;
    SendPing(NET_SEND_UDP);
}

// Takes over the host's set-up. The range checks come before the first write, so a rejected
// message leaves the rules, the factors and the game as they were. Without a system manager there
// are no rules to fill, but the factors and the network game are still updated.
void Client::OnGameData(const uint8_t* message, uint32_t length) {
    MsgServerGameData msg{};
    if (!NetMsg_Read(message, length, &msg)) return;
    const GameDataSetup& s = msg.setup;
    const float factors[3] = {s.handlingFactor, s.catchUpFactor, s.humanTimeComp};
    // The car numbers are counts, so kMaxCars itself is allowed, unlike for an index in IsCar. One
    // value out of range, such as 10 laps, drops the whole message.
    if (s.raceType > 13 || s.track > 11 || s.direction > 3 || s.numLaps > 9 || s.numCops > kMaxCars ||
        s.numNetRacers > kMaxCars || s.serverCarCount > kMaxCars || !IsFiniteBlock(factors, 3)) {
        Drop(message, length, "set-up out of range");
        return;
    }
    GameRules* rules = systemManager() ? gameRules() : nullptr;
    if (rules) {
        rules->SetDataNotify(kNumLaps, int(s.numLaps));
        rules->SetDataNotify(kRaceType, int(s.raceType));
        rules->SetData(kOppCarClass, int(s.oppCarClass));
        rules->SetData(3, int(s.setupField3));
        rules->SetData(kDirection, int(s.direction));
        rules->SetData(kTrack, int(s.track));
        // While the client is in LOADING, the rules take the new track but the track manager keeps
        // the one it has.
        if (m_state.load() != CLIENT_STATE_LOADING && trackManager()) trackManager()->SetCurrentTrack(int(s.track));
        rules->SetData(kNumRaces, int(s.numRaces));
        rules->SetData(kNight, int(s.night));
        rules->SetData(kWeather, int(s.weather));
        // Cops, traffic and computer-driven cars are switched off here whatever the host sent;
        // only the number of cops is taken from the message.
        rules->SetData(kCops, 0);
        rules->SetData(kTraffic, 0);
        rules->SetNumCops(int(s.numCops));
        gNumAICars = 0;
    }
    gCatchUpBase = ClampFactor(s.handlingFactor);
    gCatchUp = ClampFactor(s.catchUpFactor);
    gHumanTimeComp = ClampFactor(s.humanTimeComp);
    if (NetGame* game = CurrentNetGame()) {
        game->SetServerCarCount(s.serverCarCount);
        game->SetAllRemoteCarsDisabled(s.remotePhysicsOff);
        game->OnServerState(int16_t(msg.serverState));
        game->CommitState();
        game->SetGameName(msg.gameName);
    }
    // Only a client that is still joining moves on to LOADING. A set-up that arrives later, say
    // during a race, updates the values above without sending a racer back to loading.
    const int16_t state = m_state.load();
    if (state == CLIENT_STATE_JOINING || state == CLIENT_STATE_JOINED) m_state = CLIENT_STATE_LOADING;
}

// ---- players ------------------------------------------------------------------------------------

void Client::OnClientUpdate(const uint8_t* message, uint32_t length) {
    MsgServerClientUpdate msg{};
    if (!NetMsg_Read(message, length, &msg)) return;
    NetPlayerInfo& p = msg.player;
    if (!IsCarOrNone(p.carIndex)) {
        Drop(message, length, "car index out of range");
        return;
    }
    // A name from the network may fill its whole buffer without a terminator, so the last byte is
    // forced to zero before anything treats it as a string. p refers into msg, so this changes the
    // local copy that Add receives.
    p.name[NetPlayerInfo::kNameSize - 1] = 0;
    p.carSlot.mName[CarSlot::kNameSize - 1] = 0;
    if (NetGame* game = CurrentNetGame()) {
        // Removing and adding replaces the player's entry, or creates it for a new id. The list
        // stays locked across both steps, so that a thread that also takes the lock does not find
        // the player missing in between.
        NetListLocked locked(*game);
        game->Remove(&p.clientId);
        game->Add(&p, "listnode");
    }
    // m_carIndex mirrors the own player's entry; -1 stands for no car.
    if (p.clientId == m_clientId.load()) m_carIndex = p.carIndex;
}

void Client::OnClientRemove(const uint8_t* message, uint32_t length) {
    MsgServerClientRemove msg{};
    if (!NetMsg_Read(message, length, &msg)) return;
    NetGame* game = CurrentNetGame();
    NetPlayerInfo p{};
    // The entry is read before it is removed, because its car index and slot are still needed
    // below.
    if (game && game->Get(&msg.clientId, &p)) {
        const bool own = p.clientId == m_clientId.load();
        // HasCar is asked before carIndex is used as an index, since OnClientUpdate also accepts
        // players with -1.
        if (game->GetMode() > NETGAME_STATE_SETUP && p.HasCar()) {
            if (GameRules* rules = gameRules()) {
                // The slot is copied into the rules so that the car's data outlasts the player's
                // entry. Another player's car is marked remote; the own car keeps its flag.
                CarSlot slot = p.carSlot;
                slot.mName[CarSlot::kNameSize - 1] = 0;
                if (!own) slot.mRemote = 1;
                *rules->GetCarSlot(p.carIndex) = slot;
            }
            if (IsRacerOrObserverState(m_state.load())) MarkDisconnected(p.carIndex);
        }
        game->Remove(&msg.clientId);
    }
    // This holds even if the game has no entry for the player: being removed itself means that the
    // client is leaving.
    if (msg.clientId == m_clientId.load()) {
        m_carIndex = -1;
        m_state = CLIENT_STATE_LEAVING;
    }
}

void Client::OnRacerUpdate(ClientRecord* record, const uint8_t* message, uint32_t length) {
    MsgServerRacerUpdate msg{};
    if (!NetMsg_Read(message, length, &msg)) return;
    if (!IsCarOrNone(msg.carIndex) || msg.state > CLIENT_STATE_LEAVING) {
        Drop(message, length, "car index or state out of range");
        return;
    }
    msg.slot.mName[CarSlot::kNameSize - 1] = 0;
    NetGame* game = CurrentNetGame();
    // Every racer's update reaches the network game, except on the host's own part, which leaves
    // that to others. What follows the next test concerns the own player alone.
    if (!record->m_local && game) game->OnRacerUpdate(msg.clientId, msg.carIndex, int16_t(msg.state), msg.slot);
    if (msg.clientId != m_clientId.load()) return;
    m_state = int16_t(msg.state);
    const char* vehicle = nullptr;
    if (VehicleManager* vehicles = systemManager() ? vehicleManager() : nullptr)
        vehicle = vehicles->GetVehicleIdTable()->GetName(msg.slot.mVehicleId);
    {
        // Slot and vehicle name change under one lock, so a reader that takes it never sees the
        // name of one car with the slot of another. A vehicle id without a name leaves the name
        // empty.
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        m_carSlot = msg.slot;
        std::snprintf(m_carName, sizeof(m_carName), "%s", vehicle ? vehicle : "");
    }
    if (GameRules* rules = systemManager() ? gameRules() : nullptr) {
        // The slot says 1 for automatic, the set-up flag 0 for automatic.
        rules->SetData(kTransmission, msg.slot.mTransmission != 0 ? kSetupAutomatic : kSetupManual);
        rules->SetLocalCar(msg.carIndex, 0);
    }
    m_carChosen = 0;
    m_carIndex = msg.carIndex;
}

// The counters are totals that replace the stored ones, so receiving the same message twice
// changes nothing.
void Client::OnStats(const uint8_t* message, uint32_t length) {
    MsgServerStats msg{};
    if (!NetMsg_Read(message, length, &msg)) return;
    if (NetGame* game = CurrentNetGame())
        game->Change(msg.clientId, [&](NetPlayerInfo& p) {
            p.winsOther = msg.counters[0];
            p.racesOther = msg.counters[1];
            p.winsKnockout = msg.counters[2];
            p.racesKnockout = msg.counters[3];
        });
}

void Client::OnRequestName(const uint8_t* message, uint32_t length) {
    MsgClientRequestName msg{};
    if (!NetMsg_Read(message, length, &msg)) return;
    NetGame* game = CurrentNetGame();
    // A client that hosts the server skips the announcement and the list change and goes on to the
    // own-name test below.
    if (!IsHostingServer() && game) {
        char old[NetPlayerInfo::kNameSize] = {};
        // The old name has to be fetched before Change overwrites it. An id the game does not know
        // gives neither a line nor a change.
        if (game->GetPlayerName(msg.clientId, old)) {
            const std::string format = TextSys_GetNarrowString(TextIds::kTxtPlayerChangedTo);
            char line[160];
            // Without exactly two "%s" the text is not used as a format but placed between the
            // names as it stands. The names are passed as arguments in both branches, so a "%"
            // inside one is plain text.
            if (CountNameConversions(format) == 2)
                std::snprintf(line, sizeof(line), format.c_str(), old, msg.name);
            else
                std::snprintf(line, sizeof(line), "%s %s %s", old, format.c_str(), msg.name);
            game->AddMessageText(line, -1, false);
            game->Change(msg.clientId, [&](NetPlayerInfo& p) { p.SetName(msg.name); });
        }
    }
    if (msg.clientId == m_clientId.load()) SetPlayerName(msg.name);
}

void Client::OnFocus(const uint8_t* message, uint32_t length) {
    MsgFocus msg{};
    if (!NetMsg_Read(message, length, &msg)) return;
    if (NetGame* game = CurrentNetGame()) game->Change(msg.clientId, [&](NetPlayerInfo& p) { p.carFlag = msg.compartment; });
}

void Client::OnPingReply(const uint8_t* message, uint32_t length) {
    MsgPingReply msg{};
    if (!NetMsg_Read(message, length, &msg)) return;
    // The subtraction wraps as unsigned and is then read as signed, so it survives the clock's
    // overflow: a ping sent at 0xFFFFFFF0 and answered at 0x10 took 32 ms. A negative result
    // counts as 0, and 9999 is the most that is reported.
    const int64_t elapsed = int64_t(int32_t(Net::GetTime() - msg.clock));
    const uint32_t roundTrip = uint32_t(elapsed < 0 ? 0 : elapsed > 9999 ? 9999 : elapsed);
    MsgPingReport report{};
    report.clientId = m_clientId.load();
    report.roundTrip = roundTrip;
    const std::vector<uint8_t> bytes = NetMsg_Build(report);
    Send(bytes.data(), uint32_t(bytes.size()), NET_SEND_UDP);
    // The own entry is updated directly, without waiting for the server to send the report round.
    if (NetGame* game = CurrentNetGame()) game->Change(report.clientId, [&](NetPlayerInfo& p) { p.ping = int32_t(roundTrip); });
}

void Client::OnPingReport(const uint8_t* message, uint32_t length) {
    MsgPingReport msg{};
    if (!NetMsg_Read(message, length, &msg)) return;
    // The limit is applied while the value is still unsigned; cast first, a huge value would turn
    // negative and slip under it.
    const int32_t ping = int32_t(msg.roundTrip > 9999 ? 9999 : msg.roundTrip);
    if (NetGame* game = CurrentNetGame()) game->Change(msg.clientId, [&](NetPlayerInfo& p) { p.ping = ping; });
}

// ---- texts --------------------------------------------------------------------------------------

void Client::OnChat(const uint8_t* message, uint32_t length, bool wide) {
    NetGame* game = CurrentNetGame();
    if (!game) return;
    if (wide) {
        MsgServerChatWide msg{};
        // A wide line has no 140-byte limit; its length is judged by NetMsg_Read alone.
        if (NetMsg_Read(message, length, &msg)) game->AddMessage(msg.text, msg.sender, msg.whisper != 0);
        return;
    }
    // The chat box takes a line of at most 140 bytes; anything longer is ignored.
    if (length > MsgServerChat::kMaxLength) {
        Drop(message, length, "longer than a chat line");
        return;
    }
    MsgServerChat msg{};
    if (!NetMsg_Read(message, length, &msg)) return;
    // The first word of the host since the try began: a refusal says why in it.
    if (msg.sender == Server::kServerSender) {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // Only the first line is kept, as the buffer is empty just once per try. The precision
        // cuts the text to one byte less than the buffer.
        if (!m_hostLine[0]) std::snprintf(m_hostLine, sizeof m_hostLine, "%.*s", int(sizeof m_hostLine - 1), msg.text);
    }
    game->AddMessageText(msg.text, msg.sender, msg.whisper != 0);
}

// Shows one of the game's own texts, chosen by id, with at most one value filled in. The plain
// text is put in the line first and replaced only when the argument suits the text's conversion.
// "Lap %d" with argument 3 gives "Lap 3"; with a client as the argument it stays "Lap %d".
void Client::OnFormatMessage(const uint8_t* message, uint32_t length) {
    MsgServerFormatMsg msg{};
    if (!NetMsg_Read(message, length, &msg)) return;
    if (msg.textId == 0 || msg.textId >= kNumTexts) {
        Drop(message, length, "text id out of range");
        return;
    }
    const std::string text = TextSys_GetNarrowString(int(msg.textId));
    const char kind = FormatKind(text);
    char line[512];
    std::snprintf(line, sizeof(line), "%s", text.c_str());
    NetGame* game = CurrentNetGame();
    if (!game) return;
    if ((msg.flags & MsgServerFormatMsg::FLAG_ARGUMENT) && (msg.flags & MsgServerFormatMsg::FLAG_ARGUMENT_IS_CLIENT)) {
        char name[NetPlayerInfo::kNameSize] = {};
        // If the argument names a client the game does not know, nothing is shown at all.
        if (!game->GetPlayerName(int16_t(msg.argument), name)) return;
        if (kind == 's') std::snprintf(line, sizeof(line), text.c_str(), name);
    } else if (msg.flags & MsgServerFormatMsg::FLAG_ARGUMENT) {
        if (kind == 'd') std::snprintf(line, sizeof(line), text.c_str(), int(msg.argument));
    }
    if (line[0]) game->AddMessageText(line, msg.sender, false);
}

// ---- the race -----------------------------------------------------------------------------------

bool Client::IsRacerOrObserverState(int16_t state) {
    return state == CLIENT_STATE_RACER || state == CLIENT_STATE_OBSERVER;
}

// Marks the car in the running race and in the one kept for results. Either may be missing, and
// both may be the same object, which is then marked once. Each race is locked on its own, never
// both together.
void Client::MarkDisconnected(int car) {
    RaceManager* races = systemManager() ? raceManager() : nullptr;
    if (!races) return;
    Race* both[2] = {races->GetRace(), races->GetResultRace()};
    for (int i = 0; i < 2; ++i) {
        if (!both[i] || (i == 1 && both[1] == both[0])) continue;
        both[i]->Lock();
        both[i]->SetDisconnected(car, true);
        both[i]->Unlock();
    }
}

void Client::OnLapKnockout(const uint8_t* message, uint32_t length) {
    MsgServerLapKO msg{};
    if (!NetMsg_Read(message, length, &msg)) return;
    if (!IsCar(msg.carIndex)) {
        Drop(message, length, "car index out of range");
        return;
    }
    Race* race = CurrentRace();
    // Knockouts count only for a client that is racing or watching; in other states the message is
    // ignored without a log line.
    if (!IsRacerOrObserverState(m_state.load()) || !race) return;
    race->Lock();
    race->KnockOut(int(msg.carIndex));
    race->Unlock();
}

void Client::OnLapStats(const uint8_t* message, uint32_t length) {
    MsgLapCompletedStats msg{};
    if (!NetMsg_Read(message, length, &msg)) return;
    // lap is an index and must stay below GameRules_kMaxLaps, whereas the count in OnRaceResult
    // may equal it. The floats are tested because they go into the race and the car's statistics
    // as they are.
    if (!IsCar(msg.carIndex) || msg.lap >= GameRules_kMaxLaps || !std::isfinite(msg.raceTicks) ||
        !std::isfinite(msg.topSpeed) || !std::isfinite(msg.speed)) {
        Drop(message, length, "car, lap or value out of range");
        return;
    }
    Race* race = CurrentRace();
    if (!IsRacerOrObserverState(m_state.load()) || !race) return;
    race->Lock();
    race->LapCompleted(int(msg.carIndex), int(msg.lap), msg.raceTicks, -1.0f);
    race->Unlock();
    // The race is unlocked by now: its lock covers the lap entry, not the car's statistics. The
    // car itself may be missing, and the lap still counts.
    if (Car_tObj* car = CarAt(int(msg.carIndex))) {
        car->GetStats()->SetTopSpeed(msg.topSpeed);
        car->GetStats()->SetSpeed(msg.speed);
    }
}

// Takes the host's result for one car and spreads it to three places: the race, the computer
// driver if the car has one, and the car's statistics. Unlike the lap handlers it does not ask for
// the racer or observer state, only for a race.
void Client::OnRaceResult(const uint8_t* message, uint32_t length) {
    MsgServerRaceResultUpdate msg{};
    if (!NetMsg_Read(message, length, &msg)) return;
    if (!IsCar(msg.carIndex) || msg.lapsCompleted > GameRules_kMaxLaps || !std::isfinite(msg.topSpeed) ||
        !std::isfinite(msg.speed)) {
        Drop(message, length, "car index, laps or speed out of range");
        return;
    }
    Race* race = CurrentRace();
    if (!race) return;
    race->Lock();
    // The count is read before and after the report under the same lock, so the log line shows the
    // effect of this report and not of a lap completed in between.
    const int before = race->GetRaceResults(int(msg.carIndex))->GetLapsCompleted();
    race->TakeNetResult(int(msg.carIndex), msg.summary, int(msg.lapsCompleted));
    const int after = race->GetRaceResults(int(msg.carIndex))->GetLapsCompleted();
    race->Unlock();
    NetLog_Printf("race state of car %u: %u laps completed by the host's count, %d here, %d after the report, %s\n",
                  msg.carIndex, msg.lapsCompleted, before, after, msg.summary.stillRacing ? "still racing" : "not racing");
    AI::System* ai = systemManager() ? aiSystem() : nullptr;
    if (AI::RacerBase* driver = ai ? AI::System::findCarBase(ai, int(msg.carIndex)) : nullptr) {
        driver->SetNetResultValue(msg.lapsCompleted);
        driver->takeLapsCompleted(int(msg.lapsCompleted));
    }
    if (Car_tObj* car = CarAt(int(msg.carIndex))) {
        car->GetStats()->SetTopSpeed(msg.topSpeed);
        car->GetStats()->SetSpeed(msg.speed);
    }
}

void Client::OnAddDummyCar(const uint8_t* message, uint32_t length) {
    MsgServerAddDummyCar msg{};
    if (!NetMsg_Read(message, length, &msg)) return;
    if (!IsCar(msg.slotIndex)) {
        Drop(message, length, "car slot out of range");
        return;
    }
    // Whatever the server sent, the car is entered as remote and not human. The slot index was
    // checked above, as the entry is written straight through the returned reference or pointer.
    msg.slot.mRemote = 1;
    msg.slot.mHuman = 0;
    msg.slot.mName[CarSlot::kNameSize - 1] = 0;
    if (GameRules* rules = systemManager() ? gameRules() : nullptr) *rules->GetCarSlot(int(msg.slotIndex)) = msg.slot;
}

// Disables a car's body for the part of its ghost time that is left when the message arrives.
void Client::OnGhost(const uint8_t* message, uint32_t length) {
    MsgServerGhost msg{};
    if (!NetMsg_Read(message, length, &msg)) return;
    const SimClock& clock = SimClock::Get();
    // The host's tick plus the ghost time, minus this client's tick: sent at 1000 for 50 ticks and
    // handled at 1010, 40 remain. The sum is done in 64 bits so that a late message gives a
    // negative number, which is ignored below, instead of wrapping to a huge one.
    int64_t ticks = int64_t(msg.ticks) - int64_t(clock.GetRaceTicks()) + int64_t(msg.ghostTicks);
    if (ticks > kMaxGhostTicks) ticks = kMaxGhostTicks;
    if (ticks <= 0 || !clock.IsRaceStarted() || !IsCar(msg.carIndex)) return;
    Car_tObj* car = CarAt(msg.carIndex);
    Newton* body = car ? car->GetBody() : nullptr;
    // The time is only ever extended; a body already disabled for longer keeps its value.
    if (body && body->disabled < int32_t(ticks)) Newton::SetDisabledTicks(body, int32_t(ticks));
}

// ---- car states ---------------------------------------------------------------------------------

// A joined player whose car is denied leaves as the launcher expects; the host's own player
// stays, or its server and every client's game would end with it.
void Client::OnCarDenied(ClientRecord* record) {
    // A null record is treated like a joined player's and quits.
    if (record && record->m_local) {
        NetLog_Printf("car request denied\n");
        return;
    }
    QuitAfterFailure(nullptr);
}

void Client::OnCarData(const uint8_t* message, uint32_t length) {
    static_assert(std::is_trivially_copyable_v<CarParamRecord>, "the car parameter block is plain data");
    // The record is copied out of the block with memcpy, so it must be plain data and must not be
    // larger than the block.
    static_assert(sizeof(CarParamRecord) <= MsgServerCarData::kBlockSize, "car parameter block");
    MsgServerCarData msg;
    if (!NetMsg_Read(message, length, &msg)) return;
    CarParamRecord params;
    std::memcpy(static_cast<void*>(&params), msg.block, sizeof(params));
    const CarDerivedParams& d = params.derived;
    // The derived parameters are walked as an array of floats. A field of another type added to
    // CarDerivedParams would be tested as if it were a float.
    if (!IsFiniteBlock(reinterpret_cast<const float*>(&d), sizeof(d) / sizeof(float)) ||
        !IsFiniteBlock(&params.bodyFrame.matrices[0][0], sizeof(params.bodyFrame.matrices) / sizeof(float))) {
        Drop(message, length, "car parameters not finite");
        return;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // The raw block is stored, not the unpacked record, which served only for the check.
        std::memcpy(m_carParameters, msg.block, sizeof(m_carParameters));
    }
    // Set last, after the block is stored. A rejected message leaves both the earlier block and
    // this flag alone.
    m_carDataReceived = 1;
}

// The common end of all the car-state paths: plain, block and quantised. It gets no length, so the
// buffer must hold a full MsgSpam or MsgDistantSpam; byte 1 is the car index.
void Client::ToIntake(const uint8_t* message, bool distant) {
    if (!IsCar(message[1])) return;
    // A sink, when set, takes the state in place of the game, not in addition to it.
    if (m_carStateSink) {
        m_carStateSink(message, distant);
        return;
    }
    NetGame* game = CurrentNetGame();
    if (!game) return;
    if (distant) {
        MsgDistantSpam spam{};
        if (NetMsg_Read(message, MsgDistantSpam::kSize, &spam)) game->OnDistantCarState(spam);
    } else {
        MsgSpam spam{};
        if (NetMsg_Read(message, MsgSpam::kSize, &spam)) game->OnCarState(spam);
    }
}

// A record without a state (time 0) is this client's own car or a car the server has no state of.
void Client::OnSpamBlock(const uint8_t* message, uint32_t length) {
    // The block has no header: records start at byte 0, so the message's kind is also the first
    // byte of the first record. An incomplete record at the end is left out; two and a half
    // records give two states.
    for (uint32_t at = 0; at + MsgSpam::kSize <= length; at += MsgSpam::kSize) {
        uint8_t spam[MsgSpam::kSize];
        std::memcpy(spam, message + at, sizeof(spam));
        if (BYTES_get32(spam + 4) == 0) continue;
        // The first byte is set to the kind of a single state, since ToIntake reads the record as
        // a message of its own.
        spam[0] = MSG_SPAM;
        ToIntake(spam, false);
    }
}

// Unpacks a quantised state and writes it out again as a plain message, so that ToIntake and a
// sink deal with one format only. The two stream readers are made on first use and kept for later
// messages. A message that cannot be read ends here.
void Client::OnQuantisedSpam(const uint8_t* message, uint32_t length, bool distant) {
    if (distant) {
        if (!m_distantSpamIn) m_distantSpamIn = new ServerSmallSpamBitStream();
        MsgDistantSpam spam{};
        if (!m_distantSpamIn->Read(message, length, &spam)) return;
        // Cleared first so that bytes NetMsg_Write might not fill hold zero and nothing of the
        // previous state.
        std::memset(m_distantSpamBuffer, 0, sizeof(m_distantSpamBuffer));
        NetMsg_Write(spam, m_distantSpamBuffer, sizeof(m_distantSpamBuffer));
        ToIntake(m_distantSpamBuffer, true);
        return;
    }
    if (!m_spamIn) m_spamIn = new ServerSpamBitStream();
    MsgSpam spam{};
    if (!m_spamIn->Read(message, length, &spam)) return;
    std::memset(m_spamBuffer, 0, sizeof(m_spamBuffer));
    NetMsg_Write(spam, m_spamBuffer, sizeof(m_spamBuffer));
    ToIntake(m_spamBuffer, false);
}

void Client::OnServerDisconnect(ClientRecord* record, const uint8_t* message, uint32_t length) {
    MsgServerDisconnect msg{};
    if (!NetMsg_Read(message, length, &msg)) return;
    // The reason is stored before the state changes, so that code that acts on BOOTED finds the
    // reason already there. The connection is closed last.
    m_disconnectReason = msg.reason;
    m_state = CLIENT_STATE_BOOTED;
    Network::CloseConnection(record);
}
