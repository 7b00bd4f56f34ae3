/*
 * Rebuilds animation values from quantized per-frame deltas: each dof has a start value, a step
 * and an offset, and its value at frame N is the start plus the deltas of rows 0 to N - 1. Callers
 * pass the frame they last decoded, so moving forward adds just the rows in between. GetDelta and
 * the indexed form differ in where results go and in the weight; both run through Decode.
 */
#include "cmn/vexl/anim/deltadata.h"

#include <cstring>

#include "cmn/tarn/print.h"

namespace VexlAnim {

namespace {

const char kBadWidth[] = "VexlAnim::DeltaCompressedData::GetDelta() - mNumQuantBits not a valid value";

bool ValidWidth(uint8_t bits) { return bits == 4 || bits == 8 || bits == 16; }

// Whether the call goes on from the previous values.
bool Continues(int from, int to) { return to >= from && to != 0 && from != -1; }

}  // namespace

uint32_t DeltaCompressedData::GetRowBytes() const {
    switch (mNumQuantBits) {
    case 4:
        // Rounds up to whole bytes, so 5 dofs take 3.
        return (mNumDofs + 1u) / 2u;
    case 8:
        return mNumDofs;
    case 16:
        return mNumDofs * 2u;
    default:
        return 0;
    }
}

uint32_t DeltaCompressedData::GetSize(uint32_t numRows) const {
    return sizeof(DeltaCompressedData) + mNumDofs * sizeof(Quant) + GetRowBytes() * numRows;
}

// In 4-bit rows the even dof has the low half: byte 0xA3 holds 3 for dof 0 and 10 for dof 1. Wide
// values are joined byte by byte, low first, so rows need no alignment. Decode rejects invalid
// widths before calling this.
uint32_t DeltaCompressedData::Quantum(const uint8_t* row, int dof) const {
    switch (mNumQuantBits) {
    case 4: {
        uint8_t b = row[dof / 2];
        return (dof & 1) ? (b >> 4) : (b & 0x0F);
    }
    case 8:
        return row[dof];
    default:
        return static_cast<uint32_t>(row[dof * 2]) | (static_cast<uint32_t>(row[dof * 2 + 1]) << 8);
    }
}

// The decoding both forms share: range value i of n lives at slot(i); prev is packed in range
// order. A weight of 1 changes no sum, so the plain form goes through here too.
template <typename Slot>
void DeltaCompressedData::Decode(int s, int n, int from, int to, const float* prev, Slot slot, float weight) const {
    const Quant* q = GetQuant();
    // Going from 3 to 5 adds rows 3 and 4 to prev. Going from 5 to 3, or from -1 to 3, ignores
    // prev and adds rows 0 to 2 to the start values.
    if (Continues(from, to)) {
        for (int i = 0; i < n; ++i) slot(i) = prev[i];
    } else {
        for (int i = 0; i < n; ++i) slot(i) = q[s + i].mStart;
        from = 0;
    }
    // By now the slots hold prev or the start values, so an invalid width still leaves them set.
    if (!ValidWidth(mNumQuantBits)) {
        SYS_printf("%s", kBadWidth);
        return;
    }
    if (to == 0) return;
    const uint32_t rowBytes = GetRowBytes();
    const uint8_t* rows = GetRows();
    for (int f = from; f < to; ++f) {
        const uint8_t* row = rows + static_cast<uint32_t>(f) * rowBytes;
        for (int i = 0; i < n; ++i) {
            const Quant& qd = q[s + i];
            float delta = static_cast<float>(Quantum(row, s + i)) * qd.mStep;
            delta = delta + qd.mOffset;
            // The weight scales the deltas but not the start values. Quantum 3, step 0.5 and
            // offset -1 give 0.5, which at weight 0.5 adds 0.25.
            delta = delta * weight;
            float& o = slot(i);
            o = delta + o;
        }
    }
}

void DeltaCompressedData::GetDelta(int s, int n, int from, int to, const float* prev, float* out) const {
    // Nothing is written here, so out must already hold this frame's values.
    if (to == from) return;
    Decode(s, n, from, to, prev, [out](int i) -> float& { return out[i]; }, 1.0f);
}

float DeltaCompressedData::GetDeltaValue(int dof, int from, int to, float prev) const {
    // Seeding v makes equal frames return prev, as GetDelta then writes nothing.
    float v = prev;
    GetDelta(dof, 1, from, to, &v, &v);
    return v;
}

void DeltaCompressedData::DecompressValuesIndexed(int s, int n, int from, int to, const float* prev, float* out,
                                                  int v, const uint16_t* index, float weight) const {
    // v is tested first, so n % v cannot divide by zero.
    if (v <= 0 || n % v != 0)
        SYS_printf("VexlAnim::DeltaCompressedData::DecompressValuesIndexed() - numDofs must be a multiple of "
                   "valuesPerIndex");
    if (to == from || v <= 0) return;
    // Only whole groups have a place to go.
    const int whole = n / v * v;
    // With v = 3 and index {10, 40}, value i = 4 goes to out[40 + 1].
    Decode(s, whole, from, to, prev, [out, v, index](int i) -> float& { return out[index[i / v] + i % v]; }, weight);
}

}  // namespace VexlAnim
