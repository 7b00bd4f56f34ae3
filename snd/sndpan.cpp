/*
 * Turns a direction into speaker gains through byte tables built ahead of time.
 * SNDI_buildpantables walks 256 steps around the circle; FillStep finds the two speakers around
 * each step and SetPair stores their gains from SNDI_pairgains. SNDI_speakergains then only looks
 * up the row entry for the azimuth's high byte. The tables and their speaker count are shared
 * state and must change together.
 */
#include "snd/sndpan.h"

#include "snd/sndheap.h"
#include "snd/sndmath.h"
#include "snd/sndsys.h"
#include "snd/sndutil.h"

namespace {

// One row of 256 bytes per speaker: the gain of speaker s at step j lies at s * 256 + j.
uint8_t* gTables;
int32_t gCount;

// The curve the sound banks were authored against: a quarter sine on each side of the centre.
const int16_t kPanCurve[128] = {
    -16384, -16377, -16364, -16339, -16305, -16260, -16206, -16142,
    -16069, -15985, -15892, -15790, -15678, -15557, -15426, -15286,
    -15136, -14978, -14810, -14634, -14449, -14255, -14053, -13842,
    -13622, -13395, -13159, -12916, -12665, -12406, -12139, -11866,
    -11579, -11297, -11002, -10701, -10393, -10079, -9759, -9434,
    -9102, -8765, -8423, -8075, -7723, -7366, -7005, -6639,
    -6269, -5896, -5519, -5139, -4756, -4369, -3980, -3589,
    -3196, -2801, -2404, -2005, -1605, -1205, -803, -401,
    0, 408, 816, 1224, 1631, 2037, 2441, 2844,
    3246, 3645, 4042, 4437, 4828, 5217, 5603, 5985,
    6363, 6738, 7108, 7474, 7835, 8191, 8542, 8888,
    9228, 9563, 9892, 10214, 10530, 10840, 11143, 11439,
    11723, 12009, 12283, 12550, 12808, 13059, 13301, 13536,
    13762, 13979, 14188, 14387, 14578, 14760, 14933, 15096,
    15250, 15394, 15529, 15655, 15770, 15876, 15972, 16058,
    16134, 16200, 16255, 16301, 16337, 16362, 16377, 16383,
};

uint8_t ToByte(float gain) { return uint8_t(SNDI_ftoi(gain * 255.0f)); }

void SetPair(int32_t step, int32_t s1, int32_t s2, float a, float b, float position) {
    float g[2];
    SNDI_pairgains(g, a, b, position);
    gTables[s1 * 256 + step] = ToByte(g[0]);
    gTables[s2 * 256 + step] = ToByte(g[1]);
}

// The angles must ascend. One step is 360 / 256 = 1.40625 degrees, so step 64 is 90 degrees.
void FillStep(int32_t j, const float* A, int32_t n) {
    const float p = float(j) * 1.40625f;
    const float last = A[n - 1];
    if (p <= A[0]) {
        if (n >= 5)
            SetPair(j, 0, 1, A[0], A[1], p);
        else
            SetPair(j, 0, n - 1, A[0] + 360.0f, last, p + 360.0f);  // round from the last speaker
        return;
    }
    // Between the last speaker and the first, the first is taken a turn further on. With speakers
    // at 0 and 315 degrees, step 240 (337.5) lies halfway and both get 180.
    if (p >= last) {
        SetPair(j, 0, n - 1, A[0] + 360.0f, last, p);
        return;
    }
    // A step exactly on an inner speaker's angle is written by both neighbouring pairs, which
    // agree: that speaker gets 255 and the others 0.
    for (int32_t i = 0; i + 1 < n; ++i)
        if (A[i] <= p && p <= A[i + 1]) SetPair(j, i, i + 1, A[i], A[i + 1], p);
}

}  // namespace

int SNDI_buildpantables(void) {
    const float* angles = nullptr;
    int32_t n = SNDI_speakers(&angles);
    SNDSYS_lock();
    SNDI_free(gTables);
    gTables = static_cast<uint8_t*>(SNDI_alloc(uint32_t(n) * 256));
    SNDSYS_unlock();
    // A failed build leaves a null table and a count of 0, so SNDI_pantable returns null and
    // SNDI_speakergains writes nothing.
    if (!gTables) {
        gCount = 0;
        return -9;
    }
    gCount = n;
    // FillStep writes two speakers per step; the rest must already read 0.
    SNDI_memclear(gTables, uint32_t(n) * 256);
    for (int32_t j = 0; j < 256; ++j) {
        if (n == 1)
            gTables[j] = 127;
        else
            FillStep(j, angles, n);
    }
    return 0;
}

void SNDI_freepantables(void) {
    SNDSYS_lock();
    SNDI_free(gTables);
    gTables = nullptr;
    gCount = 0;
    SNDSYS_unlock();
}

const uint8_t* SNDI_pantable(int32_t speaker) {
    return gTables && speaker >= 0 && speaker < gCount ? gTables + speaker * 256 : nullptr;
}

// Steps are not interpolated: azimuth 3000 uses step 11. The array needs room for six gains in the
// five-speaker layout.
void SNDI_speakergains(uint16_t azimuth, float* gains) {
    for (int32_t s = 0; s < gCount; ++s) gains[s] = float(gTables[s * 256 + (azimuth >> 8)]) / 255.0f;
    if (gCount == 5) gains[5] = 0.0f;
}

// The index wraps at 128; entry 64 is the centre, 0.
int16_t SNDI_pancurve(int32_t i) { return kPanCurve[i & 127]; }

float SNDI_angledegrees(uint16_t azimuth) { return float(azimuth) * 360.0f / 65536.0f; }

// At position a the first gain is 1, at b the second. Midway both are about 0.707, so the squares
// still sum to 1. The two angles must differ.
void SNDI_pairgains(float out[2], float a, float b, float position) {
    constexpr float kQuarter = 1.5707964f;
    float t = (position - b) / (a - b) * kQuarter;
    out[0] = SNDI_sin(t);
    out[1] = SNDI_cos(t);
}
