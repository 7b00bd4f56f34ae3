// The batch transform engine. The routine for a flag combination is found once by two table
// look-ups and reused while the flags stay the same. One portable routine per combination, so
// XF_FORCEFPU changes nothing here.
#include "cmn/tarn/xform.h"

#include <cstring>
#include <array>
#include <utility>

#include "cmn/tarn/rmproj.h"
#include "cmn/tarn/sys.h"
#define TARN_ASSERT_FILE "cmn\\xform"
#include "cmn/tarn/assert.h"

namespace {

// These settings are borrowed pointers: just the address is kept, so the arrays must stay valid
// through each xf_points call that uses them.
const float* gMatrix;
const float* gTranslation;
int32_t gInStride = 12;
int32_t gOutStride = 32;
const uint32_t* gIndices;
float* gViewOut;
uint8_t* gOutCodes;
const int32_t* gRepeatCounts;
void* gRepeatOut;
uint8_t* gRepeatOutCodes;

// Holds the flags left after Derive drops what the settings cannot support. A request with a
// dropped flag differs from this and is derived again on each call, which is how a pointer set
// later gets picked up.
bool gCacheValid;
uint32_t gCachedFlags;

using MainRoutine = void (*)(int count, const uint8_t* in, uint8_t* out);
using FollowRoutine = void (*)(int count, uint8_t* out);
MainRoutine gMain;
FollowRoutine gFollow;

// Byte offsets wrap like the 32-bit addresses they are.
template <typename T, typename P>
inline T* At(P* base, uint32_t index, int32_t stride) {
    // With 32-bit pointers a negative stride walks backwards: index 1 at stride -12 adds
    // 0xFFFFFFF4, which wraps to 12 bytes before the base.
    return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(base) + index * static_cast<uint32_t>(stride));
}

// F is a template constant, so the stage tests in the loop are settled at compile time. Each point
// is read in full before its output is written, and an index picks the same slot in both input and
// output.
template <uint32_t F>
void MainLoop(int count, const uint8_t* in, uint8_t* out) {
    const int32_t inStride = gInStride, outStride = gOutStride;
    const float* m = gMatrix;
    const float* t = gTranslation;
    const PROJCONSTANTS& k = proj_constants;
    for (int i = 0; i < count; ++i) {
        uint32_t idx = (F & XF_INDEXED) ? gIndices[i] : static_cast<uint32_t>(i);
        const float* p = At<const float>(in, idx, inStride);
        float x = p[0], y = p[1], z = p[2];
        if (F & XF_ROTATE) {
            // The point is a row vector, so (1, 0, 0) comes out as m[0], m[1], m[2]. The results
            // go to rx, ry and rz first because each sum needs the old x, y and z.
            float rx = x * m[0] + y * m[3] + z * m[6];
            float ry = x * m[1] + y * m[4] + z * m[7];
            float rz = x * m[2] + y * m[5] + z * m[8];
            x = rx;
            y = ry;
            z = rz;
        }
        if (F & XF_TRANSLATE) {
            x += t[0];
            y += t[1];
            z += t[2];
        }
        float* v = At<float>(out, idx, outStride);
        if (F & XF_PROJECT) {
            uint32_t zbits;
            std::memcpy(&zbits, &z, sizeof(zbits));
            float r;
            // The bit pattern of +0.0 takes a large fixed reciprocal in place of the division.
            if (zbits == 0)
                r = (F & (XF_ROTATE | XF_TRANSLATE)) ? 10000.0f : 100000.0f;
            else
                r = 1.0f / z;
            if (F & XF_KEEPVIEW) {
                // View points are packed three floats apart at the vertex's own index: index 7
                // fills floats 21 to 23, whatever its place in the list.
                float* view = gViewOut + 3 * idx;
                view[0] = x;
                view[1] = y;
                view[2] = z;
            }
            // With x = 4, z = 2, a scale of 100 and a centre of 320, r is 0.5 and the result is 4
            // * 100 * 0.5 + 320 = 520. The y term is subtracted, so a larger y gives a smaller
            // v[1].
            v[0] = x * k.scalex * r + k.centrex;
            v[1] = k.centrey - y * k.scaley * r;
            v[2] = (z - k.nearz) * k.depthscale;
            v[3] = r;
        } else {
            v[0] = x;
            v[1] = y;
            v[2] = z;
        }
    }
}

