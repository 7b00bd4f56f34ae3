/*
 * Turns the hits of the first local human car into a speed bonus with sounds. OnEvent gathers the
 * hits, ReportStep passes on one verdict per simulation step, and Report times clean stretches
 * with the millisecond clock; BoostStep then asks for race distance as well before it adds a step.
 * Neither the timing nor the boost changes before the race starts or after the car finishes.
 */
#include "source/sim/race/cleandrivingboost.h"

#include "port/win/win.h"
#include "source/game_objects/ai/airacerbase.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

enum { kHitPatch = 6, kTopPatch = 7 };
constexpr float kMaxBoost = 0.055f;  // the last step lands on 0.05 despite rounding

// None for a car stepped without the AI (outside a race).
AI::RacerBase* FirstHumanRacer() {
    AI::System* ai = SystemBuilt(kSlotAISystem) ? aiSystem() : nullptr;
    AI::Entity* e = ai ? ai->getLocalHumanCar(0) : nullptr;
    return e ? e->asRacerBase() : nullptr;
}

void PlayPatch(int patch) {
    CallTrace_Note("CleanDrivingBoost::PlayPatch", patch);
    AudioClc_PlayBankPatch(gAudioBanks[kBankGen].handle, patch, 64, 127, 127);
}

}  // namespace

CleanDrivingBoost::CleanDrivingBoost() { Report(false); }

void CleanDrivingBoost::OnEvent(CleanDrivingBoost* tracker, int kind) {
    if (!tracker || kind != EVENT_HIT) return;
    ++tracker->m_hits;
    tracker->m_hitThisStep = 1;
}

void CleanDrivingBoost::ReportStep() {
    const bool hit = m_hitThisStep != 0;
    m_hitThisStep = 0;
    Report(hit);
}

void CleanDrivingBoost::Report(bool collided) {
    if (!SimClock::Get().IsRaceStarted()) return;
    AI::RacerBase* car = FirstHumanRacer();
    if (!car || car->hasFinished()) return;
    const uint32_t now = timeGetTime();
    if (!collided) {
        const bool timing = m_cleanSince != 0;
        // Unsigned subtraction keeps the stretch right when the millisecond clock wraps. A new
        // stretch begins even if BoostStep grants nothing.
        if (!(timing && now - m_cleanSince <= uint32_t(kCleanStretchMs))) {
            if (timing) BoostStep();
            m_cleanSince = now;
        }
    } else {
        // The first hit zeroes the boost, so a car that keeps scraping plays the loss sound once.
        if (now - m_lastCollision > uint32_t(kHitGapMs) && m_boost != 0.0f) PlayPatch(kHitPatch);
        m_cleanSince = 0;
        m_boost = 0.0f;
        m_lastCollision = now;
    }
    m_lastReport = collided;
}

void CleanDrivingBoost::BoostStep() {
    if (ArgManager::IsSet(ARG_CLEANDRIVINGBOOST) || !GameRules_GetGlobalFlag()) return;
    AI::RacerBase* car = FirstHumanRacer();
    if (!car) return;
    const float d = car->getRaceDistance();
    // The mark moves only once 200 units are covered, so slow stretches add up: 150 units earn
    // nothing, the next 60 do.
    if (m_distanceMark + kStretchDistance > d) return;
    m_distanceMark = d;
    if (m_boost + kStep > kMaxBoost) return;
    m_boost += kStep;
    // 0.01 gives int(1.01) + 1 = patch 2 and 0.04 gives 5; 0.05 would give 6, the hit patch, so it
    // takes the top patch instead.
    PlayPatch(m_boost >= 0.045f ? int(kTopPatch) : int((m_boost + 0.0001f) * 100.0f) + 1);
}

CleanDrivingBoost* CleanDrivingBoost_Get() {
    static CleanDrivingBoost tracker;
    return &tracker;
}
