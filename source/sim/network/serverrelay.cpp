// The server's car-state relay: the latest state of every car index, the remote cars placed in
// the server's own race, and one block of the first eight cars' states to every client on each
// of the server's own steps while the cars race (a dedicated host has no car of its own).
#include <cmath>
#include <cstring>

#include "cmn/tarn/bytes.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/network/carbitstream.h"
#include "source/sim/network/messages.h"
#include "source/sim/network/net.h"
#include "source/sim/network/netcarstate.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/netlog.h"
#include "source/sim/network/netmessage.h"
#include "source/sim/network/netsystems.h"
#include "source/sim/network/server.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

enum { kStateAt = 4, kFlagsAt = kStateAt + 34, kCompartmentMask = 0x3F };

int32_t CompartmentOf(const uint8_t* spam) {
    return int32_t((BYTES_get16(spam + kFlagsAt) >> CARSTATE_COMPARTMENT_SHIFT) & kCompartmentMask);
}

// A state with a value that is not a number, or a position outside the quantisers' world, is
// not a car's state: it is neither placed nor relayed (null: a car's). Velocities beyond their
// quantisers' range are a car's (a spin, a crash) and are carried as they are.
const char* Implausible(const PackedCarState& state) {
    float values[CARSTATE_NUM_VALUES];
    PackedCarState_GetValues(state, values);
    for (int i = 0; i < CARSTATE_NUM_VALUES; ++i) {
        if (!std::isfinite(values[i])) return "a value that is not a number";
        if (i >= 3 || !CarBitStream::AreQuantizersInitialized()) continue;
        const QuantizedFloat& q = CarBitStream::GetQuantizer(i);
        if (values[i] < q.GetMinFloat() || values[i] > q.GetMaxFloat()) return "a position outside the world";
    }
    return nullptr;
}

// The remote car follows the states its queue gets; the positioner takes them on the main
// thread. They go through the network game's intake, whose gate keeps them out of cars the main
// thread is making or releasing.
void PlaceCar(NetGame* net, int car, const uint8_t* record) {
    MsgSpam spam{};
    spam.carIndex = uint8_t(car);
    spam.state = PackedCarState_Read(record + kStateAt);
    net->OnCarState(spam);
}

void PlaceCarFar(NetGame* net, int car, const uint8_t* small) {
    MsgDistantSpam spam{};
    spam.carIndex = uint8_t(car);
    spam.state = DistantCarState_Read(small + 4);
    net->OnDistantCarState(spam);
}

}  // namespace

bool Server::GetLocalClientRecord(ClientRecord* out) {
    for (int i = 0;; ++i) {
        ClientRecord record;
        if (!GetAt(nullptr, i, NETLIST_HEAD_FIRST, &record)) return false;
        if (!record.m_local) continue;
        if (out) *out = record;
        return true;
    }
}

bool Server::GetRelayEntry(int car, RelayEntry* out) const {
    if (car < 0 || car >= kRelayCars || !out) return false;
    std::lock_guard<std::mutex> lock(m_relayLock);
    *out = m_relay[car];
    return true;
}

void Server::FillRelayEntry(int car, const uint8_t* spam, uint8_t smallKind, int16_t source, int32_t compartment) {
    if (car < 0 || car >= kRelayCars) return;
    RelayEntry entry{};
    entry.record[0] = MSG_SPAM_BLOCK;
    entry.record[1] = uint8_t(car);
    std::memcpy(entry.record + kStateAt, spam + kStateAt, PackedCarState::kSize);
    if (m_settings.gameDataValue != 0)
        BYTES_put16(entry.record + kFlagsAt, uint16_t(BYTES_get16(entry.record + kFlagsAt) | CARSTATE_FLAG_DISABLED));
    entry.length = kRelayRecordSize;
    const PackedCarState state = PackedCarState_Read(entry.record + kStateAt);
    float values[CARSTATE_NUM_VALUES];
    PackedCarState_GetValues(state, values);
    DistantCarState far{};
    far.time = state.time;
    for (int i = 0; i < 3; ++i) far.position[i] = values[i];
    entry.small[0] = smallKind;
    entry.small[1] = uint8_t(car);
    DistantCarState_Write(far, entry.small + 4);
    entry.smallLength = kSmallRecordSize;
    entry.source = source;
    entry.compartment = compartment;
    std::lock_guard<std::mutex> lock(m_relayLock);
    m_relay[car] = entry;
}

void Server::OnCarState(ClientRecord* from, const uint8_t* spam) {
    SSASSERT_EXPR(from != nullptr, "from != NULL", "server");
    SSASSERT_EXPR(spam != nullptr, "spam != NULL", "server");
    NetGame* net = CurrentNetGame();
    if (!from || !spam || !net) return;
    // The car of the message: the player must be one of the sender's.
    const int16_t playerId = int16_t(BYTES_get16(spam + 2));
    NetPlayerInfo player;
    if (!net->Get(&playerId, &player) || player.connectionId != from->m_id) return;
    const int car = player.carIndex;
    if (car < 0 || car >= kRelayCars) return;
    if (const char* why = Implausible(PackedCarState_Read(spam + kStateAt))) {
        Drop(from, spam, MsgSpam::kSize, why);
        return;
    }
    FillRelayEntry(car, spam, MSG_SPAM_BLOCK, from->m_id, CompartmentOf(spam));
    // The host's own car is driven here.
    if (from->m_local) return;
    RelayEntry entry;
    GetRelayEntry(car, &entry);
    if (IsDedicated())
        PlaceCarFar(net, car, entry.small);
    else
        PlaceCar(net, car, entry.record);
}

