/*
 * Turns a human player's input into the car's controls, then overrides it in layers for spike
 * strips, damage, the end of the race and lost checkpoint time. Later layers mask or replace what
 * earlier ones set, so their order matters. It also starts the event camera, at most once until
 * reset() or join() clears the latch, and decides whether a chased player may reset the car.
 */
#include "source/game_objects/ai/aihumanracer.h"

#include <algorithm>

#include "source/game_objects/ai/aichase.h"
#include "source/game_objects/ai/aicopbase.h"
#include "source/game_objects/ai/aicopdispatcher.h"
#include "source/game_objects/ai/airoadblocklocations.h"
#include "source/game_objects/ai/aispikestrip.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/ai/aiunits.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/network/netgame.h"
#include "source/sim/physics/psimdamage.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/ai_path/aipath.h"
#include "source/utilities/audio/speech.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"

namespace AI {

// Static, so shared by all human racers; they hold the last shift state so that a held button acts
// only once.
uint8_t HumanRacer::ms_shiftUpLatch = 0;
uint8_t HumanRacer::ms_shiftDownLatch = 0;

void HumanRacer::reset() {
    m_eventCameraLatch = 0;
    RacerBase::reset();
    setDisabled(false);
    setRaceOver(false);
}

bool HumanRacer::isChaseable() const { return const_cast<HumanRacer*>(this)->getChase() == nullptr; }

// Clearing the latch lets each new chase show the event camera again.
void HumanRacer::join(Chase* chase) {
    m_eventCameraLatch = 0;
    Chaser::join(chase);
}

void HumanRacer::triggerEventCamera() {
    // Without a car the call returns before latching, so the one camera event isn't used up.
    if (m_eventCameraLatch || !m_car) return;
    m_eventCameraLatch = 1;
    for (SSCameraDirector* director : gCameraDirectors)
        if (director && director->GetCar() == m_car) director->StartMatrixCamera(nullptr, 4);
}

void HumanRacer::onCollision(const NewtonContact& contact) {
    const Newton* other = contact.other;
    // The owner is treated as a car only when touching is 2; for other contacts the cast is
    // skipped and no driver is looked up.
    Car_tObj* car = other && contact.touching == 2 ? static_cast<Car_tObj*>(Newton_GetOwner(other)) : nullptr;
    Entity* driver = car ? car->GetAIVehicle() : nullptr;
    CopBase* cop = driver && driver->asCop() ? driver->asCopBase() : nullptr;
    // Momentum over mass gives the closing speed: 12000 over 1000 is 12, above the 8.9406 limit,
    // while a zero mass counts as speed 0.
    const float speed = contact.mass != 0.0f ? contact.normalMomentum / contact.mass : 0.0f;
    if (cop && cop->isRoadblockCop() && speed > 8.9406f) triggerEventCamera();
    RacerBase::onCollision(contact);
}

void HumanRacer::Control(DriverInput& controls) {
    if (checkSpikeStrips()) triggerEventCamera();
    readHumanControls(controls);
    const int32_t now = Now();

    if (m_spikeHitTick != 0) {
        Speech* voice = speech();
        if (voice && !voice->GetSpikeStripFlag()) voice->SetSpikeStripFlag(1);
        if (now - m_spikeHitTick < kSpikeSwerveTicks) {
            // The kind of hit picks the side of the full steering lock, which replaces the
            // player's steering for kSpikeSwerveTicks.
            controls.steer = m_spikeHitKind ? 127 : -127;
            controls.buttons |= kInputHandBrake;
        }
    }
    if (m_car && m_car->GetDamage().IsActive() && now - m_car->GetDamage().GetStartTick() >= kDamageHandbrakeTicks)
        controls.buttons |= kInputHandBrake;

    if (isDisabled()) {
        // The race has ended for this car.
        if (SimClock::Get().GetRaceTicks() < 100) {
            setDisabled(false);
        } else {
            const int32_t since = now - getDisabledSince();
            // This mask also drops a handbrake set above; it comes back only while the disabled
            // duration lasts. Steering stays with the player.
            controls.buttons &= kInputSteerAnalog | kInputHorn;
            controls.gas = controls.brake = 0;
            if (since <= m_disabledDuration) {
                controls.buttons |= kInputHandBrake;
                NetGame* net = netgame();
                if (net && m_car && m_car->IsHuman()) {
                    // Statistics wait until the car has almost stopped; a car still rolling after
                    // 50 ticks gets the banner instead.
                    if (getSpeed() < 0.1f)
                        net->ShowNetStats();
                    else if (since > 50)
                        net->ShowBanner();
                }
            }
        }
    }

    if (getRaceOver()) {
        // The checkpoint time ran out.
        controls.buttons &= kInputGasAnalog;
        controls.gas = 0;
        const int humans = countHumanCars();
        int add = 35;
        // With several humans, one finished car among them raises the added braking from 35 to
        // 127.
        if (humans != 1) {
            for (int i = 0; i < humans; ++i)
                if (CarBase::HasFinished(System::findCarBase(aiSystem(), i))) add = 127;
        }
        // The sum is made as an int and capped before narrowing: 200 + 127 is 327 and becomes 255,
        // where a plain uint8_t would wrap to 71.
        controls.brake = uint8_t(std::min(int(controls.brake) + add, 255));
    }

    if (ArgManager::IsSet(ARG_AIDEBUG)) {
        const bool up = (controls.buttons & kInputShiftUp) != 0;
        const bool down = (controls.buttons & kInputShiftDown) != 0;
        if (up && !ms_shiftUpLatch) gPathRecorder.Start();
        if (down && !ms_shiftDownLatch) gPathRecorder.Stop();
        ms_shiftUpLatch = up;
        ms_shiftDownLatch = down;
    }
}

void HumanRacer::pullOverControl(DriverInput& controls) {
    readHumanControls(controls);
    // The reset button is removed before the base class acts, so the player can't use it to get
    // out of being pulled over.
    controls.buttons &= ~uint32_t(kInputReset);
    RacerBase::pullOverControl(controls);
}

void HumanRacer::parkedControl(DriverInput& controls) {
    readHumanControls(controls);
    controls.buttons &= ~uint32_t(kInputReset);
    RacerBase::parkedControl(controls);
}

// Refuses a reset while a cop of the chase, or a cop or spike strip of its roadblock, is closer
// than its limit. With no chase, or no roadblock to be found, nothing further is checked and the
// reset is allowed.
bool HumanRacer::AIHumanRacer_MayReset() {
    Chase* chase = getChase();
    if (!chase) return true;
    // The chase definitions' distances, as AIChaseDefs.ini gives them.
    const float copDist = CopDispatcher::ms_playerBustResetCopDist;
    for (int i = 0; i < chase->getNumCops(); ++i) {
        const Entity* cop = chase->getCop(i);
        if (cop && distanceTo(cop) < copDist) return false;
    }
    if (!chase->isValidRoadblockId()) return true;
    const RoadblockLocation* roadblock = CopDispatcher::instance()->getRoadblockLocations().find(chase->getRoadblockId());
    if (!roadblock) return true;
    for (int i = 0; i < roadblock->getNumCops(); ++i) {
        const Entity* cop = roadblock->getCop(i);
        if (cop && distanceTo(cop) < copDist) return false;
    }
    const Spikestrip* strip = roadblock->getSpikestrip();
    return !(strip && distanceTo(strip) < CopDispatcher::ms_playerBustResetSpikeDist);
}

}  // namespace AI

namespace AI {

// Blue marks the grace period outside a chase. In a chase, yellow means m_belowBustSpeed is not
// set; once it is, red means isNear() holds and orange that it doesn't.
void HumanRacer::debugColour(SSCameraDirector* view, bool flag) {
    (void)flag;
    if (!getChase()) {
        if (isInGracePeriod(false)) drawMarker(view, 0, 0, 255);
    } else if (!m_belowBustSpeed) {
        drawMarker(view, 255, 255, 0);
    } else if (isNear()) {
        drawMarker(view, 255, 0, 0);
    } else {
        drawMarker(view, 255, 128, 0);
    }
}

}  // namespace AI
