// The car driver's primitives (speed controller, steering, traffic avoidance) and its drive
// states and recoveries.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "source/game_objects/ai/aicarbase.h"
#include "source/game_objects/ai/ailaneprofile.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/ai/aiunits.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/track/bworldsim.h"
#include "source/game_objects/track/surface.h"
#include "source/sim/network/netgame.h"
#include "source/sim/physics/psimcar.h"
#include "source/sim/physics/psimengine.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"
#include "cmn/tarn/vecmath.h"
#include "source/utilities/math/mathkrv.h"

namespace AI {

namespace {

const float kPi = 3.14159265f;
const float kMphPerMetrePerSecond = 2.23699f;
// Compared with the signed speed in both directions: inside this band the car counts as standing,
// which gates the gear changes and the move from pulling over to parked.
const float kStoppedSpeed = 0.223699f;
const int kAirborneSteps = 15;
// The driver update runs every other step.
const int32_t kTurnAboutGapTicks = 4;



// Off the ground for more than 15 steps.
bool Airborne(const Newton* body) { return body && Newton::IsActive(body) && body->airTime > kAirborneSteps; }

}  // namespace

// Without an AI system the answer is 0, so callers get a zero weight instead of a crash.
float RaceTuneValue(RaceTuneId id) {
    System* ai = aiSystem();
    return ai ? ai->getRaceTune().getFloat(id) : 0.0f;
}

int32_t RaceTuneInt(RaceTuneId id) {
    System* ai = aiSystem();
    return ai ? ai->getRaceTune().getInt(id) : 0;
}

// Turns a wanted speed into pedals through one signed command from -1, full brake, to 1, full gas.
// The command lives in m_throttle between calls, because the ramp builds on its last value. A
// negative target means driving backwards.
void CarBase::driveAtSpeed(float target, DriverInput& controls) {
    // In the air both pedals are released and nothing is stored, so the command and the target
    // speed carry on from the last step on the ground.
    if (Airborne(getNewton())) {
        controls.gas = 0;
        controls.brake = 0;
        return;
    }
    m_targetSpeed = target;
    const float v = getSpeed();
    float u = m_throttle;
    if (target > 0.0f && v > 0.0f) {
        // Plain forward driving: brake above 10 mph too fast, else gas by the shortfall.
        const float e = target - v;
        // Errors are turned into miles per hour first. Being 25 too fast gives -0.5, a shortfall
        // of 5 gives 0.25, and 20 or more gives full gas. Up to 10 too fast the car just coasts.
        if (e < -kMph10)
            u = Math_Clamp(e * kMphPerMetrePerSecond / 50.0f, -1.0f, 1.0f);
        else if (e >= 0.0f)
            u = Math_Clamp(e * kMphPerMetrePerSecond / 20.0f, -1.0f, 1.0f);
        else
            u = 0.0f;
    } else {
        // Stopping, reversing or turning about: ramp by 0.06 a tick.
        if (v > kMph10 && target < -kMph10 && u >= 0.0f) u = -1.0f;
        // As above for the other way round: turning at more than 10 mph skips the ramp and jumps
        // to full command. Building up by 0.06 would take 17 ticks.
        if (v < -kMph10 && target > kMph10 && u <= 0.0f) u = 1.0f;
        // Below the target the ramp climbs from the present command, even a braking one. Above it
        // any gas left is dropped first, so 0.5 becomes -0.06 in one tick.
        if (v < target) {
            u = std::min(u + 0.06f, 1.0f);
        } else if (v > target) {
            if (v < target + kMph10 && v > kMph60)
                u = 0.0f;
            else
                u = std::max(std::min(u, 0.0f) - 0.06f, -1.0f);
        } else if (u < 0.0f) {
            // Exactly on target a brake is let go at once while gas fades out, so a standing car
            // with target 0 ends up with neither.
            u = 0.0f;
        } else if (u > 0.0f) {
            u = std::max(u - 0.06f, 0.0f);
        }
        u = Math_Clamp(u, -1.0f, 1.0f);
        const float e = std::fabs(v - target);
        // Close to the target four fifths of the command are limited by how far off the speed
        // still is, so the ramp does not swing past it. At 5 mph off, k is 0.5 and a command of 1
        // becomes 0.2 + 0.4 = 0.6.
        if (e < kMph10) {
            const float k = e / kMph10;
            u = 0.2f * u + 0.8f * Math_Clamp(u, -k, k);
        }
    }
    // Stored before the sign may be turned for reverse gear: the ramp works in terms of speed, not
    // pedals, and would otherwise flip on every call.
    m_throttle = u;
    // Going backwards takes the reverse gear, engaged standing, and first gear back again the
    // same way; in reverse the gas drives backwards, so the command's sign turns round.
    if (m_car) {
        CarControl& control = m_car->GetControl();
        const bool standing = std::fabs(v) < kStoppedSpeed;
        // A reset of the car asks for a forward gear again.
        if (control.GetGearRequest() != kGearReverse) m_inReverse = 0;
        // Until a new gear is in, the pedals work as they did.
        const bool backwards = m_inReverse && control.GetCurrentGear() == kGearReverse;
        // Both shifts need a car that is nearly still and a target clearly in the other direction.
        // A target inside the standing band changes no gear, so a car that merely stops stays in
        // the gear it has.
        if (m_inReverse && standing && target > kStoppedSpeed) {
            control.SetGear(kGearFirst);
            m_inReverse = 0;
        } else if (!m_inReverse && standing && target < -kStoppedSpeed) {
            control.SetGear(kGearReverse);
            m_inReverse = 1;
        }
        // A command of -0.5 asks for more speed backwards. With reverse engaged it becomes 0.5 and
        // so gas 127; unturned it would press the brake.
        if (backwards) u = -u;
    }
    if (u >= 0.0f) {
        controls.gas = uint8_t(Math_Clamp(std::trunc(255.0f * u), 0.0f, 255.0f));
        controls.brake = 0;
    } else {
        controls.brake = uint8_t(Math_Clamp(std::trunc(-255.0f * u), 0.0f, 255.0f));
        controls.gas = 0;
    }
}

float CarBase::steerToward(const float point[3], DriverInput& controls) {
    // Stored before the early returns, because the kinematic step moves the body toward this point
    // even when no steering comes out.
    setSteerTarget(point);
    const Newton* body = getNewton();
    float position[3];
    getWorldPosition(position);
    float d[3] = {point[0] - position[0], point[1] - position[1], point[2] - position[2]};
    // A point straight above, below or at the car gives no direction to steer in, so the wheels go
    // straight.
    if ((d[0] == 0.0f && d[2] == 0.0f) || !body) {
        m_steeringAngle = 0.0f;
        controls.steer = 0;
        return 0.0f;
    }
    // Path points and the body's matrix have opposite z directions; without the flip the car would
    // steer for a mirrored point.
    d[2] = -d[2];
    const float* m = Newton::GetOrientationMatrix(body);
    // The first and third rows of the matrix give the offset sideways and along the nose.
    const float x = v3dot(m, d), z = v3dot(m + 6, d);
    float angle = Math_Clamp(std::atan2(x, z) / (2.0f * kPi), -0.5f, 0.5f);
    if (getSpeed() < 0.0f) angle = -angle;  // rolling backwards
    // In the air the wheels stay as they are.
    m_steeringAngle = Airborne(body) && m_car ? m_car->GetWheel(0).GetSteerAngle() : angle;
    const float maxAngle = m_car ? m_car->m_params.derived.maxSteerAngle : 0.0f;
    if (!(maxAngle > 0.0f)) {
        // No steering range in the handling data: the wheels stay straight.
        if (!m_noSteeringLogged) {
            m_noSteeringLogged = 1;
            AIPrintf("AI::CarBase::steerToward(): car %d has no steering angle, not steering\n", getCarIndex());
        }
        controls.steer = 0;
        return angle;
    }
    m_steeringAngle = Math_Clamp(m_steeringAngle, -maxAngle, maxAngle);
    // Scaled so that full lock is 127: half the steering range gives 63.5, cut to 63. It uses the
    // stored angle, so in the air the wheels' present angle goes out and not the new one.
    controls.steer = int8_t(Math_Clamp(std::trunc(m_steeringAngle / maxAngle * 127.0f), -127.0f, 127.0f));
    return angle;
}

// Steers first, since the angle found decides how much of the speed change is let through. Above
// 60 mph and beyond 8 degrees, 0.0222 of a turn, the change shrinks with the sharpness of the
// bend.
void CarBase::steerAndDrive(const float point[3], DriverInput& controls, float target) {
    const float a = std::fabs(steerToward(point, controls));
    const float v = getSpeed();
    float e = target - v;
    if (a > 0.022222223f && v > kMph60) {
        const float maxAngle = m_car ? m_car->m_params.derived.maxSteerAngle : 0.0f;
        // Without a steering range every bend counts as full lock.
        const float share = maxAngle > 0.0f ? Math_Clamp(a / maxAngle, 0.0f, 1.0f) : 1.0f;
        // At speed 40, target 50 and half lock, the difference of 10 becomes 5 and the target 45.
        // At full lock the car just holds its speed. Braking is softened in the same way.
        e *= 1.0f - share;
        target = v + e;
    }
    driveAtSpeed(target, controls);
}

// Returns true when the lane profile has chosen another aim and speed. The outputs start as copies
// of the inputs, so after the early returns the caller can use them all the same.
bool CarBase::avoidTraffic(const float aim[3], float outAim[3], float speed, float* outSpeed, float horizonTime) {
    for (int k = 0; k < 3; ++k) outAim[k] = aim[k];
    *outSpeed = speed;
    const Newton* body = getNewton();
    const float v = getSpeed();
    // Leaves the aim alone unless the car is simulated, roughly lined up with the path, and both
    // moving and meant to move forward at more than 10 mph.
    if (!body || !Newton::IsActive(body) || getPathAlignment() < 0.5f || v <= kMph10 || speed <= kMph10)
        return false;
    AILaneProfile profile;
    // The profile gets a copy of the path finder, so the driver's own is not the one handed over.
    PathFinder finder = m_pathFinder;
    if (!profile.Update(this, horizonTime, finder, aim, speed, RaceTuneValue(kTuneGlobalObserveWorldBest)))
        return false;
    const float walls = RaceTuneValue(kTuneGlobalObserveWorldWalls);
    profile.ObserveWalls(walls);
    // The larger of two negative weights is the weaker one, so speed limits how strongly road
    // edges repel. With walls at -30 and a speed of 20 the edges count -10; at 80 they count the
    // full -30.
    profile.ObserveRoadEdges(std::max(walls, -0.5f * v));
    if (!Newton::IsDisabled(body)) {
        for (int i = 0; i < getNumNeighbours(); ++i) {
            Entity* other = neighbour(i);
            if (!other) continue;
            // Leaves the loop instead of skipping, so it relies on the neighbours being listed
            // nearest first.
            if (distanceTo(other) > 500.0f) break;
            if (!other->IsEnabled() || !isOnMyRoute(other)) continue;
            const CarBase* car = other->asCarBase();
            const Newton* otherBody = car ? car->getNewton() : nullptr;
            // Disabled cars are left out of the profile. Entities that are no cars have no body
            // here and go on to be judged by type.
            if (otherBody && Newton::IsDisabled(otherBody)) continue;
            addToLaneProfile(profile, other, speed);
        }
    }
    GameRules* rules = gameRules();
    if (rules && rules->GetNumTrafficCars() > 0) {
        // Traffic is held to its side with the same weight as the walls, while other drivers use a
        // tuned value. Without traffic in the race nobody observes a side.
        if (getType() == kTraffic)
            profile.ObserveDriveSide(0, walls);
        else
            profile.ObserveDriveSide(1, RaceTuneValue(kTuneGlobalObserveWorldDriveside));
    }
    if (!profile.GetResult(outAim, outSpeed)) return false;
    outAim[2] = -outAim[2];  // the profile works in the body's frame
    return true;
}

void CarBase::addToLaneProfile(AILaneProfile& profile, Entity* other, float speed) {
    (void)speed;
    const int type = other->getType();
    // A range test on the type numbers, so it depends on their order: a type placed between these
    // two is treated as a car. Types outside it, apart from the spike strip, are ignored.
    if (type >= kRacer && type <= kPerp) {
        profile.ObserveOncomingCar(other, RaceTuneValue(kTuneGlobalObserveCarOncomming), this);
        // The third argument grows with the driver's own speed: at 20 it is 20 / 10 * 0.44703,
        // about 0.89.
        profile.ObserveFollowingCar(other, RaceTuneValue(kTuneGlobalObserveCarFollowing),
                                    getSpeed() / 10.0f * 0.44703f, this);
        profile.ObserveSideCar(other, RaceTuneValue(kTuneGlobalObserveCarSide), 3.0f, 3.0f);
    } else if (type == kSpikestrip) {
        profile.ObserveSpikestrip(other, -45.0f);
    }
}

float CarBase::getGrip() const {
    // The handling's AI grip, lowered on a surface that grips less than the plain road.
    float grip = m_car ? m_car->GetSpecs().getBasic().aiSpeedFactor : 1.0f;
    const Newton* body = getNewton();
    if (body && Newton::IsActive(body)) {
        const SurfaceInfo* here = Surface_GetInfo(Newton_GetSurfaceType(body));
        const SurfaceInfo* road = Surface_GetInfo(kPAVED_SURFACE);
        if (here && road && road->grip1 > 0.0f) {
            const float ratio = here->grip1 / road->grip1;
            // The ratio can lower the grip but never raise it: 0.9 on a surface with half the
            // road's grip gives 0.45.
            if (ratio < 1.0f) grip *= ratio;
        }
    }
    // The cap comes last, so a handling value of 1.2 on a surface at 0.9 still ends at 1 and not
    // at 0.9.
    return std::min(grip, 1.0f);
}

// Brakes while steering for the right edge of the road a little ahead, and hands over to the
// parked state once the car stands.
void CarBase::pullOverControl(DriverInput& controls) {
    int offset = 0;
    const Segment* segment = nullptr;
    m_pathFinder.setLookAhead(2.0f, &offset, &segment);
    // With no road ahead there is no edge to aim for, so the car brakes where it is and this
    // method leaves the drive state alone.
    if (!segment) {
        stop(controls);
        return;
    }
    SegmentFrame frame;
    m_pathFinder.frameAhead(offset, &frame);
    // Driving against the path turns the frame round as well, so that its side vector fits the
    // driver's own direction.
    if (m_pathFinder.getDirection() == -1) Path::Reverse(&frame);
    const float edge = m_pathFinder.rightEdgeAt(segment);
    const float* p = segment->position();
    const float target[3] = {p[0] + frame.side[0] * edge, p[1] + frame.side[1] * edge, p[2] + frame.side[2] * edge};
    steerToward(target, controls);
    stop(controls);
    if (std::fabs(getSpeed()) <= kStoppedSpeed) setParked();
}

void CarBase::parkedControl(DriverInput& controls) {
    stop(controls);
    // A start tick of -1 means no time limit, and the car stays parked until something else
    // changes its state.
    if (m_parkStartTick > 0 && Now() - m_parkStartTick > m_parkDuration) {
        m_parkStartTick = m_parkDuration = -1;
        NetGame* net = netgame();
        // A retiring car leaves play when its time is up, except in an active network game, where
        // it drives on like any other.
        if (m_retireWhenParked && !(net && net->IsActive()))
            setEnabled(false);  // out of play
        else
            m_driveState = kNormal;
    }
}

void CarBase::reverseControl(DriverInput& controls) {
    const Segment* segment = nullptr;
    m_pathFinder.setLookAhead(0.0f, nullptr, &segment);
    float position[3];
    getWorldPosition(position);
    // All zeros means no start recorded yet, so the first step of a reverse stores where it began.
    if (m_reverseStart[0] == 0.0f && m_reverseStart[1] == 0.0f && m_reverseStart[2] == 0.0f)
        std::memcpy(m_reverseStart, position, sizeof(m_reverseStart));
    controls.gas = 0;
    controls.brake = 255;
    if (segment) steerToward(segment->position(), controls);
    const float d[3] = {position[0] - m_reverseStart[0], position[1] - m_reverseStart[1],
                        position[2] - m_reverseStart[2]};
    // The distance is squared: the reverse ends more than 10 units from its start. The start is
    // then zeroed, or the next reverse would measure from this one.
    if (v3dot(d, d) > 100.0f) {
        for (float& v : m_reverseStart) v = 0.0f;
        m_driveState = kNormal;
    }
}

// Gets a car that points the wrong way back along its path. True means steering and pedals have
// been set for this tick; false leaves the controls untouched for the caller's normal driving.
bool CarBase::recoverHeading(DriverInput& controls, float speed) {
    const Newton* body = getNewton();
    if (!body || !m_pathFinder.hasPath()) return false;
    SegmentFrame frame;
    m_pathFinder.frameAhead(0, &frame);
    if (m_pathFinder.getDirection() == -1) Path::Reverse(&frame);
    // Brings the path's vectors to the body's z direction before they are compared with its nose.
    frame.side[2] = -frame.side[2];
    frame.ground[2] = -frame.ground[2];
    const float* forward = Newton::GetForwardAxis(body);
    const float c = v3dot(forward, frame.ground);
    const float a = -v3dot(forward, frame.side);
    const float lat = getLateralPosition();
    enum { kNone, kForward, kReverse };
    int steer = 0, drive = kNone;
    // c falls from 1 to -1 as the nose turns away from the path. Above 0.5, within about 60
    // degrees, there is nothing to recover; at -0.707 or below the car is more than about 135
    // degrees off and has to turn about.
    if (c > 0.5f) {
        m_turnAboutSense = 0;
        return false;
    } else if (c <= -0.707f && lat < -0.25f) {
        steer = -127, drive = kReverse;
    } else if (c <= -0.707f && lat > 0.25f) {
        steer = 127, drive = kReverse;
    } else if (c <= -0.707f && lat > 0.0f) {
        // Near the middle there is room to turn forwards. A car exactly on the middle matches
        // neither of these two cases and falls through to the ones below, which back it up.
        steer = 127, drive = kForward;
    } else if (c <= -0.707f && lat < 0.0f) {
        steer = -127, drive = kForward;
    } else if (lat > 0.5f && a >= 0.0f) {
        steer = 127, drive = kReverse;
    } else if (lat < -0.5f && a <= 0.0f) {
        steer = -127, drive = kReverse;
    } else if (a >= 0.0f && lat < -0.5f) {
        steer = -127, drive = kForward;
    } else if (a <= 0.0f && lat > 0.5f) {
        steer = 127, drive = kForward;
    } else if (lat > -0.5f && a <= 0.0f) {
        steer = -127, drive = kReverse;
    } else if (lat < 0.5f && a >= 0.0f) {
        steer = 127, drive = kReverse;
    } else {
        // Reached at a lateral position of exactly 0.5 or -0.5 with the nose leaning inward; the
        // caller's normal driving takes over.
        m_turnAboutSense = 0;
        return false;
    }
    if (c <= -0.707f) {
        // Turning about: forward with one lock and back with the other both turn the nose the
        // same way, and the turn keeps that way to its end, where crossing the middle of the
        // road would swap the lock back and forth and the car would run on along the middle.
        const int sense = (drive == kForward) == (steer > 0) ? 1 : -1;
        // A gap of more than 4 ticks between calls counts as a new turn and chooses its sense
        // afresh. Starting at 0.3 the car backs with lock 127, which is sense -1. Once it reaches
        // 0.1 the cases above say forward with 127, but the kept sense makes it -127, so the nose
        // keeps turning the same way.
        if (m_turnAboutSense == 0 || Now() - m_turnAboutTick > kTurnAboutGapTicks) m_turnAboutSense = int8_t(sense);
        m_turnAboutTick = Now();
        steer = (drive == kForward ? 127 : -127) * m_turnAboutSense;
    } else {
        m_turnAboutSense = 0;
    }
    controls.steer = int8_t(steer);
    // A negative target makes driveAtSpeed stop the car and engage reverse before it backs, so
    // speed has to come in positive.
    driveAtSpeed(drive == kForward ? speed : -speed, controls);
    return true;
}

void CarBase::park(bool on) {
    if (!m_car) return;
    if (on)
        setParked();
    else
        m_driveState = kNormal;
}

// A new stun restarts the clock but can only lengthen the stay: with 60 ticks running, one of 40
// starts the 60 again. Severity blends from the minimum to the maximum, so 0.5 between 30 and 90
// gives 60, and above 1 it goes past the maximum.
void CarBase::stun(float severity) {
    if (!(severity > 0.0f)) return;
    m_stunStart = Now();
    const int ticks = getMinStunTicks() + int((getMaxStunTicks() - getMinStunTicks()) * severity);
    if (ticks > m_stunLength) m_stunLength = ticks;
}

int CarBase::getStunTicksLeft() {
    if (m_stunStart == -1) return 0;
    const int left = m_stunLength - (Now() - m_stunStart);
    if (left > 0) return left;
    // The stun is cleared when somebody asks after it has run out. Until then the old length
    // stands, and a shorter new stun would take it over.
    m_stunStart = m_stunLength = -1;
    return 0;
}

void CarBase::setDisabled(bool disabled) {
    m_disabled = disabled ? 1 : 0;
    // Disabling again while already disabled starts the time anew; -1 stands for not disabled.
    m_disabledSince = disabled ? Now() : -1;
}

// Takes the body out of the simulation, after which a racer moves by the kinematic step.
// respawnOnPath is the counterpart that sets the body active and its flag to 1 again.
void CarBase::deactivateBody() {
    if (m_car) PSimCar_ResetWheels(m_car);
    if (Newton* body = getNewton()) {
        Newton_SetActive(body, false);
        Newton::SetSimFlag(body, 0);
    }
}

// Puts the car upright on its path, facing the way it drives. Each check that can fail comes
// before the body is touched, so after false the car is as it was and the call can be repeated.
bool CarBase::respawnOnPath() {
    Newton* body = getNewton();
    if (!body || !m_car || !m_pathFinder.hasPath()) return false;
    SegmentFrame frame;
    m_pathFinder.frameAhead(1, &frame);
    float point[3] = {frame.position[0], frame.position[1], frame.position[2]};
    // Racers come back on the best line; other drivers keep the plain path position.
    if (getType() == kRacer)
        for (int k = 0; k < 3; ++k) point[k] += frame.bestOffset[k];
    point[2] = -point[2];
    // Raised so that the search for the ground starts above the road.
    point[1] += 1.5f;
    SimPos ground;
    BWorldSim_InitPos(&ground);
    if (!BWorldSim_PutOnGround(&ground, point)) return false;
    // The slope is dropped, so the car is placed level and the rows below need just a heading.
    float dir[3] = {frame.direction[0], 0.0f, -frame.direction[2]};
    const float length = std::sqrt(v3dot(dir, dir));
    if (length == 0.0f) return false;  // a vertical path
    const float sign = m_pathFinder.getDirection() < 0 ? -1.0f : 1.0f;
    for (float& v : dir) v = v / length * sign;
    // Side, up and forward rows built from the heading. A heading of (0, 0, 1) gives the identity
    // matrix.
    const float rows[9] = {dir[2], 0.0f, -dir[0], 0.0f, 1.0f, 0.0f, dir[0], 0.0f, dir[2]};
    Newton_SetActive(body, true);
    Newton::SetSimFlag(body, 1);
    point[1] += 1.5f;
    Newton::Setposition(body, point);
    Newton::SetOrientation(body, rows);
    PSimCar_Reset(m_car);
    // The car starts rolling at the speed it last aimed for; a target from reversing is negative
    // and counts as 0.
    m_car->DoRollingReset(std::max(m_targetSpeed, 0.0f));
    return true;
}

void CarBase::teleport(const float position[3], const float orientation[9], bool keepRoute) {
    // Otherwise the speed ramp would go on from the command given at the old place.
    m_throttle = 0.0f;
    if (Newton* body = getNewton()) {
        Newton::Setposition(body, position);
        Newton::SetOrientation(body, orientation);
        Newton_Place(body, 16);  // the orientation stays as set
        // Drops the motion the body brought along, so it does not fly on from the new spot.
        Newton_ResetMotion(body);
    }
    if (m_car) PSimCar_Reset(m_car);
    // Has to come before updateLocation, so that the place on the path is looked up afresh and not
    // from the old route. The car's path slice is brought up to date after that.
    if (!keepRoute) m_pathFinder.reset();
    updateLocation();
    if (m_car) m_car->UpdatePathSlice();
}

}  // namespace AI
