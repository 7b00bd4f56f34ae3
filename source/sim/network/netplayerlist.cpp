/*
 * Holds the players of a network game as plain records and supplies the operations that run over
 * them. A list walk hands each record to a visitor, a lookup hands it to a matcher together with a
 * key, and both get untyped pointers that are cast back here. Visits return 1 even when they skip
 * a record, so results come back through the context pointer or as changes to the record, the game
 * rules or the local client. Messages to a player go through the server's record of the connection
 * that player came on. Kicking is split in two: the walk collects connections and Run drops them
 * later.
 */
#include "source/sim/network/netplayerlist.h"

#include <algorithm>
#include <cstring>

#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/sim/network/client.h"
#include "source/sim/network/clientlist.h"
#include "source/sim/network/carbitstream.h"
#include "source/sim/network/messages.h"
#include "source/sim/network/netdiagnostics.h"
#include "source/sim/network/netmessage.h"
#include "source/sim/network/netprefs.h"
#include "source/sim/network/netsystems.h"
#include "source/sim/network/server.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/utilities/system_init/systemmanager.h"

// One shared instance of each. What belongs to a single walk is passed as its context, and the
// type behind that pointer is fixed by the visitor: an int for CountRacers and RelayCarState, a
// CheckProgressContext for CheckProgress, a ClientRecord for SendStats. KickConnection is the one
// here that keeps data between calls, under its own lock.
ApplyCarSlot gApplyCarSlot;
ReleaseCar gReleaseCar;
SetRemoteCarsAutomatic gSetRemoteCarsAutomatic;
CountRacers gCountRacers;
CheckProgress gCheckProgress;
DumpPlayer gDumpPlayer;
SendCarData gSendCarData;
RelayCarState gRelayCarState;
ClearToLoading gClearToLoading;
SendStats gSendStats;
KickConnection gKickConnection;
MatchName gMatchName;
MatchCarIndex gMatchCarIndex;
MatchConnection gMatchConnection;

namespace {

// The cast is valid only because the list is configured with records of the size of NetPlayerInfo;
// the second overload keeps a matcher's record const.
NetPlayerInfo& PlayerOf(void* record) { return *static_cast<NetPlayerInfo*>(record); }
const NetPlayerInfo& PlayerOf(const void* record) { return *static_cast<const NetPlayerInfo*>(record); }

bool IsRacerWithCar(const NetPlayerInfo& p) { return p.state == CLIENT_STATE_RACER && p.HasCar(); }

// The game rules' slot goes back to an unused one; the player keeps no car.
void FreeCar(NetPlayerInfo& p) {
    // Without a car the index must not be used to reach a slot, so the rules are left alone and
    // only the index is set to -1.
    if (!p.HasCar()) {
        p.carIndex = -1;
        return;
    }
    // The rules' slot is cleared while carIndex still names it. Without a system manager or rules
    // the player's own part is released all the same.
    if (GameRules* rules = systemManager() ? gameRules() : nullptr) {
        if (CarSlot* slot = rules->GetCarSlot(p.carIndex)) *slot = CarSlot::Zeroed();
    }
    p.carSlot = CarSlot::Zeroed();
    p.carFlag = 0;
    p.carIndex = -1;
}

// The server's record of the client a player came on.
bool ConnectionOf(const NetPlayerInfo& p, ClientRecord* out) {
    // Without a server this returns false and leaves out unwritten, so callers must check the
    // result before they send.
    Server* clients = systemManager() ? server() : nullptr;
    if (!clients) return false;
    ClientRecord key;
    // Only the id is filled in for the lookup; the rest of the key is zero instead of whatever was
    // on the stack.
    std::memset(&key, 0, sizeof(key));
    key.m_id = p.connectionId;
    return clients->Get(&key, out);
}

template <class T>
void SendTo(ClientRecord* record, const T& msg, uint32_t options) {
    uint8_t bytes[NET_MAX_BITSTREAM_MESSAGE_SIZE * 4];
    // A length of 0 means there is nothing to send, and the message is dropped without a report to
    // the caller.
    const uint32_t length = NetMsg_Write(msg, bytes, sizeof(bytes));
    if (length) Network::SendMessage(record, bytes, length, options);
}

}  // namespace

// ---- the record -----------------------------------------------------------------------------

NetPlayerInfo NetPlayerInfo::Joined(int16_t clientId, const char* name, int16_t connectionId) {
    NetPlayerInfo p{};
    p.carSlot = CarSlot::Zeroed();
    p.clientId = clientId;
    p.connectionId = connectionId;
    p.SetName(name);
    // 0 is a valid car index, so the zeroed record needs -1 to say that the player has no car yet.
    p.carIndex = -1;
    p.state = CLIENT_STATE_LOADING;
    return p;
}

// Copies at most kNameSize - 1 characters into a cleared field, so the last byte stays 0: a name
// of kNameSize characters loses its last one. Null gives an empty name.
void NetPlayerInfo::SetName(const char* text) {
    std::memset(name, 0, sizeof(name));
    std::strncpy(name, text ? text : "", kNameSize - 1);
}

