// Catch-up: the jobs that tell computer racers to lead, trail or wait for the humans, the three
// per-track tables that tune them ("ai\<folder>\trailhuman.txt", "leadhuman.txt" and
// "finishline.txt"), and the race queries the jobs ask: who leads, which human is where, and
// how far apart two cars are along the race.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace AI {

class RacerBase;

// A car's catch-up job; the job table's words name them.
enum CatchupState {
    tCatchupState_Do_Base = 0,
    tCatchupState_Stay_In_Last = 1,
    tCatchupState_Fall_Back = 2,
    tCatchupState_Move_Forward = 3,
    tCatchupState_Lead_Lead_Human = 4,
    tCatchupState_Lead_Second_Human = 5,
    tCatchupState_Lead_Third_Human = 6,
    tCatchupState_Lead_Fourth_Human = 7,
    tCatchupState_Lead_Target = 8,
    tCatchupState_Trail_Lead_Human = 9,
    tCatchupState_Trail_Second_Human = 10,
    tCatchupState_Trail_Third_Human = 11,
    tCatchupState_Trail_Fourth_Human = 12,
    tCatchupState_Trail_Target = 13,
    tCatchupState_Finish_Line_Fallback = 14,
    tCatchupState_FollowSpeed = 15,
    tCatchupState_None = 16,
};

// The tables of the level, read again at every level reset. A file that cannot be read leaves
// its table as it was (zeros at first).
struct CatchupTables {
    enum { kTrailValues = 8, kLeadValues = 10, kFinishRows = 5 };
    // T0 close range (m), T1 close slow-down, T2 boost range (m), T3 maximum boost, T4 ahead
    // range (m), T5 ahead reduction with one human, T6 with several, T7 ahead base factor.
    float trail[kTrailValues] = {};
    // L0 lead range (m), L1 far-ahead reduction with one human, L2 with several; L3..L9 shape the
    // racers' speed.
    float lead[kLeadValues] = {};
    // Rows of (distance to go in m, factor); the row of the current track.
    float finishDistance[kFinishRows] = {};
    float finishFactor[kFinishRows] = {};
    int32_t finishRow = 0;

    float finishLineDistance() const { return finishDistance[finishRow]; }
    float finishLineFactor() const { return finishFactor[finishRow]; }
};
extern CatchupTables gCatchupTables;

// Each reads its file of the track class folder; false (reported) when it cannot be opened.
bool loadTrailHumanTable();
bool loadLeadHumanTable();
bool loadFinishLineTable();

// The race's cars: the game rules' car count.
int raceCarCount();
// 0-based race position; 66 for a car without a racer.
int racePosition(int carIndex);
// The car at race position 0 (or p): the first index with it; 0 when none.
int leaderIndex();
int carAtPosition(int position);
// The human (or, in a network game, the player before the first computer slot) placed best;
// null without cars.
RacerBase* leadingHuman(int* index);
// The human car at rank k (0 the best placed) among at most four; car 0 when k or fewer humans
// race.
int humanAtRank(int k);
// A human car placed last of the race's cars.
bool lastPlacedHuman(int* index);
// Race distance of car a minus that of car b; 0 when either index is negative.
float raceDistanceGap(int a, int b);
// How far apart the two cars are round a's lap, at most half a lap; 0 for a negative index.
float lapDistanceBetween(int a, int b);

// The current time in seconds that reseeds the runtime's generator when a job is handed over.
unsigned catchupClockSeconds();

// The next whitespace-separated word of an AI text table, of any length; false at the end.
bool ReadWord(FILE* file, std::string* word);

}  // namespace AI
