/*
 * Update turns the state taken from a car's queue into a target, the snapshot carried forward to
 * the wanted time, and measures how far the body stands from it. A position-only state goes to
 * PlaceFromDistant. A full one goes to PlaceFromFull, where the lag, stray, slow-car and progress
 * rules run in that order, each working on the state the one before returned. The result is stored
 * in the car's queue, and ApplyStep reads it there on the simulation steps that follow. A warp
 * does not wait for a step: it moves the body during the update.
 */
#include "source/sim/network/positioner.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/vehicle.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/track/bworldsim.h"
#include "source/game_objects/track/streamer.h"
#include "source/sim/network/client.h"
#include "source/sim/network/net.h"
#include "source/sim/network/netcarstate.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/netlog.h"
#include "source/sim/network/server.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/sim/race/raceresults.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/math/mathkrv.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

// Speeds are in metres per second: 25 times 0.44703 is 11.17575.
const float kOneMph = 0.44703f;
const float kTenthMph = 0.044703f;
const float kTwentyFiveMph = 11.17575f;
// 35 miles per hour, the rolling speed of a stuck remote car's reset (0x417A5639).
const float kResetSpeed = 15.64605f;
const float kGravity = 9.81f;
const uint32_t kNoProgressMs = 500;
const uint32_t kStatsPeriodMs = 1000;
// The one car whose new-data rate the statistics measure.
const int kMeasuredCar = 2;
// At 60 ticks a second these last 0.5, 0.1 and 1.5 seconds.
enum { kGhostTicks = 30, kDisabledTicks = 6, kFinishedTicks = 90 };

float Length(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

void ZeroBodyFrameVelocity(Car_tObj* car) {
    for (float& v : car->m_linearVelCh) v = 0.0f;
}

// A dedicated host has no local player: its camera looks on, and nobody sees a car jump.
bool IsWatchedLocally(const Car_tObj* car) {
    Server* host = systemManager() ? server() : nullptr;
    if (host && host->IsRunning() && host->IsDedicated()) return false;
    for (SSCameraDirector* director : gCameraDirectors)
        if (director && director->GetCar() == car) return true;
    return false;
}

// True only in race type 1, once the results mark the car's participant as finished. No race, or
// no entry for the car, counts as not finished.
bool HasFinishedKnockout(const Car_tObj* car) {
    RaceManager* races = raceManager();
    Race* race = CurrentRace();
    if (!race || race->GetRaceType() != 1) return false;
    RaceResults* result = races->GetParticipant(car->GetCarIndex());
    return result && result->HasFinished();
}

}  // namespace

// One update's measurements, filled by Update and then passed on read-only, so the rules all judge
// the same distance and speed. The distance stays as it was before a warp, and that is what ends
// up in the queue.
struct Positioner::Snapshot {
    CarNetState state;
    bool distant;
    bool ahead;       // the snapshot lies after the wanted time
    float lag;        // seconds between the wanted time and the snapshot, never negative
    float target[3];  // the snapshot carried forward to the wanted time
    float distance;   // from the body to the target
    float speed;      // the queue's current speed
    uint32_t now;     // network clock, milliseconds
};

// ---- the per-frame decision -------------------------------------------------------------------

