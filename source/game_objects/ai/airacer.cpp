/*
 * Drives a computer-controlled racer or perp by a small state machine. Each Control call picks a
 * state from the race clock, the standings, the heading and the speed, and the handler for that
 * state fills the driver input. The handlers share m_desiredSpeed: they store the speed they aim
 * for, and slowTest and onBlocked later measure the car against it. The time spent in a state
 * decides when a stuck or turned car is reset. Other methods take finished racers out of play,
 * react to collisions and neighbours, and rate nearby entities for the lane profile.
 */
#include "source/game_objects/ai/airacer.h"

#include <cmath>
#include <cstdlib>

#include "source/game_objects/ai/aicatchup.h"
#include "source/game_objects/ai/aicopdispatcher.h"
#include "source/game_objects/ai/ailaneprofile.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/ai/aiunits.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/network/netgame.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"

namespace AI {

namespace {

// In m/s like the other speeds here, about 89 mph.
const float kLaunchSpeed = 40.0f;
const float kHorizon = 5.0f;
// A finished racer with an active body has to be farther than this from the nearest human before
// it is removed.
const float kFinishedRemovalDistance = 300.0f;
const int kSpikeSwerveTicks = 60;
// Compared with the body's airTime: a car off its support for longer counts as going the wrong
// way.
const int kUnsupportedTicks = 32;


// Accepts null, entities that are no car and cars without a car object, and answers false for each
// of them.
bool IsHumanCar(Entity* other) {
    const CarBase* car = other ? other->asCarBase() : nullptr;
    return car && car->getCar() && car->getCar()->IsHuman();
}

}  // namespace

// Without a prototype the personality keeps its defaults, and attitude 0 then falls to the default
// case of hesitationPeriod.
AIRacer::AIRacer(const AIRacerProto* prototype) : RacerBase(prototype) {
    if (prototype) m_personality = prototype->getPersonality();
}

void AIRacer::reset() {
    m_controlState = kRacerStateRace;
    m_stateEnterTick = 0;
    m_desiredSpeed = 0.0f;
    RacerBase::reset();
}

// Finished racers leave in race type 1 outside an active network game. Without game rules the
// answer is false and they stay.
bool AIRacer::FinishedLeavePlay() {
    GameRules* rules = gameRules();
    NetGame* net = netgame();
    return rules && rules->GetRaceType() == 1 && !(net && net->IsActive());
}

void AIRacer::removeIfFinished() {
    if (!FinishedLeavePlay() || !HasFinished(this)) return;
    const Newton* body = getNewton();
    // A finished car near a human stays in place. One whose body is missing or inactive goes at
    // any distance.
    if (distanceToNearestHuman(getPosition()) > kFinishedRemovalDistance || !body || !Newton::IsActive(body)) {
        deactivateBody();
        setEnabled(false);
    }
}

// The removal check is made here and in parkedControl, so a finished racer is also caught while
// its parked control runs.
void AIRacer::update() {
    removeIfFinished();
    RacerBase::update();
}

void AIRacer::parkedControl(DriverInput& controls) {
    removeIfFinished();
    RacerBase::parkedControl(controls);
}

bool AIRacer::respawnOnPath() {
    // True is returned without placing the car, so the base class does not put a finished racer
    // back on the path.
    if (FinishedLeavePlay() && HasFinished(this)) {
        setEnabled(false);
        return true;
    }
    return RacerBase::respawnOnPath();
}

void AIRacer::setControlState(int state) {
    // Control sets the state on each call, so an unchanged state must keep its entry tick;
    // otherwise getSecondsInState would never grow and resetCheck would never fire.
    if (state == m_controlState) return;
    m_controlState = state;
    m_stateEnterTick = Now();
}

float AIRacer::getSecondsInState() const { return float(Now() - m_stateEnterTick) / float(kSimTicksPerSecond); }

// Length in ticks of the stunned driver's stop-and-go cycle in raceControl, which freezes for the
// first half. Attitude 1 gives 16 ticks with 8 frozen, attitude 5 gives 4 with 2 frozen, and a
// perp gets 4 more. It must not be zero, because raceControl takes a remainder by it.
int AIRacer::hesitationPeriod() const {
    int p;
    switch (m_personality.attitude) {
        case 1: p = 16; break;
        case 2: p = 12; break;
        case 4: p = 6; break;
        case 5: p = 4; break;
        default: p = 8; break;
    }
    return getType() == kPerp ? p + 4 : p;
}

bool AIRacer::wrongWayTest() const {
    const Newton* body = getNewton();
    if (!m_pathFinder.hasPath() || !body || !Newton::IsActive(body)) return false;
    if (body->airTime > kUnsupportedTicks) return true;
    SegmentFrame frame;
    m_pathFinder.frameAhead(0, &frame);
    // The path's z runs opposite to the body's, so it is negated before the two directions are
    // compared.
    const float direction[3] = {frame.direction[0], frame.direction[1], -frame.direction[2]};
    const float* forward = &body->orientMat[6];
    // For unit vectors 0.5 is the cosine of 60 degrees: a car turned farther than that from the
    // path is going the wrong way.
    return forward[0] * direction[0] + forward[1] * direction[1] + forward[2] * direction[2] < 0.5f;
}

bool AIRacer::slowTest() const {
    const Newton* body = getNewton();
    if (!body || !Newton::IsActive(body)) return false;
    const float speed = getSpeed();
    // 13.4109 m/s is 30 mph. The car must also be below half its wanted speed: at 10 m/s it is
    // slow when 40 is wanted, since 10 < 20, but not when 15 is wanted, since 10 > 7.5.
    return speed < 13.4109f && body->horizSpeed < 13.4109f && speed < 0.5f * m_desiredSpeed;
}

// The first match wins, so the order is the priority. A wrong heading outranks being short of the
// line, and the slow test is reached only past the line, so a car held up before it is not called
// stuck. Perps skip the standings check.
void AIRacer::chooseControlState() {
    Race* race = CurrentRace();
    if (!SimClock::Get().IsRaceStarted())
        setControlState(kRacerStateStart);
    else if (getType() != kPerp && race && !race->IsStillRacing(getCarIndex()))
        setControlState(kRacerStateOut);
    else if (wrongWayTest())
        setControlState(kRacerStateWrongWay);
    else if (getRaceDistance() < 0.0f)
        setControlState(kRacerStateBeforeLine);
    else if (slowTest())
        setControlState(kRacerStateStuck);
    else
        setControlState(kRacerStateRace);
}

void AIRacer::Control(DriverInput& controls) {
    if (!getCar()) return;
    // Chosen before the freeze check, so the state and its timer stay current even while the car
    // is being stopped.
    chooseControlState();
    if (CopDispatcher::instance()->freezeCops()) {
        stop(controls);
        return;
    }
    runStateHandler(controls);
    // Runs after the handler so that full lock and the handbrake override its steering. A zero
    // tick means no spike hit; the hit kind picks the side.
    if (m_spikeHitTick != 0 && Now() - m_spikeHitTick < kSpikeSwerveTicks) {
        controls.steer = m_spikeHitKind != 0 ? 127 : -127;
        controls.buttons |= kInputHandBrake;
    }
}

void AIRacer::runStateHandler(DriverInput& controls) {
    switch (m_controlState) {
        case kRacerStateStart: startControl(controls); break;
        case kRacerStateRace: raceControl(controls); break;
        case kRacerStateWrongWay: wrongWayControl(controls); break;
        case kRacerStateBeforeLine: beforeLineControl(controls); break;
        // A stuck racer goes on trying to drive. The reset check comes last because it may put the
        // state back to racing.
        case kRacerStateStuck:
            raceControl(controls);
            resetCheck();
            break;
        case kRacerStateOut: pullOverControl(controls); break;
        default:
            DEBUGPRINTF("AI::AIRacer::Control - unhandle state\n");
            raceControl(controls);
            break;
    }
}

void AIRacer::startControl(DriverInput& controls) {
    float aim[3], speed = 0.0f;
    const Segment* segment = nullptr;
    SegmentFrame frame;
    // The target serves only as proof that there is a path to follow; nothing is steered here.
    if (!m_pathFinder.targetAhead(aim, &speed, &segment, &frame, 20.0f, getPosition(), false)) return;
    const SimClock& clock = SimClock::Get();
    const int toMark = clock.GetCountdownEnd() - clock.GetTicks();
    // The input stays untouched until half a second before the countdown ends. Past the end toMark
    // is negative, so the launch speed is still asked for.
    if (toMark < Sim_SecondsToTicks(0.5f)) driveAtSpeed(kLaunchSpeed, controls);
}

// Used when there is no active body: it follows the segment's position at the scaled path speed,
// without stun or traffic handling.
void AIRacer::driveBlind(DriverInput& controls) {
    float aim[3], speed = 0.0f;
    const Segment* segment = nullptr;
    SegmentFrame frame;
    if (!m_pathFinder.targetAhead(aim, &speed, &segment, &frame, 10.0f, getPosition(), false) || !segment) return;
    m_desiredSpeed = scaleSpeed(speed);
    driveAtSpeed(m_desiredSpeed, controls);
    steerToward(segment->position(), controls);
}

void AIRacer::raceControl(DriverInput& controls) {
    const Newton* body = getNewton();
    if (!body || !Newton::IsActive(body)) {
        driveBlind(controls);
        return;
    }
    if (overrideDrive(controls)) return;
    Car_tObj* car = getCar();
    if (getStunTicksLeft() != 0) {
        const int p = hesitationPeriod();
        // With a period of 8, ticks 0 to 3 hold the present steering and speed, and ticks 4 to 7
        // fall through to normal driving.
        if (Now() % p < p / 2) {
            // Frozen: the wheels and the speed as they are.
            controls.steer = int8_t(car ? int(car->getSteerOutput() * 127.0f) : 0);
            driveAtSpeed(getSpeed(), controls);
            return;
        }
    }
    // The distance looked ahead equals one second's travel, but at least that of 20 mph, so a slow
    // or standing car still aims ahead of itself. The absolute value covers reversing.
    const float lookAhead = std::fabs(getSpeed()) > kMph20 ? std::fabs(getSpeed()) : kMph20;
    float aim[3], lineSpeed = 0.0f;
    const Segment* segment = nullptr;
    SegmentFrame frame;
    if (!m_pathFinder.targetAheadForCar(aim, &lineSpeed, &segment, &frame, lookAhead, getPosition(), car)) return;
    m_desiredSpeed = lineSpeed > kMph20 ? lineSpeed : kMph20;
    m_desiredSpeed = desiredSpeed(m_desiredSpeed);
    float adjusted[3];
    // This can change both the aim and m_desiredSpeed, so steering and speed are applied after it.
    avoidTraffic(aim, adjusted, m_desiredSpeed, &m_desiredSpeed, kHorizon);
    steerToward(adjusted, controls);
    if (getCatchupState() != tCatchupState_FollowSpeed && car) {
        // Hard lock at speed: hold back toward the present speed.
        const float maxSteer = car->m_params.derived.maxSteerAngle;
        const float a = std::fabs(car->getSteerOutput() * maxSteer);
        const float speed = getSpeed();
        // The last condition also keeps the divisor below above zero.
        if (a > 1.0f / 30.0f && speed > kMph60 && maxSteer > 1.0f / 30.0f) {
            // The share of the lock in use beyond 1/30. With maxSteer 0.6333 and a at 0.3333 it is
            // 0.3 / 0.6 = 0.5, so a car at 30 m/s wanting 40 aims for 35. At full lock it keeps
            // its present speed.
            float c = (a - 1.0f / 30.0f) / (maxSteer - 1.0f / 30.0f);
            c = c < 0.0f ? 0.0f : c > 1.0f ? 1.0f : c;
            m_desiredSpeed = speed + (m_desiredSpeed - speed) * (1.0f - c);
        }
    }
    driveAtSpeed(m_desiredSpeed, controls);
}

void AIRacer::wrongWayControl(DriverInput& controls) {
    // The path target is used only when recoverHeading declines. The reset check follows in both
    // cases, so a car that cannot turn round is put back in the end.
    if (!recoverHeading(controls, kMph15)) {
        float aim[3];
        const Segment* segment = nullptr;
        SegmentFrame frame;
        if (m_pathFinder.targetAhead(aim, &m_desiredSpeed, &segment, &frame, 20.0f, getPosition(), false)) {
            steerToward(aim, controls);
            driveAtSpeed(kMph15, controls);
        }
    }
    resetCheck();
}

void AIRacer::beforeLineControl(DriverInput& controls) {
    const float lookAhead = std::fabs(getSpeed()) > kMph20 ? std::fabs(getSpeed()) : kMph20;
    float aim[3], lineSpeed = 0.0f;
    const Segment* segment = nullptr;
    SegmentFrame frame;
    if (!m_pathFinder.targetAhead(aim, &lineSpeed, &segment, &frame, lookAhead, getPosition(), false)) return;
    // Unlike raceControl, this uses the scaled line speed with no 20 mph floor and no easing for
    // hard steering.
    m_desiredSpeed = scaleSpeed(lineSpeed);
    float adjusted[3];
    avoidTraffic(aim, adjusted, m_desiredSpeed, &m_desiredSpeed, kHorizon);
    driveAtSpeed(m_desiredSpeed, controls);
    steerToward(adjusted, controls);
}

void AIRacer::resetCheck() {
    const Newton* body = getNewton();
    // A racer in a chase is not reset.
    if (!body || !Newton::IsActive(body) || m_chase) return;
    // A stuck car that has left the ground briefly, 1 to 11 in airTime, waits until it is down
    // again.
    if (m_controlState == kRacerStateStuck && body->airTime >= 1 && body->airTime <= 11) return;
    if (!(getSecondsInState() > RaceTuneValue(kTuneRacerManualResetTime))) return;
    const float fastDistance = RaceTuneValue(kTuneRacerFastResetDist);
    float speed;
    // Near a human, or with the distance tuned to 0, the car restarts at the tuned speed,
    // converted from mph. Farther away it gets the segment's own speed, or 10 without a segment.
    if (fastDistance == 0.0f || distanceToNearestHuman(getPosition()) <= fastDistance) {
        speed = RaceTuneValue(kTuneRacerResetSpeedMPH) * 0.44703f;
    } else {
        const Segment* segment = m_pathFinder.currentSegment();
        speed = segment ? segment->GetSpeed() : 10.0f;
    }
    if (Car_tObj* car = getCar()) car->ManualReset(speed);
    // Leaving the state restarts its timer, so a car that fails again waits the full time before
    // the next reset.
    setControlState(kRacerStateRace);
}

void AIRacer::stop(DriverInput& controls) {
    const Newton* body = getNewton();
    const bool active = body && Newton::IsActive(body);
    const float speed = getSpeed();
    if (!active && speed > kMph10) {
        // Without an active body the car is slowed by 3% of its present speed per call, for
        // example from 20 to 19.4, until it is down to 10 mph.
        driveAtSpeed(0.97f * speed, controls);
        return;
    }
    if (active && speed > kMph20 && HasFinished(this)) {
        float aim[3], lineSpeed = 0.0f;
        const Segment* segment = nullptr;
        SegmentFrame frame;
        if (m_pathFinder.targetAhead(aim, &lineSpeed, &segment, &frame, speed, getPosition(), false)) {
            // Finished racers pull to alternate sides of the road.
            const float* side = (m_racePosition & 1) ? frame.rightOffset : frame.leftOffset;
            for (int k = 0; k < 3; ++k) aim[k] = frame.position[k] + side[k];
            // The aim is both input and output, so avoiding traffic shifts the roadside point in
            // place.
            avoidTraffic(aim, aim, lineSpeed, &lineSpeed, 6.0f);
            Vehicle::stop(controls);
            // Steering is set after Vehicle::stop so that the roadside aim has the last word.
            steerToward(aim, controls);
            return;
        }
    }
    Vehicle::stop(controls);
}

bool AIRacer::isChaseable() const {
    // The dispatcher's flag is shared by all racers, so while it is set no other AI racer can be
    // chased.
    return gAIRacersChaseable && !CopDispatcher::instance()->m_AIRacerIsInChase && !m_chase;
}

void AIRacer::onCollision(const NewtonContact& contact) {
    RacerBase::onCollision(contact);
    // A driver already stunned is not stunned anew, so repeated contacts do not extend the effect.
    if (getStunTicksLeft() != 0 || contact.touching != 2 || !contact.other) return;
    if (contact.other->ownerKind != kNewtonOwnerCar || !contact.other->owner) return;
    const Car_tObj* other = static_cast<const Car_tObj*>(contact.other->owner);
    if (!other->IsHuman() || contact.mass == 0.0f) return;
    // Momentum over mass is a change of speed. Up to 1 does nothing, 11 gives a stun of 0.5, and
    // 21 or more the full 1.
    const float k = (contact.normalMomentum / contact.mass - 1.0f) / 20.0f;
    if (k > 0.0f) stun(k < 1.0f ? k : 1.0f);
}

void AIRacer::onOncoming(Entity* other, float closing, float distance) {
    if (m_controlState != kRacerStateBeforeLine && other && other->asPlayer())
        CarBase::onOncoming(other, closing, distance);
}

bool AIRacer::onBlocked(Entity* other, float distance) {
    if (other && other->getType() == kTraffic) return CarBase::onBlocked(other, distance);
    Vehicle* vehicle = other ? other->asVehicle() : nullptr;
    if (!vehicle || std::fabs(vehicle->getSpeed() - getSpeed()) >= kMph15) return false;
    // A racer well below its wanted speed does not count as blocked, except before the line.
    // Wanting 30 m/s it must do at least about 23.3.
    if (!(getSpeed() >= m_desiredSpeed - kMph15 || m_controlState == kRacerStateBeforeLine)) return false;
    // Called for its effect on a human ahead; its result is ignored and the racer reports being
    // blocked either way.
    if (IsHumanCar(other)) CarBase::onBlocked(other, distance);
    return true;
}

void AIRacer::addToLaneProfile(AILaneProfile& profile, Entity* other, float speed) {
    (void)speed;
    const Newton* own = getNewton();
    if (!own || !Newton::IsActive(own) || Newton::IsDisabled(own)) return;
    // This runs for every neighbour of every racer: the tuning is found once for its three values
    // (without a system manager each look-up reports the missing manager, as it always has).
    const System* ai = systemManager() ? aiSystem() : nullptr;
    const float oncoming = ai ? ai->getRaceTune().getFloat(kTuneRacerObserveCarOncomming)
                              : RaceTuneValue(kTuneRacerObserveCarOncomming);
    const float following = ai ? ai->getRaceTune().getFloat(kTuneRacerObserveCarFollowing)
                               : RaceTuneValue(kTuneRacerObserveCarFollowing);
    const float side =
        ai ? ai->getRaceTune().getFloat(kTuneRacerObserveCarSide) : RaceTuneValue(kTuneRacerObserveCarSide);
    // The following range grows with speed: 30 m/s gives about 1.34, which is doubled for racers
    // and perps.
    const float range = getSpeed() / 10.0f * 0.44703f;
    switch (other->getType()) {
        case kRacer:
        case kPerp:
            profile.ObserveOncomingCar(other, oncoming, this);
            profile.ObserveFollowingCar(other, following, 2.0f * range, this);
            profile.ObserveSideCar(other, side, 3.0f, 4.0f);
            break;
        case kPlayer:
        case kPlayerCop:
            profile.ObserveSideCar(other, side, 3.0f, 3.0f);
            profile.ObserveOncomingCar(other, oncoming, this);
            profile.ObserveFollowingCar(other, following, range, this);
            profile.ObserveCarBehind(other, side, 6.0f, 10.0f);
            break;
        case kCop:
            profile.ObserveOncomingCar(other, oncoming, this);
            profile.ObserveSideCar(other, side, 3.0f, 3.0f);
            profile.ObserveCarBehind(other, side, 6.0f, 10.0f);
            break;
        case kTraffic: profile.ObserveOncomingCar(other, oncoming, nullptr); break;
        // Spike strips and projectiles take a fixed weight of -45 in place of a tuned one.
        case kSpikestrip: profile.ObserveSpikestrip(other, -45.0f); break;
        case kHeliProjectile: profile.ObserveOncomingCar(other, -45.0f, nullptr); break;
        default: break;
    }
}

}  // namespace AI

namespace AI {

void AIRacer::debugColour(SSCameraDirector* view, bool flag) {
    (void)flag;
    const bool stunned = getStunTicksLeft() != 0;
    const bool chased = getChase() != nullptr;
    // Stun is tested first and combines with a chase: yellow for both, black for stun alone. Then
    // come red for a chase, blue for the grace period and green for none of these.
    if (stunned)
        chased ? drawMarker(view, 255, 255, 0) : drawMarker(view, 0, 0, 0);
    else if (chased)
        drawMarker(view, 255, 0, 0);
    else if (isInGracePeriod(false))
        drawMarker(view, 0, 0, 255);
    else
        drawMarker(view, 0, 255, 0);
}

}  // namespace AI