// ---- the list -------------------------------------------------------------------------------

NetPlayerList::NetPlayerList() {
    NetListConfig config = {sizeof(NetPlayerInfo), 0, 1, 1};
    SetConfig(&config);
}

// The key must point to an int16_t holding a client id. MatchConnection takes the same type but
// compares the connection, so mixing up the two compiles and finds the wrong player.
int NetPlayerList::Match(const void* key, const void* record) {
    return *static_cast<const int16_t*>(key) == PlayerOf(record).clientId ? 1 : 0;
}

// Walking the list with itself as visitor sends the client in context one update for each player.
// The context must be a valid ClientRecord.
int NetPlayerList::Visit(void* record, int, int, void* context) {
    MsgServerClientUpdate msg{};
    msg.player = PlayerOf(record);
    SendTo(static_cast<ClientRecord*>(context), msg, NET_SEND_TCP);
    return 1;
}

NetListMatcher* NetPlayerList::GetConnectionMatcher() { return &gMatchConnection; }

// ---- visitors -------------------------------------------------------------------------------

int ApplyCarSlot::Visit(void* record, int, int, void*) {
    NetPlayerInfo& p = PlayerOf(record);
    GameRules* rules = systemManager() ? gameRules() : nullptr;
    if (!IsRacerWithCar(p) || !rules) return 1;
    Client* own = ActiveClient();
    // Only the car of this machine's own client counts as local. Where no client is active, every
    // car is remote.
    p.carSlot.mRemote = own && own->GetCarIndex() == p.carIndex ? 0 : 1;
    // The last byte is forced to 0 so that a name filling its whole array still ends when the
    // rules read it.
    p.carSlot.mName[CarSlot::kNameSize - 1] = 0;
    *rules->GetCarSlot(p.carIndex) = p.carSlot;
    // Adds to the count that is already there, so a second walk without a reset in between counts
    // the same cars twice.
    rules->SetNumCars(rules->GetNumCars() + 1);
    return 1;
}

int ReleaseCar::Visit(void* record, int, int, void*) {
    NetPlayerInfo& p = PlayerOf(record);
    FreeCar(p);
    // The car is released whatever the state, but only a racer becomes an observer; a loading
    // player goes on loading.
    if (p.state != CLIENT_STATE_RACER) return 1;
    p.state = CLIENT_STATE_OBSERVER;
    Client* own = ActiveClient();
    // The local client keeps its own copy of state and car, which has to change together with its
    // record in the list.
    if (own && own->GetClientId() == p.clientId) {
        own->SetState(CLIENT_STATE_OBSERVER);
        own->ClearCar();
    }
    return 1;
}

int SetRemoteCarsAutomatic::Visit(void* record, int, int, void*) {
    const NetPlayerInfo& p = PlayerOf(record);
    // mRemote is read from the player's record, where ApplyCarSlot sets it, so this walk belongs
    // after that one.
    if (!IsRacerWithCar(p) || !p.carSlot.mRemote) return 1;
    if (Car_tObj* car = CarAt(p.carIndex)) car->SetAutomatic(true);
    return 1;
}

int CountRacers::Visit(void* record, int, int, void* context) {
    // Counts racers without a car as well, and adds to the caller's number, which has to start at
    // 0.
    if (PlayerOf(record).state == CLIENT_STATE_RACER) ++*static_cast<int*>(context);
    return 1;
}

int CheckProgress::Visit(void* record, int, int, void* context) {
    auto* check = static_cast<CheckProgressContext*>(context);
    const NetPlayerInfo& p = PlayerOf(record);
    if (check->racersOnly && p.state != CLIENT_STATE_RACER) return 1;
    // The result is only ever turned to false, so the caller sets it to true first. With the value
    // 3, game states 3, 3 and 2 give false; a list with nobody to check leaves it true.
    if (p.gameState != check->value) check->result = false;
    return 1;
}

int DumpPlayer::Visit(void* record, int, int, void*) {
    NetDiagnostics::DrawPlayerRow(&PlayerOf(record));
    return 1;
}

// The block travels as the car holds it: as much of the car's handling record as the message carries.
int SendCarData::Visit(void* record, int, int, void*) {
    const NetPlayerInfo& p = PlayerOf(record);
    Car_tObj* car = IsRacerWithCar(p) ? CarAt(p.carIndex) : nullptr;
    ClientRecord to;
    if (!car || !ConnectionOf(p, &to)) return 1;
    static MsgServerCarData msg;  // 1.5 KB: the server's service thread is the only sender
    // The message is static and still holds the previous player's block; clearing it keeps old
    // bytes out of the tail when the specs are shorter than the block.
    std::memset(msg.block, 0, sizeof(msg.block));
    std::memcpy(msg.block, &car->GetSpecs(), std::min(sizeof(msg.block), sizeof(CCarSpecs)));
    SendTo(&to, msg, NET_SEND_TCP);
    return 1;
}

