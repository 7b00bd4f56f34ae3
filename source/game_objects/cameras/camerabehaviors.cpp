/*
 * Moves, aims and zooms the game's cameras, one small behaviour per camera property. On each
 * Update a behaviour reads its anchor (a car, a body, a point or an actor), the director's
 * look-back, look-left and look-right state or debug input, and writes the result to the camera it
 * is given. Position behaviours compute an ideal eye point, push it clear of obstacles and then
 * refresh their track position, which the next step starts from. The look-at behaviours that aim
 * from the eye read the position already in the camera, so the eye should be placed before them
 * within a step. Activate prepares stored state so that a newly chosen camera does not start from
 * stale values.
 */
#include "source/game_objects/cameras/camerabehaviors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cmn/tarn/vecmath.h"
#include "source/game_objects/cameras/camerahelpers.h"
#include "source/game_objects/cameras/debugkeys.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/physics/antiphysics.h"
#include "source/sim/race/checkpointlogic.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/utilities/animation/charactersystem.h"
#include "source/utilities/debug_console/menusys.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/platformsystem.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

// The springs are integrated with this fixed step and the eases use a fixed fraction per call, so
// running Update more or less often than 60 times a second changes how stiff and fast the cameras
// feel.
const float kStep = 1.0f / 60.0f;
// Keyboard scan codes of the debug camera.
enum { kKeyA = 0x1E, kKeyZ = 0x2C, kKeyInsert = 0xD2, kKeyDelete = 0xD3 };
const float kCrawlSpeed = 2.23515f;    // 5 mph
const float kReverseSpeed = 4.4703f;   // 10 mph
const float kFastSpeed = 26.8218f;     // 60 mph
const float kFOVSpeed = 22.3515f;      // 50 mph

// The cast is unchecked, so a camera using these behaviours must belong to an SSCameraDirector. A
// null director comes back as null, and callers test for it before use.
SSCameraDirector* DirectorOf(const camera& cam) {
    CameraDirector* director = cam.GetDirector();
    SSASSERT(director, "CamDir");
    return static_cast<SSCameraDirector*>(director);
}

Vec3 CarPosition(const Car_tObj* car) {
    Vec3 p;
    car->GetPosition(p.data());
    return p;
}

// Signed speed along the car's own z axis in metres per second; it goes negative in reverse, which
// SwingFreeArm relies on.
float CarSpeed(const Car_tObj* car) { return car->m_linearVelCh[2]; }

float UpDot(const Newton* body) { return body->localGroundNormal[1]; }

// The step of a damped spring on an angle, through its velocity filter.
void SpringStep(float& angle, SmoothFloat4& velocity, float k, float damper) {
    // Damping scales with the root of the stiffness, so one damper value behaves alike when the
    // caller raises k. It doubles while the velocity carries the angle away from zero: with k 4
    // and damper 0.5, d is 1 on the way back and 2 on the way out.
    float d = std::sqrt(k) * damper;
    if (velocity.GetValue() * angle > 0.0f) d *= 2.0f;
    velocity.AddDelta((-k * angle - d * velocity.GetValue()) * kStep);
    angle += velocity.GetValue() * kStep;
}

// Nearer than this, the results camera sees only the car's roof.
const float kResultsNearest = 5.0f;

// Height is left out on purpose: a camera lifted straight above the car counts as near, however
// high it stands.
float HorizontalDistance(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// The ang_ functions take revolutions, so 90 degrees is passed on as 0.25.
float DegreesSin(float degrees) { return ang_sin(degrees / 360.0f); }
float DegreesCos(float degrees) { return ang_cos(degrees / 360.0f); }

// v turned about a unit axis by an angle in revolutions.
Vec3 Rotate(const Vec3& v, const Vec3& axis, float angle) {
    float m[9];
    m3rotaxis(axis.data(), angle, m);
    Vec3 out = v;
    out.TransformBy(m);
    return out;
}

}  // namespace

// ---- position follow car ----------------------------------------------------------------------

CamBehaviorPositionFollowCar::CamBehaviorPositionFollowCar(Car_tObj* car) : m_anchor(car) {
    BWorldSim_InitPos(&m_trackPos);
    // The values follow the member order of Tuning, so reordering that struct silently changes
    // their meaning. All three sets start as copies, so RestoreSet gives a usable arm even before
    // anything was stored.
    m_tuning = {1.5f, 5.1f, 0.5f, 0.2f, 1.5f, 0.25f, 3.0f, 2.0f, 20.0f, 12.0f};
    for (Tuning& set : m_sets) set = m_tuning;
}

void CamBehaviorPositionFollowCar::StoreSet(int set) {
    if (set >= 0 && set < 3) m_sets[set] = m_tuning;
}

