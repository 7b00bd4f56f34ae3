// The chase record, its escape countdown, and the bust state of the chased car.
#include "source/game_objects/ai/aichase.h"

#include "source/game_objects/ai/aicarbase.h"
#include "source/game_objects/ai/aicopbase.h"
#include "source/game_objects/ai/aicopdispatcher.h"
#include "source/game_objects/ai/aiglobals.h"
#include "source/game_objects/ai/aihelicopter.h"
#include "source/game_objects/ai/aihelicoptermanager.h"
#include "source/game_objects/ai/airacerbase.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/ai/aiunits.h"
#include "source/game_objects/car/car.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/utilities/audio/speech.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"

namespace AI {

// Indexed by pursuit level, in seconds. start() reads entries 1 to 5 and multiplies by 60 for
// ticks, so level 3 gives 45 * 60 = 2700.
int32_t Chase::ms_pursuitDurations[6] = {0, 30, 30, 45, 45, 45};

namespace {

Car_tObj* CarOf(Entity* entity) {
    CarBase* car = entity ? entity->asCarBase() : nullptr;
    return car ? car->getCar() : nullptr;
}

// -1 stands for no entity or no car, and end() passes it on to the race as it is.
int CarIndexOf(Entity* entity) {
    CarBase* car = entity ? entity->asCarBase() : nullptr;
    return car ? car->getCarIndex() : -1;
}

// Race types 4 and 10 report arrests from the chase itself and speak no escape.
bool IsArrestRaceType() {
    GameRules* rules = gameRules();
    const int type = rules ? rules->GetRaceType() : -1;
    return type == 10 || type == 4;
}

}  // namespace

// ---- BustMeter --------------------------------------------------------------------------------

void BustMeter::reset() {
    // The duration and the freeze threshold survive a reset; the remaining time is refilled from
    // the duration, so setDuration() has to come first.
    m_remaining = m_duration;
    m_lastUpdate = -1;
    m_level = 0;
    m_result = 0;
    m_lastPressed = 0;
}

void BustMeter::setDuration(int32_t ticks) {
    m_duration = ticks;
    // For 1800 ticks the threshold is 360. The remaining time is not touched here.
    m_freezeThreshold = int32_t(float(ticks) * 0.2f);
}

void BustMeter::start(int32_t now) {
    m_lastUpdate = now;
    m_lastPressed = now;
}

float BustMeter::getFraction() const {
    // A countdown of no length has nothing left.
    if (m_duration <= 0) return 0.0f;
    return float(m_remaining) / float(m_duration);
}

// The comparison is strict: with a memory of 120 ticks, a press at tick 1000 still counts at 1120
// and is old from 1121.
bool BustMeter::isPressureOld() const { return Now() - gEscapePressureMemoryTicks > m_lastPressed; }

// Charges the ticks passed since the last step, except in the final stretch, where a recent press
// holds the countdown still.
int BustMeter::step(bool pressed) {
    const int32_t now = Now();
    if (pressed) m_lastPressed = now;
    if (isInFinalStretch() && !isPressureOld()) {
        // Moving the mark while frozen keeps the frozen ticks from being charged in one lump when
        // the countdown resumes.
        m_lastUpdate = now;
        return m_result;
    }
    // A countdown without a duration starts at 0 and its threshold is 0 too, so it is not frozen
    // and expires on the first step.
    bool expired = m_remaining == 0;
    if (!expired) {
        m_remaining -= now - m_lastUpdate;
        m_lastUpdate = now;
        if (m_remaining < 1) {
            m_remaining = 0;
            m_lastUpdate = 0;
            expired = true;
        }
    }
    if (expired) m_result = Chase::kPerpWins;
    return m_result;
}

// ---- Chase ------------------------------------------------------------------------------------

void Chase::start(CopBase* requester, Entity* perp, int level) {
    const int32_t pursuitTime = level >= 1 && level <= 5 ? ms_pursuitDurations[level] : 0;
    AIPrintf("AI::Chase::start(): pursuit level %d - setting pursuit time to %d\n", level, pursuitTime);
    // Must precede reset(), which refills the meter from this duration and also drops the old perp
    // that setPerp() would otherwise refuse to replace.
    m_bustMeter.setDuration(pursuitTime * 60);
    reset();
    const int32_t now = Now();
    const int32_t lo = gSecondsMinBackupWait, hi = gSecondsMaxBackupWait;
    // Reading the file keeps the maximum at or above the minimum; the span is worked out wide.
    const uint64_t span = hi > lo ? uint64_t(int64_t(hi) - int64_t(lo)) + 1u : 1u;
    // The wait is in ticks and includes both limits: with 600 and 900 the span is 301, so a random
    // 350 leaves 49 and the wait is 649.
    m_backupWait = int32_t(int64_t(lo) + int64_t(uint64_t(Sim_Random()) % span));
    m_backupDueTick = now + m_backupWait;
    setPerp(perp);
    m_startTick = now;
    m_state = kStarting;
    // reset() left the last update at -1; without this the first step would charge the whole clock
    // so far against the countdown.
    m_bustMeter.start(now);
    // reset() leaves the strategy alone, so it is cleared here, before addCop() counts the
    // requester in it.
    m_strategy.clear();
    // A level outside 0 to 5 becomes 5, though its countdown was set to 0 above: level 6 shows
    // level 5 and runs out at the first update.
    m_bustMeter.setLevel(level < 0 || level > 5 ? 5u : uint32_t(level));
    addCop(requester);
    Chaser* chaser = perp ? perp->asChaser() : nullptr;
    if (chaser) chaser->join(this);
}

// Drops the pointers to the cops and the perp without calling leave() on them; end() is the path
// that tells them. The constructor runs this too, when the roadblock id is still -1 and the
// helicopter null, so the dispatcher is not touched then.
void Chase::reset() {
    m_bustMeter.reset();
    m_copCount = 0;
    for (CopBase*& cop : m_cops) cop = nullptr;
    m_perp = nullptr;
    m_startTick = 0;
    m_state = kFree;
    m_winner = kNoWinner;
    m_backupWait = 0;
    m_backupDueTick = 0;
    m_supportCalled = 0;
    if (isValidRoadblockId()) {
        CopDispatcher::instance()->releaseRoadblock(m_roadblockId);
        clearRoadblockId();
    }
    if (m_helicopter) {
        m_helicopter->clearChase();
        m_helicopter = nullptr;
    }
}

void Chase::addCop(CopBase* cop) {
    if (!cop) return;
    SSASSERT(m_copCount < maxCops, "m_copCount < maxCops");
    if (cop->asCop()) ++m_strategy.aiCops;
    // Keeps the write below inside m_cops where the assert lets execution go on.
    if (m_copCount >= maxCops) return;
    m_cops[m_copCount++] = cop;
    cop->setEnabled(true);
    cop->join(this);
}

void Chase::setPerp(Entity* perp) {
    SSASSERT(m_perp == 0, "m_perp == 0");
    if (m_perp) return;
    m_perp = perp;
}

// Marks the chase free at once, then picks the radio line. The cops and the perp stay attached
// until end().
void Chase::LetPerpWin() {
    AIPrintf("AI::Chase::LetPerpWin(): perp wins.\n");
    m_winner = kPerpWins;
    m_state = kFree;
    // Starting far above 200 means a chase without cops takes the distant line, event 8.
    float nearest = 10000.0f;
    for (uint32_t i = 0; i < m_copCount; ++i) {
        if (!m_cops[i] || !m_perp) continue;
        const float d = m_cops[i]->distanceTo(m_perp);
        if (d < nearest) nearest = d;
    }
    const int event = nearest <= 200.0f ? 9 : 8;
    if (IsArrestRaceType()) return;
    GameRules* rules = gameRules();
    Speech* talk = speech();
    if (!rules || !talk || !m_perp || !m_perp->asPlayer()) return;
    Car_tObj* car = CarOf(m_perp);
    int voice = -1;
    // With one human the radio reservation is lifted as well. With two, the perp's car is matched
    // against slot 0, and any other car, or none, takes player 1. Other player counts leave the
    // voice at -1 and nothing is spoken.
    if (rules->GetNumHumanPlayers() == 1) {
        voice = talk->GetRadioPlayer(0);
        talk->SetRadioReserved(false);
    } else if (rules->GetNumHumanPlayers() == 2) {
        const bool first = car && car->GetCarIndex() == rules->GetCarSlotValue(0);
        voice = talk->GetRadioPlayer(first ? 0 : 1);
    }
    if (voice >= 0) talk->PoliceRadio(event, voice, 0, 0, 0, 0, 0, 0, 2, 0, 0);
}

int Chase::update(int pressure) {
    RacerBase* racer = m_perp ? m_perp->asRacerBase() : nullptr;
    // A finished racer wins before the countdown or the pressure is looked at, and the cops-win
    // argument does not apply.
    if (racer && racer->hasFinished()) {
        registerWinner(kPerpWins);
        return kPerpWins;
    }
    bool pressed = pressure != 0;
    // The first cop decides which extra rule applies. A player cop keeps a perp that is not a
    // player pressed for good, so a countdown in its final stretch stays frozen; a computer cop
    // does so only while the perp's car is disabled by damage.
    if (m_copCount > 0 && m_cops[0]) {
        if (m_cops[0]->getType() == kPlayerCop) {
            if (!(m_perp && m_perp->asPlayer())) pressed = true;
        } else {
            Car_tObj* car = CarOf(m_perp);
            if (car && car->IsDamageDisabled()) pressed = true;
        }
    }
    int result = m_bustMeter.step(pressed);
    if (result != kNoWinner) {
        // Only an expired countdown is turned round, and the caller gets the changed result too.
        if (result == kPerpWins && ArgManager::IsSet(ARG_AICOPSWIN)) result = kCopsWin;
        registerWinner(result);
    }
    return result;
}

// Stores the result in the meter as well as the chase, then tells the perp first and the cops
// after it. kNoWinner clears the winner and tells nobody.
void Chase::registerWinner(int winner) {
    m_bustMeter.setResult(winner);
    if (winner == kNoWinner) {
        m_winner = kNoWinner;
        return;
    }
    if (winner == kPerpWins) {
        AIPrintf("AI::Chase::registerWinner(): perp wins.\n");
        LetPerpWin();
    } else if (winner == kCopsWin) {
        AIPrintf("AI::Chase::registerWinner(): cops win.\n");
        m_winner = kCopsWin;
        m_state = kCopsWon;
        m_copsWonTick = Now();
    } else {
        return;
    }
    Chaser* perp = m_perp ? m_perp->asChaser() : nullptr;
    if (perp) perp->result(m_winner);
    for (uint32_t i = 0; i < m_copCount; ++i)
        if (m_cops[i]) m_cops[i]->result(m_winner);
}

bool Chase::checkStartDelay() {
    // The state moves on only when this is called. With a delay of 180 ticks, a chase begun at
    // 1000 is still starting at 1180 and runs from 1181.
    if (m_state == kStarting && Now() - m_startTick > gChaseStartDelayTicks) m_state = kRunning;
    return m_state == kStarting;
}

int32_t Chase::elapsed() const { return Now() - m_startTick; }

bool Chase::shouldEscalate() const {
    if (m_supportCalled) return false;
    // Exactly half does not count: of 1800 ticks, 900 left is not enough and 899 is. A countdown
    // without a duration has fraction 0 and escalates at once.
    if (m_bustMeter.getFraction() < 0.5f) return true;
    return Now() >= m_backupDueTick;
}

void Chase::requestBackup() {
    // Set before the dispatcher is asked, so shouldEscalate() stays false even if no cop could be
    // added.
    m_supportCalled = 1;
    CopDispatcher* dispatcher = CopDispatcher::instance();
    // Taken before the dispatcher adds a cop, so the two counts bracket the newcomers: 1 and 2
    // when one cop joins a single one.
    const int before = getNumCops();
    if (dispatcher->addCopToChase(this, kTacticContentToPursue))
        dispatcher->placeBackupCops(this, before, getNumCops());
}

void Chase::setHelicopter(Helicopter* helicopter) {
    // Null is ignored, so this cannot detach a helicopter; helicopterLeaves(), reset() and end()
    // do that.
    if (!helicopter) return;
    m_helicopter = helicopter;
    m_helicopterLaunchTick = Now() + gHelicopterActivationDelay;
}

void Chase::helicopterLeaves() {
    m_strategy.helicopter = false;
    if (m_helicopter) {
        m_helicopter->endPursuit();
        m_helicopter = nullptr;
    }
}

bool Chase::perpHasStopped() const {
    if (!m_perp) return true;
    CarBase* car = m_perp->asCarBase();
    // A perp without a car counts as parked.
    const int ds = car ? car->getDriveState() : CarBase::kParked;
    if (ds == CarBase::kPullingOver) {
        AIPrintf("Perp is still pulling over\n");
    } else {
        SSASSERT(ds == CarBase::kParked, "ds == CarBase::kParked");
        AIPrintf("Perp is parked.\n");
    }
    // A perp of type kPerp counts as stopped in any drive state; the others have to be parked.
    if (m_perp->getType() != kPerp && ds != CarBase::kParked) return false;
    return true;
}

bool Chase::hasCop(const Entity* entity) const {
    for (uint32_t i = 0; i < m_copCount; ++i)
        if (entity && m_cops[i] == entity) return true;
    return false;
}

void Chase::end() {
    // The arrest is reported first because it needs the first cop and the perp, which are let go
    // below.
    if (m_winner == kCopsWin && IsArrestRaceType()) {
        Race* race = CurrentRace();
        if (race) race->Arrest(m_copCount > 0 ? CarIndexOf(m_cops[0]) : -1, CarIndexOf(m_perp), elapsed());
    }
    SSASSERT(m_perp, "m_perp");
    if (m_perp) {
        RacerBase* racer = m_perp->asRacerBase();
        if (racer) racer->setGraceStart(Now());
        Chaser* chaser = m_perp->asChaser();
        if (chaser) chaser->leave(this);
        m_perp = nullptr;
    }
    for (uint32_t ii = 0; ii < m_copCount; ++ii) {
        SSASSERT(m_cops[ii] != 0, "m_cops[ii] != 0");
        if (m_cops[ii]) m_cops[ii]->leave(this);
        m_cops[ii] = nullptr;
    }
    if (m_helicopter) {
        // A helicopter already in pursuit is called off; one still waiting goes back to the
        // manager.
        if (m_helicopter->isPursuing())
            m_helicopter->endPursuit();
        else
            HelicopterManager::instance()->releaseHelicopter(m_helicopter);
        m_helicopter = nullptr;
    }
    m_copCount = 0;
    m_state = kFree;
    CopDispatcher* dispatcher = CopDispatcher::instance();
    // Chase objects are reused, so a pointer left in the dispatcher would tie its roadblock to the
    // next pursuit.
    if (dispatcher->getRoadblockChase() == this) dispatcher->setRoadblockChase(nullptr);
}

// ---- Chaser: the perp's bust state ------------------------------------------------------------

void Chaser::updateBust(float speed, bool near) {
    const int32_t now = Now();
    m_near = near ? 1 : 0;
    if (near) m_lastNearTick = now;
    // With a memory of 15 ticks and a cop last near at 1000, the clock holds at 1014 and is
    // dropped at 1015. A car that is still slow then gets a fresh clock further down in the same
    // call.
    if (!near && m_bustStartTick > 0 && now - gBustNearMemoryTicks >= m_lastNearTick) m_bustStartTick = 0;
    if (m_bustStartTick > 0) {
        if (!isBelowBustSpeed(speed)) m_bustStartTick = 0;
    } else if (isBelowBustSpeed(speed)) {
        m_bustStartTick = now;
    }
}

bool Chaser::isBelowBustSpeed(float speed) {
    // Strictly below: at a limit of 10, a speed of 10 is already too fast. The answer is also kept
    // in m_belowBustSpeed.
    const bool below = speed < RaceTuneValue(kTuneCopBustSpeed);
    m_belowBustSpeed = below ? 1 : 0;
    return below;
}

bool Chaser::isBusted() const {
    // A start tick of 0 means that no bust clock is running.
    if (m_bustStartTick < 1) return false;
    // A bust time of 2 seconds is 120 ticks, and the comparison is strict: a clock started at 1000
    // busts at 1121.
    return Now() - int32_t(RaceTuneValue(kTuneCopBustTime) * 60.0f) > m_bustStartTick;
}

}  // namespace AI
