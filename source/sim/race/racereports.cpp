// What the AI, the cop dispatcher and the network tell the race while it runs: drivers, laps,
// arrests, escapes, pursuits and disconnects; how a car leaves the race and where it runs.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "source/game_objects/ai/airacerbase.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/track/trackmanager.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/server.h"
#include "source/sim/race/race.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/math/mathkrv.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

enum { kLapLimit = 99, kNetLapCut = 100, kRaceTypeKnockOut = 1, kLeaveRace = 2147483647 };

AI::RacerBase* CarBaseOf(int car) { return AI::System::findCarBase(aiSystem(), car); }

// A name into a car slot's 26-byte field, always terminated.
void CopyName(char* field, const char* name) { std::snprintf(field, CarSlot::kNameSize, "%s", name ? name : ""); }

}  // namespace

const char* Race::GetDriverName(int car) {
    RaceResults* r = GetRaceResults(car);
    const char* name = r ? r->m_name.GetAnsi() : nullptr;
    return name ? name : "";
}

const char* Race::GetCarName(int car) {
    GameRules* rules = gameRules();
    const CarSlot* slot = rules ? rules->GetCarSlot(car) : nullptr;
    VehicleManager* vehicles = vehicleManager();
    const char* name = slot && vehicles ? vehicles->GetVehicleIdTable()->GetName(slot->mVehicleId) : nullptr;
    return name ? name : "";
}

void Race::RegisterDriver(int car, int driverType, const char* driverName, const char* carName, int value1,
                          int value2) {
    DebugPrintf("RACEMANAGER: received user reg. Player:%s, Car:%s \n", driverName ? driverName : "",
                carName ? carName : "");
    RaceResults* r = GetRaceResults(car);
    if (!r) return;
    r->m_driverType = driverType;
    GameRules& rules = *gameRules();
    CarSlot* slot = rules.GetCarSlot(car);
    if (!IsHumanCar(car) || (slot && slot->mRemote)) {
        if (slot) CopyName(slot->mName, driverName);
        r->m_name.Format("%s", slot ? slot->mName : "");
    } else {
        for (int player = 0; player < GameRules::kMaxLocalPlayers; ++player) {
            if (rules.GetCarSlotValue(player) != car) continue;
            const char* name = rules.GetPlayerSetup(player)->mName;
            r->m_name.Format("%.25s", name);
            if (InNetworkGame() && slot) CopyName(slot->mName, name);
            break;
        }
    }
    r->m_carIndex = car;
    r->m_registration = value1;
    r->m_registration2 = value2;
    if (car == 0) m_checkPoints.StartCountdown();
}

float Race::LapCompleted(int car, int lap, float t, float b) {
    DebugPrintf("RACEMANAGER: Informed by AI of Lap Completion. Lap Number: %d  RaceTicks: %d. CarIndex: %d \n", lap,
                int(t), car);
    // Reports from other machines carry car indices we cannot trust.
    if (!ValidCar(car)) return t;
    GameRules& rules = *gameRules();
    int laps = rules.GetNumLaps();
    TrackManager* tracks = trackManager();
    if (tracks && !tracks->IsLooped()) {
        lap = 1;
        laps = 1;
    }
    if (lap < 1) return t;
    if (lap >= kLapLimit) {
        if (InNetworkGame()) {
            lap = std::min(lap, int(kNetLapCut));
        } else {
            SetEndCountdown(4);
            if (lap > kNetLapCut) return t;  // the tables hold 100 laps
        }
    }
    const int l = lap - 1;
    RaceResults& r = m_participants[car];
    if (r.GetLapPosition(l) != -1) return t;  // a repeated report
    int p = ++m_lapArrivals[l];

    AI::RacerBase* ai = CarBaseOf(car);
    if (ai && !(ai->getCar() && ai->getCar()->IsNetRacer())) {
        // Back to the moment the car crossed the line; a car on the line needs no correction.
        const float d = ai->getRouteLength() - ai->getDistanceLeft();
        if (b + d > 0.0f) t = t - d / (b + d);
    }
    r.SetLapFinish(l, p, t);
    // Every game ranks the lap the same way, whatever order it hears of the cars in.
    p = ComputeNetLapPosition(car, p, l);
    if (InNetworkGame()) {
        if (car != rules.GetCarSlotValue(0)) {
            const CarSlot* slot = rules.GetCarSlot(car);
            char text[96];
            std::snprintf(text, sizeof text, "(DEBUG) '%s' has completed lap %d", slot ? slot->mName : "[unknwn]", lap);
            netgame()->SendText(text, -1, 0);
        }
    }
    SetFinishPosition(l, p, car);
    if (m_lapArrivals[l] == 0 && rules.GetNumAIRacers() > 0 && AreRewardsPaid())
        r.AddMoney(RaceResults::kMoneyLapBonus, m_rewards.GetLapBonus(rules.GetDifficulty()));
    if (IsHumanCar(car)) {
        const int ticks = int(r.GetLapTicks(l));
        if (m_bestHumanLap <= 0 || ticks <= m_bestHumanLap) m_bestHumanLap = ticks;
    }
    if (lap == laps) {
        if (InNetworkGame() && IsHostingServer()) server()->OnFirstFinish(car);
        FinishCar(car);
    }
    if (IsRaceDecided()) SetEndCountdown(10);
    return t;
}