void CamBehaviorPositionFollowCar::StoreArmSet0() {
    m_sets[0].armHeight = m_tuning.armHeight;
    m_sets[0].armLength = m_tuning.armLength;
}

void CamBehaviorPositionFollowCar::RestoreSet(int set) {
    if (set >= 0 && set < 3) m_tuning = m_sets[set];
}

void CamBehaviorPositionFollowCar::Shake(const Vec3& direction, float strength) {
    // A running shake is not replaced or prolonged by a new hit. The tick count is truncated: with
    // the default factor of 15, strength 0.5 gives 7 ticks, and a strength below 1/15 gives none.
    if (m_shakeTicks > 0) return;
    m_shakeDirection = direction;
    m_shakeAmplitude = strength * m_shakeAmplitudeFactor;
    m_shakeTicks = int32_t(strength * m_shakeDurationFactor);
}

// The text lives in a member buffer, so the pointer is good only as long as this object, and the
// next call overwrites it. The yaw and pitch shown are in revolutions.
const char* CamBehaviorPositionFollowCar::GetDebugText() {
    if (!m_anchor || !m_anchor->GetBody()) {
        std::snprintf(m_debugText, sizeof(m_debugText), "Bad Newton");
        return m_debugText;
    }
    std::snprintf(m_debugText, sizeof(m_debugText), "Velocity Yaw: %0.3f, Pitch: %0.3f\nTheta Yaw: %0.3f, Pitch: %0.3f",
                  double(m_yawVelocity.GetValue()), double(m_pitchVelocity.GetValue()), double(m_yaw),
                  double(m_pitch));
    return m_debugText;
}

void CamBehaviorPositionFollowCar::ResetFilters() {
    m_armVelocity.Reset(0.0f);
    m_yawVelocity.Reset(0.0f);
    m_pitchVelocity.Reset(0.0f);
}

// A tumbling car would swing the arm wildly: the camera keeps its world offset instead until
// the car has been upright and on the ground for 15 steps.
bool CamBehaviorPositionFollowCar::HoldWhileTumbling(camera& cam, const Newton* body) {
    // A disabled body ends the hold at once; Update then places the arm rigidly.
    if (Newton::IsDisabled(body)) {
        m_tumbleCountdown = 0;
        return false;
    }
    const float* w = body->angularVel;
    const bool tumbling =
        std::fabs(w[1]) > 2.0f || UpDot(body) < 0.707f || std::fabs(w[0]) > 1.0f || std::fabs(w[2]) > 1.0f;
    // The countdown is loaded only from zero. Renewed tumbling or a jump pauses it without
    // refilling it, so the 15 calm steps need not be consecutive.
    if (tumbling && m_tumbleCountdown == 0) m_tumbleCountdown = 15;
    if (m_tumbleCountdown == 0) return false;
    if (!tumbling && body->airTime == 0) --m_tumbleCountdown;
    // m_cameraOffset is left as the last ordinary step stored it. Pushes from walls, ground or
    // cars change only this step's p, so the camera returns to the old offset once the obstacle is
    // gone.
    Vec3 p = CarPosition(m_anchor) + m_cameraOffset;
    CameraAvoidWalls(m_trackPos, p, body, cam.GetCameraID() == 2 ? 3.75f : 1.5f);
    CameraKeepAboveGround(m_trackPos, p, 1.0f);
    CameraAvoidCars(p, m_anchor, 1.0f);
    CameraTrackPosition(p, body, m_trackPos);
    // The swing resumes from p at rest. Without clearing the filters, and without storing p as the
    // last camera position, the arm would jump or kick when the hold ends.
    ResetFilters();
    m_wallContact = false;
    m_lastCameraPos = p;
    cam.SetPosition(p);
    return true;
}

// The arm lengthens as the car brakes and shortens as it accelerates, on its own spring.
void CamBehaviorPositionFollowCar::UpdateArmOffset(Vec3& arm, int id) {
    if (!m_accelerationEffect || id == 2) return;
    float& p = m_armOffset;
    SmoothFloat4& v = m_armVelocity;
    float accel = 0.0f;
    // Below walking pace the offset fades by 5 percent a step and the acceleration is ignored, so
    // a stopping car does not leave the arm displaced. The spring below still acts.
    if (CarSpeed(m_anchor) <= kCrawlSpeed) {
        v.Reset(0.0f);
        p *= 0.95f;
    } else {
        const float a = m_anchor->m_linearAccCh[2];
        const bool braking = m_anchor->m_control.GetBrake() != 0.0f || m_anchor->m_control.GetHandBrake() != 0;
        // Braking pushes three times as hard as other acceleration: -4 m/s2 under the brake gives
        // +6, while +4 on the throttle gives -2.
        accel = braking && a < 0.0f ? -1.5f * a : -0.5f * a;
    }
    if (p > 0.0f)
        accel -= p * m_tuning.deAccSpring + v.GetValue() * std::sqrt(m_tuning.deAccSpring) * m_tuning.deAccDamper;
    else
        accel -= p * m_tuning.accSpring + v.GetValue() * std::sqrt(m_tuning.accSpring) * m_tuning.accDamper;
    v.AddDelta(accel * kStep);
    const float move = v.GetValue() * kStep;
    // On the way back to zero the move is limited to the remaining offset, so the arm stops at its
    // rest length instead of overshooting. An offset of 0.01 with a move of -0.03 ends at 0.
    if (v.GetValue() * p < 0.0f)
        p += std::clamp(move, -std::fabs(p), std::fabs(p));
    else
        p += move;
    // arm.z is negative behind the car, so a positive offset brings the camera nearer and a
    // negative one moves it away. With the default arm (z about -4.87) the limits give a reach of
    // about 3.87 to 7.87 metres.
    p = std::clamp(p, -3.0f, 1.0f);
    arm.z += p;
}

