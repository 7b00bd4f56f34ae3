/*
 * Turns a driver's decisions into the motion of one car. In a tick, doTick updates the catch-up
 * and path position, lets the horn and the control of the current drive state fill a DriverInput,
 * hands that to the car and then moves it by full physics, kinematically or from network state.
 * The separate update keeps the car located and restores one whose body is no longer active. Horn
 * and parking times are kept in simulation ticks from Now(). A driver can exist before attachCar
 * gives it a car, so the accessors fall back to the object's own fields or to zero.
 */
#include "source/game_objects/ai/aicarbase.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "pc/tarn/timer.h"
#include "source/game_objects/ai/aicatchup.h"
#include "source/game_objects/ai/aiprototype.h"
#include "source/game_objects/ai/airacerbase.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/ai/aiunits.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/fe/fe.h"
#include "source/sim/gob_manager/gobdefs.h"
#include "source/sim/network/netgame.h"
#include "source/sim/physics/psimcar.h"
#include "source/sim/race/carrecordtracking.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/input/inputmediator.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/vehicle.h"
#include "source/utilities/input/pcdevice.h"
#include "source/utilities/input/replay.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"

namespace AI {

namespace {

enum { kKeyEditCheckpoint = 0x2E, kKeyLeftShift = 0x2A, kKeyRightShift = 0x36 };
enum { kMaxLocalPlayers = 2 };
enum { kResultEndReplay = 23 };


// Copies at most size - 1 characters and terminates.
void CopyText(char* out, size_t size, const char* text) {
    // The size must be at least 1, since size - 1 would wrap around at zero. Null text gives the
    // empty string; a 16-byte buffer keeps 15 characters.
    size_t n = text ? strnlen(text, size - 1) : 0;
    if (n) std::memcpy(out, text, n);
    out[n] = 0;
}

// The ticks of a horn pattern: each letter (A 5 .. Z 130).
int PatternTicks(const char* pattern, int i) { return (std::toupper(static_cast<unsigned char>(pattern[i])) - 64) * 5; }

// The quaternion (x, y, z, w) of a rotation matrix with the body's axes as rows.
void MatrixToQuaternion(const float m[9], float q[4]) {
    // The branches choose a component that is well away from zero, because s is four times that
    // component and divides the others. For the identity the trace is 3, s is 4 and the result is
    // (0, 0, 0, 1).
    const float trace = m[0] + m[4] + m[8];
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q[3] = 0.25f * s;
        q[0] = (m[5] - m[7]) / s;
        q[1] = (m[6] - m[2]) / s;
        q[2] = (m[1] - m[3]) / s;
    } else if (m[0] > m[4] && m[0] > m[8]) {
        // Half a turn about x has the diagonal 1, -1, -1 and so a trace of -1, which would put a
        // negative number under the root above. Here s is 4, x is 1 and w is 0.
        const float s = std::sqrt(1.0f + m[0] - m[4] - m[8]) * 2.0f;
        q[3] = (m[5] - m[7]) / s;
        q[0] = 0.25f * s;
        q[1] = (m[3] + m[1]) / s;
        q[2] = (m[6] + m[2]) / s;
    } else if (m[4] > m[8]) {
        const float s = std::sqrt(1.0f + m[4] - m[0] - m[8]) * 2.0f;
        q[3] = (m[6] - m[2]) / s;
        q[0] = (m[3] + m[1]) / s;
        q[1] = 0.25f * s;
        q[2] = (m[7] + m[5]) / s;
    } else {
        const float s = std::sqrt(1.0f + m[8] - m[0] - m[4]) * 2.0f;
        q[3] = (m[1] - m[3]) / s;
        q[0] = (m[6] + m[2]) / s;
        q[1] = (m[7] + m[5]) / s;
        q[2] = 0.25f * s;
    }
}

}  // namespace

CarBase::CarBase(const CarBaseProto* prototype) : Vehicle(prototype) {
    // Without a prototype the member defaults stand: model 15, skin 0, colour -1, an empty name
    // and empty horn patterns.
    if (!prototype) return;
    setName(prototype->getDriverName());
    m_carModel = prototype->getCarModel();
    m_skin = prototype->getSkin();
    m_colour = prototype->getColor();
    for (int i = 0; i < kNumHonks; ++i) CopyText(m_honks[i], sizeof(m_honks[i]), prototype->getHonk(i));
}