// The cars that have ended the lap, in the order the result table gives them (their times as
// shown, a human first at a tie, then the car index), each with its place in both tables: a
// report heard late (another game's car, or a car over the line in the same step) moves the cars
// after it down, so that every reader and every game has one order.
int Race::ComputeNetLapPosition(int car, int position, int lap) {
    if (!ValidLap(lap)) return position;
    int order[kMaxCars], count = 0;
    for (int c = 0; c < kMaxCars; ++c)
        if (m_participants[c].HasMoreLapsThan(lap)) order[count++] = c;
    std::stable_sort(order, order + count, [this, lap](int a, int b) {
        return m_participants[a].CompareFinish(m_participants[b], lap) < 0;
    });
    int result = position;
    for (int i = 0; i < count; ++i) {
        m_participants[order[i]].m_lapPositions[lap] = i;
        SetFinishPosition(lap, i, order[i]);
        if (order[i] == car) result = i;
    }
    return result;
}

void Race::Arrest(int a, int v, int) {
    DebugPrintf("RACEMANAGER: Informed by AI of Arrest.\n");
    GameRules& rules = *gameRules();
    bool endRace = false;
    if (ValidCar(v)) {
        RaceResults& busted = m_participants[v];
        busted.AddBusted();
        busted.m_pursuitCount = 0;
        if (busted.GetBustedCount() > rules.GetEventCountLimit()) {
            SetArrested(v, true);
            if (IsHumanCar(v)) {
                FinishCar(v);
                endRace = !IsAnyHumanRacing(true);
            }
        }
    }
    if (ValidCar(a)) {
        m_participants[a].AddArrest();
        m_participants[a].m_pursuitCount = 0;
    }
    if (endRace) SetEndCountdown(rules.GetNumHumanPlayers() > 1 ? 3 : 0);
}

void Race::ArrestEluded(int, int car, int intensity) {
    DebugPrintf("RACEMANAGER: Informed by AI of Arrest Eluded. Intensity: %d\n", intensity);
    if (!ValidCar(car)) return;
    RaceResults& r = m_participants[car];
    ++r.m_eludedCount;
    if (AreRewardsPaid())
        r.AddMoney(RaceResults::kMoneyElude, m_rewards.GetEludeReward(intensity, gameRules()->GetDifficulty()));
    r.m_pursuitCount = 0;
}

bool Race::AddPursuit(int car, int event) {
    DebugPrintf("RACEMANAGER: Informed of Pursuit Increment. for Index %d\n", car);
    if (!ValidCar(car)) return false;
    ++m_participants[car].m_pursuitCount;
    return m_participants[car].IncrementCounter(event);
}

void Race::RemovePursuit(int car, int event) {
    DebugPrintf("RACEMANAGER: Informed of Pursuit Decrement. for Index %d\n", car);
    if (ValidCar(car)) m_participants[car].DecrementCounter(event);
}

// Called by the network code under the race lock.
void Race::SetDisconnected(int car, bool disconnected) {
    if (!ValidCar(car)) return;
    m_participants[car].m_disconnected = disconnected;
    if (IsRaceDecided()) {
        if (IsHostingServer()) SetEndCountdown(4);
        return;
    }
    if (m_raceType == kRaceTypeKnockOut && !m_participants[car].HasFinished() &&
        CountRacersLeft() > GetKnockedOutCount())
        m_participants[car].ResetLaps();
}

void Race::FinishCar(int car) {
    AI::RaceDriver* entity = AI::RaceDriver::FindByCar(car);
    if (!ValidCar(car) || !entity || !entity->car) return;
    if (AI::RacerBase* racer = entity->car->asRacerBase()) racer->setFinished(true);
    RecordFinishSpeeds(car);
    RaceResults& r = m_participants[car];
    const int l = std::max(r.GetLap(), 0);
    const float e = r.GetLapEndTime(l);
    const bool net = InNetworkGame();
    auto networkFinish = [&](float end) -> float {
        const bool out = r.HasFinished() || r.IsDisconnected();
        if (out && !IsRaceDecided()) return r.GetFinishTime();
        const bool lastLap = l + 1 >= gameRules()->GetNumLaps();
        const bool knockOutRacer = m_raceType == kRaceTypeKnockOut && !out;
        return end > 0.0f && (lastLap || knockOutRacer) ? end : GetRaceTicks();
    };
    switch (entity->kind) {
    case AI::RaceDriver::kHumanRacer:
    case AI::RaceDriver::kHumanCop:
        entity->car->setDisabled(true);
        r.m_finishTime = net ? networkFinish(e) : e;
        break;
    case AI::RaceDriver::kComputerCop: entity->copRaceOver = 1; break;
    default:
        entity->car->pullOver(kLeaveRace);
        r.m_finishTime = net ? networkFinish(float(int(e))) : GetRaceTicks();
        break;
    }
}

