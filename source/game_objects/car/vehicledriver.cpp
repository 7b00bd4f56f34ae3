/*
 * Seats a driver figure in a car and animates it. Init takes the seat from the car skeleton's
 * PLAYER bone and borrows an actor from the Character System, which Release hands back. Update
 * chooses one animation per call: a running reaction first, then a gear change, then an impact,
 * and otherwise the steering pose. Draw carries the seat into the world with the car's orientation
 * and position.
 */
#include "source/game_objects/car/vehicledriver.h"

#include <cstdio>

#include "source/game_objects/actors/characteractor.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/vehiclehierachy.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/animation/charactersystem.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/render_util/renderobject.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

int32_t Now() { return SimClock::Get().GetTicks(); }

// Without game rules the track counts as not mirrored.
bool IsMirrored() {
    GameRules* rules = gameRules();
    return rules && rules->IsMirrorMode();
}

// The actor is still one of the Character System's: the level's end may have taken it already.
bool IsListed(CharacterSystem* system, const CharacterActor* actor) {
    // Only the pointers are compared and the actor is never read, so this works even for one that
    // no longer exists. A null system gives false.
    for (int i = 0; system && i < system->NumActors(); ++i)
        if (system->GetActor(i) == actor) return true;
    return false;
}

}  // namespace

VehicleDriver::VehicleDriver() : m_seat(0.0f, 0.0f, 0.0f), m_lastUpdateTick(Now()) {}

void VehicleDriver::Init(int driverType, bool leftSideDrive, VehicleHierachy* skeleton) {
    SSASSERT_EXPR(skeleton, "hiearachy", "error .. passed NULL hierarchy");
    SSASSERT_EXPR(driverType <= kDriverTypeNum, "driverType <= kDriverTypeNum", "error .. driver type out of range");
    // Made again over a figure still held: the old one goes first.
    if (m_actorMade) Release();
    m_driverType = driverType;
    m_skeleton = skeleton;
    m_leftSideDrive = leftSideDrive;
    // A skeleton without the seat bone gets no figure.
    if (!skeleton || !skeleton->IsBoneAvailable(VehicleHierachy::PLAYER)) return;
    float orientation[9], translate[3];
    skeleton->GetBoneTransform(VehicleHierachy::PLAYER, orientation, translate);
    m_seat = Vec3(translate[0], translate[1], translate[2]);
    // Applied once, when the seat is read, so a change of the mirror mode shows only after another
    // Init.
    if (IsMirrored()) m_seat.x = -m_seat.x;
    InitActor();
}

void VehicleDriver::InitActor() {
    CharacterSystem* system = characterSystem();
    m_actor = system ? system->CreateActor("VehicleDriver - InitActor") : nullptr;
    SSASSERT_EXPR(m_actor, "m_actor", "error .. Character System Returned NULL driver pointer");
    if (!m_actor) return;
    m_actor->AllocateChannels("VehiclDriver animation Channel", 3, CLASS_CHARACTER);
    char texture[16];
    std::snprintf(texture, sizeof texture, "Tex%d.fsh", 1);
    const char* character = m_driverType == kDriver ? "Driver" : m_driverType == kCopDriver ? "CopDriver" : nullptr;
    if (!character) {
        SSASSERT_EXPR(false, "NULL", "error .. Request to Initializing unknown driver type");
    } else {
        m_actor->Setup(character, "Model1", texture, true, nullptr, nullptr);
    }
    if (m_actor->HasAnimTable()) m_actor->SetAnimation(kAnimSteer, 0.0f);
    m_actor->SetAnimRate(kAnimRate);
    m_actor->Rotate(0.0f);
    m_actor->SetActiveRadius(kRange);
    m_actor->SetId(CharacterActor::kDriverId);
    m_actor->SetActive(true);
    // The seat places the figure: its animations never move it.
    m_actor->SetUseExplicitTransform(true);
    m_actor->SetMotionMode(CharacterActor::kMotionAbsolute);
    m_actor->Resume();
    // Kept because Update multiplies the steering pose by it to get an animation time.
    m_steerAnimLength = m_actor->GetAnimationLength(kAnimSteer);
    m_actorMade = true;
}

void VehicleDriver::SetCarObj(Car_tObj* car) {
    SSASSERT_EXPR(car, "carObj", "error .. passed NULL carObj");
    m_car = car;
}

// Uses m_actor unchecked; Update makes sure of it before calling.
void VehicleDriver::StartAnimation(int32_t id, float time) {
    m_actor->SetAnimRate(kAnimRate);
    m_actor->SetAnimation(id, time);
    m_currentAnim = id;
}

