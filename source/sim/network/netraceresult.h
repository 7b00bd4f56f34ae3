// The summary of one participant's race that the server sends to the clients.
#pragma once

#include <cstdint>

struct NetRaceResult {
    enum { kLaps = 10 };
    float mTopSpeed;
    float mFinishSpeed;
    uint8_t mArrested;
    uint8_t mEliminated;
    uint8_t mDisconnected;
    uint8_t mPad;
    int32_t mLapPositions[kLaps];
    float mLapEndTimes[kLaps];
    int32_t mKnockOutOrder;
    int32_t mValue;
    int32_t mBestLap;
    int32_t mCurrentLap;
    int32_t mLapsCompleted;
};
static_assert(sizeof(NetRaceResult) == 112, "race result record");

// A car's race as the server's race sees it, for a player who joins while the race runs.
struct NetRaceSummary {
    uint32_t stillRacing;
    uint32_t finalLap;
    int32_t lapTicks;  // the current lap's time so far, or the last lap's once finished
};

// What the server last reported of a car's race.
struct NetRaceReport {
    NetRaceSummary summary;
    int32_t lapsCompleted;
    bool valid;
};
