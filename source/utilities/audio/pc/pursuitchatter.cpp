/*
 * Chooses police radio calls during a chase from the chase's current values and a state that the
 * caller keeps between updates. PursuitChatter_Update makes the opening call, then the speed and
 * body calls, and after those the timed calls of a fast chase. PursuitChatter_Periodic runs a
 * second timer of its own in the same state. The flags stop a call from being repeated, and a
 * timer is armed only while no speech is playing.
 */
#include "source/utilities/audio/pc/pursuitchatter.h"

#include <cstdlib>

#include "source/utilities/audio/speech.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

enum { kTimerIdle = 100000 };
// Metres per second to miles per hour: 30 m/s is about 67 mph.
const float kMphPerMs = 2.23699f;

int DefaultRandom(int range) { return std::rand() % range; }
int (*gRandom)(int) = DefaultRandom;

// The z axis is negated for the lookup, so a position at z 5 is searched for at -5.
int Location(Speech* talk, const float position[3]) {
    const float p[3] = {position[0], position[1], -position[2]};
    return talk->FindLocation(p);
}

// A reset timer (start 0, limit 100000) is idle.
bool Running(int32_t limit) { return limit != kTimerIdle; }

}  // namespace

// Null brings back the default. A replacement should also return 0 to range - 1, since its results
// are compared with percentages.
void PursuitChatter_SetRandom(int (*random)(int)) { gRandom = random ? random : DefaultRandom; }

void PursuitChatter_Update(PursuitChatterState* state, const PursuitChatterChase& chase) {
    Speech* talk = speech();
    if (!talk || !state) return;
    int radio = talk->GetRadioPlayer(0);
    if (chase.numHumanPlayers > 1 && !chase.perpIsLocalPlayer0) radio = talk->GetRadioPlayer(1);
    const float mph = chase.perpSpeed * kMphPerMs;

    if (!state->openingSaid && chase.elapsed > chase.openingDelay / 2) {
        state->openingSaid = true;
        if (chase.targetValid) {
            int event = 21;
            // Rolls 0 to 40 give event 21, a chance of 41 in 100; the rest give 28.
            if (chase.targetKind == 0 || chase.targetKind == 2) event = gRandom(100) < 41 ? 21 : 28;
            talk->PoliceRadio(event, radio, 0, 0, 0, 0, 0, int(mph), 2, 0, 0);
        } else if (chase.targetSecond) {
            talk->PoliceRadio(0, radio, 0, 0, 0, 0, 0, 0, 0, 0, Location(talk, chase.firstCopPosition));
        }
    }

    if (chase.bustFraction < 0.15f || chase.copDistance > 75.0f) return;
    // Both timers are held idle until the chase reaches 11.
    if (chase.elapsed < 11) {
        state->periodicStart = state->fastStart = 0;
        state->periodicLimit = state->fastLimit = kTimerIdle;
        state->bodySaid = false;
    }
    // At 15 mph or less the speed call waits for a later update, and the calls below wait with it.
    if (state->ready && !state->speedSaid) {
        if (mph > 15.0f) {
            talk->PoliceRadio(20, radio, 0, 0, 0, 0, 0, int(mph), 2, 0, 0);
            state->speedSaid = true;
            state->fastStart = 0;
            state->fastLimit = kTimerIdle;
        }
        return;
    }
    if (state->radioPlayer == radio && chase.perpBodyValue < 0.5f && !state->bodySaid) {
        talk->PoliceRadio(11, radio, 0, 0, 0, 0, 0, int(mph), 2, 0, 0);
        state->bodySaid = true;
        state->fastStart = 0;
        state->fastLimit = kTimerIdle;
    }
    if (mph < 60.0f) return;
    if (chase.elapsed >= 11 && !talk->IsPlaying() && !Running(state->fastLimit)) {
        state->fastStart = chase.elapsed;
        // The wait is 900 to 1799, counted in the units of elapsed.
        state->fastLimit = 900 + gRandom(900);
        return;
    }
    if (Running(state->fastLimit) && chase.elapsed - state->fastStart > state->fastLimit) {
        const int location = Location(talk, chase.perpPosition);
        // With one human player and a count of 3 the chance is 60: rolls up to 60 give event 23,
        // higher ones event 10.
        int chance = 0;
        if (chase.numHumanPlayers == 1)
            chance = state->count <= 1 ? 0 : state->count == 2 ? 30 : state->count == 3 ? 60 : 80;
        int event;
        if (chase.numCops > 1 && gRandom(100) > 50)
            event = 24;
        else
            event = chance < gRandom(100) ? 10 : 23;
        talk->PoliceRadio(event, radio, 0, 0, 0, 0, 0, int(mph), 2, 0, location);
        state->fastStart = 0;
        state->fastLimit = kTimerIdle;
    }
}

void PursuitChatter_Periodic(PursuitChatterState* state, const PursuitChatterChase& chase) {
    Speech* talk = speech();
    if (!talk || !state) return;
    const int radio = talk->GetRadioPlayer(0);
    if (!talk->IsPlaying() && !Running(state->periodicLimit)) {
        state->periodicStart = chase.elapsed;
        // The wait here is 300 to 1499.
        state->periodicLimit = 300 + gRandom(1200);
        return;
    }
    if (Running(state->periodicLimit) && chase.elapsed - state->periodicStart > state->periodicLimit) {
        talk->PoliceRadio(16, radio, 0, 0, 0, 0, 0, int(chase.perpSpeed * kMphPerMs), 0, 0,
                          Location(talk, chase.perpPosition));
        state->periodicStart = 0;
        state->periodicLimit = kTimerIdle;
    }
}
