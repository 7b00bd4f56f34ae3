/*
 * Turns a human's buttons into police work. Control() reads the input; the siren starts a chase
 * with the nearest suitable racer ahead, and three further buttons ask for a roadblock, backup or
 * a helicopter. Each tactic can be had once per chase, and all share a minimum interval through
 * m_lastTacticTick; joinChase() clears both limits. Requests also go through the race's
 * AddPursuit(), which can turn them down. A roadblock is only ordered at first and placed some
 * ticks later. The route distance refreshed in doTick() is what a perp measures its gap by.
 */
#include "source/game_objects/ai/aiplayercop.h"

#include <cmath>

#include "port/win/crt.h"
#include "source/game_objects/ai/aichase.h"
#include "source/game_objects/ai/aicopdispatcher.h"
#include "source/game_objects/ai/aiglobals.h"
#include "source/game_objects/ai/aihelicoptermanager.h"
#include "source/game_objects/ai/aiperp.h"
#include "source/game_objects/ai/airacerbase.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/ai/aiunits.h"
#include "source/game_objects/car/car.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/ai_path/ainetwork.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/audio/speech.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/input/inputmediator.h"
#include "source/utilities/system_init/systemmanager.h"

namespace AI {

namespace {

// Race types whose radio speaks with the lead cop's voice.
bool LeadCopVoiceRace() {
    GameRules* rules = gameRules();
    const int type = rules ? rules->GetRaceType() : 0;
    return type == 4 || type == 10;
}

void Radio(int message, int voice, int colour, int model, int area) {
    if (Speech* talk = speech()) talk->PoliceRadio(message, voice, 0, 0, 0, colour, model, 0, 2, 0, area);
}

}  // namespace

void AIPlayerCop::updateRouteDistance() {
    // Set first, so every early return below leaves the cop without a distance rather than with
    // last tick's.
    m_routeDistance = kNoRouteDistance;
    AINetwork* network = getNetwork();
    const Path* path = m_pathFinder.getCurrentPath();
    const int segment = m_pathFinder.getSegmentIndex();
    if (!network || network->getRouteLength() < 0.0f || !path || segment < 0) return;
    float distance;
    if (network->routeDistanceAt(path, segment, getPosition(), &distance)) m_routeDistance = distance;
}

void AIPlayerCop::doTick(bool skipVehicleStep) {
    // Refreshed before the base tick, so code run from it works with this tick's distance.
    updateRouteDistance();
    CopBase::doTick(skipVehicleStep);
}

void AIPlayerCop::reset() {
    m_requestingRoadblock = 0;
    m_helicopterUsed = m_backupUsed = m_roadblockUsed = 0;
    m_sirenLatch = m_backupLatch = m_roadblockLatch = m_helicopterLatch = 0;
    m_lastTacticTick = 0;
    m_routeDistance = -1.0f;
    CopBase::reset();
}

void AIPlayerCop::pullOverControl(DriverInput& controls) {
    readHumanControls(controls);
    CopBase::pullOverControl(controls);
}

void AIPlayerCop::parkedControl(DriverInput& controls) {
    readHumanControls(controls);
    CopBase::parkedControl(controls);
}

void AIPlayerCop::Control(DriverInput& controls) {
    readHumanControls(controls);
    auto down = [&controls](uint32_t bit, int key) {
        return (controls.buttons & bit) != 0 || CInputMediator::IsKeyDown(key, false);
    };
    CopDispatcher* dispatcher = CopDispatcher::instance();

    if (!down(kSirenButton, kSirenKey)) {
        // The latch clears on release, so the siren button acts once per press however long it is
        // held.
        m_sirenLatch = 0;
    } else {
        if (!m_sirenLatch) sirenOperation();
        m_sirenLatch = 1;
    }

    if (!down(kRoadblockButton, kRoadblockKey)) {
        m_roadblockLatch = 0;
    } else {
        Chase* chase = getChase();
        // A held button meets its own latch and goes to refuse(), so a request is made only on the
        // tick of the press. A roadblock chase already held by the dispatcher, even another cop's,
        // also blocks it.
        if (!chase || dispatcher->getRoadblockChase() || !tacticIntervalPassed() || m_roadblockUsed ||
            m_roadblockLatch)
            refuse();
        else if (requestRoadblock())
            dispatcher->setRoadblockChase(chase);
        m_roadblockLatch = 1;
    }

    if (!down(kBackupButton, kBackupKey)) {
        m_backupLatch = 0;
    } else {
        if (!getChase() || !tacticIntervalPassed() || m_backupUsed || m_backupLatch)
            refuse();
        else
            requestBackup();
        m_backupLatch = 1;
    }

    if (!down(kHelicopterButton, kHelicopterKey)) {
        m_helicopterLatch = 0;
    } else {
        if (!getChase() || !tacticIntervalPassed() || m_helicopterUsed || m_helicopterLatch)
            refuse();
        else
            requestHelicopter();
        m_helicopterLatch = 1;
    }

    // The race has ended for this car: the handbrake holds it until the disabled time is up.
    if (isDisabled()) {
        // A disable still standing in the first 100 race ticks is lifted instead of holding the
        // car at the start.
        if (SimClock::Get().GetRaceTicks() < 100) {
            setDisabled(false);
        } else if (Now() - m_disabledSince > m_disabledDuration) {
            // Past the duration the handbrake is let go too, but the human's input stays cut off,
            // since the car remains disabled.
            controls.buttons = 0;
            controls.gas = controls.brake = 0;
        } else {
            controls.buttons = (controls.buttons & 0x10000u) | kInputHandBrake;
            controls.gas = controls.brake = 0;
        }
    }

    if (m_requestingRoadblock != 0 && Now() >= m_requestingRoadblock) placeRequestedRoadblock();
}

bool AIPlayerCop::tacticIntervalPassed() const {
    // The interval is used directly as ticks. After joinChase() sets the last tick to 0, the first
    // call passes once the clock is beyond the interval.
    if (Now() - gCopSecondsBetweenTacticCalls > m_lastTacticTick) return true;
    AIPrintf("AIPlayerCop:: minimum duration between advanced tactic calls enforced!\n");
    return false;
}

void AIPlayerCop::refuse() const {
    const int player = m_car ? m_car->GetHumanIndex() : 0;
    AudioClc_PlayTacticSound(player == 1 ? 1 : 0);
}

int AIPlayerCop::voice() const {
    const int v = Speech::GetChasingPlayer(const_cast<AIPlayerCop*>(this)->getChase());
    return v < 0 ? 0 : v;
}

void AIPlayerCop::sirenOperation() {
    if (!SimClock::Get().IsRaceStarted()) return;
    // With the siren on, the button can only turn it off, and not during a chase.
    if (m_car && m_car->GetControl().IsSirenOn()) {
        if (!getChase()) setSiren(false);
        return;
    }
    if (getChase()) return;
    SSASSERT(m_pathFinder.getCurrentPath(), "m_pathFinder.getCurrentPath()");
    SSASSERT(m_pathFinder.getDirection() == 1, "m_pathFinder.GetDirection() == 1");
    if (getPathAlignment() < 0.0f) return;
    System* ai = aiSystem();
    if (!ai) return;
    AINetwork* network = getNetwork();
    const float route = network ? network->getRouteLength() : 0.0f;
    float forward[3];
    getForward(forward);
    const float* at = getPosition();
    RacerBase* best = nullptr;
    float bestDistance = 0.0f;
    for (int i = 0; i < ai->getNumRacers() && i < System::kMaxOpps; ++i) {
        RacerBase* racer = ai->getRacer(i);
        if (!racer) continue;
        if (racer->asPerp()) {
            const AIPerp* perp = dynamic_cast<const AIPerp*>(racer);
            // A perp that is switched off, parked or pulling over is no target, however close it
            // is.
            if (perp && perp->isOutOfPlay()) continue;
        }
        Chaser* chaser = racer->asChaser();
        if (chaser && chaser->getChase()) continue;
        const float distance = distanceTo(racer);
        if (distance > kChaseSearchRadius) continue;
        // Both the straight distance and the route gap must be in range, which leaves out a racer
        // on a nearby stretch that is far off along the route. On a route of 3000 with 50 to go
        // for the cop and 2950 for the racer, -2900 is below -1500, so 3000 is added and the gap
        // is 100.
        float gap = m_routeDistance - racer->getDistanceLeft();
        // Without a route (length below 0) there is no lap to wrap around.
        if (route > 0.0f && gap < -route * 0.5f)
            gap += route;
        else if (route > 0.0f && gap > route * 0.5f)
            gap -= route;
        if (std::fabs(gap) > kChaseSearchRadius) continue;
        const float* there = racer->getPosition();
        float to[3] = {there[0] - at[0], there[1] - at[1], there[2] - at[2]};
        const float length = std::sqrt(to[0] * to[0] + to[1] * to[1] + to[2] * to[2]);
        if (length > 0.0f)
            for (float& v : to) v /= length;
        // The direction to the racer, scaled to length 1, is dotted with the car's forward vector;
        // the further to the side the racer lies, the smaller the result, and below
        // kChaseSearchCone it is passed over.
        if (to[0] * forward[0] + to[1] * forward[1] + to[2] * forward[2] < kChaseSearchCone) continue;
        if (!best || distance < bestDistance) {
            best = racer;
            bestDistance = distance;
        }
    }
    if (!best) return;
    setSiren(true);
    initiateChase(best, 0);
}

void AIPlayerCop::initiateChase(RacerBase* racer, int flag) {
    (void)flag;
    if (getChase() || !racer) return;
    CopDispatcher::instance()->joinChase(this, racer, 0);
    Chase* chase = getChase();
    if (!chase) return;
    Entity* perp = chase->getPerp();
    SSASSERT(perp, "chase->getPerp()");
    // The player calls for support: the dispatcher sends none of its own.
    chase->setSupportCalled(true);
    Speech* talk = speech();
    if (countHumanCars() == 1 && talk && talk->IsReady() && talk->IsMuted()) return;
    Chaser* chaser = perp ? perp->asChaser() : nullptr;
    // A perp that has joined more than one chase gets message 2, a first-time one message 1.
    const int message = chaser && chaser->getJoins() > 1 ? 2 : 1;
    int v = 0;
    if (LeadCopVoiceRace()) {
        v = Speech::GetChasingPlayer(chase);
        if (v < 0) v = 0;
    }
    CarBase* car = perp ? perp->asCarBase() : nullptr;
    Radio(message, v, car ? int(ColorBit(car->getColor())) : 0, car ? int(CarModelBit(car->getCarModel())) : 0, 0);
}

void AIPlayerCop::joinChase(Chase* chase) {
    // A new chase makes every tactic available again and drops the wait left from the last one.
    m_helicopterUsed = m_backupUsed = m_roadblockUsed = 0;
    m_lastTacticTick = 0;
    CopBase::joinChase(chase);
    setSiren(true);
}

void AIPlayerCop::leaveChase(Chase* chase) {
    if (!getChase()) return;
    setSiren(false);
    CopBase::leaveChase(chase);
    // Drops a roadblock still waiting for its tick, because placeRequestedRoadblock() asserts that
    // there is a chase.
    m_requestingRoadblock = 0;
}

bool AIPlayerCop::requestHelicopter() {
    Chase* chase = getChase();
    if (!chase) return false;
    const int v = voice();
    if (chase->getHelicopter()) {
        refuse();
        return false;
    }
    Speech* talk = speech();
    // Once the race has turned down a helicopter for this voice, later failed tries skip the radio
    // exchange and end in the refusal sound alone.
    const bool refusedBefore = talk && talk->IsHelicopterRefused(v);
    if (talk && !refusedBefore) Radio(13, v, 0, 0, 0);
    Race* race = CurrentRace();
    const int car = getCarIndex();
    const bool granted = race && race->AddPursuit(car, kPursuitHelicopter);
    Helicopter* helicopter = nullptr;
    if (granted) {
        helicopter = HelicopterManager::instance()->acquireHelicopter();
        // AddPursuit() has already booked the helicopter, so the booking is taken back when none
        // could be acquired.
        if (!helicopter) race->RemovePursuit(car, kPursuitHelicopter);
    }
    if (!helicopter) {
        if (talk && !refusedBefore) {
            Radio(14, v, 0, 0, 0);
            // Only the race's refusal is remembered; after a mere lack of a helicopter the next
            // try is spoken again.
            if (!granted) talk->SetHelicopterRefused(v, true);
        } else {
            refuse();
        }
        return false;
    }
    chase->setHelicopter(helicopter);
    chase->getStrategy().helicopter = true;
    m_helicopterUsed = 1;
    m_lastTacticTick = Now();
    return true;
}

bool AIPlayerCop::requestRoadblock() {
    Chase* chase = getChase();
    if (!chase) return false;
    const int v = voice();
    CopDispatcher* dispatcher = CopDispatcher::instance();
    // Needs two free roadblock cops and a spike strip, with no roadblock waiting or standing.
    // Checked before AddPursuit(), so a request that cannot be met books nothing.
    if (m_requestingRoadblock != 0 || chase->isValidRoadblockId() || dispatcher->countFreeRoadblockCops() < 2 ||
        !dispatcher->getSpikestrips().hasFreeSpikestrip()) {
        refuse();
        return false;
    }
    m_roadblockType = int32_t(Sim_Random() % 3u);
    int message = 21;
    // Values 41 to 99 pass, so types 0 and 2 get message 28 in about 59 of 100 cases, while type 1
    // always gets 21. Drawn with crt_rand(), so the choice of words takes no number from
    // Sim_Random().
    if ((m_roadblockType == 0 || m_roadblockType == 2) && crt_rand() % 100 > 40) message = 28;
    Speech* talk = speech();
    const bool refusedBefore = talk && talk->IsRoadblockRefused(v);
    if (talk && !refusedBefore) Radio(message, v, 0, 0, 0);
    Race* race = CurrentRace();
    if (!race || !race->AddPursuit(getCarIndex(), kPursuitRoadblock)) {
        if (talk && !refusedBefore) {
            Radio(22, v, 0, 0, 0);
            talk->SetRoadblockRefused(v, true);
        } else {
            refuse();
        }
        return false;
    }
    const float wait = RaceTuneValue(kTunePlayerRoadblockWaitTime);
    // Seconds become ticks at 60 a second: a wait of 2.5 gives 150 ticks.
    const int32_t due = Now() + int32_t(wait * 60.0f);
    // 0 means no request is pending, so a due tick of 0 is stored as 1.
    m_requestingRoadblock = due != 0 ? due : 1;
    m_roadblockUsed = 1;
    m_lastTacticTick = Now();
    return true;
}

void AIPlayerCop::placeRequestedRoadblock() {
    Chase* chase = getChase();
    SSASSERT(chase, "chase");
    SSASSERT(m_requestingRoadblock, "m_requestingRoadblock");
    if (chase) {
        SSASSERT(!chase->isValidRoadblockId(), "!chase->isValidRoadblockId()");
        if (!chase->isValidRoadblockId()) {
            chase->getStrategy().roadblock = m_roadblockType;
            CopDispatcher::instance()->CallForRoadblock(chase);
        }
    }
    // Cleared even when nothing was placed, or Control() would come back here on every tick.
    m_requestingRoadblock = 0;
}

bool AIPlayerCop::requestBackup() {
    Chase* chase = getChase();
    if (!chase) return false;
    const int v = voice();
    if (chase->getNumCops() >= Chase::maxCops) {
        refuse();
        return false;
    }
    Race* race = CurrentRace();
    const int car = getCarIndex();
    if (!race || !race->AddPursuit(car, kPursuitBackup)) {
        refuse();
        return false;
    }
    const int before = chase->getNumCops();
    chase->requestBackup();
    // Success is judged by the number of cops. If it has not grown, the booking is taken back and
    // neither m_backupUsed nor the interval is touched, so the player may ask again.
    if (chase->getNumCops() <= before) {
        race->RemovePursuit(car, kPursuitBackup);
        return false;
    }
    int area = -1;
    Speech* talk = speech();
    if (talk && chase->getCop(0)) {
        const float* p = chase->getCop(0)->getPosition();
        // FindLocation() is given z with its sign turned; area stays -1 without speech or a lead
        // cop.
        const float at[3] = {p[0], p[1], -p[2]};
        area = talk->FindLocation(at);
    }
    Radio(0, v, 0, 0, area);
    if (talk) talk->AreaSentence();
    Radio(25, v, 0, 0, area);
    m_backupUsed = 1;
    m_lastTacticTick = Now();
    return true;
}

}  // namespace AI