void CamBehaviorPositionFollowCar::SwingFreeArm(const Vec3& carPos, const Newton* body, const Vec3& arm, Vec3& p) {
    const float h = m_tuning.armHeight;
    // The last position is carried along with the car's translation but not its rotation. When the
    // car turns, the camera therefore shows up at an angle in the body's frame, and that angle is
    // what the springs work off.
    const Vec3 carried = m_lastCameraPos + (carPos - m_lastCarPos);
    Vec3 r = carried - carPos;
    // The arm swings about a point h above the car on the world's vertical. The height is taken
    // off before turning into the body's frame and added back after turning out of it, so both
    // places must change together.
    r.y -= h;
    r = Camera_WorldToBody(body, r);
    // Zero yaw is straight behind the car. Both angles are measured afresh from the last position;
    // only the spring velocities carry over between steps. A spring constant of zero leaves its
    // angle as measured.
    m_yaw = ang_atan2(r.x, -r.z);
    m_pitch = ang_atan2(r.y, std::sqrt(r.x * r.x + r.z * r.z));
    const float speed = CarSpeed(m_anchor);
    if (m_tuning.yawSpring != 0.0f) {
        float k = m_tuning.yawSpring;
        // Beyond 22.5 degrees the spring stiffens in proportion, so a yaw of 0.125 doubles k and
        // keeps the camera from trailing far to the side. Pitch does the same from 15 degrees, and
        // also stiffens with speed above 60 mph.
        if (std::fabs(m_yaw) > 0.0625f) k *= std::fabs(m_yaw) / 0.0625f;
        SpringStep(m_yaw, m_yawVelocity, k, m_tuning.yawDamper);
    }
    if (m_tuning.pitchSpring != 0.0f) {
        float k = m_tuning.pitchSpring;
        if (std::fabs(m_pitch) > 0.041666668f) k *= std::fabs(m_pitch) / 0.041666668f;
        if (speed > kFastSpeed) k *= speed / kFastSpeed;
        SpringStep(m_pitch, m_pitchVelocity, k, m_tuning.pitchDamper);
    }
    // In gear 0 and faster than 10 mph backwards, both angles lose a further 5 percent a step,
    // drawing the camera behind the car sooner than the springs would.
    if (speed < -kReverseSpeed && m_anchor->m_control.GetCurrentGear() == 0) {
        m_yaw *= 0.95f;
        m_pitch *= 0.95f;
    }
    const float length = std::fabs(arm.z);
    const float horizontal = length * ang_cos(m_pitch);
    Vec3 offset = Camera_BodyToWorld(
        body, Vec3(ang_sin(m_yaw) * horizontal, ang_sin(m_pitch) * length, -ang_cos(m_yaw) * horizontal));
    offset.y += h;
    p = offset + carPos;
    // Stored before Update pushes the point clear and shakes it, so neither feeds into the next
    // step's swing.
    m_lastCameraPos = p;
}

void CamBehaviorPositionFollowCar::PlaceRigidArm(const Vec3& carPos, const Newton* body, const Vec3& arm,
                                                 float clearance, Vec3& p) {
    // A rigid arm has no swing, so old velocities are dropped; otherwise they would kick the
    // camera when the free arm takes over again.
    ResetFilters();
    m_wallContact = false;
    p = carPos + Camera_BodyToWorld(body, arm);
    // Walls come first because the result sets how much room to keep from cars: 1.5 metres when a
    // wall was touched, else 1. The track position is refreshed last, from the final point.
    m_wallContact = CameraAvoidWalls(m_trackPos, p, body, clearance);
    CameraKeepAboveGround(m_trackPos, p, 1.0f);
    CameraAvoidCars(p, m_anchor, m_wallContact ? 1.5f : 1.0f);
    CameraTrackPosition(p, body, m_trackPos);
    m_lastCameraPos = p;
}