// Null also when the car is there but has no body, so callers have to check the result.
const Newton* CarBase::getNewton() const { return m_car ? m_car->m_body : nullptr; }
Newton* CarBase::getNewton() { return m_car ? m_car->m_body : nullptr; }

void CarBase::setName(const char* name) { CopyText(m_name, sizeof(m_name), name); }

void CarBase::attachCar(Car_tObj* car) {
    m_car = car;
    Entity::List::noteChange();
    setEnabled(false);
}

// The car stays attached; its body and effects are switched off, and m_car can still be reached
// afterwards.
void CarBase::RemoveFromWorld() {
    if (!m_car) return;
    m_car->ClearSkids();
    for (uint8_t& effect : m_car->m_anim.effect) effect = 0;
    if (Newton* body = m_car->m_body) {
        body->active = 0;
        Newton::SetVisible(body, false);
    }
}

bool CarBase::HasFinished(const CarBase* car) {
    RacerBase* racer = car ? const_cast<CarBase*>(car)->asRacerBase() : nullptr;
    return racer && racer->hasFinished();
}

int CarBase::getCarIndex() const { return m_car ? m_car->GetCarIndex() : m_carIndex; }

const char* CarBase::getDriveStateName(int state) {
    // The names follow the order of DriveState, and the range check relies on kPullingOver being
    // the last state. A new state needs a change in both places.
    static const char* const kNames[] = {"kNormal", "kReverse", "kReverseTurn", "kRockford", "kParked", "kPullingOver"};
    return state >= 0 && state <= kPullingOver ? kNames[state] : "UNKNOWN STATE";
}

void CarBase::moveKinematic(float speed, const float target[3]) {
    Vehicle::moveKinematic(speed, target);
    // Set after the base move, so the forward component holds the commanded speed. The sideways
    // and vertical components are not touched here.
    getLocalVelocity()[2] = speed;
}

float CarBase::getGasInput() const { return m_car ? float(m_car->m_control.GetRawGas()) : 0.0f; }
float CarBase::getBrakeInput() const { return m_car ? float(m_car->m_control.GetRawBrake()) : 0.0f; }
float CarBase::getSteerInput() const { return m_car ? m_car->m_control.GetSteering() : 0.0f; }

const float* CarBase::getLocalVelocity() const { return m_car ? m_car->m_linearVelCh : m_localVelocity; }
// Both overloads must choose the same storage: with a car, a write through this pointer changes
// the car's own velocity.
float* CarBase::getLocalVelocity() { return m_car ? m_car->m_linearVelCh : m_localVelocity; }

