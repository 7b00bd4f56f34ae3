/*
 * Runs a perp through repeated rounds of service. activate() enables it and warps it ahead of its
 * player cop, update() warps it again when the gap grows too large, and join() and leave() bracket
 * a chase. Hits during the chase go through addDamage(), which reports a cops' win at full damage;
 * pullOverControl() and parkedControl() then blink the car until it is disabled. The player cop
 * has to be set before activate(), since reset() forgets it and both warp() and gapToPlayer()
 * assert on it.
 */
#include "source/game_objects/ai/aiperp.h"

#include <cmath>

#include "source/game_objects/ai/aichase.h"
#include "source/game_objects/ai/aicopbase.h"
#include "source/game_objects/ai/ailaneprofile.h"
#include "source/game_objects/ai/aiplayercop.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/ai/aiunits.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/vehicle.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/physics/psimdamage.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"

namespace AI {

namespace {

const float kRoadblockCopOncoming = -20.0f;

}  // namespace

AIPerp::AIPerp(const PerpProto* prototype) : AIRacer(prototype) {
    m_personality = RacerPersonality();
    setEnabled(false);
    // CarBase's version is called because the override would also start the park timer.
    CarBase::setParked();
}

void AIPerp::reset() {
    m_hidden = 0;
    AIRacer::reset();
    m_evadeRoadblocks = 1;
    m_damage = 0.0f;
    m_playerToBother = nullptr;
    setEnabled(false);
    CarBase::setParked();
    m_pulledOverTick = 0;
}

void AIPerp::update() {
    if (IsEnabled()) {
        // kNoGap has to be ruled out by itself: its size, 1000000, would pass the distance test.
        // The absolute value makes a perp too far ahead warp as well as one too far behind.
        const float gap = gapToPlayer();
        System* ai = aiSystem();
        if (gap != kNoGap && std::fabs(gap) >= RaceTuneValue(kTunePerpWarpFrom) &&
            !(ai && ai->isHumanNear(getPosition(), kWarpClearance)))
            warp(false);
    }
    AIRacer::update();
}

bool AIPerp::isHidden(const SSCameraDirector* director) const {
    return m_hidden != 0 || AIRacer::isHidden(director);
}

void AIPerp::setParked() {
    CarBase::setParked();
    m_parkEndTick = Now() + kParkTicks;
}

void AIPerp::setPullingOver() {
    CarBase::setPullingOver();
    m_blinkTick = Now() + kBlinkTicks;
    // Blinking starts with the hidden phase; blink() shows the car again 12 ticks later.
    m_hidden = 1;
    m_pulledOverTick = Now();
}

void AIPerp::blink() {
    if (Now() < m_blinkTick) return;
    // The timer is shared by pulling over and parked, so the rhythm carries on across the change
    // of state.
    m_blinkTick = Now() + kBlinkTicks;
    m_hidden = m_hidden ? 0 : 1;
}

void AIPerp::Control(DriverInput& controls) {
    checkSpikeStrips();
    AIRacer::Control(controls);
}

void AIPerp::pullOverControl(DriverInput& controls) {
    CarBase::pullOverControl(controls);
    blink();
}

void AIPerp::parkedControl(DriverInput& controls) {
    AIRacer::parkedControl(controls);
    blink();
    if (Now() >= m_parkEndTick) {
        // Cleared after blink(), which may just have hidden the car, so it is visible when next
        // activated.
        m_hidden = 0;
        setEnabled(false);
    }
}

void AIPerp::addDamage(float amount) {
    m_damage = std::fmin(m_damage + amount, 1.0f);
    Chase* chase = getChase();
    if (m_damage >= 1.0f && chase) chase->registerWinner(Chase::kCopsWin);
}

void AIPerp::onCollision(const NewtonContact& contact) {
    AIRacer::onCollision(contact);
    Chase* chase = getChase();
    if (!chase || chase->getNumCops() < 1 || contact.touching != 2 || !contact.other) return;
    const Car_tObj* car = static_cast<const Car_tObj*>(Newton_GetOwner(contact.other));
    const Entity* leader = chase->getCop(0);
    if (!car || !leader || car->GetAIVehicle() != leader || contact.mass == 0.0f) return;
    const float impact = contact.normalMomentum / contact.mass;
    // With limits of 5 and 15 an impact of 4 adds nothing, 10 adds 0.5 and 15 wrecks at once. If
    // high is not above low the division is never reached, since an impact of at least low is then
    // also at least high.
    const float low = RaceTuneValue(kTunePerpMinDamageImpact), high = RaceTuneValue(kTunePerpMaxDamageImpact);
    if (impact < low) return;
    if (impact < high)
        addDamage((impact - low) / (high - low));
    else
        addDamage(1.0f);
}

void AIPerp::applyProjectileDamage(float amount) {
    if (!getChase()) return;
    // Negative amounts become 0, so a hit cannot repair the perp.
    addDamage(std::fmin(std::fmax(amount, 0.0f), 1.0f));
}

void AIPerp::addToLaneProfile(AILaneProfile& profile, Entity* other, float speed) {
    if (!other) return;
    if (other->getType() == kSpikestrip) {
        if (m_evadeRoadblocks) AIRacer::addToLaneProfile(profile, other, speed);
        return;
    }
    CopBase* cop = other->asCop() ? other->asCopBase() : nullptr;
    if (cop && cop->isRoadblockCop()) {
        if (!m_evadeRoadblocks) return;
        profile.ObserveOncomingCar(other, kRoadblockCopOncoming, nullptr);
        profile.ObserveSideCar(other, RaceTuneValue(kTuneRacerObserveCarSide), 3.0f, 3.0f);
        return;
    }
    AIRacer::addToLaneProfile(profile, other, speed);
}

void AIPerp::join(Chase* chase) {
    // The draw holds for the whole chase. At a chance of 0.5 about half the chases evade; at 0
    // only a draw of exactly 0 does.
    m_evadeRoadblocks = Sim_RandomFloat() <= ms_perpEvadeRoadblock ? 1 : 0;
    m_damage = 0.0f;
    AIRacer::join(chase);
}

void AIPerp::leave(Chase* chase) {
    // The chaser's own leave: a perp the cops won against keeps pulling over.
    Chaser::leave(chase);
    m_bustStartTick = 0;
    m_evadeRoadblocks = 1;
    m_damage = 0.0f;
}

bool AIPerp::isOutOfPlay() const {
    return !IsEnabled() || m_driveState == kParked || m_driveState == kPullingOver;
}

float AIPerp::gapToPlayer() const {
    const float mine = getDistanceLeft();
    if (mine < 0.0f) return kNoGap;
    SSASSERT(m_playerToBother, "m_playerToBother");
    if (!m_playerToBother) return kNoGap;
    CopBase* cop = m_playerToBother->getType() == kPlayerCop ? m_playerToBother->asCopBase() : nullptr;
    const float theirs = cop ? static_cast<AIPlayerCop*>(cop)->getRouteDistance() : kNoGap;
    // Covers both a missing cop, which gives kNoGap, and the -1 a player cop holds after a reset.
    if (theirs < 0.0f) return kNoGap;
    // On a route of 3000, with 2950 to go for the player and 50 for the perp, this gives 2900.
    // That is more than 1500, so 3000 comes off and the perp is 100 behind, across the lap line.
    float gap = theirs - mine;
    const float length = getRouteLength();
    if (gap < -0.5f * length)
        gap += length;
    else if (gap > 0.5f * length)
        gap -= length;
    return gap;
}

void AIPerp::warp(bool first) {
    SSASSERT(m_playerToBother, "m_playerToBother");
    Vehicle* player = m_playerToBother ? m_playerToBother->asVehicle() : nullptr;
    if (!player) return;
    const float distance = first ? RaceTuneValue(kTunePerpFirstWarpTo) : RaceTuneValue(kTunePerpWarpTo);
    const float clearance = first ? 0.0f : std::fmin(RaceTuneValue(kTunePerpWarpTo), kWarpClearance);
    // A player cop off the network has no route to place the perp on: the next pass tries again.
    if (!player->getPath() || player->getSegmentIndex() < 0) return;
    Path* path = nullptr;
    int segment = -1;
    if (!player->findPlacement(false, distance, clearance, &path, &segment) || !path) return;
    float position[3], rows[3][3];
    path->GetPlacement(segment, position, rows, false);
    teleport(position, &rows[0][0], false);
}

void AIPerp::activate(bool first) {
    setEnabled(true);
    park(false);
    warp(first);
    if (m_car) {
        if (::Vehicle* presentation = m_car->GetVehicle()) presentation->LevelReset();
        // Resets the car's own damage from an earlier round. m_damage is a separate figure,
        // cleared by join(), leave() and reset().
        m_car->GetDamage().Reset();
    }
}

}  // namespace AI
