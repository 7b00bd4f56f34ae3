/*
 * Drives the local copy of a remote player's car from the position error and velocity in its
 * network queue. Control picks the behaviour by the queue's position state: guiding steers along
 * the path toward the predicted point, drone runs the ordinary racer states, and catch-up chases
 * at a very high speed. Guiding and catch-up both take their input from readRemote, judge ahead or
 * behind with alongPath, and keep their target speed in m_guideSpeed.
 */
#include "source/game_objects/ai/ainetracer.h"

#include <cmath>

#include "source/game_objects/ai/aiunits.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/track/bworldsim.h"
#include "source/game_objects/track/streamer.h"
#include "source/utilities/input/inputmediator.h"
#include "source/utilities/system_init/systemmanager.h"

namespace AI {

namespace {
// As a floor it gives even a stopped car an easing radius of 2 * 8.9406 = 17.9 m. It is also the
// speed gap below which guideControl trims for steering angle.
const float kMinGuideRadiusSpeed = 8.9406f;  // 20 mph
const float kCrawl = 0.44703f;               // 1 mph
const float kCatchupSpeed = 268.218f;        // 600 mph

float Length(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
bool Finite3(const float v[3]) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }
}  // namespace

NetRacer::NetRacer(const AINetCarProto* prototype) : AIRacer(prototype) {
    // A remote player drives with no personality of its own.
    m_personality = RacerPersonality();
}

// Without the m_car test, a car-less racer would match a director that follows no car, null
// against null.
bool NetRacer::isWatched() const {
    return m_car && gCameraDirectors[0] && gCameraDirectors[0]->GetCar() == m_car;
}

// Needs m_car, which Control has checked. The outputs are written even when the result is false.
bool NetRacer::readRemote(float error[3], float velocity[3]) const {
    const CarNetStateQueue& queue = m_car->GetNetQueue();
    const float* e = queue.GetPosVector();
    const float* v = queue.GetCurrentVelocity();
    for (int k = 0; k < 3; ++k) {
        error[k] = e[k];
        velocity[k] = v[k];
    }
    return Finite3(error) && Finite3(velocity);
}

float NetRacer::alongPath(const float w[3]) const {
    const Path* path = getPath();
    const int segment = getSegmentIndex();
    if (!path || segment < 0) return 1.0f;
    float u[3];
    path->GetUnitDirection(segment, u);
    // Path directions use the world's z and w the negated one, hence the minus: direction (0, 0,
    // 1) with w (0, 0, -4) gives +4.
    const float a = u[0] * w[0] + u[1] * w[1] - u[2] * w[2];
    return m_pathFinder.getDirection() == -1 ? -a : a;
}

void NetRacer::Control(DriverInput& controls) {
    if (!m_car || !m_car->IsNetRacer()) return;
    // The view's own buttons (look behind, camera) keep working while it watches this car.
    if (isWatched()) {
        if (CInputMediator* input = inputSystem()) input->PollCameraButtons(0, &controls.buttons);
    }
    switch (m_car->GetNetQueue().GetPosState()) {
        case POS_STATE_GUIDE: guideControl(controls); break;
        case POS_STATE_DRONE:
            chooseControlState();
            if (m_controlState >= kRacerStateStart && m_controlState <= kRacerStateStuck) runStateHandler(controls);
            break;
        case POS_STATE_CATCHUP: catchupControl(controls); break;
        default: break;  // the positioner moves the body
    }
}

void NetRacer::guideControl(DriverInput& controls) {
    float error[3], velocity[3];
    if (!readRemote(error, velocity)) return;
    const float distance = Length(error);
    const float speed = Length(velocity);
    // Finite components can still overflow when squared: 1e20 squared exceeds the float range and
    // makes the length infinite.
    if (!std::isfinite(distance) || !std::isfinite(speed)) return;
    const bool errBehind = alongPath(error) < 0.0f;
    const bool velBack = alongPath(velocity) < 0.0f;
    const bool rev = getSpeedAlongPath() < 0.0f;
    // True when the local car has overshot: the point lies opposite to its motion while the remote
    // still moves the same way. It then keeps its direction and slows instead of turning back for
    // the point.
    const bool reverseMode = errBehind != rev && velBack == rev && std::fabs(speed) > kCrawl;
    const bool reverseFlag = reverseMode ? rev : errBehind;

    float aim[3];
    const Segment* segment = nullptr;
    SegmentFrame frame;
    if (!m_pathFinder.targetAhead(aim, &m_guideSpeed, &segment, &frame, distance, getPosition(), reverseFlag)) {
        driveAtSpeed(0.0f, controls);
        return;
    }
    auto bound = [&] {
        // After an overshoot the speed is capped at a quarter of the remote's; otherwise the
        // remote's speed is the floor.
        m_guideSpeed = reverseMode ? std::fmin(m_guideSpeed, speed / 4.0f) : std::fmax(m_guideSpeed, speed);
    };
    bound();
    avoidTraffic(aim, aim, m_guideSpeed, &m_guideSpeed, 2.0f);

    // Small moves of the aim are eased in from the last steering target.
    const float radius = 2.0f * std::fmax(getSpeed(), kMinGuideRadiusSpeed);
    const float* last = getSteerTarget();
    float d[3] = {aim[0] - last[0], aim[1] - last[1], aim[2] - last[2]};
    const float len = Length(d);
    if (len < radius && len > 0.0f) {
        // The step is radius / 30 whatever the distance: at 10 m/s the radius is 20 m and the aim
        // moves 0.67 m. Larger jumps are taken whole.
        for (int k = 0; k < 3; ++k) aim[k] = last[k] + d[k] / len * radius / 30.0f;
    }
    const float angle = std::fabs(steerToward(aim, controls));

    const float own = getSpeed();
    const float gap = m_guideSpeed - own;
    if (gap > 0.0f && gap < kMinGuideRadiusSpeed) {
        // At 20 m/s an angle of 0.05 gives 20 / 30 / 0.05 = 13.3, slower than now. In the milder
        // band, 1/36 with a gap of 6 keeps 87 percent of it, giving 25.2.
        if (angle > 1.0f / 24.0f) {
            m_guideSpeed = own * (1.0f / 30.0f) / angle;
        } else if (angle > 1.0f / 72.0f) {
            const float bend = std::fmin(std::fmax(24.0f * angle, 0.0f), 1.0f);
            m_guideSpeed = own + gap * (1.0f - 0.2f * bend);
        }
    }
    // Applied again because avoidance and trimming may have moved the speed past the limit: 13.3
    // goes back up to 20 if the remote does 20.
    bound();
    driveAtSpeed(m_guideSpeed, controls);
}

void NetRacer::catchupControl(DriverInput& controls) {
    Newton* body = m_car->GetBody();
    if (!body) return;
    float error[3], velocity[3];
    if (!readRemote(error, velocity)) return;
    float distance = Length(error);
    if (!std::isfinite(distance)) return;
    if (alongPath(error) < 0.0f) distance = -distance;
    Newton_SetActive(body, true);
    m_guideSpeed = kCatchupSpeed;

    float aim[3];
    const Segment* segment = nullptr;
    SegmentFrame frame;
    if (!m_pathFinder.targetAhead(aim, &m_guideSpeed, &segment, &frame, distance, getPosition(), false)) {
        driveAtSpeed(0.0f, controls);
        if (getSpeed() < kCrawl && distance < 0.0f && isWatched()) {
            // Stopped behind where the remote car is: put it there.
            for (int w = 0; w < 4; ++w) m_car->EndSkid(w);
            float p[3];
            for (int k = 0; k < 3; ++k) p[k] = body->position[k] + error[k];
            Streamer* world = Streamer::GetWorld();
            const QQuadData* here = world ? world->GetCompartmentSimData(world->GetPlayerCompartment(0), 0) : nullptr;
            if (!here || !BWorldSim_IsPointInCompartment(here, p)) {
                // With the spot outside the player's compartment, each axis moves at most 1 m, so
                // an error of 20 becomes 1.
                for (int k = 0; k < 3; ++k) p[k] = body->position[k] + std::fmin(std::fmax(error[k], -1.0f), 1.0f);
            }
            Newton_SetActive(body, false);
            Newton::Setposition(body, p);
            // Control has no case for this state, so from the next call on the positioner moves
            // the body.
            m_car->GetNetQueue().SetPosState(POS_STATE_WARP);
        }
        return;
    }
    avoidTraffic(aim, aim, kCatchupSpeed, &m_guideSpeed, 2.0f);
    // Discards any speed change from avoidTraffic; in catch-up, avoidance may only shift the aim.
    m_guideSpeed = kCatchupSpeed;
    steerAndDrive(aim, controls, kCatchupSpeed);
}

}  // namespace AI