void Positioner::Update(uint32_t wanted, Car_tObj* car) {
    CarNetStateQueue& queue = car->GetNetQueue();
    const uint32_t now = Net::GetTime();
    // Until the start the progress timer is held at the present, so the wait does not count toward
    // the half second WatchProgress allows.
    if (!SimClock::Get().IsRaceStarted()) {
        queue.SetPosState(POS_STATE_DRONE);
        queue.SetPosTime(now);
        return;
    }
    Snapshot snap;
    int32_t kind = CarNetStateQueue::KIND_FULL;
    const bool taken = queue.TakeState(wanted, 0, &snap.state, &kind);
    // Only a missing time ends the update. When nothing new was taken but a state was handed over,
    // the car is still placed from it, with a larger lag.
    if (snap.state.time == CarNetStateQueue::kNoTime) {
        queue.SetPosState(POS_STATE_DRONE);
        return;
    }
    const uint32_t newest = GetNewestTime(car);
    if (newest > m_newestRemoteTime) m_newestRemoteTime = newest;

    // Signed ticks: a snapshot may lie ahead of the local race clock.
    const int32_t lagTicks = int32_t(wanted - snap.state.time);
    snap.distant = kind == CarNetStateQueue::KIND_POSITION;
    snap.ahead = lagTicks < 0;
    // Widened to 64 bits before the absolute value, since the lowest 32-bit number has no positive
    // counterpart.
    snap.lag = float(std::llabs(int64_t(lagTicks))) / float(kSimTicksPerSecond);
    // A snapshot from the future is not run backwards: 60 ticks ahead gives a lag of 1 second, but
    // the target is the snapshot's own position.
    const float extrapolate = snap.ahead ? 0.0f : float(lagTicks) / float(kSimTicksPerSecond);
    snap.speed = queue.GetCurrentSpeed();
    snap.now = now;
    CountNewData(taken, car, now);

    // Siren and horn follow the snapshot even when the car has no body to place.
    if (Vehicle* vehicle = car->GetVehicle()) vehicle->SetSiren((snap.state.flags & CARSTATE_FLAG_SIREN) != 0);
    car->GetControl().SetHorn((snap.state.flags & CARSTATE_FLAG_HORN) ? 1 : 0);

    Newton* body = car->GetBody();
    if (!body) return;
    float correction[3];
    for (int i = 0; i < 3; ++i) {
        // At 12 ticks of lag, 0.2 s, and 20 units a second, a snapshot at x 50 gives a target at
        // 54.
        snap.target[i] = snap.state.position[i] + snap.state.velocity[i] * extrapolate;
        correction[i] = snap.target[i] - body->position[i];
    }
    queue.SetPosVector(correction[0], correction[1], correction[2]);
    snap.distance = Length(correction);

    const uint16_t state = snap.distant ? PlaceFromDistant(snap, car) : PlaceFromFull(snap, car);
    queue.SetPosState(state);
}

// A position-only state is used for warping alone. A drone is left where it is while that state is
// more than 0.35 s off, and then the queue keeps its old distance too.
uint16_t Positioner::PlaceFromDistant(const Snapshot& snap, Car_tObj* car) {
    CarNetStateQueue& queue = car->GetNetQueue();
    const uint16_t state = queue.GetPosState();
    if (state == POS_STATE_DRONE && snap.lag > 0.35f) return state;
    const uint16_t placed = Warp(snap, car, true);
    // This applies even when Warp refused and answered POS_STATE_CATCHUP.
    Newton::SetDisabledTicks(car->GetBody(), 30);
    queue.SetPosParam(snap.distance);
    return placed;
}

// The order of the rules matters. Lag first chooses between simulating, guiding and drone, the
// stray test then has other limits for each, and only what is left after a possible warp is looked
// at for gliding and for progress.
uint16_t Positioner::PlaceFromFull(const Snapshot& snap, Car_tObj* car) {
    uint16_t state = car->GetNetQueue().GetPosState();
    // Warping and interpolating do not carry over: the car counts as simulated again and has to
    // meet their conditions anew on each update. A catch-up does carry over until the gap is under
    // 25.
    if (state == POS_STATE_NULL || state == POS_STATE_WARP || state == POS_STATE_INTERPOLATE)
        state = POS_STATE_SIMULATE;
    else if (state == POS_STATE_CATCHUP && snap.distance < 25.0f)
        state = POS_STATE_SIMULATE;
    state = ChooseByLag(state, snap);
    state = WarpIfStray(state, snap, car);

    const float d = snap.distance;
    if (state == POS_STATE_GUIDE && d < 6.0f && snap.speed < kOneMph)
        state = POS_STATE_INTERPOLATE;
    else if (state == POS_STATE_SIMULATE && d > 0.01f && d < 6.0f && snap.speed < kTenthMph)
        state = POS_STATE_INTERPOLATE;

    state = WatchProgress(state, snap, car);
    KeepDisabled(state, snap, car);
    car->GetNetQueue().SetPosParam(d);
    // Catch-up leaves the body's active flag as it was, and Warp has already set it for a full
    // state.
    if (state != POS_STATE_CATCHUP && state != POS_STATE_WARP) Newton_SetActive(car->GetBody(), true);
    return state;
}

