/*
 * Measures how far a racer has come along the route, counts its laps, and tracks its chase, grace
 * period and spike-strip state. Each tick of a racer with a car updates the laps before the base
 * class's tick; a counted lap goes to the race, and the result on to the network client. Lap
 * counting works by comparing the distance left on two successive readings, so reset() must clear
 * the old reading. The roadblock flag is shared: a spike hit or contact with a roadblock cop sets
 * it, and a reset or joining a chase clears it.
 */
#include "source/game_objects/ai/airacerbase.h"

#include "source/game_objects/ai/aichase.h"
#include "source/game_objects/ai/aicopbase.h"
#include "source/game_objects/ai/aispikestrip.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/ai/aiunits.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/network/client.h"
#include "source/sim/physics/psimdamage.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/system_init/systemmanager.h"

namespace AI {

namespace {

enum { kPunctureSound = 0xA04 };
const float kNoRoute = RacerBase::kNoRaceDistance;


}  // namespace

// -1 stands for no network; updateLaps() tests for exactly that value.
float RacerBase::getRouteLength() const {
    AINetwork* net = getNetwork();
    return net ? net->getRouteLength() : -1.0f;
}

float RacerBase::getRaceDistance() const {
    if (m_distanceLeft == kNoRoute) return kNoRoute;
    // The lap count is -1 until the first crossing, so the result is negative before the line: on
    // a 1000 m route, 50 m short of it gives 0 * 1000 - 50 = -50, and lap count 0 with 400 m left
    // gives 600.
    return float(m_lapsCompleted + 1) * getRouteLength() - m_distanceLeft;
}

void RacerBase::updateLaps() {
    const bool looped = AINetwork_IsTrackLooped();
    // A point-to-point course ends once: a car that stays past its end is not reported again.
    if (!looped && m_lapsCompleted >= 0) return;
    const float len = getRouteLength();
    if (len == -1.0f) {
        m_distanceLeft = kNoRoute;
        return;
    }
    const Path* path = m_pathFinder.getCurrentPath();
    const int segment = m_pathFinder.getSegmentIndex();
    AINetwork* net = getNetwork();
    if (!path || segment < 0 || !net) return;
    const float prev = m_distanceLeft;
    m_prevDistanceLeft = prev;
    // The first reading after a reset has no earlier one to compare with, so it just seeds
    // m_distanceLeft.
    if (!net->routeDistanceAt(path, segment, getPosition(), &m_distanceLeft) || prev == -1.0f) return;
    // A net racer's laps are still counted here, but not reported.
    const bool reports = m_car && !m_car->IsNetRacer();
    Race* race = CurrentRace();
    Client* net17 = client();
    if (looped) {
        // Distance left falls towards zero and jumps back to the full length at the line. With
        // 1000 m, going from 50 to 980 counts a lap; from 500 to 980 does not, so a jump in
        // mid-route is no crossing.
        if (prev < 0.1f * len && m_distanceLeft > 0.9f * len) {
            ++m_lapsCompleted;
            if (reports) {
                const float t = race ? race->GetRaceTicks() : 0.0f;
                const float r = race ? race->LapCompleted(getCarIndex(), m_lapsCompleted, t, prev) : 0.0f;
                if (net17) net17->SendLapStats(getCarIndex(), m_lapsCompleted, r);
            }
        } else if (prev > 0.9f * len && m_distanceLeft < 0.1f * len) {
            --m_lapsCompleted;  // back over the line
        }
    } else if (m_distanceLeft <= 0.0f) {
        ++m_lapsCompleted;
        if (reports) {
            // The others rank the car by the time this game recorded, moved back to the line.
            const float t = race ? race->GetRaceTicks() : 0.0f;
            const float r = race ? race->LapCompleted(getCarIndex(), m_lapsCompleted, t, prev) : t;
            if (net17) net17->SendLapStats(getCarIndex(), m_lapsCompleted, r);
        }
    }
}

void RacerBase::doTick(bool skipVehicleStep) {
    if (m_car) updateLaps();
    CarBase::doTick(skipVehicleStep);
}

bool RacerBase::isHidden(const SSCameraDirector* director) const {
    // A racer without an active body is reported as not hidden, whatever the base test would say.
    const Newton* body = getNewton();
    if (!body || !Newton::IsActive(body)) return false;
    return CarBase::isHidden(director);
}

void RacerBase::reset() {
    m_distanceLeft = -1.0f;
    // -1, not 0: crossing the start line of a looped track brings the count to 0, and on a
    // point-to-point course 0 means the end was reached.
    m_lapsCompleted = -1;
    m_graceStart = 0;
    m_spikeHitTick = 0;
    m_roadblockHit = 0;
    m_pathFinder.reset();
    CarBase::reset();
    Chaser::reset();
    m_finished = 0;
    setEnabled(true);
    if (m_car) m_car->GetDamage().ClearFlags();
}

void RacerBase::join(Chase* chase) {
    m_roadblockHit = 0;
    Chaser::join(chase);
}

void RacerBase::result(int winner) {
    if (winner == 1) setPullingOver();
}

void RacerBase::leave(Chase* chase) {
    Chaser::leave(chase);
    m_driveState = kNormal;
    // A chase ending with winner 1 also clears the damage flags, burst tyres among them.
    if (chase && chase->getWinner() == 1 && m_car) m_car->GetDamage().ClearFlags();
}

bool RacerBase::isInGracePeriod(bool humanShortGrace) {
    const int32_t now = Now();
    // The short window leaves the stamp alone, so a later call without humanShortGrace can still
    // find the longer tuned period running.
    if (humanShortGrace && asPlayer()) return m_graceStart > 0 && m_graceStart + kHumanGraceTicks > now;
    if (m_graceStart <= 0) return false;
    const int32_t grace = int32_t(RaceTuneValue(kTunePerpGracePeriod) * 60.0f);
    // An expired stamp is cleared by the query itself. With a tuned 2 seconds (120 ticks) and a
    // start at tick 100, tick 220 is still in grace and tick 221 ends it.
    if (m_graceStart + grace < now) {
        m_graceStart = 0;
        return false;
    }
    return true;
}

void RacerBase::recordSpikeHit(int kind) {
    m_roadblockHit = 1;
    m_spikeHitKind = kind;
    m_spikeHitTick = Now();
}

bool RacerBase::checkSpikeStrips() {
    // A player outside a chase runs over strips unharmed.
    if (getType() == kPlayer && !(asChaser() && asChaser()->getChase())) return false;
    bool hit = false;
    if (!IsEnabled()) return false;
    for (int i = 0; i < getNumNeighbours(); ++i) {
        Entity* other = neighbour(i);
        Entity* strip = other ? other->asSpikestrip() : nullptr;
        if (!strip || !strip->IsEnabled()) continue;
        const int mask = static_cast<const Spikestrip*>(strip)->checkWheels(this);
        if (!mask) continue;
        hit = true;
        // Bits 0 to 3 of the mask are the wheels. The kind is 1 when neither wheel 0 nor wheel 3
        // was hit: 0x6 gives 1, 0x3 gives 0.
        recordSpikeHit((mask & 0x9) == 0 ? 1 : 0);
        if (!m_car) continue;
        PsimDamage& damage = m_car->GetDamage();
        const Newton* body = getNewton();
        for (int w = 0; w < 4; ++w) {
            // A tyre already burst is skipped, so its sound and log line come once even while the
            // car stays on the strip.
            if (!(mask & (1 << w)) || damage.IsSet(w)) continue;
            const float* v = body ? body->linearVel : nullptr;
            const float* p = body ? Newton::Getposition(body) : nullptr;
            const float zero[3] = {};
            if (!v) v = p = zero;
            AudioClc_PlayEmitterAt(kPunctureSound, 0, 4, 25, 127, 127, v[0], v[1], v[2], p[0], p[1], p[2]);
            damage.Set(w);  // the tyre is punctured
            AIPrintf("AI::RacerBase::checkSpikeStrips(): entity %d ran over spike strip %d, tyre %d burst\n", getId(),
                     strip->getId(), w);
        }
    }
    return hit;
}

int RacerBase::getThreatClass(const Entity* cop) const {
    Race* race = CurrentRace();
    const int n = race ? race->CountRacersLeft() : 0;
    // The higher the position number, the smaller the radius for a positive factor: position 2 of
    // 4 with factor 0.5 gives 0.75, so a 100 m radius becomes 75 m. Beyond it the class is 4,
    // otherwise 1. With no racers left the full radius applies, which avoids dividing by zero.
    const float f = n == 0 ? 1.0f : 1.0f - (float(m_racePosition) / float(n)) * RaceTuneValue(kTuneCopThreatRacePositionFactor);
    const float d = distanceTo(cop);
    return RaceTuneValue(kTuneCopThreatRadius) * f < d ? 4 : 1;
}

void RacerBase::onCollision(const NewtonContact& contact) {
    const Newton* other = contact.other;
    Car_tObj* car = other ? static_cast<Car_tObj*>(Newton_GetOwner(other)) : nullptr;
    if (!car) return;
    Entity* driver = car->GetAIVehicle();
    CopBase* cop = driver && driver->asCop() ? driver->asCopBase() : nullptr;
    if (cop && cop->isRoadblockCop()) m_roadblockHit = 1;
    // Blows from computer-driven cars stop here, so they do not stun the racer; a roadblock cop's
    // has still set the flag above.
    if (car->IsHuman()) CarBase::onCollision(contact);
}

}  // namespace AI