// Takes any of three signs as the end: this update wrapped, the wrap flag is set on a later tick
// than the start, or the time fell below the highest seen. A time of 0.9 followed by 0.1 means the
// animation started over.
bool VehicleDriver::ReactionFinished() {
    const bool wrapped = m_actor->UpdateAnimation();
    const float time = m_actor->GetChannelTime(0);
    // The Character System's own update may have seen the wrap first; a flag older than the
    // reaction does not count.
    const bool finished =
        wrapped || (m_actor->HasWrapped() && Now() != m_reactionTick) || time < m_reactionTime;
    // Raised only after the comparison above, which needs the highest time of the earlier calls.
    if (time > m_reactionTime) m_reactionTime = time;
    return finished;
}

void VehicleDriver::Update(int impactSide) {
    if (!m_actorMade || !m_actor || !m_actor->HasAnimTable()) return;
    m_currentAnim = m_actor->GetCurrentAnimation();
    // While an animation in this id range runs, nothing below is reached. A gear change made
    // meanwhile is still noticed afterwards, because m_lastGear has not moved; an impact side
    // passed meanwhile is dropped.
    if (m_currentAnim >= kAnimGearChange && m_currentAnim <= kAnimGearChangeLeft) {
        m_reacting = !ReactionFinished();
        if (m_reacting) return;
    } else {
        m_reacting = false;
    }
    // Without a car the gear equals the last one, so no gear change is played.
    const int gear = m_car ? m_car->GetControl().GetCurrentGear() : m_lastGear;
    int32_t reaction = 0;
    // A gear change wins over an impact arriving in the same call. Sides 0 and 4 match no branch
    // and leave the driver steering.
    if (gear != m_lastGear) {
        m_lastGear = gear;
        reaction = m_leftSideDrive || IsMirrored() ? kAnimGearChangeLeft : kAnimGearChange;
    } else if (impactSide == 1) {
        reaction = kAnimHitSide1;
    } else if (impactSide == 2) {
        reaction = kAnimHitSide2;
    } else if (impactSide == 3) {
        reaction = kAnimHitSide3;
    }
    if (reaction != 0) {
        StartAnimation(reaction, 0.0f);
        m_reacting = true;
        // The start tick and the cleared time give ReactionFinished a fresh base; an old high time
        // would end the new reaction at once.
        m_reactionTick = Now();
        m_reactionTime = 0.0f;
        return;
    }
    // The wheel follows the steering, a tenth of its travel at a time.
    const float target = ((m_car ? m_car->getSteerOutput() : 0.0f) + 1.0f) / 2.0f;
    const int32_t now = Now();
    // Limits the speed of the hands by clock ticks, not by calls. Each step stops at the target,
    // so the pose cannot swing back and forth around it: from 0.5 towards 0.55 it lands on 0.55.
    if (now - m_lastUpdateTick > kSteerTicks) {
        m_lastUpdateTick = now;
        if (m_steeringPose < target)
            m_steeringPose = m_steeringPose + kSteerStep < target ? m_steeringPose + kSteerStep : target;
        else if (m_steeringPose > target)
            m_steeringPose = m_steeringPose - kSteerStep > target ? m_steeringPose - kSteerStep : target;
    }
    // Set on every call that gets here, which also replaces a finished reaction. The pose runs
    // from 0 to 1, so straight steering, 0.5, shows the middle of the animation.
    StartAnimation(kAnimSteer, m_steeringPose * m_steerAnimLength);
}

void VehicleDriver::Draw(SSCameraDirector* camDir, const float* orientation, const float* position) {
    SSASSERT_EXPR(camDir, "camDir", "error .. passed NULL camDir");
    if (!camDir || !m_actorMade || !m_actor || !orientation || !position) return;
    // The seat is a row vector times the row-major orientation. For an unturned car at (10, 0, 5),
    // a seat at (0.5, 1, -1) lands at (10.5, 1, 4).
    float seat[3];
    for (int c = 0; c < 3; ++c)
        seat[c] = m_seat.x * orientation[c] + m_seat.y * orientation[3 + c] + m_seat.z * orientation[6 + c] +
                  position[c];
    // The pose stands as set: no ticks are counted up to the draw.
    m_actor->Resume();
    m_actor->SetPosition(seat);
    m_actor->SetOrientation(orientation);
    m_actor->Draw(gVexlCurViewPort, camDir->GetPlayerIndex());
}

// Keeps the figure and its seat. The wheel returns to the centre, and a car that is not in gear 1
// at the next Update plays a gear change.
void VehicleDriver::Reset() {
    m_currentAnim = -1;
    m_lastGear = 1;
    m_steeringPose = 0.5f;
    // Stays false after Release, which clears the pointer.
    m_actorMade = m_actor != nullptr;
    m_lastUpdateTick = 0;
    m_reacting = false;
    if (m_actor && m_actor->HasAnimTable()) m_actor->SetAnimation(kAnimSteer, 0.0f);
}

// A second call does nothing. The pointer is cleared even if the system no longer lists the actor,
// so that it is not used again.
void VehicleDriver::Release() {
    if (!m_actorMade) return;
    m_actorMade = false;
    CharacterSystem* system = characterSystem();
    if (m_actor && IsListed(system, m_actor)) system->RemoveActor(m_actor);
    m_actor = nullptr;
}