// Entry F of the table; KEEPVIEW means nothing without PROJECT, and no stage means no routine.
template <uint32_t F>
constexpr MainRoutine MainFor() {
    constexpr uint32_t f = (F & XF_PROJECT) ? F : (F & ~uint32_t(XF_KEEPVIEW));
    if constexpr ((f & ~uint32_t(XF_INDEXED)) == 0)
        return nullptr;
    else
        return &MainLoop<f>;
}

template <std::size_t... I>
constexpr auto MakeMainTable(std::index_sequence<I...>) {
    return std::array<MainRoutine, sizeof...(I)>{MainFor<static_cast<uint32_t>(I)>()...};
}

void OutCodesSeq(int count, uint8_t* out) {
    for (int i = 0; i < count; ++i) proj_outcode(At<const float>(out, i, gOutStride), &gOutCodes[i]);
}

void OutCodesIndexed(int count, uint8_t* out) {
    for (int i = 0; i < count; ++i) {
        uint32_t idx = gIndices[i];
        proj_outcode(At<const float>(out, idx, gOutStride), &gOutCodes[idx]);
    }
}

// A projected vertex is 16 bytes; a narrower stride copies only what a vertex holds.
inline uint32_t VertexBytes() { return gOutStride > 0 && gOutStride < 16 ? static_cast<uint32_t>(gOutStride) : 16u; }

// Counts of 2, 0, 1 write vertices 0, 0, 2 one after another at the output stride. gOutCodes gets
// one code per source vertex, even for a count of zero, and gRepeatOutCodes one per copy.
template <bool kCodes>
void RepeatSeq(int count, uint8_t* out) {
    const uint32_t bytes = VertexBytes();
    uint8_t* dst = static_cast<uint8_t*>(gRepeatOut);
    uint8_t* dstCodes = gRepeatOutCodes;
    for (int i = 0; i < count; ++i) {
        const uint8_t* v = At<const uint8_t>(out, i, gOutStride);
        uint8_t code = 0;
        if (kCodes) {
            proj_outcode(reinterpret_cast<const float*>(v), &code);
            gOutCodes[i] = code;
        }
        for (int32_t n = gRepeatCounts[i]; n > 0; --n) {
            std::memcpy(dst, v, bytes);
            dst = At<uint8_t>(dst, 1, gOutStride);
            if (kCodes) *dstCodes++ = code;
        }
    }
}

// Indexed by outcodes, repeat and indexed; repeat never survives with indexed.
constexpr FollowRoutine kFollowTable[8] = {
    nullptr, nullptr, OutCodesSeq, OutCodesIndexed, RepeatSeq<false>, nullptr, RepeatSeq<true>, nullptr,
};

