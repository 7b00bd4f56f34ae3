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
