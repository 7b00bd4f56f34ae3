// Frame-delta storage: per DOF a start value, then per frame step one quantised delta per DOF.
// Laid out as { uint16 N, uint8 bits (4/8/16), uint8 unused, N x {offset, step, start}, rows }.
#pragma once

#include <cstdint>

namespace VexlAnim {

struct DeltaCompressedData {
    struct Quant {
        float mOffset;
        float mStep;
        float mStart;
    };
    uint16_t mNumDofs;
    uint8_t mNumQuantBits;
    uint8_t mUnused;
    // Quant[mNumDofs] and the rows follow.

    const Quant* GetQuant() const { return reinterpret_cast<const Quant*>(this + 1); }
    const uint8_t* GetRows() const { return reinterpret_cast<const uint8_t*>(GetQuant() + mNumDofs); }
    // Bytes of one row; 0 for an invalid width.
    uint32_t GetRowBytes() const;
    // Bytes of the whole block with that many rows.
    uint32_t GetSize(uint32_t numRows) const;

    // DOFs s..s+n-1 at frame "to" into out; prev holds them at frame "from" (-1: none) and may
    // be out itself.
    void GetDelta(int s, int n, int from, int to, const float* prev, float* out) const;
    float GetDeltaValue(int dof, int from, int to, float prev) const;
    // As GetDelta, DOF s + g*v + k going to out[index[g] + k], the deltas scaled by weight.
    void DecompressValuesIndexed(int s, int n, int from, int to, const float* prev, float* out, int v,
                                 const uint16_t* index, float weight) const;

private:
    uint32_t Quantum(const uint8_t* row, int dof) const;
    template <typename Slot>
    void Decode(int s, int n, int from, int to, const float* prev, Slot slot, float weight) const;
};
static_assert(sizeof(DeltaCompressedData) == 4);

}  // namespace VexlAnim
