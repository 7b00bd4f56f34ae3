// The helicopter's flight: the speed and steering controllers, the flight model at the AI tick,
// the motion of the body and rotors at every simulation step, and the dust below it.
#include <cmath>

#include "cmn/tarn/vecmath.h"
#include "source/game_objects/ai/aihelicopter.h"
#include "source/game_objects/ai/aihelicoptermanager.h"
#include "source/game_objects/ai/aiunits.h"
#include "source/game_objects/car/carparticles.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/prop/boom.h"
#include "source/game_objects/track/bworldsim.h"
#include "source/game_objects/track/staticrefs.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/debug/ssassert.h"
#include "vexl/transform.h"
#include "source/utilities/math/mathkrv.h"

namespace AI {

namespace {

constexpr float kTwoPi = 6.2831855f;
// fly() integrates over this AI tick and simulate() over kStep, so two simulation steps use the
// rates of one AI tick.
constexpr float kTick = 1.0f / 30.0f;
constexpr float kStep = 1.0f / 60.0f;
// The world's quad kind over which the helicopter raises no dust and drops nothing.
constexpr int kQuadKindNoDrop = 4;



// Brings an angle in turns into -0.5 up to but not including 0.5: 0.7 becomes -0.3. It corrects by
// one turn at most, so the input must lie from -1.5 to below 1.5.
float WrapHalf(float angle) {
    if (angle >= 0.5f) angle -= 1.0f;
    if (angle < -0.5f) angle += 1.0f;
    return angle;
}

}  // namespace

const float Helicopter::kMainRotorOffset[3] = {0.0f, 1.328f, 0.0f};
// In the model's own axes. The half turn applied in simulate() makes positive z point against the
// flight direction, so the tail rotor sits behind.
const float Helicopter::kTailRotorOffset[3] = {-0.1534836f, 0.2415964f, 5.6036868f};

// Moves the throttle by one step per call towards the wanted speed, then writes it out as gas or
// brake. The throttle is kept between calls, so the result depends on how often this runs.
void Helicopter::setSpeed(float wanted, DriverInput& controls) {
    m_wantedSpeed = wanted;
    const float v = getSpeed();
    if (v < wanted) {
        m_throttle = std::fmin(m_throttle + kThrottleStep, 1.0f);
    } else if (v > wanted) {
        m_throttle = std::fmax(m_throttle - kThrottleStep, -1.0f);
    } else if (m_throttle > 0.0f) {
        // At exactly the wanted speed the throttle runs back to 0, and the bound stops it from
        // crossing to the other sign.
        m_throttle = std::fmax(m_throttle - kThrottleStep, 0.0f);
    } else if (m_throttle < 0.0f) {
        m_throttle = std::fmin(m_throttle + kThrottleStep, 0.0f);
    }
    const float error = std::fabs(v - wanted);
    if (error < kSpeedBand) {
        // Near the wanted speed the throttle is eased off to avoid overshooting. Half a band away
        // f is 0.5, so a throttle of 1 becomes 0.2 + 0.8 * 0.5 = 0.6.
        const float f = error / kSpeedBand;
        m_throttle = 0.2f * m_throttle + 0.8f * Math_Clamp(m_throttle, -f, f);
    }
    // One of the two pedals is cleared whenever the other is set; a throttle of -0.5 gives brake
    // 127 and gas 0.
    if (m_throttle >= 0.0f) {
        controls.gas = uint8_t(Math_ClampInt(int(255.0f * m_throttle), 0, 255));
        controls.brake = 0;
    } else {
        controls.brake = uint8_t(Math_ClampInt(int(-255.0f * m_throttle), 0, 255));
        controls.gas = 0;
    }
}

// Sets the steering from the heading error and returns that error in turns. Heading 0 looks along
// negative z, so a point due positive x gives 0.25. The returned sign is flipped when flying
// backwards.
float Helicopter::steerTowards(const float point[3], DriverInput& controls) {
    setSteerTarget(point);
    const float* here = getPosition();
    const float dx = point[0] - here[0], dz = point[2] - here[2];
    // Directly above or below the point there is no direction to steer in.
    if (dx == 0.0f && dz == 0.0f) {
        controls.steer = 0;
        return 0.0f;
    }
    // Both terms lie within half a turn of 0, so their difference stays within one turn and a
    // single wrap is enough.
    float angle = WrapHalf(std::atan2(dx, -dz) / kTwoPi - m_attitude[1]);
    SSASSERT(angle >= -0.5f, "angle >= -0.5f");
    SSASSERT(angle <= 0.5f, "angle <= 0.5f");
    // fly() flips the steering again at negative speed, so the two cancel and the heading still
    // turns towards the point. Change both or neither.
    if (getSpeed() < 0.0f) angle = -angle;
    // The clamp to half a turn maps to 127 at full deflection, which keeps the value inside
    // int8_t.
    controls.steer = int8_t(Math_ClampInt(int(Math_Clamp(angle * kSteeringGain, -0.5f, 0.5f) * 2.0f * 127.0f), -127, 127));
    return angle;
}

// Turns the stored control inputs into a local velocity and turn rates. It moves nothing itself:
// simulate() applies both at the following steps.
void Helicopter::fly(float wanted, const float target[3]) {
    const float gas = getGasInput(), brake = getBrakeInput();
    float turn = getSteerInput() * (1.0f / 127.0f);
    float v = getSpeed();
    if (v < 0.0f) turn = -turn;
    if (m_maxSpeed > 0.0f) {
        // Drag grows with speed so that full gas settles at m_maxSpeed, where the loss equals the
        // gain of kAcceleration * kTick. Half gas settles at half of it.
        v *= 1.0f - kAcceleration * kTick / m_maxSpeed;
    } else if (!m_noMaxSpeedSaid) {
        // A prototype whose "maxspeed" read as 0: the helicopter can only hover.
        m_noMaxSpeedSaid = true;
        AIPrintf("AI::Helicopter::fly(): no maximum speed (%.4f), the helicopter hovers\n", double(m_maxSpeed));
    }
    v += (gas - brake) / 255.0f * kTick * kAcceleration;
    // A negative maximum counts as 0, which keeps the clamp range valid.
    const float top = std::fmax(m_maxSpeed, 0.0f);
    v = Math_Clamp(v, -top, top);

    Newton* body = getNewton();
    float vy = 0.0f;
    if (body) {
        float y = target[1];
        // Position minus height is the ground level: at y 50 and height 20 the ground is at 30,
        // and the target is raised to at least 30 + kLeastHeight. A height of 0 also stands for no
        // ground found, so the floor is skipped then.
        if (body->height > 0.0f) y = std::fmax(y, body->position[1] - body->height + kLeastHeight);
        vy = (y - body->position[1]) * kClimbGain;
    }
    setLocalVelocity(0.0f, vy, v);
    if (!body) return;
    const float pitchTarget = Math_Clamp((wanted - v) * kPitchRollFactor, -kPitchLimit, kPitchLimit);
    const float rollTarget = Math_Clamp(v * turn * -kPitchRollFactor, -kRollLimit, kRollLimit);
    // Pitch and roll close their gap gradually: 0.06 turn of error gives 0.06 turn per second,
    // about a thirtieth of the gap per AI tick.
    body->angularVel[0] = pitchTarget - m_attitude[0];
    body->angularVel[1] = turn * kHeadingRate;
    body->angularVel[2] = rollTarget - m_attitude[2];
}

// Moves the body by hand, since getOrCreateNewton() leaves it inactive. The attitude comes first,
// then the velocity built from it, then the position, and last the rotors that hang on the body.
void Helicopter::simulate() {
    Newton* body = getNewton();
    if (!body) return;
    for (int k = 0; k < 3; ++k) m_attitude[k] += kStep * body->angularVel[k];
    m_attitude[1] = WrapHalf(m_attitude[1]);

    // The heading matrix is kept apart from the full orientation, so pitch and roll tilt the model
    // without bending its flight path.
    float heading[9], pitch[9], roll[9], half[9], m[9];
    m3roty(heading, m_attitude[1]);
    m3rotx(pitch, m_attitude[0]);
    m3rotz(roll, m_attitude[2]);
    // Half a turn: the model is built facing against its flight direction.
    m3roty(half, 0.5f);
    m3mul(heading, pitch, m);
    m3mul(m, roll, m);
    m3mul(m, half, m);
    Newton::SetOrientation(body, m);

    // Forward along the heading's forward row; the lateral speed is always 0.
    for (int k = 0; k < 3; ++k)
        body->linearVel[k] = m_localVelocity[0] * heading[k] + m_localVelocity[1] * heading[3 + k] +
                             m_localVelocity[2] * heading[6 + k];

    // Drawn onto the centre line of the path.
    if (m_pathFinder.hasPath()) {
        SegmentFrame frame;
        m_pathFinder.frameAhead(0, &frame);
        const float* here = getPosition();
        float d[3] = {frame.position[0] - here[0], frame.position[1] - here[1], frame.position[2] - here[2]};
        // Removing the part along the path leaves the sideways offset: direction (0, 0, 1) and d =
        // (3, 0, 5) give t = 5 and d = (3, 0, 0). The pull does not build up, because linearVel is
        // rebuilt at each step.
        const float t = d[0] * frame.direction[0] + d[1] * frame.direction[1] + d[2] * frame.direction[2];
        for (int k = 0; k < 3; ++k) d[k] -= t * frame.direction[k];
        body->linearVel[0] += kCentreLinePull * d[0];
        body->linearVel[2] += kCentreLinePull * -d[2];
    }
    for (int k = 0; k < 3; ++k) body->position[k] += kStep * body->linearVel[k];
    if (m_body) m_body->SyncFromNewton();

    m_rotorAngle += HelicopterManager::ms_bladeRotationIncrement;
    // In degrees, and shared by both rotors. One subtraction is enough while the increment stays
    // below 360.
    if (m_rotorAngle >= 360.0f) m_rotorAngle -= 360.0f;
    doRotor(false);
    doRotor(true);

    if ((Now() & 1) != 0) {
        for (Boom* rotor : {m_mainRotor, m_tailRotor})
            if (Newton* n = rotor ? rotor->GetNewton() : nullptr) Newton::SetVisible(n, true);
        // Never active, so no boom update refiles them; the view draws the grid cells near it.
        // Odd steps only: their object update refiles them before the frame is drawn.
        for (Boom* boom : {m_body, m_mainRotor, m_tailRotor})
            if (boom) StaticRefs_MarkMoved(boom);
        AudioClc_SetHelicopter(body->position, body->linearVel);
        refreshGroundHeight(body);
    }
}

// Without ground below, height and attribute both become 0, so fly() skips its floor and an old
// quad kind no longer holds back drops or dust.
void Helicopter::refreshGroundHeight(Newton* body) {
    float height = 0.0f;
    if (!BWorldSim_GetGroundHeight(&body->groundPos, body->position, &height)) {
        height = 0.0f;
        body->groundPos.attribute = 0;
    }
    body->height = height;
}

// Derives the rotor's place from the body, so the body must already have its new position and
// orientation.
void Helicopter::doRotor(bool tail) {
    Boom* rotor = tail ? m_tailRotor : m_mainRotor;
    if (!rotor) {
        AIPrintf("AI::Helicopter::doRotor(): no rotor!!!!\n");
        return;
    }
    Newton* blades = rotor->GetNewton();
    Newton* body = m_body ? m_body->GetNewton() : nullptr;
    SSASSERT(blades, "rotor_boom");
    SSASSERT(body, "body_newton");
    if (!blades || !body) return;
    const float* offset = tail ? kTailRotorOffset : kMainRotorOffset;
    Vexl::Transform local;
    // The order matters: spin about the rotor's own axis, tip the tail rotor on its side, then
    // move it out to its mount. Moved first, the blades would circle the body's origin.
    local.BuildRotate(m_rotorAngle, 0.0f, 1.0f, 0.0f);
    if (tail) local.PostRotate(90.0f, 0.0f, 0.0f, 1.0f);
    local.PostTranslate(offset[0], offset[1], offset[2]);
    Vexl::Transform world;
    world.BuildRotTrans(body->orientMat, body->position);
    world.PreMult(local);
    float rotation[9], translation[3];
    world.ExtractRotTrans(rotation, translation);
    Newton::SetOrientation(blades, rotation);
    Newton::Setposition(blades, translation);
    rotor->SyncFromNewton();
}

bool Helicopter::DownwashDust(float height, float* intensity, float* size0, float* size1) {
    if (height >= kDustHeight) return false;
    const float k = 1.0f - height / kDustHeight;
    *intensity = 0.8f * k + 0.2f;
    *size0 = 3.0f * k;
    *size1 = 3.0f * k + 1.0f;
    return true;
}

void Helicopter::doDownwash() {
    const Newton* body = getNewton();
    if (!body || body->groundPos.attribute == kQuadKindNoDrop) return;
    // A copy, so that the search for the ground leaves the body's own ground position alone.
    SimPos pos = body->groundPos;
    float ground[3] = {body->position[0], body->position[1], body->position[2]};
    if (!BWorldSim_PutOnGround(&pos, ground)) return;
    float intensity, size0, size1;
    if (!DownwashDust(body->position[1] - ground[1], &intensity, &size0, &size1)) return;
    CarParticle::EmitAt(ground, Newton::GetForwardAxis(body), 19, intensity, body->linearVel, size0, size1);
}

// Puts the helicopter at a point in path coordinates, at rest and level. The z sign is flipped for
// the body, as in the centre line pull.
void Helicopter::placeAt(const float point[3]) {
    Newton* body = getNewton();
    for (int k = 0; k < 3; ++k) m_localVelocity[k] = m_attitude[k] = 0.0f;
    if (body) {
        for (int k = 0; k < 3; ++k) body->linearVel[k] = body->angularVel[k] = 0.0f;
        const float at[3] = {point[0], point[1], -point[2]};
        Newton::Setposition(body, at);
        // After a jump the ground position is set up anew before it is asked for a height.
        BWorldSim_InitPos(&body->groundPos);
        float height = 0.0f;
        if (!BWorldSim_GetGroundHeight(&body->groundPos, at, &height)) height = 0.0f;
        body->height = height;
        if (m_body) m_body->SyncFromNewton();
    }
    m_pathFinder.reset();
    updateLocation();
    // Shown again by the next odd simulation step, once they are in place.
    for (Boom* rotor : {m_mainRotor, m_tailRotor})
        if (Newton* n = rotor ? rotor->GetNewton() : nullptr) Newton::SetVisible(n, false);
}

// Activating the boom is what gives it a body; the body is then made inactive and hidden, even if
// it existed before, because the helicopter code moves it and decides when it shows.
Newton* Helicopter::getOrCreateNewton(Boom* boom) {
    if (!boom) return nullptr;
    if (!boom->GetNewton()) boom->Activate(true);
    Newton* body = boom->GetNewton();
    SSASSERT(body, "newton");
    if (!body) return nullptr;
    Newton_SetActive(body, false);
    Newton::SetVisible(body, false);
    return body;
}

}  // namespace AI
