/*
 * Decides when a car may be put back on the road, places it there and sets it rolling with gear,
 * engine and wheels matched to its speed. Two watches lead to this: WatchUpright counts still
 * passes of a tilted or off-world car and calls ResetIfNeeded, while WatchStuck times a slow,
 * spinning or tilted car and calls ManualReset. ManualReset asks CanReset, places the car with
 * DropOnPath, lets ResetIfNeeded check the result and ends in DoRollingReset. The car's grace
 * ticks close CanReset for a while after a reset, and a latch in the stats holds back further
 * automatic resets.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "source/game_objects/ai/aicarbase.h"
#include "source/game_objects/ai/aientity.h"
#include "source/game_objects/ai/airacerbase.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/ai/aivehicle.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/track/bworldsim.h"
#include "source/sim/gob_manager/gobmanager.h"
#include "source/sim/physics/psimcar.h"
#include "source/sim/physics/psimengine.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/input/cabinetinput.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "cmn/tarn/vecmath.h"

namespace {
constexpr float kTwoPi = 6.2831853f;
constexpr float k60Mph = 26.8218f;
constexpr float kMpsPerMph = 0.44703f;
// Counted in passes of WatchUpright that find the car nearly still, not in elapsed ticks.
constexpr int kResetCountdown = 96;

// A disabled second for the body and a grace second for the car.
constexpr int32_t kResetDisabledTicks = 60, kResetGraceTicks = 60;

// At least a second on the checkpoint clock, or no checkpoint countdown in this race.
bool CheckpointSecondLeft() {
    GameRules* rules = gameRules();
    if (!rules || !rules->GetData(kCheckPointControl)) return true;
    return CheckPointLogic::GetTimeRemaining() >= kSimTicksPerSecond;
}

AI::System* AISystem() { return SystemBuilt(kSlotAISystem) ? aiSystem() : nullptr; }

int RaceType() {
    GameRules* rules = SystemBuilt(kSlotGameRules) ? gameRules() : nullptr;
    return rules ? rules->GetRaceType() : 0;
}


// The cosine between the body's up axis and the ground normal under it.
float UprightCosine(const Newton* body) { return v3dot(Newton::GetUpAxis(body), body->groundPos.normal); }

bool OnWorld(const Newton* body) { return body->groundPos.eQuad != nullptr; }

// The reset speed of the AI tuning, m/s.
float TuningResetSpeed() {
    AI::System* ai = AISystem();
    // Without an AI system the speed is 0, so the reset car starts from a standstill.
    return ai ? ai->getRaceTune().getFloat(AI::kTunePlayerResetSpeedMPH) * kMpsPerMph : 0.0f;
}

// Has to run after ClearMotion, which zeroes the grace ticks.
void ApplyResetValues(Car_tObj* car) {
    int32_t disabled = 0, grace = 0;
    CarManager::GetResetValues(&disabled, &grace);
    if (car->m_body) Newton::SetDisabledTicks(car->m_body, disabled);
    car->m_resetGraceTicks = grace;
}

// The gear for a forward speed s, the engine at most at `top` rpm; rpm out.
int ChooseGear(Car_tObj* car, float s, float top, float* rpm) {
    const CarDerivedParams& d = car->m_params.derived;
    const int gears = car->GetSpecs().getTransmission().numberOfGears;
    const float minRpm = float(car->GetSpecs().getEngine().GetMinRPM());
    // speedFactors holds m/s per rpm, so the left side is the speed first gear reaches at minimum
    // rpm: 1000 rpm at 400 rpm per m/s is 2.5 m/s. Anything slower stays in first, with the engine
    // below its minimum.
    if (minRpm * d.speedFactors[2] >= s) {
        *rpm = s * d.rpmFactors[2];
        return 2;
    }
    // Starts above reverse and neutral and leaves the top gear to the fallback below. With factors
    // 400 and 250 and a limit of 6000 rpm, 20 m/s gives 8000 rpm in gear 2 and 5000 in gear 3, so
    // gear 3 is taken.
    for (int g = 2; g < gears - 1 && g < 8; ++g) {
        const float r = s * d.rpmFactors[g];
        if (r > minRpm && r <= top) {
            *rpm = r;
            return g;
        }
    }
    // The clamp keeps the index inside the eight slots even for a gear count of 0.
    const int g = std::clamp(gears - 1, 0, 7);
    *rpm = std::min(s * d.rpmFactors[g], top);
    return g;
}

void EngageGear(Car_tObj* car, int gear, float rpm) {
    car->m_control.SetCurrentGear(uint8_t(gear));
    car->m_control.SetGear(uint8_t(gear));
    car->m_params.transmission.gear = gear;
    car->m_params.engine.flywheelAngVel = float(int(rpm)) * kTwoPi / 60.0f;
}

bool PlaceOnGround(Newton* body, float* position) {
    // The search works on a copy, so a failed one leaves the body's own ground position as it was.
    SimPos pos = body->groundPos;
    if (!BWorldSim_PutOnGround(&pos, position)) return false;
    position[1] += 1.5f;
    body->groundPos = pos;
    return true;
}
}  // namespace

void CarManager::GetResetValues(int32_t* disabledTicks, int32_t* graceTicks) {
    *disabledTicks = kResetDisabledTicks;
    *graceTicks = kResetGraceTicks;
}

bool Car_tObj::CanReset() {
    // Edit mode skips every rule below, even the one that a racer must drive the car.
    if (ArgManager::IsSet(ARG_EDITOBJS)) return true;
    const AI::RacerBase* racer = AI::System::findCarBase(AISystem(), m_carIndex);
    if (!racer) return false;
    if (AI::CarBase::HasFinished(racer)) return false;
    const SimClock& clock = SimClock::Get();
    if (!clock.IsRaceStarted()) return false;
    if (m_resetGraceTicks != 0) return false;
    if (IsAI() && clock.GetRaceTicks() < 600) return false;
    Race* race = CurrentRace();
    if (race && race->IsRaceOver()) return false;
    if (IsHuman()) return true;
    // Human cars have returned above, so the limit binds the others. The speed is signed: a car
    // rolling backwards passes.
    return m_linearVelCh[2] <= k60Mph;
}

bool Car_tObj::ManualReset(float speed) {
    CallTrace_Note("Car_tObj::ManualReset", int(speed * 100000.0f + 0.5f));
    if (!CanReset()) return false;
    if (IsHuman()) Cabinet_SetLamp(0, kLampLit);
    DEBUGPRINTF("Manual Reset (%d)\n", m_carIndex);
    for (int w = 0; w < 4; ++w) EndSkid(w);
    DropOnPath();
    if (m_body)
        for (float& v : m_body->linearVel) v = 0.0f;
    // Counts the reset, and places the car again and clears its motion only if the drop left it
    // tilted, spinning, off the world or too long in the air. It may wipe speed and gear, so both
    // are set after it.
    ResetIfNeeded();
    PSimCar_ResetWheels(this);
    EngageGear(this, 2, float(GetSpecs().getEngine().GetMinRPM()));
    m_params.engine.flywheelAngVel = float(GetSpecs().getEngine().GetMinRPM()) * kTwoPi / 60.0f;
    // ResetIfNeeded sets these too, but not when it returns early.
    ApplyResetValues(this);
    DoRollingReset(IsHuman() ? std::min(speed, m_highestSpeed) : speed);
    return true;
}

void Car_tObj::DoRollingReset(float speed) {
    CallTrace_Note("Car_tObj::DoRollingReset", int(speed * 1000.0f + 0.5f));
    SSASSERT_EXPR(speed >= 0.0f, "(speed>=0.f)", "Car_tObj::DoRollingReset speed must be positive");
    speed = std::fabs(speed);
    const float governor = GetSpecs().getBasic().speedGovernor;
    if (governor != 0.0f) speed = std::min(speed, governor);
    for (int w = 0; w < 4; ++w) EndSkid(w);
    m_linearVelCh[0] = m_linearVelCh[1] = 0.0f;
    m_linearVelCh[2] = speed;
    if (m_body) {
        const float* forward = Newton::GetForwardAxis(m_body);
        // The car holds its velocity along its own axes and the body in world axes; both must
        // describe the same motion.
        for (int i = 0; i < 3; ++i) m_body->linearVel[i] = forward[i] * speed;
    }
    m_speed = speed;
    float rpm = 0.0f;
    const int gear = ChooseGear(this, speed, float(GetSpecs().getEngine().GetRedLine()), &rpm);
    // ChooseGear's capped rpm is not used here: the engine gets the speed times the gear's factor,
    // in step with the road even past the red line.
    EngageGear(this, gear, speed * m_params.derived.rpmFactors[gear]);
    for (CCarWheel& w : m_wheels) {
        w.m_contactSpeed = speed;
        w.m_velocity[2] = speed;
        // Rolling without slip. A wheel without a radius gets no spin instead of a division by
        // zero.
        w.m_spin = w.m_radius > 0.0f ? speed / w.m_radius : 0.0f;
    }
}

void Car_tObj::MatchGearToSpeed() {
    const float forward = m_linearVelCh[2];
    const float s = std::fabs(forward);
    const float top = 0.85f * float(GetSpecs().getEngine().GetRedLine());
    // Reverse goes in only beyond about 1 mph backwards; a slower backward roll is treated as
    // forward travel.
    if (forward < -kMpsPerMph) {
        EngageGear(this, 0, std::min(s * m_params.derived.rpmFactors[0], top));
        return;
    }
    float rpm = 0.0f;
    const int gear = ChooseGear(this, s, top, &rpm);
    EngageGear(this, gear, rpm);
}

void Car_tObj::DropOnPath() {
    DEBUGPRINTF("drop car\n");
    if (!m_aiEntity || !m_body) return;
    AI::Vehicle* vehicle = m_aiEntity->asVehicle();
    float world[3];
    Newton::GetWorldPosition(m_body, world);
    // Only a human cop already going backward asks for the reversed placement, and not in race
    // type 10. Without rules the type reads 0, which passes that check.
    const bool reverse = IsHuman() && IsCop() && RaceType() != 10 && vehicle && vehicle->IsGoingBackward();
    float position[3], orientation[3][3];
    int path = -1, segment = -1;
    AI::System* ai = AISystem();
    // The world position and the route share the render frame; the placement comes back in the
    // body's own frame.
    if (ai && ai->PlaceOnRoute(world, &path, &segment, position, orientation, reverse, vehicle)) {
        bool placed = PlaceOnGround(m_body, position);
        if (!placed) {
            DEBUGPRINTF("100 meter higher check\n");
            position[1] += 100.0f;
            placed = PlaceOnGround(m_body, position);
        }
        if (placed) {
            // Written only once ground was found, so a failed search leaves the car where it
            // stood. The velocity is left to the callers, which zero it themselves.
            Newton::Setposition(m_body, position);
            Newton::SetOrientation(m_body, &orientation[0][0]);
            return;
        }
    }
    DEBUGPRINTF("!!!!!!!!!!!!!!!!!!!!!!!!!\n");
    DEBUGPRINTF("failed to find an AI path\n");
    DEBUGPRINTF("!!!!!!!!!!!!!!!!!!!!!!!!!\n");
    if (!gGOBDatabase) return;
    float frame[9];
    gGOBDatabase->GetSlicePositionSim(m_pathSlice, position, frame);
    if (PlaceOnGround(m_body, position)) {
        Newton::Setposition(m_body, position);
        Newton::SetOrientation(m_body, frame);
    }
}

void Car_tObj::ResetIfNeeded() {
    CallTrace_Note("Car_tObj::ResetIfNeeded", m_carIndex);
    // Counted before any check, so a call that finds the car in order still adds one.
    m_stats.SetResets(m_stats.GetResets() + 1);
    if (!m_body) return;
    const float* w = m_body->angularVel;
    float local[3];
    // The spin about the car's own axes.
    for (int i = 0; i < 3; ++i) local[i] = v3dot(w, m_body->orientMat + 3 * i);
    // All of these must hold for the car to be left alone; a cosine of 0.75 is a tilt of about 41
    // degrees.
    if (UprightCosine(m_body) > 0.75f && local[0] < 1.0f && local[2] < 1.0f && OnWorld(m_body) &&
        m_body->airTime <= 5)
        return;
    DropOnPath();
    for (float& v : m_body->linearVel) v = 0.0f;
    ClearMotion();
    ApplyResetValues(this);
}

void Car_tObj::ClearMotion() {
    if (m_body) {
        for (float& v : m_body->angularVel) v = 0.0f;
        std::memset(&m_body->contact, 0, sizeof(m_body->contact));
        m_body->airTime = 1;
        m_body->justReset = 1;
    }
    for (int k : {1, 4, 5})
        for (float& v : m_vectors[k]) v = 0.0f;
    for (float& v : m_motionValues) v = 100000.0f;
    m_resetGraceTicks = 0;
    int32_t disabled = 0, grace = 0;
    CarManager::GetResetValues(&disabled, &grace);
    if (m_body) Newton::SetDisabledTicks(m_body, disabled);
    PSimCar_ResetWheels(this);
    m_control.SetGear(uint8_t(PSimEngine_ShiftUp(this)));
    m_impulseMax[0] = m_impulseMax[1] = 0;
}

void Car_tObj::ClearSkids() {
    CallTrace_Note("Car_tObj::ClearSkids", m_carIndex);
    for (int w = 0; w < 4; ++w) EndSkid(w);
    m_anim.axleSliding[0] = m_anim.axleSliding[1] = 0;
    m_anim.spareFlag = 0;
}

void Car_tObj::WatchUpright() {
    CallTrace_Note("Car_tObj::WatchUpright", m_carIndex);
    if (!m_body) return;
    int state = 0;
    if (CanReset() && UprightCosine(m_body) < 0.5f) state = 1;
    // Overrides the tilt and does not depend on CanReset, so a car off the world is watched even
    // while a reset would be refused.
    if (!OnWorld(m_body)) state = 2;
    // One pass in order throws away the count so far.
    if (state == 0) m_resetCountdown = 0;
    else if (m_resetCountdown == 0) m_resetCountdown = kResetCountdown;
    // A racer in a chase is left to the pursuit.
    if (m_aiEntity && m_aiEntity->getType() == AI::kRacer && m_aiEntity->asChaser() &&
        m_aiEntity->asChaser()->getChase())
        return;
    const float* w = m_body->angularVel;
    const float spin = std::sqrt(v3dot(w, w));
    // Moving faster than 2 mph or spinning only pauses the countdown. Off the world, the first
    // still pass resets without waiting for zero.
    if (m_body->horizSpeed <= 0.89406f && spin <= 0.1f && m_resetCountdown > 0) {
        --m_resetCountdown;
        if (m_resetCountdown == 0 || state == 2) ResetIfNeeded();
    }
}

void Car_tObj::WatchStuck(int32_t R) {
    const bool human = IsHuman();
    const bool noAbort = ArgManager::IsSet(ARG_NOABORT) != 0;
    // Setting the latch on each pass shuts both automatic resets below.
    if (noAbort) m_stats.SetAutoResetLatch(true);
    AI::Vehicle* vehicle = m_aiEntity ? m_aiEntity->asVehicle() : nullptr;
    const bool againstPath = human && vehicle && vehicle->IsGoingBackward();
    bool stuck = m_stats.GetSpeed() < 10.0f;
    if (m_body) {
        for (float w : m_body->angularVel) stuck = stuck || std::fabs(w) > 0.6f;
        stuck = stuck || UprightCosine(m_body) < 0.707f;
    }
    if (stuck) {
        // A start tick of 0 means that no watch is running.
        if (m_stats.GetWatchStartTick() == 0) {
            m_stats.SetWatchStartTick(R);
        } else {
            const int32_t watched = R - m_stats.GetWatchStartTick();
            AI::Chaser* chaser = m_aiEntity ? m_aiEntity->asChaser() : nullptr;
            const bool mayReset = m_aiEntity && m_aiEntity->getType() == AI::kPlayer &&
                                  (!chaser || chaser->AIHumanRacer_MayReset());
            if (watched > 180) {
                // The latch is set before ManualReset, so an attempt that CanReset refuses also
                // uses up the one automatic try.
                if (!m_stats.IsAutoResetLatched()) {
                    if (human) Cabinet_SetLamp(0, kLampFlash);
                    Race* race = CurrentRace();
                    if (mayReset && race && CheckpointSecondLeft()) {
                        m_stats.SetAutoResetLatch(true);
                        ManualReset(TuningResetSpeed());
                    }
                } else if (human && m_control.GetRawGas() > 128) {
                    m_stats.SetWatchStartTick(0);
                    if (!noAbort) m_stats.SetAutoResetLatch(false);
                }
            }
            // A collision in the last 300 ticks shortens the wait from 180 to 120 ticks. The latch
            // is tested again because the branch above may just have reset the car.
            if (R - m_stats.GetLastCollisionTick() < 300 && !m_stats.IsAutoResetLatched()) {
                if (human) Cabinet_SetLamp(0, kLampFlash);
                if (watched > 120 && mayReset) {
                    m_stats.SetAutoResetLatch(true);
                    ManualReset(TuningResetSpeed());
                }
            }
            m_stats.SetTrapTick(R);
            m_stats.SetDeltaTick(0);
            m_stats.SetTripmeter(0.0f);
            m_stats.RestartStoppingTrackers();
        }
    } else if (human && m_body && !Newton::IsDisabled(m_body)) {
        m_stats.SetWatchStartTick(0);
        if (!noAbort) m_stats.SetAutoResetLatch(false);
        if (!againstPath) Cabinet_SetLamp(0, kLampLit);
    }
    // Comes last so that driving backward wins over the steady lamp.
    if (againstPath) Cabinet_SetLamp(0, kLampFlash);
}