// Loading players get the car's current state so their view has something to show.
int RelayCarState::Visit(void* record, int, int, void* context) {
    const NetPlayerInfo& p = PlayerOf(record);
    const int index = context ? *static_cast<const int*>(context) : -1;
    Car_tObj* car = CarAt(index);
    ClientRecord to;
    // The record is the receiver here, not the driver of the car: the car comes from context, and
    // a null context gives index -1.
    if (p.state != CLIENT_STATE_LOADING || !car || !ConnectionOf(p, &to)) return 1;
    const CarNetState& state = car->GetNetQueue().GetCurrentState();
    // A car that has no state yet is skipped, as there is nothing to show of it.
    if (state.time == CarNetStateQueue::kNoTime) return 1;
    MsgSpam msg{};
    msg.carIndex = uint8_t(index);
    msg.clientId = p.clientId;
    msg.state = PackCarState(state);
    // The same message in a packed form. If packing fails nothing is sent, and there is no
    // fall-back to the plain form below.
    if (NetPrefs::UseSpamQuant()) {
        ServerSpamBitStream stream;
        stream.Write(msg);
        if (!stream.HasFailed())
            Network::SendMessage(&to, stream.GetBuffer(), uint32_t(stream.GetNumBytes()), NET_SEND_UDP);
        return 1;
    }
    SendTo(&to, msg, NET_SEND_UDP);
    return 1;
}

// Unlike ReleaseCar, this moves every player to loading whatever the state was, and leaves the
// local client's own state alone.
int ClearToLoading::Visit(void* record, int, int, void*) {
    NetPlayerInfo& p = PlayerOf(record);
    FreeCar(p);
    p.state = CLIENT_STATE_LOADING;
    return 1;
}

int SendStats::Visit(void* record, int, int, void* context) {
    NetPlayerInfo& p = PlayerOf(record);
    RaceManager* races = systemManager() ? raceManager() : nullptr;
    Race* race = races ? races->GetResultRace() : nullptr;
    if (!IsRacerWithCar(p) || !race) return 1;
    // Places count from 0, so 0 is the winner; the bool then adds 1 or 0 to the wins. The counters
    // are raised in the visit itself, so each walk counts the race once more.
    const bool won = race->GetFinalPlace(p.carIndex) == 0;
    if (race->GetRaceType() == 1) {
        ++p.racesKnockout;
        p.winsKnockout += won;
    } else {
        ++p.racesOther;
        p.winsOther += won;
    }
    MsgServerStats msg{};
    msg.clientId = p.clientId;
    msg.counters[0] = p.winsOther;
    msg.counters[1] = p.racesOther;
    msg.counters[2] = p.winsKnockout;
    msg.counters[3] = p.racesKnockout;
    SendTo(static_cast<ClientRecord*>(context), msg, NET_SEND_TCP);
    return 1;
}

// Removing players inside the walk would free the node the walk stands on: the connection is
// noted here and dropped by Run once the walk is over.
int KickConnection::Visit(void* record, int, int, void*) {
    std::lock_guard<std::mutex> lock(m_lock);
    const int16_t id = PlayerOf(record).connectionId;
    // Several players can share a connection; it is noted once.
    if (std::find(m_pending.begin(), m_pending.end(), id) == m_pending.end()) m_pending.push_back(id);
    return 1;
}

void KickConnection::Run() {
    std::vector<int16_t> pending;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The ids are taken out under the lock and handled without it. The mutex is not recursive,
        // so a visit made while players are being removed would otherwise block on it.
        pending.swap(m_pending);
    }
    for (int16_t id : pending) {
        ClientRecord to;
        std::memset(&to, 0, sizeof(to));
        NetPlayerInfo p;
        p.connectionId = id;
        // The connection's record is fetched before the removal, while the server can still be
        // expected to know it; it is needed afterwards to say goodbye and close.
        const bool known = ConnectionOf(p, &to);
        Server* host = systemManager() ? server() : nullptr;
        // The ids have already left m_pending, so without a server they are dropped and not tried
        // again.
        if (!host) continue;
        // Repeats until the server finds no further player on this connection.
        while (host->RemovePlayer(id)) {
        }
        if (!known) continue;
        // The notice has to go out before the connection it travels on is closed.
        host->SendDisconnect(&to, Server::kDisconnectShutdown);
        Network::CloseConnection(&to);
    }
}

// ---- matchers -------------------------------------------------------------------------------

int MatchName::Match(const void* key, const void* record) {
    // The comparison is exact in case and covers the whole field, so a name that SetName has
    // shortened does not match its full form. A null key matches nobody.
    const NetPlayerInfo& p = PlayerOf(record);
    return key && std::strncmp(static_cast<const char*>(key), p.name, NetPlayerInfo::kNameSize) == 0 ? 1 : 0;
}

int MatchCarIndex::Match(const void* key, const void* record) {
    // A key of -1 finds a player without a car.
    return *static_cast<const int16_t*>(key) == PlayerOf(record).carIndex ? 1 : 0;
}

int MatchConnection::Match(const void* key, const void* record) {
    return *static_cast<const int16_t*>(key) == PlayerOf(record).connectionId ? 1 : 0;
}