void CamBehaviorPositionFollowCar::Update(camera& cam) {
    SSASSERT(m_anchor, "no anchor is set for the camera behavior");
    const Newton* body = m_anchor ? m_anchor->GetBody() : nullptr;
    if (!body) return;
    const Vec3 carPos = CarPosition(m_anchor);
    if (HoldWhileTumbling(cam, body)) {
        m_lastCarPos = carPos;
        return;
    }
    const float h = m_tuning.armHeight;
    const float l = m_tuning.armLength;
    // The height is part of the arm's length: 1.5 and 5.1 leave about 4.87 metres behind the car.
    // If the height exceeds the length, the root is held at zero and the arm points straight up,
    // with its length still l.
    Vec3 arm(0.0f, h, -std::sqrt(std::max(l * l - h * h, 0.0f)));
    arm.Normalize();
    arm *= l;
    const int id = cam.GetCameraID();
    const float clearance = id == 2 ? 3.75f : 1.5f;
    SSCameraDirector* director = DirectorOf(cam);
    if (!director) return;

    bool rigid = true;
    // Looking back is tested first, so it wins over the sides, and it works with a menu open while
    // the side looks do not. For a look to the left the eye goes to the car's +x side, for the
    // right to -x.
    if (director->IsLookingBack()) {
        arm.z = -arm.z;
        m_looking = true;
    } else if (!(gMenuSys && gMenuSys->IsOpen()) && director->IsLookingLeft()) {
        arm = Vec3(-arm.z, h, 0.0f);
        m_looking = true;
    } else if (!(gMenuSys && gMenuSys->IsOpen()) && director->IsLookingRight()) {
        arm = Vec3(arm.z, h, 0.0f);
        m_looking = true;
    } else if (m_looking) {
        m_looking = false;  // one more rigid step brings the arm back behind the car
    } else {
        UpdateArmOffset(arm, id);
        rigid = Newton::IsDisabled(body);
    }

    Vec3 p;
    if (rigid) {
        PlaceRigidArm(carPos, body, arm, clearance, p);
    } else {
        SwingFreeArm(carPos, body, arm, p);
        // Cars are avoided twice: first with the wall contact of the step before, then again with
        // the fresh one, since the wall and ground pushes may have moved the eye towards a car. If
        // no track position is found, the eye falls back to the swung arm's point.
        CameraAvoidCars(p, m_anchor, m_wallContact ? 1.5f : 1.0f);
        m_wallContact = CameraAvoidWalls(m_trackPos, p, body, clearance);
        CameraKeepAboveGround(m_trackPos, p, 1.0f);
        CameraAvoidCars(p, m_anchor, m_wallContact ? 1.5f : 1.0f);
        if (!CameraTrackPosition(p, nullptr, m_trackPos)) p = m_lastCameraPos;
        // The shake comes after all clearance and displaces only the final point. Ticks run down
        // only here, so a shake waits while the arm is rigid or the car tumbles.
        if (m_shakeTicks > 0 && id != 2) {
            if (m_shakeSmooth)
                CameraShakeSmooth(p, m_shakeAmplitude, m_shakeDirection);
            else
                CameraShakeRough(p, m_shakeAmplitudeFactor, m_shakeDirection);
            --m_shakeTicks;
        }
    }
    m_lastCarPos = carPos;
    m_cameraOffset = p - carPos;
    cam.SetPosition(p);
}

void CamBehaviorPositionFollowCar::Activate(camera& cam) {
    const Newton* body = m_anchor ? m_anchor->GetBody() : nullptr;
    if (!body) return;
    const float h = m_tuning.armHeight;
    const float l = m_tuning.armLength;
    const Vec3 carPos = CarPosition(m_anchor);
    // Used only if the car is already tumbling when the camera starts: the eye then keeps the
    // direction of the camera's present position, at the arm's horizontal length. In other cases
    // the Update below replaces it.
    m_cameraOffset = cam.GetPosition() - carPos;
    if (m_cameraOffset.Normalize() > 0.0f) m_cameraOffset *= std::sqrt(std::max(l * l - h * h, 0.0f));
    m_trackPos = body->groundPos;
    // Equal car positions mean no carried movement on the first step, and a last camera position
    // straight behind the car starts the arm without a swing. Both must be set before Update runs.
    m_lastCarPos = carPos;
    m_lastCameraPos = carPos + Camera_BodyToWorld(body, Vec3(0.0f, h, -l));
    m_shakeTicks = 0;
    m_shakeAmplitude = 0.0f;
    ResetFilters();
    Update(cam);
}

// ---- look-at follow car -----------------------------------------------------------------------

