// The phase channel: where a cyclic motion stands at each frame, as an angle of -180..180 degrees
// in one byte per sample, every r-th frame. Blenders line locomotion anims up with it.
#pragma once

#include <cstdint>

#include "cmn/vexl/anim/fnanim.h"

namespace VexlAnim {

// Phase channel data as loaded: samples follow max(extra bytes, 2) bytes of extra data at 10.
struct PhaseChanData {
    uint16_t mType;  // 14
    int16_t mId;
    uint16_t mNumFrames;
    uint16_t mStartFrame;
    uint8_t mFlags;  // bit 0, bit 1 cyclic, the sample rate in bits 3..6
    uint8_t mNumExtra;
    uint8_t mExtra[2];
};

// What FindTimeAtPhase looks for.
struct PhaseQuery {
    float mPhase;      // degrees
    float mDirection;  // the sign the phase must move with
    float mTimeLimit;  // frames; 0 or less for none
};

class PhaseChan : public FnMappedAnim {
public:
    enum { kType = 14 };
    PhaseChan();
    void SetAnimMemoryMap(const void* data) override;
    void Eval(float prev, float time, void* out) override;
    bool GetLength(float* length) override;
    const void* GetPhaseChan() override { return mpMemoryMap; }

    static bool IsFlag0(const void* data) { return (static_cast<const PhaseChanData*>(data)->mFlags & 1) != 0; }
    static bool IsCyclic(const void* data) { return (static_cast<const PhaseChanData*>(data)->mFlags & 2) != 0; }
    // 1, 2, 4 or 8 from the flags; 0 when no rate bit is set.
    static int SampleRateOf(uint8_t flags);
    // As SampleRateOf; a bad flag is reported and read as 1.
    static int GetSampleRate(const void* data);
    static int GetNumSamples(const void* data, int rate);
    static const uint8_t* GetSamples(const void* data);
    // The phase at time t of the data sampled at the rate (degrees).
    static float EvalPhase(const void* data, int rate, float t);
    // The time at which the data reaches the wanted phase, or the closest sample's.
    static bool FindTimeAtPhase(const void* data, const PhaseQuery& query, float* time);

private:
    uint16_t mZero;
    uint16_t mStartFrame;
    uint8_t mNotFlag0;
    uint8_t mSampleRate;
};

FnAnim* ConstructPhaseChan(void* block);

}  // namespace VexlAnim