void Derive(uint32_t flags) {
    if (!gTranslation) flags &= ~uint32_t(XF_TRANSLATE);
    if (!gMatrix) flags &= ~uint32_t(XF_ROTATE);
    if (!gOutCodes) flags &= ~uint32_t(XF_OUTCODES);
    // Nowhere to keep the view point: the rest still runs.
    if (!gViewOut) flags &= ~uint32_t(XF_KEEPVIEW);
    if (gInStride == 0) gInStride = 12;
    if (gOutStride == 0) gOutStride = 32;
    // This follows the outcodes test above because a repeat needs its own code array just when
    // outcodes survive. It comes before the index test below, so an indexed request loses repeat
    // even with no index list set.
    if (!gRepeatCounts || !gRepeatOut || ((flags & XF_OUTCODES) && !gRepeatOutCodes) || (flags & XF_INDEXED))
        flags &= ~uint32_t(XF_REPEAT);
    if (!gIndices) flags &= ~uint32_t(XF_INDEXED);

    static constexpr auto kMainTable = MakeMainTable(std::make_index_sequence<32>{});
    gCachedFlags = flags;
    gCacheValid = true;
    gMain = kMainTable[flags & 0x1F];
    // Bits 16 and 17 shift down to 2 and 4: outcodes with indexed gives 2 | 1 = 3, which selects
    // OutCodesIndexed.
    gFollow = (flags & (XF_OUTCODES | XF_REPEAT)) ? kFollowTable[((flags >> 15) & 6) | (flags & 1)] : nullptr;
}

// Clearing a setting can remove a stage or call for a default stride, so null or zero drops the
// cached routines. Other values need no such step, since the routines read the globals on each
// run.
template <typename T>
inline T Swap(T& reg, T value) {
    T previous = reg;
    reg = value;
    if (!value) gCacheValid = false;
    return previous;
}

}  // namespace

const float* xf_setmatrix(const float* m) { return Swap(gMatrix, m); }
const float* xf_settranslation(const float* t) { return Swap(gTranslation, t); }
int32_t xf_setinstride(int32_t bytes) { return Swap(gInStride, bytes); }
int32_t xf_setoutstride(int32_t bytes) { return Swap(gOutStride, bytes); }
const uint32_t* xf_setindices(const uint32_t* list) { return Swap(gIndices, list); }
float* xf_setviewout(float* array) { return Swap(gViewOut, array); }
uint8_t* xf_setoutcodes(uint8_t* array) { return Swap(gOutCodes, array); }
const int32_t* xf_setrepeatcounts(const int32_t* list) { return Swap(gRepeatCounts, list); }
void* xf_setrepeatout(void* array) { return Swap(gRepeatOut, array); }
uint8_t* xf_setrepeatoutcodes(uint8_t* array) { return Swap(gRepeatOutCodes, array); }

// Returns the flags that took effect, or 0 when the arguments are refused. With outcodes or repeat
// alone there is no main routine, and the follow-up works on vertices already in output.
uint32_t xf_points(uint32_t flags, int count, const void* input, void* output) {
    if (count < 1 || !input || !output) return 0;
    if (!gCacheValid || flags != gCachedFlags) Derive(flags);
    uint8_t* out = static_cast<uint8_t*>(output);
    if (gMain) gMain(count, static_cast<const uint8_t*>(input), out);
    if (gFollow) gFollow(count, out);
    return gCachedFlags;
}

// Input is read at the current input stride, which is not changed here, and output is packed 12
// bytes apart. A null m leaves no stage to run, so out is not written.
void v3rotatearray(int n, const float* in, const float* m, float* out) {
    const float* oldMatrix = xf_setmatrix(m);
    int32_t oldStride = xf_setoutstride(12);
    xf_points(XF_ROTATE, n, in, out);
    xf_setmatrix(oldMatrix);
    xf_setoutstride(oldStride);
}

// If just one of m and t is null, the other stage still runs. A stride of 0 becomes 32 in Derive.
// The caller's settings are put back afterwards, and putting back a null clears the cache.
void v3transformarray(int n, const float* p, const float* m, const float* t, float* result, int32_t stride) {
    TARN_ASSERT((void *)p != (void *)result);
    const float* oldMatrix = xf_setmatrix(m);
    const float* oldTranslation = xf_settranslation(t);
    int32_t oldStride = xf_setoutstride(stride);
    xf_points(XF_ROTATE | XF_TRANSLATE, n, p, result);
    xf_setmatrix(oldMatrix);
    xf_settranslation(oldTranslation);
    xf_setoutstride(oldStride);
}