void CamBehaviorLookAtFollowCar::Update(camera& cam) {
    // Stays -2 on an early return as well as on an ordinary step; only looking back changes it, to
    // -1.
    m_aimingAt = -2;
    SSASSERT(m_anchor, "no anchor is set for the camera behavior");
    SSCameraDirector* director = DirectorOf(cam);
    if (!m_anchor || !director || !Newton_GetOwner(m_anchor)) return;
    const Vec3 bodyPos = Camera_BodyPosition(m_anchor);
    const Vec3 eye = cam.GetPosition();
    Vec3 target = bodyPos;
    if (cam.GetCameraID() != 2) {
        // The aim point moves ahead of the car as the camera swings to its side.
        const Vec3 r = Camera_WorldToBody(m_anchor, eye - target);
        // For an upright car the factor is 0.5, so a camera square to its side (yaw 0.25) gives a
        // weight of 0.25, a quarter of the half length ahead. A car lying on its side doubles
        // that. The aim closes a thirtieth of the gap each step, so it glides instead of jumping.
        const float f = 1.0f - 0.5f * std::fabs(UpDot(m_anchor));
        const float w = std::clamp(std::fabs(ang_atan2(r.x, -r.z)) * f / 0.5f, 0.0f, 1.0f);
        m_lookAhead += (w * m_anchor->halfDim[2] - m_lookAhead) / 30.0f;
        target += Camera_BodyToWorld(m_anchor, Vec3(0.0f, 0.0f, m_lookAhead));
    }
    Vec3 forward = target - eye;
    const float length = forward.Normalize();
    SSASSERT_EXPR(length > 0.001f, "length > 0.001f", "zero-length vector in lookAtFollowCar");
    // An eye standing on its target has no direction of its own, so the last good one is kept; it
    // starts as +z, which covers the first step too.
    if (length <= 0.001f) forward = m_lastDirection;
    const Vec3 up = cam.GetUpVector();
    // Within about 8 degrees of the up vector the cross product below becomes too short to give a
    // steady right axis. The plain direction to the body, without the look-ahead, is tried
    // instead.
    if (std::fabs(Vec3_Dot(up, forward)) > 0.99f) {
        Vec3 toBody = bodyPos - eye;
        if (toBody.Normalize() > 0.0f) forward = toBody;
    }
    m_lastDirection = forward;
    Vec3 right = Vec3_Cross(up, forward);
    right.Normalize();
    const Vec3 camUp = Vec3_Cross(forward, right);
    // A positive pitch tilts the view down. Both vectors are unit length and at right angles, so
    // the result keeps unit length.
    const Vec3 pitched = forward * ang_cos(m_pitch) - camUp * ang_sin(m_pitch);
    cam.SetLookAt(eye + pitched);
    if (director->IsLookingBack()) m_aimingAt = -1;
}

void CamBehaviorLookAtFollowCar::Activate(camera&) { m_lookAhead = 0.0f; }

const char* CamBehaviorLookAtFollowCar::GetDebugText() {
    std::snprintf(m_debugText, sizeof(m_debugText), "m_aimingAt: %d, m_dot: %0.3f", int(m_aimingAt), double(m_dot));
    return m_debugText;
}

// ---- FOV follow player car --------------------------------------------------------------------

void CamBehaviorFOVFollowPlayerCar::Update(camera& cam) {
    SSASSERT(m_playerCar, "camera not attached to a car!");
    // While disabled nothing is written, and the camera keeps the field of view it has.
    if (!m_playerCar || !m_enabled) return;
    m_desiredFOV = m_baseFOV;
    const float speed = CarSpeed(m_playerCar);
    // Each m/s above 50 mph adds 1.4 degrees: at 40 m/s a base of 50 becomes about 74.7. The view
    // closes 5 percent of the gap per step, and the cap keeps it short of 180 degrees, where a
    // perspective breaks down.
    if (speed > kFOVSpeed) m_desiredFOV += (speed - kFOVSpeed) * 1.4f;
    m_desiredFOV = std::min(m_desiredFOV, 170.0f);
    m_currentFOV += (m_desiredFOV - m_currentFOV) * 0.05f;
    cam.SetFOV(m_currentFOV);
}

// Loads the base from the director's current set, so a value given through SetBaseFOV lasts past a
// camera change only if StoreSet saved it. Restoring also sets the current value, so the new
// camera does not zoom in from its last use.
void CamBehaviorFOVFollowPlayerCar::Activate(camera& cam) {
    SSCameraDirector* director = DirectorOf(cam);
    if (director) RestoreSet(director->GetSplitScreenSet());
}

void CamBehaviorFOVFollowPlayerCar::RestoreSet(int set) {
    if (set < 0 || set >= 3) return;
    m_baseFOV = m_sets[set];
    m_desiredFOV = m_baseFOV;
    m_currentFOV = m_baseFOV;
}

