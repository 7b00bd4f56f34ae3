// The cop cars' drivers: the chase link every cop shares and the computer cop's state machine,
// speed trap and collision reactions.
#include "source/game_objects/ai/aicop.h"

#include <algorithm>

#include "source/game_objects/ai/aichase.h"
#include "source/game_objects/ai/aicopdispatcher.h"
#include "source/game_objects/ai/aiglobals.h"
#include "source/game_objects/ai/aiplayercop.h"
#include "source/game_objects/ai/airacerbase.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/ai/aiunits.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/track/bworldsim.h"
#include "source/sim/gob_manager/gobmanager.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"

namespace AI {

// Runs the computer cop as a state machine: handleEvent turns events into states, and Control and
// parkedControl act on the current state. A cop at a speed trap or waiting after a chase scans its
// neighbours with checkForSpeeder, and a hit goes through initiateChase to the dispatcher.
// joinChase then puts the cop in pursuit, while leaveChase turns the chase's winner into either a
// ticket or an escape. A ticket leads back to the speed trap; an escape leads to pulling over and,
// once no human is near, to reassignment or, for a roadblock cop, deactivation. Collisions can
// open a chase or stun a cop already in one. CopBase supplies the siren and the chase link beneath
// all this.
int32_t CopBase::ms_copMeterThreshold = 50;
float CopBase::ms_copSpawnDistanceThreshold = 350.0f;
int32_t AICop::ms_secondsImmunityBeforeFinish = 20;
int32_t AICop::ms_minAICopStunPeriod = 1;
bool AICop::ms_copCanBeStunned = true;

namespace {

// Gives -1 when there is no car or no simulation object behind it.
int WorldSliceOf(const CarBase* car) {
    const Car_tObj* c = car ? car->getCar() : nullptr;
    return c ? c->GetPathSlice() : -1;
}

// Zero without a track database, in which case the wrap-around in doSpeedTrap adds nothing.
int WorldNumSlices() { return gGOBDatabase ? gGOBDatabase->GetNumSlices() : 0; }

}  // namespace

int (*AICop::ms_sliceOf)(const CarBase* car) = WorldSliceOf;
int (*AICop::ms_numSlices)() = WorldNumSlices;

// ---- CopBase ----------------------------------------------------------------------------------

Entity* CopBase::getPerp() {
    Chase* chase = getChase();
    return chase ? chase->getPerp() : nullptr;
}

void CopBase::setSiren(bool on) {
    if (m_car) m_car->GetControl().m_siren = on ? 1 : 0;
}

void CopBase::joinChase(Chase* chase) {
    Chaser::join(chase);
    setSiren(true);
}

void CopBase::leaveChase(Chase* chase) {
    setSiren(false);
    // Puts the driving state back to normal before the link is dropped. Anything that parks or
    // pulls over the cop has to come after this call, as in AICop::leaveChase.
    m_driveState = kNormal;
    Chaser::leave(chase);
}

void CopBase::chaseResult(int winner) {
    GameRules* rules = gameRules();
    const int mode = rules ? rules->GetGameMode() : 0;
    const int type = rules ? rules->GetRaceType() : 0;
    // Only a win by the cops pulls the car over here. Missing rules count as mode 0 and type 0, so
    // they do not prevent it. pullOver is virtual: an AICop also changes its state through its own
    // version.
    if (mode != 1 && type != 10 && winner == Chase::kCopsWin) pullOver(5);
}

// ---- AICop ------------------------------------------------------------------------------------

AICop::AICop(const AICopProto* prototype) : CopBase(prototype) {}

const char* AICop::stateName(int state) {
    // The order must match CopState, as the state is the index. A state added at the end also
    // needs the range check below extended.
    static const char* const kNames[] = {"Inactivated",         "EnterSpeedTrap", "SpeedTrap",
                                         "Roadblock",           "pursuitAcceleration", "pursuit",
                                         "ticket",              "PulloverAndWait", "AwaitingReassignment"};
    return state >= 0 && state <= kCopStateAwaitingReassignment ? kNames[state] : "???";
}

const char* AICop::eventName(int event) {
    // Slot 4 is a filler because CopEvent has no value 4. Without it, event 5 and those after it
    // would show the wrong name.
    static const char* const kNames[] = {"CopEventNOP",          "CopEvent",
                                         "CopEventGetReassignment", "CopEventDeactivate",
                                         "???",                  "CopEventSpeederDetected",
                                         "CopEventPursuitStarted", "CopEventSpeederEscaped",
                                         "CopEventSpeederStopped", "CopEventRoadblock",
                                         "CopEventSpeedTrap",    "CopEventArrivedAtSpeedTrap",
                                         "CopEventPulloverAndWait"};
    return event >= 0 && event <= kCopEventPulloverAndWait ? kNames[event] : "???";
}

int AICop::getMaxStunTicks() const { return gMaxAICopStunPeriod; }

void AICop::update() {
    Entity* perp = getPerp();
    const Path* next = m_pathFinder.getNextPath();
    // The next path is kept only while the perp is on it. In other cases, including having no
    // perp, it is cleared before CarBase::update runs, so the base update does not start with an
    // outdated choice.
    if (!(perp && next && perp->getPath() == next)) m_pathFinder.clearNext();
    CarBase::update();
}

void AICop::reset() {
    m_state = kCopStateInactivated;
    m_speedTrapStart = 0;
    m_pursuitTactic = 0;
    m_ramPhase = 0;
    m_nextTacticTick = m_nextRamTick = 0;
    m_routeCount = 0;
    m_finished = 0;
    m_pursuitDirection = 1;
    // clearTarget leaves m_targetCount alone, so the count is zeroed separately on the next line.
    clearTarget();
    m_targetCount = 0;
    m_smoothedPerp[0] = m_smoothedPerp[1] = 0.0f;
    CarBase::reset();
    Chaser::reset();
}

void AICop::assignTarget(Entity* target) {
    ++m_targetCount;
    // A gap of -1 means nothing has been measured for this target. Without it, doSpeedTrap would
    // compare the new target's first gap with the previous target's last one and could think it
    // was driving away.
    m_targetGap = -1;
    m_target = target;
}

void AICop::clearTarget() {
    m_target = nullptr;
    m_targetGap = -1;
}

// Applies the event at once, and may call itself again through pullOver. Events with no case, such
// as kCopEventSpeederDetected, change nothing; pursuit begins when joinChase raises
// kCopEventPursuitStarted.
void AICop::handleEvent(int event) {
    CopDispatcher* dispatcher = CopDispatcher::instance();
    switch (event) {
        case kCopEventGetReassignment:
            dispatcher->requestReassignment(this);
            break;
        case kCopEventDeactivate:
            m_state = kCopStateInactivated;
            setEnabled(false);
            break;
        case kCopEventPursuitStarted:
            m_state = kCopStatePursuit;
            break;
        case kCopEventSpeederEscaped:
            if (!isRoadblockCop()) {
                // An ordinary cop takes a spawn location now and holds it until parkedControl or
                // joinChase releases it. The pullOver call then raises kCopEventPulloverAndWait,
                // which sets the state.
                dispatcher->getSpawnLocations().allocateNearestLocation(this);
                pullOver(5);
            } else {
                m_parkStartTick = Now();
                // With a duration of 0 the wait is over one tick later: parked at tick 1000, the
                // cop passes the elapsed test in parkedControl at 1001. It is then deactivated as
                // soon as it has no chase and no human is near.
                m_parkDuration = 0;
                setParked();
                m_state = kCopStatePulloverAndWait;
            }
            break;
        case kCopEventSpeederStopped:
            m_state = kCopStateTicket;
            break;
        case kCopEventRoadblock:
            m_state = kCopStateRoadblock;
            break;
        case kCopEventSpeedTrap:
            m_state = kCopStateEnterSpeedTrap;
            SSASSERT(getChase() == 0, "getChase()==0");
            setEnabled(true);
            break;
        case kCopEventArrivedAtSpeedTrap:
            m_speedTrapStart = Now();
            m_state = kCopStateSpeedTrap;
            // Parking matters for the trap to work: Control has no case for kCopStateSpeedTrap,
            // while parkedControl runs doSpeedTrap for it.
            park(true);
            break;
        case kCopEventPulloverAndWait:
            m_state = kCopStatePulloverAndWait;
            break;
        default:
            break;
    }
}

void AICop::pullOver(int ticks) {
    // The state is changed before the base class begins the stop, so code reached from there
    // already sees the cop as waiting.
    handleEvent(kCopEventPulloverAndWait);
    CarBase::pullOver(ticks);
}

bool AICop::respawnOnPath() {
    // A roadblock cop is not moved to a path, which would take it out of its block. It is set on
    // the ground at its present position instead. If the ground call fails, the function returns
    // false before activating or moving the body.
    if (!isRoadblockCop()) return CarBase::respawnOnPath();
    Newton* body = getNewton();
    if (!body) return false;
    float point[3];
    const float* at = Newton::Getposition(body);
    for (int k = 0; k < 3; ++k) point[k] = at[k];
    SimPos ground;
    BWorldSim_InitPos(&ground);
    if (!BWorldSim_PutOnGround(&ground, point)) return false;
    Newton_SetActive(body, true);
    Newton::Setposition(body, point);
    return true;
}

void AICop::Control(DriverInput& controls) {
    // Outside pursuit the preferred direction is 0; getPreferredDirection reports this value to
    // the path code.
    if (m_state != kCopStatePursuit) m_pursuitDirection = 0;
    switch (m_state) {
        case kCopStateEnterSpeedTrap:
            handleEvent(kCopEventArrivedAtSpeedTrap);
            break;
        case kCopStatePursuit:
            pursuitControl(controls);
            break;
        case kCopStateTicket:
            // A ticket lasts until the next Control call. That call moves the state to
            // EnterSpeedTrap, and the following driver update, parked or not, raises the arrival
            // and makes it SpeedTrap.
            handleEvent(kCopEventSpeedTrap);
            break;
        case kCopStatePulloverAndWait:
            checkForSpeeder();
            break;
        default:
            break;
    }
}

void AICop::parkedControl(DriverInput& controls) {
    // Ends the wait once more than m_parkDuration ticks have passed, with no chase and no human
    // near enough to see the cop leave. Setting the start to -1 below makes this fire once per
    // stop. The switch afterwards reads m_state anew, so it acts on any state set here.
    if (m_parkStartTick > 0 && Now() - m_parkStartTick > m_parkDuration && !getChase() && !isNearHuman()) {
        m_parkStartTick = m_parkDuration = -1;
        CopDispatcher* dispatcher = CopDispatcher::instance();
        if (!isRoadblockCop()) {
            // The held location is given back before a new assignment is asked for, so it is free
            // again when the dispatcher handles the request.
            dispatcher->getSpawnLocations().releaseLocation(this);
            dispatcher->requestReassignment(this);
        } else {
            handleEvent(kCopEventDeactivate);
        }
    }
    switch (m_state) {
        case kCopStateEnterSpeedTrap:
            handleEvent(kCopEventArrivedAtSpeedTrap);
            break;
        case kCopStateSpeedTrap:
            doSpeedTrap(controls);
            break;
        case kCopStatePulloverAndWait: {
            if (isRoadblockCop()) break;
            if (!getChase()) checkForSpeeder();
            // checkForSpeeder may just have started a chase. The kerb driving below must not then
            // write controls for a cop in pursuit.
            if (getChase()) break;
            const Segment* segment = nullptr;
            m_pathFinder.setLookAhead(2.0f, nullptr, &segment);
            if (!segment || !m_pathFinder.hasPath()) {
                stop(controls);
                break;
            }
            // Finds the kerb point to steer for: the position at the look-ahead distance, moved
            // sideways by the right edge. For a cop driving the path backwards the frame is
            // reversed first, since its side vector sets which way the point moves.
            SegmentFrame frame;
            m_pathFinder.frameAhead(m_pathFinder.getLookAheadOffset(), &frame);
            if (m_pathFinder.getDirection() == -1) Path::Reverse(&frame);
            const float edge = m_pathFinder.rightEdgeAt(segment);
            float point[3];
            for (int k = 0; k < 3; ++k) point[k] = frame.position[k] + frame.side[k] * edge;
            steerToward(point, controls);
            // Steering is set either way; only the speed differs. At a lateral position of 0.5 the
            // cop keeps rolling at kKerbSpeed, and at 0.8 it is past kKerbLateral and stops.
            if (getLateralPosition() <= kKerbLateral)
                driveAtSpeed(kKerbSpeed, controls);
            else
                stop(controls);
            break;
        }
        default:
            break;
    }
}

bool AICop::isNearHuman() const {
    // Tested before any distance, so frozen cops report no human even beside one, and the waits
    // that depend on this can end.
    if (CopDispatcher::instance()->freezeCops()) return false;
    System* ai = aiSystem();
    return ai && ai->isHumanNear(getPosition(), ms_copSpawnDistanceThreshold);
}

void AICop::doSpeedTrap(DriverInput& controls) {
    const int32_t now = Now();
    if (m_speedTrapStart == 0) m_speedTrapStart = now;
    const int32_t elapsed = now - m_speedTrapStart;
    SSASSERT(!controls.gas, "!results.gas");
    SSASSERT(!controls.brake, "!results.brake");
    SSASSERT(!controls.steer, "!results.steering");
    stop(controls);

    // Starts as true so that a cop with no usable target still leaves after the boredom time. A
    // target within ms_copSpawnDistanceThreshold turns it off.
    bool bored = true;
    bool reassign = false;
    CarBase* target = m_target ? m_target->asCarBase() : nullptr;
    if (target && target->getCar() && m_car) {
        int gap = ms_sliceOf(this) - ms_sliceOf(target);
        // The gap is how many slices the target still has to cover to reach the cop, wrapped round
        // the track. With 1000 slices, the cop at 10 and the target at 990, -980 becomes 20. Once
        // the target has passed to 12, -2 becomes 998, which reads as moving away.
        if (gap < 0) gap += ms_numSlices();
        const float distance = distanceTo(m_target);
        bored = distance > ms_copSpawnDistanceThreshold;
        if (m_targetGap != -1 && m_targetGap < gap) {
            AIPrintf("AICop::checkForSpeeder(%d): cop %d: target %d[%s] is now %d slices away, was %d, will "
                     "consider reassignment\n",
                     m_targetCount, m_copNumber, m_target->getId(), target->getName(), gap, m_targetGap);
            reassign = true;
        }
        m_targetGap = gap;
    }
    // A growing gap acts at once, while boredom has to outlast the threshold. The comparison is
    // unsigned, so a negative threshold becomes a huge number and boredom alone has practically no
    // effect.
    if (reassign || (bored && uint32_t(elapsed) >= uint32_t(gCopBoredomThreshold))) {
        if (!isNearHuman()) {
            AIPrintf("AIcop[%d]: doSpeedTrap(): cop got bored - leaving speed trap and requesting reassignment\n",
                     m_copNumber);
            CopDispatcher::instance()->reassign(this);
            // Leaves without scanning, because the dispatcher may have given the cop a new role.
            return;
        }
        if (reassign)
            AIPrintf("AIcop[%d]: doSpeedTrap(): target %d[%s] going the wrong way, but too close to warp\n",
                     m_copNumber, m_target->getId(), target ? target->getName() : "");
        // With a human too close the cop stays and the clock starts again, so boredom needs
        // another full threshold before it is considered.
        m_speedTrapStart = now;
    }
    checkForSpeeder();
}

bool AICop::checkForSpeeder() {
    if (getChase()) return false;
    if (m_finished) return false;
    // The radar works only while gNoLocalCop is set; otherwise a computer cop opens no chase from
    // here.
    if (!gNoLocalCop) {
        SSASSERT(!m_chase, "!m_chase");
        return false;
    }
    const float radarTime = RaceTuneValue(kTuneCopRadarTime);
    Race* race = CurrentRace();
    for (int i = 0; i < getNumNeighbours(); ++i) {
        Entity* e = neighbour(i);
        RacerBase* racer = e ? e->asRacerBase() : nullptr;
        if (!racer) continue;
        const float distance = distanceTo(e);
        const float mph = racer->getSpeed() * kMphPerMs;
        if (!racer->isChaseable() || racer->isInGracePeriod(false)) continue;
        Car_tObj* car = racer->getCar();
        // Spares a racer close to the finish on the final lap. With the default of 20 and a stats
        // speed of 50, that is a racer with less than 1000 left to drive. A setting of 0 turns the
        // protection off, as no remaining distance of zero or more is below 0.
        if (race && car && race->IsOnFinalLap(car->GetCarIndex()) &&
            racer->getDistanceLeft() < float(ms_secondsImmunityBeforeFinish) * car->GetStats()->GetSpeed())
            continue;
        // Faster cars are caught from further off, with a floor of 40. At a radar time of 0.5, 100
        // mph gives 50, while 60 mph gives 30 and is raised to 40. Reversing cars have a negative
        // speed and also get the floor.
        const float range = std::max(mph * radarTime, kMinRadarRange);
        if (!(distance <= range)) continue;
        const bool disabled = car && car->IsDamageDisabled();
        // Speed is signed: more than 60 forwards or more than 15 in reverse is an offence, and
        // exactly 60 is not. A car disabled by damage qualifies even when standing still.
        if (!(mph > kSpeedLimitMph || mph < kReverseLimitMph || disabled)) continue;
        handleEvent(kCopEventSpeederDetected);
        AIPrintf("AIcop[%d]: speed trap! entity %d[%s] %f meters away travelling at %.2f mph, BUSTED! (> %.2f mph) "
                 "joining pursuit.\n",
                 m_copNumber, e->getId(), racer->getName(), double(distance), double(mph), double(kSpeedLimitMph));
        SSASSERT(!getChase(), "!getChase()");
        SSASSERT(!racer->getChase(), "!racer->getChase()");
        initiateChase(racer, 0);
        break;
    }
    // The loop ends at the first offender whether or not a chase came of it, so the result is
    // taken from the chase link itself.
    return getChase() != nullptr;
}

void AICop::initiateChase(RacerBase* racer, int flag) {
    // Refuses a second chase for the same cop. The call may also end without a chase, as the
    // assertion at the end allows, so callers should look at getChase afterwards. The flag goes on
    // to the dispatcher: 0 from the radar, 1 from a ram.
    if (getChase() || !racer) return;
    if (CarBase::HasFinished(racer) || racer->hasFinished()) {
        AIPrintf("AI::AICop::initiateChase(): perp %d (%s) has finished the race and cannot be chased\n",
                 racer->getId(), racer->getName());
        return;
    }
    CopDispatcher::instance()->joinChase(this, racer, flag);
    SSASSERT(!getChase() || getChase()->getPerp(), "!getChase() || getChase()->getPerp()");
}

void AICop::joinChase(Chase* chase) {
    CopDispatcher::instance()->getSpawnLocations().releaseLocation(this);
    handleEvent(kCopEventPursuitStarted);
    CopBase::joinChase(chase);
    park(false);
    Entity* perp = chase ? chase->getPerp() : nullptr;
    SSASSERT(perp, "perp");
    const CarBase* perpCar = perp ? perp->asCarBase() : nullptr;
    if (const Car_tObj* car = perpCar ? perpCar->getCar() : nullptr) {
        // Starts the smoothed pair from the perp's current values, so nothing from an earlier perp
        // carries over. If the perp has no car object, the old pair stays.
        m_smoothedPerp[0] = car->m_linearAccWorld[0];
        m_smoothedPerp[1] = car->m_linearAccWorld[2];
    }
}

void AICop::leaveChase(Chase* chase) {
    if (getChase()) {
        // The winner has to be read first, since the next call drops the link to the chase. The
        // event comes last because it may pull over or park the cop, and CopBase::leaveChase sets
        // the driving state back to normal.
        const int winner = getChase()->getWinner();
        CopBase::leaveChase(chase);
        handleEvent(winner == Chase::kCopsWin ? kCopEventSpeederStopped : kCopEventSpeederEscaped);
    }
    // Done even when there was no chase, so the cop ends up with no stun and no speed trap target
    // either way.
    m_stunStart = m_stunLength = -1;
    clearTarget();
}

void AICop::onCollision(const NewtonContact& contact) {
    // A cop still stunned ignores further hits, so repeated contacts do not extend the stun.
    if (isRoadblockCop() || getStunTicksLeft() != 0) return;
    const Newton* other = contact.other;
    Car_tObj* car = other ? static_cast<Car_tObj*>(Newton_GetOwner(other)) : nullptr;
    Entity* driver = car ? car->GetAIVehicle() : nullptr;
    RacerBase* racer = driver ? driver->asRacerBase() : nullptr;
    if (!racer) return;
    // A racer already chased by other cops is not opened a second chase by a ram: one perp in two
    // chases would be counted, escalated and ended twice.
    if (gNoLocalCop && !getChase() && !racer->isInGracePeriod(true)) {
        if (!racer->getChase()) initiateChase(racer, 1);
        // Returns even when no chase was opened, so the ram that starts a chase does not also stun
        // the cop.
        return;
    }
    Chase* chase = getChase();
    if (chase && chase->getPerp() == racer && ms_copCanBeStunned) {
        const float impact = contact.mass != 0.0f ? contact.normalMomentum / contact.mass : 0.0f;
        // Impact is momentum divided by mass, a change of speed. Up to 3 does nothing, 13 gives
        // (13 - 3) / 20 = 0.5, and 23 or more gives the full 1.
        const float intensity = (impact - 3.0f) / 20.0f;
        if (intensity > 0.0f) stun(std::min(intensity, 1.0f));
    }
}

void AICop::addToLaneProfile(AILaneProfile& profile, Entity* other, float speed) {
    // The first test keeps a null entity from matching the null perp of a cop without a chase.
    if (other && other == getPerp()) return;
    CarBase::addToLaneProfile(profile, other, speed);
}

void AICop::stateColour(int rgb[3]) const {
    // White is what remains for states with no case below, such as kCopStateTicket.
    int r = 255, g = 255, b = 255;
    switch (m_state) {
        case kCopStateInactivated: r = g = b = 64; break;
        case kCopStateEnterSpeedTrap: r = 0; g = 255; b = 255; break;
        case kCopStateSpeedTrap: r = 0; g = 255; b = 0; break;
        case kCopStateRoadblock: r = 255; g = 0; b = 255; break;
        case kCopStatePursuitAcceleration: r = g = b = 128; break;
        case kCopStatePursuit: {
            Entity* perp = const_cast<AICop*>(this)->getPerp();
            r = 255;
            // Red marks the pursuit of a player, yellow that of anyone else or of a missing perp.
            g = perp && perp->asPlayer() ? 0 : 255;
            b = 0;
            break;
        }
        case kCopStatePulloverAndWait: r = 0; g = 0; b = 255; break;
        case kCopStateAwaitingReassignment: r = g = b = 200; break;
        default: break;
    }
    rgb[0] = r;
    rgb[1] = g;
    rgb[2] = b;
}

void AICop::debugColour(SSCameraDirector* view) const {
    if (!view) return;
    int rgb[3];
    stateColour(rgb);
    drawMarker(view, rgb[0], rgb[1], rgb[2]);
}

}  // namespace AI