bool Server::DrivesComputerCars() const { return gNumAICars > 0; }

bool Server::IsComputerCar(int car) const {
    const int first = GetFirstAISlot();
    return car >= first && car < first + gNumAICars && car < kRelayCars;
}

// The AI cars this machine drives: their states from their bodies. Their source is the host's
// own player, or, on a dedicated host, the server itself, whose id no client has: every client
// gets them.
void Server::RefreshAICars() {
    ClientRecord local;
    const int16_t source = GetLocalClientRecord(&local) ? local.m_id : int16_t(kServerSender);
    AI::System* ai = systemManager() ? aiSystem() : nullptr;
    const int first = GetFirstAISlot();
    for (int i = 0; i < gNumAICars; ++i) {
        const int car = first + i;
        // Only the table's entries; a larger AI count has no relay record.
        if (car < 0 || car >= kRelayCars) break;
        Car_tObj* object = CarAt(car);
        Newton* body = object ? object->GetBody() : nullptr;
        if (!body || !ai || !AI::System::findCarBase(ai, car)) continue;
        CarNetState state{};
        state.time = uint32_t(SimClock::Get().GetRaceTicks());
        std::memcpy(state.position, Newton::Getposition(body), sizeof state.position);
        std::memcpy(state.orientation, Newton::GetOrientationMatrix(body), sizeof state.orientation);
        std::memcpy(state.velocity, body->linearVel, sizeof state.velocity);
        std::memcpy(state.angularVelocity, body->angularVel, sizeof state.angularVelocity);
        if (Newton::IsDisabled(body)) state.flags |= CARSTATE_FLAG_DISABLED | CARSTATE_FLAG_DISABLED_UNFINISHED;
        MsgSpam spam{};
        spam.carIndex = uint8_t(car);
        spam.state = PackCarState(state);
        const std::vector<uint8_t> bytes = NetMsg_Build(spam);
        FillRelayEntry(car, bytes.data(), MSG_DISTANT_SPAM, source, 0);
    }
}

void Server::RelayCarStates() {
    RefreshAICars();
    CountRelaySend();
    RelayEntry entries[kRelayBlockCars];
    {
        std::lock_guard<std::mutex> lock(m_relayLock);
        for (int i = 0; i < kRelayBlockCars; ++i) entries[i] = m_relay[i];
    }
    ForEachHeldRecord(*this, [&](ClientRecord& record) { SendRelayBlock(&record, entries); });
}

void Server::CountRelaySend() {
    ++m_relaySends;
    const uint32_t now = Net::GetTime();
    if (!m_relayTimed) {
        m_relayTimed = true;
        m_relaySecondStart = now;
    }
    if (now - m_relaySecondStart < 1000) return;
    NetLog_Printf("%d: server sends ai cars this often %d fps\n", int(++m_relayLines), int(m_relaySends));
    m_relaySends = 0;
    m_relaySecondStart = now;
}

void Server::SendRelayBlock(ClientRecord* record, const RelayEntry* entries) {
    if (!record || !entries || !record->m_active || record->m_local) return;
    NetGame* net = CurrentNetGame();
    NetPlayerInfo player;
    const int16_t key = record->m_id;
    if (!net || !net->Get(&key, &player, net->GetConnectionMatcher())) return;
    // A client's own cars stay out of its block: it drives them itself. Their records, and those
    // of cars without a state, keep their kind and car index with no state (time 0), so the block
    // always starts with its kind, also for the client of car 0.
    uint8_t block[kRelayBlockCars * kRelayRecordSize] = {};
    for (int i = 0; i < kRelayBlockCars; ++i) {
        uint8_t* out = block + i * kRelayRecordSize;
        if (entries[i].length != 0 && entries[i].source != record->m_id) {
            std::memcpy(out, entries[i].record, kRelayRecordSize);
            continue;
        }
        out[0] = MSG_SPAM_BLOCK;
        out[1] = uint8_t(i);
    }
    SendToClient(record, block, sizeof block, SEND_REMOTE_ONLY);
}

void Server::OnQuantizedCarState(ClientRecord* from, const uint8_t* message, uint32_t length) {
    // Decoded into one buffer, which only the service thread uses, then handled as MSG_SPAM.
    ClientSpamBitStream stream;
    MsgSpam spam{};
    if (length > NET_MAX_BITSTREAM_MESSAGE_SIZE || !stream.Read(message, length, &spam)) {
        Drop(from, message, length, length > NET_MAX_BITSTREAM_MESSAGE_SIZE ? NETMSG_LONG : NETMSG_SHORT);
        return;
    }
    if (!NetMsg_Write(spam, m_decodedSpam, sizeof m_decodedSpam)) return;
    ProcessMessage(from, m_decodedSpam, MsgSpam::kSize);
}