// The two limits keep a car from flickering between states: a simulated car turns guided only
// above 0.55 s, and a moving guided one returns only below 0.35 s. At 0.5 s and 20 units a second
// both stay as they are, while a drone becomes guided. From there to 5 s a car no faster than one
// mile per hour keeps its state, and beyond 5 s the answer is a drone.
uint16_t Positioner::ChooseByLag(uint16_t state, const Snapshot& snap) const {
    if (snap.lag <= 0.55f) {
        if (state == POS_STATE_DRONE || state == POS_STATE_GUIDE)
            state = (snap.lag < 0.35f || snap.speed < kOneMph) ? POS_STATE_SIMULATE : POS_STATE_GUIDE;
    } else if (snap.lag <= 5.0f) {
        if (snap.speed > kOneMph) state = POS_STATE_GUIDE;
    } else {
        state = POS_STATE_DRONE;
    }
    return state;
}

uint16_t Positioner::WarpIfStray(uint16_t state, const Snapshot& snap, Car_tObj* car) {
    // A snapshot ahead of the wanted time never warps the car, however wide the gap.
    if (snap.ahead) return state;
    const float d = snap.distance;
    if (state == POS_STATE_SIMULATE) {
        // How far the snapshot was carried forward, plus slack.
        float carried[3];
        for (int i = 0; i < 3; ++i) carried[i] = snap.target[i] - snap.state.position[i];
        // The allowance grows with the carried distance. 12 ticks at 20 units a second carry 4, so
        // a gap of 11 exceeds 10 and warps. 30 ticks at 100 carry 50, so a gap of 40 stays under
        // 56 and leads only to the catch-up below. An inactive body warps at any distance.
        if (d > 360.0f || !Newton::IsActive(car->GetBody()) || d > Length(carried) + 6.0f)
            return Warp(snap, car, false);
        if (d > 30.0f) return POS_STATE_CATCHUP;
    } else if (state == POS_STATE_GUIDE) {
        // A guided car may be up to 90 off while it moves, but only 6 once it is slower than one
        // mile per hour.
        if ((snap.speed < kOneMph && d > 6.0f) || d > 90.0f) return Warp(snap, car, false);
    }
    return state;
}

// A car that makes no headway for half a second is put back on its path, rolling.
uint16_t Positioner::WatchProgress(uint16_t state, const Snapshot& snap, Car_tObj* car) {
    CarNetStateQueue& queue = car->GetNetQueue();
    // In the other states the timer restarts on each update, so a car entering simulation or
    // catch-up has the full half second before it.
    if (state != POS_STATE_SIMULATE && state != POS_STATE_CATCHUP) {
        queue.SetPosTime(snap.now);
        return state;
    }
    if (std::fabs(car->m_linearVelCh[2]) >= kOneMph || snap.distance < 6.0f) queue.SetPosTime(snap.now);
    // The unsigned difference stays right when the millisecond clock wraps. Exactly 500 ms still
    // passes, 501 does not.
    if (snap.ahead || snap.now - queue.GetPosTime() <= kNoProgressMs) return state;
    car->ManualReset(kResetSpeed);
    // Without this restart the next update could find the old time still expired and reset the car
    // again.
    queue.SetPosTime(snap.now);
    return POS_STATE_DRONE;
}

void Positioner::KeepDisabled(uint16_t state, const Snapshot& snap, Car_tObj* car) {
    Newton* body = car->GetBody();
    if (state == POS_STATE_CATCHUP || state == POS_STATE_GUIDE || state == POS_STATE_DRONE) {
        // Renewed only when two ticks or fewer are left, so a car that stays in these states does
        // not send a ghost message on every update.
        if (Newton::GetDisabledTicks(body) <= 2) {
            Newton::SetDisabledTicks(body, kGhostTicks);
            const int16_t clientId = m_owner.GetClientIdByCar(car->GetCarIndex());
            Client* own = systemManager() ? client() : nullptr;
            if (clientId >= 0 && own) own->SendGhost(clientId, kGhostTicks);
        }
    } else if (snap.state.flags & CARSTATE_FLAG_DISABLED) {
        Newton::SetDisabledTicks(body, kDisabledTicks);
    }
    // Comes last so that its 90 ticks replace whatever was set above.
    if (HasFinishedKnockout(car)) Newton::SetDisabledTicks(body, kFinishedTicks);
}

// ---- warps --------------------------------------------------------------------------------------