const char* CamBehaviorFOVFollowPlayerCar::GetDebugText() {
    std::snprintf(m_debugText, sizeof(m_debugText), "FOV: current=%0.2f, desired=%0.2f", double(m_currentFOV),
                  double(m_desiredFOV));
    return m_debugText;
}

// ---- up vector follow car ---------------------------------------------------------------------

void CamBehaviorUpVectorFollowCar::Update(camera& cam) {
    SSASSERT(m_anchor, "camera is not anchored to a car! - upVectorFollowCar");
    if (!m_anchor) return;
    cam.SetUpVector(m_baseUp);
}

// ---- mount on car -----------------------------------------------------------------------------

CamBehaviorPositionMountOnCar::CamBehaviorPositionMountOnCar(Newton* body) : m_anchor(body) {
    BWorldSim_InitPos(&m_trackPos);
}

void CamBehaviorPositionMountOnCar::Update(camera& cam) {
    SSASSERT(m_anchor, "no anchor is set for the camera behavior");
    SSCameraDirector* director = DirectorOf(cam);
    if (!m_anchor || !director) return;
    Vec3 offset = m_mountOffset;
    // The offset was copied just before, which is why a new mount height appears one step late. It
    // also replaces any y given through SetMountOffset after a single step.
    m_mountOffset.y = m_mountHeight;
    const float* half = m_anchor->halfDim;
    // Looking back moves the eye to the rear face and keeps its x and height; a side look moves it
    // to that side's face at mid-length. This keeps the body itself out of the view.
    if (director->IsLookingBack())
        offset.z = -half[2];
    else if (director->IsLookingLeft())
        offset = Vec3(-half[0], offset.y, 0.0f);
    else if (director->IsLookingRight())
        offset = Vec3(half[0], offset.y, 0.0f);
    Vec3 p = Camera_BodyPosition(m_anchor) + Camera_BodyToWorld(m_anchor, offset);
    CameraAvoidWalls(m_trackPos, p, m_anchor, 1.5f);
    CameraKeepAboveGround(m_trackPos, p, 1.0f);
    CameraTrackPosition(p, m_anchor, m_trackPos);
    cam.SetPosition(p);
}

// Starts the track position afresh, since the car may have travelled far while another camera was
// in use.
void CamBehaviorPositionMountOnCar::Activate(camera&) { BWorldSim_InitPos(&m_trackPos); }

void CamBehaviorLookAtMountOnCar::Update(camera& cam) {
    SSASSERT(m_anchor, "no anchor is set for the camera behavior");
    SSCameraDirector* director = DirectorOf(cam);
    if (!m_anchor || !director) return;
    const float* half = m_anchor->halfDim;
    // Only the direction matters to the view; the body-sized lengths just keep the target well
    // away from the eye. The vector is in the body's frame and is turned into the world's below.
    Vec3 d = m_lookDirection;
    if (director->IsLookingBack())
        d = Vec3(0.0f, 0.0f, -2.0f * half[2]);
    else if (director->IsLookingLeft())
        d = Vec3(-2.0f * half[0], 0.0f, 0.0f);
    else if (director->IsLookingRight())
        d = Vec3(2.0f * half[0], 0.0f, 0.0f);
    const Vec3 bodyPos = Camera_BodyPosition(m_anchor);
    // With camera 3 the horizon rolls with the car; with the others it stays level.
    if (director->GetActiveCameraID() == 3) {
        SSASSERT_EXPR((cam.GetPosition() - bodyPos).Length() > 0.001f, "length > 0.001f",
                      "zero-length vector in lookAtMountOnCar");
        cam.SetUpVector(Vec3(Newton::GetUpAxis(m_anchor)));
    } else {
        cam.SetUpVector(Vec3(0.0f, 1.0f, 0.0f));
    }
    cam.SetLookAt(cam.GetPosition() + Camera_BodyToWorld(m_anchor, d));
}

// ---- look at point ----------------------------------------------------------------------------

void CamBehaviorLookAtPoint::Update(camera& cam) {
    SSASSERT(m_pointOfInterest, "no anchor point is set for the camera behavior");
    // The point is read anew each step, so it must outlive this behaviour or be replaced through
    // SetPointOfInterest. With none set, the camera keeps its old target.
    if (m_pointOfInterest) cam.SetLookAt(*m_pointOfInterest);
}

// ---- orbits -----------------------------------------------------------------------------------

