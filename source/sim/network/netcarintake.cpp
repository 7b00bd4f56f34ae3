// The network game's intake of remote car states. The handlers run on the network thread: they
// never wait for the main thread, so a state that cannot be filed at once is dropped.
#include "source/sim/network/netgame.h"

#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/sim/network/messages.h"
#include "source/sim/network/netsystems.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

// A clock counting down to its start counts as a race clock at its first tick: the states of
// the grid lie near it.
uint32_t RaceTicks() {
    const SimClock& clock = SimClock::Get();
    const int32_t ticks = clock.GetRaceTicks();
    if (ticks > 0) return uint32_t(ticks);
    return clock.HasMark() ? 1u : 0u;
}

}  // namespace

// The gate opens again without ReleaseGate's note: the call trace belongs to the main thread.
void NetGame::OnCarState(const MsgSpam& msg) {
    if (!IsRaceStarted() || !IsAcceptingCarStates() || msg.carIndex >= kCarIndex_Max || !TryGate()) return;
    if (Car_tObj* car = CarAt(msg.carIndex)) car->GetNetQueue().PushState(msg.state, IsAwaitingRaceClock() ? 0 : RaceTicks());
    SIGNAL_set(&m_carStateGate);
}

void NetGame::OnDistantCarState(const MsgDistantSpam& msg) {
    if (!IsRaceStarted() || !IsAcceptingCarStates() || msg.carIndex >= kCarIndex_Max || !TryGate()) return;
    if (Car_tObj* car = CarAt(msg.carIndex)) car->GetNetQueue().PushPosition(msg.state.time, msg.state.position,
                                                                  IsAwaitingRaceClock() ? 0 : RaceTicks());
    SIGNAL_set(&m_carStateGate);
}

int NetGame::CheckCarStateSender(const MsgSpam& msg, int16_t connectionId, uint32_t* compartment) {
    NetPlayerInfo p;
    int16_t clientId = msg.clientId;
    if (!Get(&clientId, &p) || p.connectionId != connectionId) return -1;
    if (compartment) *compartment = (msg.state.flags >> CARSTATE_COMPARTMENT_SHIFT) & 0x3F;
    return p.carIndex;
}
