/*
 * Evaluates a channel of phase angles stored as one byte per sample, and searches it for the time
 * at which a phase is reached. SetAnimMemoryMap() keeps a pointer to the record and caches its
 * sample rate, which Eval() then passes to the static EvalPhase(). The record is not copied, so it
 * must outlive the channel. The static functions work straight on a record and need no channel
 * object.
 */
#include "cmn/vexl/anim/phasechan.h"

#include <cmath>
#include <new>

#include "cmn/tarn/print.h"
#include "cmn/vexl/anim/memorypool.h"

namespace VexlAnim {

// ConstructPhaseChan() builds the object in a block it is handed, so a larger PhaseChan would run
// past a pool block of its type.
static_assert(sizeof(PhaseChan) <= MemoryPoolManager::kTypeBlockSize[PhaseChan::kType]);
static_assert(sizeof(PhaseChanData) == 12);

namespace {

const PhaseChanData* Data(const void* data) { return static_cast<const PhaseChanData*>(data); }

// Maps 0..255 onto -180..180 degrees, so 51 gives -108.
float Phase(uint8_t s) { return static_cast<float>(s) / 255.0f * 360.0f - 180.0f; }

}  // namespace

PhaseChan::PhaseChan() : mZero(0), mStartFrame(0), mNotFlag0(0), mSampleRate(1) { mType = kType; }

void PhaseChan::SetAnimMemoryMap(const void* data) {
    mpMemoryMap = data;
    if (!data) return;
    mZero = 0;
    mStartFrame = Data(data)->mStartFrame;
    mNotFlag0 = IsFlag0(data) ? 0 : 1;
    mSampleRate = static_cast<uint8_t>(GetSampleRate(data));
}

// Bits 3 to 6 stand for rates 1, 2, 4 and 8, and the lowest set bit wins: 0x10 gives 2. Zero means
// no rate bit is set.
int PhaseChan::SampleRateOf(uint8_t flags) {
    for (int bit = 3; bit <= 6; ++bit)
        if (flags & (1 << bit)) return 1 << (bit - 3);
    return 0;
}

int PhaseChan::GetSampleRate(const void* data) {
    const int r = SampleRateOf(Data(data)->mFlags);
    if (r) return r;
    SYS_printf("Bad sample rate flag for PhaseChan");
    // The rate is used as a divisor, so it must not be zero.
    return 1;
}

int PhaseChan::GetNumSamples(const void* data, int rate) {
    const int frames = Data(data)->mNumFrames;
    // Nine frames at rate 2 give 8 / 2 + 1 = 5 samples.
    return frames ? (frames - 1) / rate + 1 : 0;
}

const uint8_t* PhaseChan::GetSamples(const void* data) {
    const uint8_t extra = Data(data)->mNumExtra;
    // At least two bytes are skipped after the first ten, even when fewer extras are stored.
    return reinterpret_cast<const uint8_t*>(data) + 10 + (extra > 2 ? extra : 2);
}

float PhaseChan::EvalPhase(const void* data, int r, float t) {
    const int frames = Data(data)->mNumFrames;
    if (!frames || r < 1) return 0.0f;
    const float last = static_cast<float>(frames - 1);
    // A cycle is frames - 1 long: with 11 frames, 12 becomes 2 and -3 becomes 7, while 10 itself
    // stays.
    if (IsCyclic(data) && last > 0.0f) {
        if (t < 0.0f) {
            const int k = FloatToInt(t / last);
            t = last + (t - static_cast<float>(k) * last);
        } else if (t > last) {
            const float d = t - last;
            const int k = FloatToInt(d / last);
            t = d - static_cast<float>(k) * last;
        }
    }
    // No samples lie outside the frames: hold the ends.
    if (!(t >= 0.0f)) t = 0.0f;
    // A NaN has already become 0, as it fails the comparison above, so the sample index stays in
    // range.
    if (t > last) t = last;
    const int i = FloatToInt(t);
    const int j = i / r;
    const float f = (t - static_cast<float>(j * r)) / static_cast<float>(r);
    const uint8_t* s = GetSamples(data);
    const int lastSample = (frames - 1) / r;
    if (j < lastSample) return (1.0f - f) * Phase(s[j]) + f * Phase(s[j + 1]);
    if (j == 0) return Phase(s[0]);
    // Past the last sample the line through the last two goes on. With 8 frames at rate 2, time 7
    // gives f = 0.5, so 1.5 times sample 3 minus 0.5 times sample 2.
    return (1.0f + f) * Phase(s[j]) - f * Phase(s[j - 1]);
}

void PhaseChan::Eval(float, float time, void* out) {
    if (mpMemoryMap && out) static_cast<float*>(out)[0] = EvalPhase(mpMemoryMap, mSampleRate, time);
}

bool PhaseChan::GetLength(float* length) {
    *length = mpMemoryMap ? static_cast<float>(Data(mpMemoryMap)->mNumFrames) : 0.0f;
    return mpMemoryMap != nullptr;
}

bool PhaseChan::FindTimeAtPhase(const void* data, const PhaseQuery& query, float* time) {
    const int r = GetSampleRate(data);
    int n = GetNumSamples(data, r);
    // At rate 2 a limit of 4 leaves 4 / 2 + 1 = 3 samples; zero means no limit.
    if (query.mTimeLimit > 0.0f && static_cast<float>(n * r) > query.mTimeLimit) n = FloatToInt(query.mTimeLimit / r) + 1;
    const uint8_t* s = GetSamples(data);
    const float wanted = query.mPhase;
    for (int i = 1; i < n; ++i) {
        const float p0 = Phase(s[i - 1]), p1 = Phase(s[i]);
        if (p0 <= wanted && wanted <= p1 && (p1 - p0) * query.mDirection >= 0.0f) {
            // A flat pair would divide by zero, so its middle is taken.
            if (p0 == p1)
                *time = (static_cast<float>(i - 1) + 0.5f) * static_cast<float>(r);
            else
                *time = ((wanted - p0) / (p1 - p0) + static_cast<float>(i - 1)) * static_cast<float>(r);
            return true;
        }
    }
    // No pair matched: take the closest sample, the earliest among equals.
    int best = 0;
    for (int j = 1; j < n; ++j)
        if (std::fabs(Phase(s[j]) - wanted) < std::fabs(Phase(s[best]) - wanted)) best = j;
    *time = static_cast<float>(best * r);
    return true;
}

FnAnim* ConstructPhaseChan(void* block) { return new (block) PhaseChan; }

}  // namespace VexlAnim