void CamBehaviorPositionMatrix::Update(camera& cam) {
    SSASSERT(m_anchor, "no anchor is set for the camera behavior");
    if (!m_anchor) return;
    // A sweep runs from -0.25, straight behind the body, through one full turn to 0.75. At the
    // default step of 0.01 that takes 100 steps, about 1.7 seconds.
    m_phase += m_phaseStep;
    // The summed steps fall a rounding short of three quarters where they should reach it.
    if (m_phase >= 0.75f - 1e-4f) {
        m_phase = -0.25f;
        if (SSCameraDirector* director = static_cast<SSCameraDirector*>(cam.GetDirector())) director->EndMatrixCamera();
    }
    // The half-rate sine makes the camera climb during the sweep: 0.71 below m_height at the
    // start, 1 above it at phase 0.5 and 0.71 above at the end. The offset is in the body's frame,
    // so the orbit turns with the car.
    const Vec3 offset((m_radiusX + m_radius) * ang_cos(m_phase), ang_sin(m_phase / 2.0f) + m_height,
                      (m_radiusZ + m_radius) * ang_sin(m_phase));
    Vec3 p = Camera_BodyPosition(m_anchor) + Camera_BodyToWorld(m_anchor, offset);
    CameraAvoidWalls(m_trackPos, p, m_anchor, 1.5f);
    CameraKeepAboveGround(m_trackPos, p, 1.0f);
    CameraAvoidCars(p, Camera_CarOfBody(m_anchor), 1.5f);
    CameraTrackPosition(p, m_anchor, m_trackPos);
    cam.SetPosition(p);
}

void CamBehaviorPositionPause::AdvanceAngle() {
    m_angle += m_angleStep;
    // Works for either direction of turn. At the default step of 0.0015 a full turn takes 667
    // steps, about 11 seconds.
    if (m_angle >= 1.0f || m_angle <= -1.0f) m_angle = 0.0f;
}

// The orbits keep two metres from walls and cars and one above the ground.
void CamBehaviorPositionPause::PlaceClear(camera& cam, Vec3& p) {
    // p is changed in place, so the caller sees where the camera really ended up; the results
    // camera depends on that.
    CameraAvoidWalls(m_trackPos, p, m_anchor, 2.0f);
    CameraKeepAboveGround(m_trackPos, p, 1.0f);
    CameraAvoidCars(p, Camera_CarOfBody(m_anchor), 2.0f);
    CameraTrackPosition(p, m_anchor, m_trackPos);
    cam.SetPosition(p);
}

void CamBehaviorPositionPause::Update(camera& cam) {
    SSASSERT(m_anchor, "no anchor is set for the camera behavior");
    if (!m_anchor) return;
    AdvanceAngle();
    // The height term is zero at both ends of the turn, so resetting the angle causes no jump. It
    // peaks at 1 metre halfway round; with a negative step it dips by as much instead.
    Vec3 p = Camera_BodyPosition(m_anchor) +
             Vec3(m_radiusX * ang_cos(m_angle), ang_sin(m_angle / 2.0f) + m_height, m_radiusZ * ang_sin(m_angle));
    PlaceClear(cam, p);
}

void CamBehaviorPositionResults::Update(camera& cam) {
    SSASSERT(m_anchor, "no anchor is set for the camera behavior");
    if (!m_anchor) return;
    AdvanceAngle();
    Vec3 banner;
    if (Race* race = CurrentRace()) banner = race->GetCheckPointLogic()->GetBannerPosition();
    const Vec3 bodyPos = Camera_BodyPosition(m_anchor);
    Vec3 away = bodyPos - banner;
    away.Normalize();
    // Ten metres beyond the car on the line from the banner, and two metres up. With no current
    // race, the line starts from the banner vector's default value.
    Vec3 p = bodyPos + away * 10.0f + Vec3(0.0f, 2.0f, 0.0f);
    PlaceClear(cam, p);
    // A car stopped just short of the road's end has its wall on that side: the clearance would
    // bring the camera back over the car's roof. It stands on the other side then.
    if (HorizontalDistance(p, bodyPos) < kResultsNearest) {
        p = bodyPos - away * 10.0f + Vec3(0.0f, 2.0f, 0.0f);
        PlaceClear(cam, p);
    }
}

// ---- debug and editing ------------------------------------------------------------------------

void CamBehaviorPositionCarEdit::Update(camera& cam) {
    const uint8_t* stick = PlatformInput_GetArrowPad();
    m_yaw += DebugStickAxis(stick[2]) * 3.0f;
    if (m_yaw >= 360.0f || m_yaw <= -360.0f) m_yaw = 0.0f;
    // The pitch stays between -89 and 0, so the eye is never below the body's centre for a
    // positive distance, nor exactly overhead. The default -15 degrees at 5 metres puts it about
    // 1.3 metres up and 4.8 out.
    m_pitch = std::clamp(m_pitch + DebugStickAxis(stick[3]), -89.0f, 0.0f);
    const unsigned buttons = Platform_GetDebugButtons();
    // Bit 1 moves the eye out and bit 0 moves it in by 0.1 metres a step; held together they
    // cancel.
    m_distance += 0.1f * (float((buttons >> 1) & 1) - float(buttons & 1));
    SSASSERT(m_anchor, "no anchor is set for the camera behavior");
    if (!m_anchor) return;
    const Vec3 offset(m_distance * DegreesCos(m_pitch) * DegreesSin(m_yaw), -m_distance * DegreesSin(m_pitch),
                      m_distance * DegreesCos(m_pitch) * DegreesCos(m_yaw));
    cam.SetPosition(Camera_BodyPosition(m_anchor) + Camera_BodyToWorld(m_anchor, offset));
}