void Race::RecordFinishSpeeds(int car) {
    AI::RacerBase* ai = CarBaseOf(car);
    if (ai) ai->setFinished(true);
    AI::RaceDriver* entity = AI::RaceDriver::FindByCar(car);
    if (!ValidCar(car) || !entity || !entity->car) return;
    Car_tObj* driven = entity->car->getCar();
    if (!driven) return;
    float top = driven->GetStats()->GetTopSpeed();
    if (entity->kind != AI::RaceDriver::kHumanRacer && entity->kind != AI::RaceDriver::kHumanCop)
        top = top - Math_RandUnit() * top * 0.15f;
    entity->topSpeed = top;
    m_participants[car].SetPair(driven->GetStats()->GetSpeed(), top);
}

bool Race::StillRacing(int car, const AI::RacerBase* racer) const {
    const RaceResults& p = m_participants[car];
    return racer && !(p.HasFinished() || p.IsArrested() || p.HasExceededLimit() || p.IsEliminated() ||
                      p.IsDisconnected());
}

// The cars ahead of `car` among the first `cars` car indices that still race.
int Race::CountCarsAhead(int car, int cars) {
    AI::System* ai = aiSystem();
    const float distance = AI::System::findCarBase(ai, car)->getRaceDistance();
    int ahead = 0;
    for (int other = 0; other < cars; ++other) {
        if (other == car) continue;
        AI::RacerBase* o = AI::System::findCarBase(ai, other);
        if (StillRacing(other, o) && o->getRaceDistance() > distance) ++ahead;
    }
    return ahead;
}

void Race::GetRacePositions(int positions[kMaxCars]) {
    // Each racer and its distance looked up once, not once for every car it is compared with.
    // The distances of the cars still racing are put in order, so the cars ahead of a car are
    // those past the last one not greater than its own; a car never counts itself (no distance
    // is greater than itself), and a distance that is not a number is never greater than another.
    AI::System* ai = aiSystem();
    AI::RacerBase* racers[kMaxCars];
    float distance[kMaxCars];
    float racing[kMaxCars];
    int numRacing = 0;
    for (int car = 0; car < kMaxCars; ++car) {
        racers[car] = AI::System::findCarBase(ai, car);
        distance[car] = racers[car] ? racers[car]->getRaceDistance() : 0.0f;
        if (!StillRacing(car, racers[car]) || distance[car] != distance[car]) continue;
        int at = numRacing++;
        for (; at > 0 && racing[at - 1] > distance[car]; --at) racing[at] = racing[at - 1];
        racing[at] = distance[car];
    }
    for (int car = 0; car < kMaxCars; ++car) {
        const RaceResults& r = m_participants[car];
        if (!racers[car]) {
            positions[car] = kNoPosition;
        } else if (r.HasFinished()) {
            positions[car] = NumCars() - r.GetOutTick() + 1;
        } else {
            positions[car] = int(racing + numRacing - std::upper_bound(racing, racing + numRacing, distance[car]));
        }
    }
}

int Race::GetRacePosition(int car) {
    if (!ValidCar(car) || !CarBaseOf(car)) return kNoPosition;
    const RaceResults& r = m_participants[car];
    if (r.HasFinished()) return NumCars() - r.GetOutTick() + 1;
    return CountCarsAhead(car, kMaxCars);
}

int Race::GetRacePositionBounded(int car) {
    if (!ValidCar(car) || !CarBaseOf(car)) return -1;
    const RaceResults& r = m_participants[car];
    CarManager* cars = carManager();
    int position = 0;
    if (r.HasFinished())
        position = NumCars() - r.GetOutTick() + 1;
    else
        position = CountCarsAhead(car, cars ? cars->GetNumCars() : 0);
    return position < CountRacersLeft() ? position : -1;
}

float Race::GetFinalLapEndTime(int car) {
    const int laps = gameRules()->GetNumLaps();
    return ValidCar(car) ? m_participants[car].GetLapEndTime(laps > 0 ? laps - 1 : 0) : -1.0f;
}

void Race::PullOver(int car) {
    AI::RaceDriver* entity = AI::RaceDriver::FindByCar(car);
    if (entity && entity->car && entity->allowsPullOver) entity->car->PullOver();
}

void Race::NotifyHumanCars(int value) {
    for (AI::RaceDriver* e : AI::RaceDriver::getList())
        if (e->kind == AI::RaceDriver::kHumanRacer && e->car) e->car->setRaceOver(value != 0);
}

bool Race::IsAnyHumanCarMoving() {
    for (int car = 0; car < NumCars(); ++car) {
        AI::RacerBase* ai = CarBaseOf(car);
        if (IsHumanCar(car) && ai && ai->GetForwardSpeed() > 0.0f) return true;
    }
    return false;
}

bool Race::AnyCarPastLapLimit() {
    for (int car = 0; car < NumCars(); ++car)
        if (m_participants[car].GetLapsCompleted() > GameRules_kMaxLaps) return true;
    return false;
}
