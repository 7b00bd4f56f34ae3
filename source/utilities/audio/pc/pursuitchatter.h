// The police radio in a pursuit: decides from a chase's state when a radio line is due and asks
// the speech system for it. The AI pursuit code calls both routines for each chase it updates.
#pragma once

#include <cstdint>

// What the radio reads of one chase, gathered by the pursuit code each update.
struct PursuitChatterChase {
    int32_t elapsed;       // AI clock ticks since the chase began
    int32_t openingDelay;  // the chase's opening delay, same ticks
    int numCops;
    float bustFraction;    // the bust meter, 0..1
    float copDistance;     // first cop to perp
    float firstCopPosition[3];
    float perpPosition[3];
    float perpSpeed;       // m/s
    float perpBodyValue;   // the perp car's rigid-body value the body line compares
    bool perpIsLocalPlayer0;
    int numHumanPlayers;
    // The chase's target record.
    bool targetValid;
    int32_t targetKind;
    bool targetSecond;
};

// One chase's radio state, kept by the caller.
struct PursuitChatterState {
    int32_t periodicStart = 0, periodicLimit = 100000;
    int32_t fastStart = 0, fastLimit = 100000;
    int radioPlayer = 0;
    int count = 0;  // sets the chance of a backup call
    bool openingSaid = false;
    bool bodySaid = false;
    bool ready = false;
    bool speedSaid = false;
};

void PursuitChatter_Update(PursuitChatterState* state, const PursuitChatterChase& chase);
void PursuitChatter_Periodic(PursuitChatterState* state, const PursuitChatterChase& chase);
// Test seam: the random draw 0..range-1 (null: the C library's).
void PursuitChatter_SetRandom(int (*random)(int range));
