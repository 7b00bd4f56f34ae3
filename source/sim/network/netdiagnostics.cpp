#include "source/sim/network/netdiagnostics.h"

#include <mutex>

#include "source/sim/network/netlog.h"
#include "source/sim/network/netplayerlist.h"

namespace {

struct Counters {
    NetDiagnostics::Counter combined, udp, tcp;
    NetDiagnostics::Counter sent[NetDiagnostics::kNumIds];
    NetDiagnostics::Counter received[NetDiagnostics::kNumIds];
};

// Both threads count: the service thread what arrives, any sender what leaves.
std::mutex gLock;
Counters gCounters;

void Add(NetDiagnostics::Counter& c, uint32_t bytes) {
    ++c.packets;
    c.bytes += bytes;
}

void Count(NetDiagnostics::Counter* perId, uint8_t id, uint32_t bytes, uint32_t options) {
    std::lock_guard<std::mutex> lock(gLock);
    Add(gCounters.combined, bytes);
    Add((options & 4) ? gCounters.udp : gCounters.tcp, bytes);
    Add(perId[id], bytes);
}

}  // namespace

void NetDiagnostics::Reset() {
    std::lock_guard<std::mutex> lock(gLock);
    gCounters = Counters{};
}

void NetDiagnostics::CountSent(uint8_t id, uint32_t bytes, uint32_t options) { Count(gCounters.sent, id, bytes, options); }

void NetDiagnostics::CountReceived(uint8_t id, uint32_t bytes, uint32_t options) {
    Count(gCounters.received, id, bytes, options);
}

void NetDiagnostics::DrawPlayerRow(const NetPlayerInfo* p) {
    if (!p) return;
    NetLog_Printf("%-23s %4d %4d %3d %d\n", p->name, p->clientId, p->connectionId, p->carIndex, p->state);
}

NetDiagnostics::Counter NetDiagnostics::GetSent(uint8_t id) {
    std::lock_guard<std::mutex> lock(gLock);
    return gCounters.sent[id];
}

NetDiagnostics::Counter NetDiagnostics::GetReceived(uint8_t id) {
    std::lock_guard<std::mutex> lock(gLock);
    return gCounters.received[id];
}

NetDiagnostics::Counter NetDiagnostics::GetCombined() {
    std::lock_guard<std::mutex> lock(gLock);
    return gCounters.combined;
}