void CamBehaviorPositionDebug::Update(camera& cam) {
    const uint8_t* stick = PlatformInput_GetArrowPad();
    const float x = DebugStickAxis(stick[2]);
    const float y = DebugStickAxis(stick[3]);
    float vertical = 0.0f;
    if (DebugKeys::IsKeyDown(kKeyInsert)) vertical = 1.0f;
    if (DebugKeys::IsKeyDown(kKeyDelete)) vertical = -1.0f;
    if (DebugKeys::IsKeyDown(kKeyA)) cam.SetFOV(cam.GetFOV() + 0.4f);
    if (DebugKeys::IsKeyDown(kKeyZ)) cam.SetFOV(cam.GetFOV() - 0.4f);
    // The speed is in metres per step and grows by 0.025 a step, reaching its limit of 5 after 200
    // steps. Letting go of the stick drops it to zero at once.
    m_speed = y != 0.0f ? std::min(m_speed + 1.5f / 60.0f, 5.0f) : 0.0f;
    Vec3 right, up, forward;
    cam.GetAxes(right, up, forward);
    const Vec3 move = right * (x * 0.5f) + forward * (-y * m_speed) + Vec3(0.0f, vertical * 0.25f, 0.0f);
    cam.SetPosition(cam.GetPosition() + move);
    // The target moves by the same amount as the eye, so flying does not turn the view;
    // CamBehaviorLookAtDebug does the turning from the other stick axes.
    cam.SetLookAt(cam.GetLookAt() + move);
    AntiPhysics* anti = antiPhysics();
    // In the carry mode the first human player's car is shifted by the same move, so it keeps its
    // place in front of the camera.
    if (!anti || anti->GetMode() != AntiPhysics::kModeCarryCar) return;
    Car_tObj* car = getHumanCarObj(0);
    if (Newton* body = car ? car->GetBody() : nullptr) {
        const Vec3 moved = Camera_BodyPosition(body) + move;
        Newton::Setposition(body, moved.data());
    }
}

void CamBehaviorLookAtDebug::Update(camera& cam) {
    const uint8_t* stick = PlatformInput_GetArrowPad();
    const float x = DebugStickAxis(stick[0]);
    const float y = DebugStickAxis(stick[1]);
    Vec3 right, up, forward;
    cam.GetAxes(right, up, forward);
    // A stick value of 1 turns the view by 0.005 revolutions, 1.8 degrees, per step: first about
    // the camera's up axis, then about its right axis.
    forward = Rotate(forward, up, 0.005f * x);
    forward = Rotate(forward, right, 0.005f * y);
    cam.SetLookAt(cam.GetPosition() + forward);
}

void CamBehaviorUpVectorDebug::Update(camera& cam) {
    const unsigned buttons = Platform_GetDebugButtons();
    float roll = 0.0f;
    if (buttons & 0x10) roll -= 0.5f;
    if (buttons & 0x40) roll += 0.5f;
    // With neither or both buttons held the up vector is left alone. A single button rolls the
    // camera about its view direction by 0.9 degrees a step.
    if (roll == 0.0f) return;
    Vec3 right, up, forward;
    cam.GetAxes(right, up, forward);
    cam.SetUpVector(Rotate(cam.GetUpVector(), forward, 0.005f * roll));
}

// ---- actors -----------------------------------------------------------------------------------

void CamBehaviorActorClip::Update(camera& cam) {
    SSASSERT(m_pActor, "no actor set for the camera behavior");
    if (m_pActor) cam.SetNearClip(0.1f);
}

void CamBehaviorActorTransformation::Update(camera& cam) {
    SSASSERT(m_pActor, "no actor set for the camera behavior");
    if (!m_pActor) return;
    // The transform is fetched again each step, so the camera follows the animation. The actor
    // serves only as a condition here; the matrix comes from the character system, and without
    // that system the camera is left unchanged.
    Activate(cam);
}

void CamBehaviorActorTransformation::Activate(camera& cam) {
    if (CharacterSystem* characters = characterSystem()) cam.SetFromMatrix(characters->GetCameraTransform());
}