bool Positioner::MayWarpTo(const float* target, Car_tObj* car) const {
    if (!IsWatchedLocally(car)) return true;
    Streamer* world = Streamer::GetWorld();
    return world && BWorldSim_IsPointInCompartment(world->GetCompartment(1, 0), target);
}

// Permission is judged on the carried target, but the body goes to the snapshot's own position,
// where its velocity and orientation belong: a state at 500 with its target at 501 puts the body
// at 500. A refusal leaves the body untouched.
uint16_t Positioner::Warp(const Snapshot& snap, Car_tObj* car, bool distant) {
    if (!MayWarpTo(snap.target, car)) return POS_STATE_CATCHUP;
    Newton* body = car->GetBody();
    if (distant) {
        // A position-only state stops the car and leaves its orientation alone.
        for (int i = 0; i < 3; ++i) body->linearVel[i] = body->angularVel[i] = 0.0f;
        ZeroBodyFrameVelocity(car);
    } else {
        std::memcpy(body->linearVel, snap.state.velocity, sizeof(body->linearVel));
        std::memcpy(body->angularVel, snap.state.angularVelocity, sizeof(body->angularVel));
        Newton::SetOrientation(body, snap.state.orientation);
        Newton_SetActive(body, true);
    }
    Newton::Setposition(body, snap.state.position);
    return POS_STATE_WARP;
}

// Unlike Warp this does not ask who is watching: the car moves in any case and the view is brought
// along afterwards. Without a usable state or a body, the car and its positioner state stay as
// they are.
void Positioner::WarpToTime(uint32_t time, Car_tObj* car) {
    CarNetStateQueue& queue = car->GetNetQueue();
    CarNetState s;
    int32_t kind = CarNetStateQueue::KIND_FULL;
    // The second take reads the kind the first one left.
    if (!queue.TakeState(time, 0, &s, &kind) && !queue.TakeState(0, 0, &s, &kind)) return;
    Newton* body = car->GetBody();
    if (s.time == CarNetStateQueue::kNoTime || !body) return;
    if (kind == CarNetStateQueue::KIND_POSITION) {
        for (int i = 0; i < 3; ++i) body->linearVel[i] = body->angularVel[i] = 0.0f;
        ZeroBodyFrameVelocity(car);
    } else {
        std::memcpy(body->linearVel, s.velocity, sizeof(body->linearVel));
        std::memcpy(body->angularVel, s.angularVelocity, sizeof(body->angularVel));
        Newton::SetOrientation(body, s.orientation);
    }
    Newton::Setposition(body, s.position);
    queue.SetPosState(POS_STATE_WARP);

    Streamer* world = Streamer::GetWorld();
    const int compartment = int(s.flags >> CARSTATE_COMPARTMENT_SHIFT) & 0x3F;
    for (int player = 0; player < 2; ++player) {
        SSCameraDirector* director = gCameraDirectors[player];
        if (!director || director->GetCar() != car || !world) continue;
        // The body has moved by now, so the focus point and the position given to the streamer
        // come from the new place.
        director->UpdateFocusPoint();
        float focus[3];
        director->GetFocusPoint(focus);
        world->NotifyPlayerPosition(player, focus);
        // The compartment comes from the peer: only one of this track's is taken.
        if (compartment != world->GetPlayerCompartment(player) && compartment < world->GetNumCompartments())
            world->SetPlayerCompartment(player, compartment);
    }
}

uint32_t Positioner::GetNewestTime(Car_tObj* car) const { return car->GetNetQueue().GetNewestTime(); }

// ---- the body's step ----------------------------------------------------------------------------

bool Positioner::ApplyStep(float dt, Car_tObj* car) {
    if (!car->GetBody()) return false;
    switch (car->GetNetQueue().GetPosState()) {
    case POS_STATE_INTERPOLATE:
        ApplyInterpolate(dt, car);
        return true;
    case POS_STATE_SIMULATE:
        ApplySimulate(dt, car);
        return true;
    // POS_STATE_WARP ends here too: the update has already placed the body, and the simulation
    // carries it on.
    default:
        return false;
    }
}