void CarBase::setLocalVelocity(float x, float y, float z) {
    float* v = getLocalVelocity();
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

void CarBase::PullOver() {
    m_pullOver = true;
    pullOver(1);
}

// Records the start and duration and switches the state; the steering begins when doTick next
// reaches pullOverControl. A repeated call starts the time again.
void CarBase::pullOver(int ticks) {
    m_parkStartTick = Now();
    m_parkDuration = ticks;
    m_driveState = kPullingOver;
}

void CarBase::retire() {
    m_retireWhenParked = 1;
    pullOver(1);
}

// The value -1 means no stun, no parking time and no disabling, while a horn start of 0 means that
// no pattern is playing, which is what playHorn and applyHorn test for.
void CarBase::reset() {
    m_driveState = kNormal;
    Vehicle::reset();
    m_retireWhenParked = 0;
    m_stunStart = m_stunLength = -1;
    m_parkStartTick = m_parkDuration = -1;
    m_throttle = m_steeringAngle = m_targetSpeed = 0.0f;
    for (float& v : m_reverseStart) v = 0.0f;
    m_turnAboutSense = 0;
    m_inReverse = 0;
    m_disabled = 0;
    m_raceOver = 0;
    m_disabledSince = -1;
    m_hornStart = m_hornLength = 0;
    loadTrailHumanTable();
    loadLeadHumanTable();
    loadFinishLineTable();
}

// A missing body counts as inactive. Network cars in the guide and drone states are stepped like
// local ones; in catch-up they move kinematically and then get the network update, and in other
// states they get the network update alone.
CarBase::VehicleStep CarBase::vehicleStep() const {
    const Newton* body = getNewton();
    const bool active = body && Newton::IsActive(body);
    if (getType() != kNetCar || !m_car) return active ? kStepFull : kStepKinematic;
    switch (m_car->m_netQueue.GetPosState()) {
    case POS_STATE_GUIDE:
    case POS_STATE_DRONE: return active ? kStepFull : kStepKinematic;
    case POS_STATE_CATCHUP: return kStepKinematicThenWheels;
    default: return kStepWheels;
    }
}

void CarBase::doTick(bool skipVehicleStep) {
    if (!m_car) return;
    CarRecordTracking_CurrentRun()->Track();
    Race* race = CurrentRace();
    if (race) race->GetCheckPointLogic()->UpdateSpeedTrap(getHumanCarObj(0));
    updateCatchUp();
    // The simulation time since the car's last tick, so a replay steps the same at any frame pace.
    const int32_t now = Now();
    // Two ticks since the last step give 2 / 60, about 0.033 seconds. A last tick of 0 means there
    // was no earlier step, and -1 is passed on instead of a time.
    const float since = m_car->m_lastStepTick != 0 ? float(now - m_car->m_lastStepTick) / 60.0f : -1.0f;
    m_car->m_lastStepTick = now;
    const float dt = m_car->GetScaledFrameTime(since);
    m_car->m_simStep = dt;
    // A step of zero length gives a rate of 0 instead of a division by zero.
    m_car->m_simRate = dt > 0.0f ? 1.0f / dt : 0.0f;
    // Starts from 0 so that a speed from the previous tick cannot carry over; the kinematic steps
    // below use whatever the control has set by then.
    m_targetSpeed = 0.0f;
    updatePathPosition();

    DriverInput controls;
    // Runs before the driving control, which therefore receives the horn button already set or
    // cleared and may still change it.
    applyHorn(controls);
    switch (m_driveState) {
    case kNormal: Control(controls); break;
    case kParked: parkedControl(controls); break;
    case kPullingOver: pullOverControl(controls); break;
    default:
        printf_Link("AI::CarBase::doTick - unhandled case\n");
        Control(controls);
        break;
    }
    // Must come before the step, so that the car moves with this tick's controls and not with the
    // last ones.
    carInputEventHandler()->ApplyInput(this, controls);

    // Skipping leaves out the motion, the sound candidate and the statistics; the controls and the
    // checkpoint check still run.
    if (!skipVehicleStep) {
        AudioClc_AddCloseCarCandidate(m_car, getType());
        switch (vehicleStep()) {
        case kStepFull: {
            // The car's dynamics are physics, though the AI's tick steps them.
            SimMetered part(kSimMeterPhysics);
            PSimCar_Update(m_car);
            break;
        }
        case kStepKinematic: moveKinematic(m_targetSpeed, getSteerTarget()); break;
        case kStepKinematicThenWheels:
            moveKinematic(m_targetSpeed, getSteerTarget());
            PSimCar_UpdateNetCar(m_car);
            break;
        case kStepWheels: PSimCar_UpdateNetCar(m_car); break;
        }
        m_car->UpdateStats();
    }
    editObjects();
    // Checked after the step, so that a checkpoint is tested against the position the car has just
    // reached.
    if (race) race->GetCheckPointLogic()->CheckCar(m_car);
    loadLocatorTextures();
}

void CarBase::editObjects() {
    if (!ArgManager::IsSet(ARG_EDITOBJS) || !m_car->IsHuman()) return;
    const bool down = PCDevice_IsKeyDown(kKeyEditCheckpoint) != 0;
    const bool pressed = down && !m_editKeyDown;
    // Stored before the early return, so that a release is noticed as well. Holding the key down
    // counts as one press and places one checkpoint.
    m_editKeyDown = down;
    if (!pressed) return;
    // Done before the position and orientation are read, so the checkpoint gets the car's
    // placement after the reset.
    m_car->ManualReset(0.0f);
    const Newton* body = getNewton();
    if (!body || !gGOBDefs) return;
    float position[3], q[4];
    getWorldPosition(position);
    MatrixToQuaternion(Newton::GetOrientationMatrix(body), q);
    const bool shift = PCDevice_IsKeyDown(kKeyLeftShift) || PCDevice_IsKeyDown(kKeyRightShift);
    gGOBDefs->AddCheckpoint(position, q, shift ? 0 : 1);  // 0 the start, 1 a checkpoint
}

void CarBase::update() {
    if (!IsEnabled()) return;
    updateLocation();
    if (!m_car) return;
    Newton* body = getNewton();
    if (!body || !Newton::IsActive(body)) {
        CarNetStateQueue& net = m_car->m_netQueue;
        // A network car that was simulating goes back to its positioner and must not be respawned
        // here as well. In other network states it takes the respawn below, like a local car.
        if (getType() == kNetCar && net.GetPosState() == POS_STATE_SIMULATE) {
            // Back to the positioner, which warps the car.
            net.SetPosState(POS_STATE_WARP);
            if (body) Newton_SetActive(body, false);
            return;
        }
        respawnOnPath();
    }
    watchShifter();
}

bool CarBase::isHidden(const SSCameraDirector* director) const {
    NetGame* net = netgame();
    // In a running network game, a car that the game reports as not active is never hidden,
    // whatever the tests below would say.
    if (net && net->IsActive() && m_car && !net->IsCarActive(m_car->GetCarIndex())) return false;
    const Newton* body = getNewton();
    // At 60 timer ticks a second the period is 60 / 6 = 10 ticks, and the car is hidden while the
    // remainder is above 5, so for 4 ticks of 10. The lower limit of 12 keeps rate / 6 from
    // becoming zero in the modulo.
    const int rate = TIMER_gethz();
    if (IsEnabled() && !SimClock::Get().IsPaused() && body && Newton::IsDisabled(body) && director &&
        director->IsCarCamera() && rate >= 12)
        return TIMER_ticks() % (rate / 6) > rate / 12;
    return Entity::isHidden(director);
}

void CarBase::readHumanControls(DriverInput& controls) {
    // A missing car gives -1 and fails the range check, which is why m_car is used without a test
    // further down.
    const int humanIndex = m_car ? m_car->GetHumanIndex() : -1;
    SSASSERT(humanIndex >= 0 && humanIndex < kMaxLocalPlayers, "car human index out of range");
    // No player's input or replay for a car without a valid player.
    if (humanIndex < 0 || humanIndex >= kMaxLocalPlayers) return;
    GameRules* rules = gameRules();
    Replay* recording = replay();
    // A replay takes the place of the input system entirely. When there is no recording, or Play
    // has nothing more to give, the front end is told to end the replay.
    if (rules && rules->IsReplay()) {
        if (!recording || !recording->Play(humanIndex, &controls)) {
            if (FE* fe = frontEnd()) fe->SetResult(kResultEndReplay);
        }
        return;
    }
    if (CInputMediator* input = inputSystem()) input->GetPlayerInput(humanIndex, &controls);
    if (controls.gas < 20) m_car->GetStats()->SetLastNoGasTick(SimClock::Get().GetRaceTicks());
    // Recorded after the input system has filled the controls, so the recording holds what was
    // read for this tick.
    if (recording) recording->Record(humanIndex, &controls);
}

float CarBase::distanceToNearestHuman(const float position[3]) const {
    System* ai = aiSystem();
    // kFarAway is also the upper limit: a human farther off than that does not change the result,
    // and without an AI system it is returned as it is.
    float best = kFarAway;
    for (int i = 0; ai && i < kMaxLocalPlayers; ++i) {
        const Entity* human = ai->getLocalHumanCar(i);
        if (!human) continue;
        const float* p = human->getPosition();
        const float dx = p[0] - position[0], dy = p[1] - position[1], dz = p[2] - position[2];
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (d < best) best = d;
    }
    return best;
}

void CarBase::playHorn(const char* pattern) {
    if (asCopBase() || !pattern || !pattern[0]) return;
    const int32_t now = Now();
    // A pattern "AB" lasts 5 + 10 = 15 ticks. Started at tick 100 it blocks others up to and
    // including 115, so events that fire again and again do not restart it.
    if (m_hornStart != 0 && now <= m_hornStart + m_hornLength) return;  // one pattern at a time
    CopyText(m_playingHonk, sizeof(m_playingHonk), pattern);
    m_hornStart = now;
    m_hornLength = 0;
    // Summed over the stored copy, which may be shorter than the pattern passed in, so the length
    // matches what applyHorn walks through.
    for (int i = 0; m_playingHonk[i]; ++i) m_hornLength += PatternTicks(m_playingHonk, i);
}

void CarBase::playHornEvent(int i) { playHorn(getHonk(i)); }

void CarBase::applyHorn(DriverInput& controls) {
    // The horn bit of the latest network state decides for a remote car. A drone is left out and
    // uses its locally played patterns.
    if (getType() == kNetCar && m_car && m_car->m_netQueue.GetPosState() != POS_STATE_DRONE) {
        // The remote player's horn.
        if (m_car->m_netQueue.GetCurrentState().flags & 1)
            controls.buttons |= kInputHorn;
        else
            controls.buttons &= ~uint32_t(kInputHorn);
    }
    if (asCopBase() || asPlayer()) return;
    if (RacerBase* racer = asRacerBase()) {
        Race* race = CurrentRace();
        // A racer that is no longer racing gets no horn from its pattern.
        if (race && !race->IsStillRacing(racer->getCarIndex())) return;
    }
    const int32_t now = Now();
    if (m_hornStart == 0 || now > m_hornStart + m_hornLength) return;
    // Letters count on from the start; the horn is on during even letters.
    int32_t t = m_hornStart;
    // Replays the pattern up to now, and the last letter reached decides. With "AB" started at
    // 100, tick 103 stops in A and the horn is on; tick 108 passes the end of A at 105, goes on
    // into B and turns it off. On the starting tick itself the loop does not run and the button is
    // left alone.
    for (int i = 0; m_playingHonk[i] && t < now; ++i) {
        t += PatternTicks(m_playingHonk, i);
        if (i % 2 == 0)
            controls.buttons |= kInputHorn;
        else
            controls.buttons &= ~uint32_t(kInputHorn);
    }
}

bool CarBase::onBlocked(Entity* other, float distance) {
    (void)other;
    if (distance < 15.0f) playHornEvent(CarBaseProto::kHonkBlocking);
    return false;
}

void CarBase::onOncoming(Entity* other, float a, float b) {
    (void)other;
    // The speed a must be above the limit, while b merely has to be nonzero.
    if (a != 0.0f && b != 0.0f && a > 13.4109f) playHornEvent(CarBaseProto::kHonkOncoming);
}

void CarBase::onCollision(const NewtonContact& contact) {
    Newton* other = contact.other;
    if (!other || !other->owner) return;  // a body of no object
    // Momentum divided by mass gives the impact speed: 20000 / 1000 = 20. A mass of 0 counts as
    // speed 0, so there is no honk, but a struck prop can still be marked.
    const float speed = contact.mass != 0.0f ? contact.normalMomentum / contact.mass : 0.0f;
    // The limits are 6, 4, 2 and 1 times 4.4703 and are tested from the highest down, so a speed
    // of 20 stops at the second one and plays pattern 5. Slower hits stay silent.
    if (speed > 26.8218f)
        playHornEvent(6);
    else if (speed > 17.8812f)
        playHornEvent(5);
    else if (speed > 8.9406f)
        playHornEvent(4);
    else if (speed > 4.4703f)
        playHornEvent(3);
    // A prop keeps the first car that struck it (the helicopter's barrels ask who hit them).
    if (!Newton_GetOwner(other) && !other->hitByCar) other->hitByCar = m_car;
}

void CarBase::renderCar(bool alpha) const {
    CallTrace_Note(alpha ? "AI::CarBase::renderCarAlpha" : "AI::CarBase::renderCar", m_carIndex);
    // The vehicle draws every pass of its model at once, the transparent ones included; the
    // alpha pass adds its light glows.
    if (!m_car) return;
    ::Vehicle* vehicle = m_car->GetVehicle();
    if (!vehicle) return;
    SSCameraDirector* director = gCameraDirectors[0];
    if (!director) return;
    // The vehicle is given its car before the passes part, so the glows and the model are both
    // drawn for this car.
    vehicle->SetCarObj(m_car);
    if (alpha) {
        vehicle->RenderGlows(director);
        return;
    }
    // The model takes its position and orientation from the body, so this pass needs one; the glow
    // pass above returns before the check.
    if (!m_car->GetBody()) return;
    float position[3], orientation[9];
    Newton::GetWorldPosition(m_car->GetBody(), position);
    Newton::GetRenderOrientation(m_car->GetBody(), orientation);
    vehicle->Render(director, Vec3(position), orientation);
}

}  // namespace AI