// Glides toward the snapshot, at most a quarter unit per axis and step.
void Positioner::ApplyInterpolate(float, Car_tObj* car) {
    Newton* body = car->GetBody();
    const CarNetState& c = car->GetNetQueue().GetCurrentState();
    float position[3];
    for (int i = 0; i < 3; ++i) {
        // A gap of 0.6 closes in steps of 0.25, 0.25 and 0.1, the last one landing on the
        // snapshot.
        const float step = Math_ClampFloat(c.position[i] - body->position[i], -0.25f, 0.25f);
        position[i] = body->position[i] + step;
        // This is the displacement of one step, not a rate per second.
        body->linearVel[i] = step;
    }
    Newton::Setposition(body, position);
    float m[9];
    // The blend is the same on each call whatever dt is. Orthonormalizing keeps repeated blends
    // from skewing the matrix.
    Math_Mat3Slerp(body->orientMat, c.orientation, 0.08f, m);
    Math_OrthonormalizeMatrix(m);
    Newton::SetOrientation(body, m);
}

// Dead reckoning: x and z sit on the snapshot carried forward, y falls toward it.
void Positioner::ApplySimulate(float dt, Car_tObj* car) {
    Newton* body = car->GetBody();
    const CarNetState& c = car->GetNetQueue().GetCurrentState();
    float* v = body->linearVel;
    for (int i = 0; i < 3; ++i) body->angularVel[i] += (c.angularVelocity[i] - body->angularVel[i]) * dt;
    float m[9];
    Math_Mat3Slerp(body->orientMat, c.orientation, 5.0f * dt, m);
    Math_OrthonormalizeMatrix(m);
    Newton::SetOrientation(body, m);

    // Subtracted unsigned and read as signed, so a state ahead of the clock comes out negative and
    // is held at zero below. Multiplying by dt takes a step to last one tick: 12 ticks at 1/60 s
    // make 0.2 s.
    const int32_t ticks = int32_t(uint32_t(SimClock::Get().GetRaceTicks()) - c.time);
    const float e = std::fmax(0.0f, float(ticks) * dt);
    float target[3], d[3];
    for (int i = 0; i < 3; ++i) {
        target[i] = c.position[i] + c.velocity[i] * e;
        d[i] = target[i] - body->position[i];
    }
    // Close to the target height the snapshot's own vertical speed takes over, before gravity is
    // applied.
    if (std::fabs(d[1]) < 0.125f) v[1] = c.velocity[1];
    for (int i : {0, 2}) {
        float correction = 0.0f;
        // The horizontal position is taken from the target directly, so this settles only the
        // velocity. Far off, or moving away from the target, it gains a push from the gap: a gap
        // of -3 at 1/60 s gives -0.6. Otherwise it becomes the snapshot's velocity when within 25
        // miles per hour of it, and the average beyond that, with a recorded correction of zero:
        // 30 against 0 becomes 15.
        if (std::fabs(d[i] - dt * v[i]) >= 1.25f || (d[i] < 0.0f) != (v[i] < 0.0f))
            correction = d[i] * 12.0f * dt;
        else if (std::fabs(c.velocity[i] - v[i]) <= kTwentyFiveMph)
            correction = c.velocity[i] - v[i];
        else
            v[i] = (v[i] + c.velocity[i]) / 2.0f;
        v[i] += correction;
        car->m_netCorrection[i] = correction;
    }
    const float rise = d[1] * 60.0f * dt;
    v[1] += dt * rise;
    v[1] -= kGravity * dt;
    // Has to follow gravity. With the target 0.5 above a resting body, 0.008 of rise less 0.164 of
    // gravity points down and is zeroed, so the body does not fall away from its target. With the
    // target 0.5 below, about -0.17 stands and the body sinks.
    if ((d[1] < 0.0f) != (v[1] < 0.0f)) v[1] = 0.0f;
    car->m_netCorrection[1] = rise;
    const float position[3] = {target[0], body->position[1] + dt * v[1], target[2]};
    Newton::Setposition(body, position);
}

// ---- statistics ---------------------------------------------------------------------------------

void Positioner::CountNewData(bool taken, Car_tObj* car, uint32_t now) {
    // An update of whichever car comes first after the period writes the line, though only
    // kMeasuredCar adds to the count. The call that closes a period does not count its own state.
    if (now - m_statsTime > kStatsPeriodMs) {
        NetLog_Printf("%d: Positioner gets new data this often: %d fps\n", m_statsLine++, m_statsCount);
        m_statsTime = now;
        m_statsCount = 0;
    } else if (taken && car->GetCarIndex() == kMeasuredCar) {
        ++m_statsCount;
    }
}
