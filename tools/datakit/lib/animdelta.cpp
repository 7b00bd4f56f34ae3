// Encoders of the block-delta anims. Each decodes as the game does, in single precision and in
// the same order of operations, so the values it reports are the values the game computes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "tools/datakit/lib/animbank.h"

namespace datakit {

namespace {

// Overwrites bytes that already exist, so the buffer must have been sized past at + sizeof(v).
// Copying bytewise lets a 32-bit field sit at any offset.
template <typename T>
void PutAt(Bytes* out, size_t at, T v) {
    std::memcpy(out->data() + at, &v, sizeof(v));
}

// Callers name T explicitly where the width matters, since an integer expression would otherwise
// be deduced as int and take 4 bytes.
template <typename T>
void Push(Bytes* out, T v) {
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&v);
    out->insert(out->end(), b, b + sizeof(v));
}

// Alignment counts from the start of the buffer, so it holds in the final data only when the
// channel itself is placed on a 4-byte boundary.
void PadTo(Bytes* out, size_t align) {
    while (out->size() % align) out->push_back(0);
}

// Nearest level of v in units of step, held to 0..top: 0.6 with step 0.25 gives 2, and a negative
// v gives 0.
uint32_t Quantise(float v, float step, uint32_t top) {
    // A component that never changes has a step of 0, and level 0 is then the right answer.
    // Testing in the negated form also catches a NaN step.
    if (!(step > 0.0f)) return 0;
    const float q = std::round(v / step);
    // The clamp comes before the cast because converting an out-of-range float to an unsigned
    // integer is undefined.
    return static_cast<uint32_t>(std::min(std::max(q, 0.0f), static_cast<float>(top)));
}

// Key k's position in its block, and whether it starts one.
bool StartsBlock(size_t k, uint8_t shift) { return (k & ((1u << shift) - 1)) == 0; }

// The tables after the record: the key-time table at word 8 (or 4 + 4 for the float members).
void AppendTable(AnimChannel* c, uint32_t refAt, const void* bytes, size_t size, bool present) {
    // refAt must lie in the header that the caller has already sized. The bytes must not come from
    // c->data itself, as appending can move that buffer.
    Bytes& d = c->data;
    if (!present) {
        // A missing table gets no reference entry either; with one, the null would be shifted to
        // the channel's own address when placed.
        PutAt<uint32_t>(&d, refAt, 0);
        return;
    }
    PadTo(&d, 2);
    // The offset is taken after the padding, so it names the table's first byte.
    PutAt<uint32_t>(&d, refAt, static_cast<uint32_t>(d.size()));
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    d.insert(d.end(), b, b + size);
    // An empty table still points at bytes of the anim.
    if (!size) d.insert(d.end(), 2, 0);
    // Registering the word makes both PlaceAnimChannel and AddAnimBank rebase the offset.
    c->references.push_back(refAt);
}

// Smallest and largest change between neighbouring keys inside blocks, over values[k].
void DeltaSpan(const std::vector<float>& values, uint8_t shift, float* lo, float* hi) {
    *lo = 0.0f, *hi = 0.0f;
    // Lets the first change replace the zeros, so a curve that only rises does not get 0 as its
    // minimum. With no change inside a block, the span stays 0..0.
    bool any = false;
    for (size_t k = 1; k < values.size(); ++k) {
        // The step into a new block is not stored as a delta, so it must not widen the span. With
        // shift 1, values 0, 3, 4, 9 count the changes 3 and 5 and skip the 1 between blocks.
        if (StartsBlock(k, shift)) continue;
        const float d = values[k] - values[k - 1];
        if (!any || d < *lo) *lo = d;
        if (!any || d > *hi) *hi = d;
        any = true;
    }
}

}  // namespace

// The caller provides data.size() writable bytes at the target. Event words are copied as they
// are, and the channel is not modified, so it can be placed more than once.
void PlaceAnimChannel(const AnimChannel& channel, uint8_t* at) {
    std::memcpy(at, channel.data.data(), channel.data.size());
    for (uint32_t ref : channel.references) {
        uint32_t v;
        std::memcpy(&v, at + ref, 4);
        // Reference words are 32 bits wide, so they take the low 32 bits of the address.
        v += static_cast<uint32_t>(reinterpret_cast<uintptr_t>(at));
        std::memcpy(at + ref, &v, 4);
    }
}

namespace {

// The header and index table, then the delta data (referenced at 4), on a word boundary.
AnimChannel FrameDelta(Bytes header, const Bytes& deltaData, const std::vector<uint16_t>& indices) {
    // Expects a header whose word at 4 is free for the block's offset and whose last byte is
    // directly followed by the index table.
    AnimChannel c;
    c.data = std::move(header);
    for (uint16_t i : indices) Push<uint16_t>(&c.data, i);
    // The block holds floats after a 4-byte head, so it has to start on a word. Two indices after
    // a 10-byte header end at 14, and the block goes to 16.
    PadTo(&c.data, 4);
    PutAt<uint32_t>(&c.data, 4, static_cast<uint32_t>(c.data.size()));
    c.references.push_back(4);
    c.data.insert(c.data.end(), deltaData.begin(), deltaData.end());
    PadTo(&c.data, 4);
    return c;
}

}  // namespace

AnimChannel DeltaChanRecord(uint16_t type, int16_t id, const Bytes& deltaData, uint16_t frames,
                            const std::vector<uint16_t>& indices) {
    // Ten bytes: type, id, the word at 4 that FrameDelta fills in, and the frame count at 8. The
    // size is also where the indices begin, so it cannot be rounded up.
    Bytes h(10, 0);
    PutAt<uint16_t>(&h, 0, type);
    PutAt<int16_t>(&h, 2, id);
    PutAt<uint16_t>(&h, 8, frames);
    return FrameDelta(h, deltaData, indices);
}

AnimChannel KeyDeltaChanRecord(uint16_t type, int16_t id, const Bytes& deltaData, uint16_t keys,
                               const std::vector<uint16_t>& keyTimes, const std::vector<uint16_t>& indices) {
    // Two reference words at 4 and 8 push the key count to 12, and the indices start at 14.
    Bytes h(14, 0);
    PutAt<uint16_t>(&h, 0, type);
    PutAt<int16_t>(&h, 2, id);
    PutAt<uint16_t>(&h, 12, keys);
    AnimChannel c = FrameDelta(h, deltaData, indices);
    // The table is appended behind the delta block, so this has to follow FrameDelta. Passing true
    // keeps the reference non-null even with no key times.
    AppendTable(&c, 8, keyTimes.data(), 2 * keyTimes.size(), true);
    PadTo(&c.data, 4);
    return c;
}

AnimChannel EventChanRecord(int16_t id, const std::vector<AnimEventSpec>& events) {
    AnimChannel c;
    Bytes& d = c.data;
    // An 8-byte header of type 1, id and count, then 16 bytes per event in the order given; no
    // sorting is done here.
    Push<uint16_t>(&d, 1);
    Push<int16_t>(&d, id);
    Push<int32_t>(&d, static_cast<int32_t>(events.size()));
    for (const AnimEventSpec& e : events) {
        // The position is noted before the word is pushed, so it names the zero that the event
        // symbol's relocation lands on: 8 for the first event, 24 for the second.
        c.events.push_back({static_cast<uint32_t>(d.size()), e.name});
        Push<uint32_t>(&d, 0);
        Push<float>(&d, e.time);
        Push<float>(&d, e.payload[0]);
        Push<float>(&d, e.payload[1]);
    }
    return c;
}

AnimChannel RawChanRecord(int16_t id, const std::vector<uint16_t>& indices, const std::vector<std::vector<float>>& frames) {
    AnimChannel c;
    Bytes& d = c.data;
    Push<uint16_t>(&d, 2);
    Push<int16_t>(&d, id);
    Push<uint16_t>(&d, static_cast<uint16_t>(indices.size()));
    Push<uint16_t>(&d, static_cast<uint16_t>(frames.size()));
    for (uint16_t i : indices) Push<uint16_t>(&d, i);
    // The indices are 16-bit and the samples are floats, so an odd index count needs two bytes of
    // padding: three indices end at 14 and the samples begin at 16.
    PadTo(&d, 4);
    // A row takes up exactly one float per index, whatever the input holds: short frames are
    // filled with 0 and surplus values dropped, which keeps the row stride constant.
    for (const auto& f : frames)
        for (size_t k = 0; k < indices.size(); ++k) Push<float>(&d, k < f.size() ? f[k] : 0.0f);
    return c;
}

AnimChannel PhaseChanRecord(int16_t id, uint16_t frames, uint16_t start, uint8_t flags, const Bytes& extra,
                            const Bytes& samples) {
    AnimChannel c;
    Bytes& d = c.data;
    d.resize(10, 0);
    PutAt<uint16_t>(&d, 0, 14);
    PutAt<int16_t>(&d, 2, id);
    PutAt<uint16_t>(&d, 4, frames);
    PutAt<uint16_t>(&d, 6, start);
    d[8] = flags;
    // The count is that of the bytes passed in, even when zeros are added below to reach offset
    // 12. With no extra bytes it is 0 and the samples start at 12; with three they start at 13.
    d[9] = static_cast<uint8_t>(extra.size());
    d.insert(d.end(), extra.begin(), extra.end());
    while (d.size() < 12) d.push_back(0);
    d.insert(d.end(), samples.begin(), samples.end());
    PadTo(&d, 4);
    return c;
}

// Works in passes over the same buffer: fit a scale per component, write those records, write keys
// and rows while tracking what they decode to, then the constants, and the two tables last because
// their offsets are known only then.
AnimChannel EncodeDeltaFloat(const DeltaFloatSpec& desc, std::vector<std::vector<float>>* decoded) {
    // Any width other than 3 is handled as 1, and the type written below follows from this.
    const uint32_t w = desc.width == 3 ? 3 : 1;
    const size_t n = desc.indices.size();
    const size_t numKeys = desc.keys.size();
    const size_t comps = n * w;
    AnimChannel c;
    Bytes& d = c.data;
    // The words at 4 and 8 are the index and key-time references, left zero until AppendTable
    // fills them at the end.
    d.resize(20, 0);
    PutAt<uint16_t>(&d, 0, w == 1 ? 21 : 20);
    PutAt<int16_t>(&d, 2, desc.id);
    PutAt<uint16_t>(&d, 12, static_cast<uint16_t>(numKeys));
    PutAt<uint16_t>(&d, 14, static_cast<uint16_t>(n));
    d[16] = desc.shift;
    d[17] = static_cast<uint8_t>(desc.constIndices.size());

    // Per component: base, range, delta minimum and delta range, and the decoded four.
    struct Comp {
        // Base, range, low and span are what gets stored. The three floats after them are derived
        // from the stored values, so that encoding uses the same numbers a decoder can recover.
        float base = 0, range = 0;
        uint16_t low = 0, span = 0;
        float keyScale = 0, deltaOffset = 0, deltaScale = 0;
    };
    std::vector<Comp> q(comps);
    for (size_t i = 0; i < comps; ++i) {
        std::vector<float> v(numKeys);
        for (size_t k = 0; k < numKeys; ++k) v[k] = desc.keys[k][i];
        Comp& e = q[i];
        if (numKeys) {
            e.base = *std::min_element(v.begin(), v.end());
            e.range = *std::max_element(v.begin(), v.end()) - e.base;
        }
        // A constant component keeps range 0, which makes both scales and the offset 0: its levels
        // are all 0 and it decodes to base.
        if (e.range > 0.0f) {
            float lo, hi;
            DeltaSpan(v, desc.shift, &lo, &hi);
            // Room for a step of rounding either side.
            const float slack = e.range / 256.0f;
            lo -= slack, hi += slack;
            // Maps a change from -range..range onto 0..65535, so a minimum of -range/2 gives
            // 16383. Rounding down keeps the decoded offset from ending above the wanted minimum.
            const double low = std::floor((static_cast<double>(lo) + e.range) / (2.0 * e.range) * 65535.0);
            e.low = static_cast<uint16_t>(std::min(std::max(low, 0.0), 65535.0));
            // The span is measured from the offset as it decodes after rounding, not from lo, so
            // that it still reaches hi.
            e.deltaOffset = e.range * (2.0f * e.low * 1.5259022e-5f) - e.range;
            const double span = std::ceil((static_cast<double>(hi) - e.deltaOffset) / (2.0 * e.range) * 65535.0);
            // At least 1, since a span of 0 would give a zero delta step and every row would store
            // level 0.
            e.span = static_cast<uint16_t>(std::min(std::max(span, 1.0), 65535.0));
        }
        e.keyScale = e.range * 1.5259022e-5f;
        // Repeats the formula outside the branch so that it also covers constant components, where
        // it yields 0.
        e.deltaOffset = e.range * (2.0f * e.low * 1.5259022e-5f) - e.range;
        // The constants are 1/65535 and 1/255: the 16-bit span is a fraction of twice the range,
        // and is then divided into the 255 steps a row byte can express.
        e.deltaScale = (2.0f * e.span * 1.5259022e-5f * e.range) * 0.003921569f;
    }
    // Within a DOF the fields are grouped by kind, not by component: x, y, z bases, then ranges,
    // lows and spans. That makes 36 bytes for a vector and 12 for a single float.
    for (size_t dof = 0; dof < n; ++dof) {
        for (uint32_t k = 0; k < w; ++k) Push<float>(&d, q[dof * w + k].base);
        for (uint32_t k = 0; k < w; ++k) Push<float>(&d, q[dof * w + k].range);
        for (uint32_t k = 0; k < w; ++k) Push<uint16_t>(&d, q[dof * w + k].low);
        for (uint32_t k = 0; k < w; ++k) Push<uint16_t>(&d, q[dof * w + k].span);
    }
    // Holds what a decoder would have after the current key. A block start overwrites it and later
    // keys add to it, so keys must be encoded in order.
    std::vector<float> value(comps, 0.0f);
    if (decoded) decoded->clear();
    for (size_t k = 0; k < numKeys; ++k) {
        if (StartsBlock(k, desc.shift)) {
            // Rows are single bytes and may leave an odd length, while full keys are 16-bit words.
            PadTo(&d, 2);
            for (size_t i = 0; i < comps; ++i) {
                const uint32_t key = Quantise(desc.keys[k][i] - q[i].base, q[i].keyScale, 65535);
                Push<uint16_t>(&d, static_cast<uint16_t>(key));
                value[i] = static_cast<float>(key) * q[i].keyScale + q[i].base;
            }
        } else {
            for (size_t i = 0; i < comps; ++i) {
                // The change is taken from the decoded value rather than the previous input key,
                // so the rounding error of one row is made up by the next instead of adding up
                // through the block.
                const uint32_t delta = Quantise(desc.keys[k][i] - value[i] - q[i].deltaOffset, q[i].deltaScale, 255);
                d.push_back(static_cast<uint8_t>(delta));
                value[i] += static_cast<float>(delta) * q[i].deltaScale + q[i].deltaOffset;
            }
        }
        if (decoded) decoded->push_back(value);
    }
    PadTo(&d, 2);
    for (uint16_t i : desc.constIndices) Push<uint16_t>(&d, i);
    PadTo(&d, 4);
    for (float v : desc.constValues) Push<float>(&d, v);
    std::vector<uint16_t> times = desc.keyTimes;
    // With no DOFs the index reference stays null, unlike an empty key-time table asked for
    // through withKeyTimes, which still gets an offset.
    AppendTable(&c, 4, desc.indices.data(), 2 * n, n > 0);
    AppendTable(&c, 8, times.data(), 2 * times.size(), desc.withKeyTimes || !times.empty());
    PadTo(&d, 4);
    return c;
}

namespace {

// DeltaQ's w from x, y, z and the sign bit.
void RebuildW(std::array<float, 4>* q, bool negative) {
    float* v = q->data();
    // Above 1, rounding has pushed x, y, z outside the unit sphere: they are scaled back to length
    // 1, and w becomes 0 with the sign ignored. Otherwise w completes the unit length: (0.6, 0, 0)
    // gives 0.8, or -0.8 with the sign bit set.
    const float r = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (r > 1.0f) {
        const float len = static_cast<float>(std::sqrt(static_cast<double>(r)));
        v[0] /= len, v[1] /= len, v[2] /= len, v[3] = 0.0f;
    } else {
        v[3] = static_cast<float>(std::sqrt(static_cast<double>(1.0f - r)));
        if (negative) v[3] = -v[3];
    }
}

// One level when -1..1 is divided into 65535 steps.
const float kRecordStep = 2.0f * 1.5259022e-5f;

}  // namespace

AnimChannel EncodeDeltaQuat(const DeltaQuatSpec& desc, std::vector<std::vector<std::array<float, 4>>>* decoded,
                            std::vector<std::array<float, 4>>* constDecoded) {
    // Any type but 18 is encoded and labelled as 17.
    const bool fast = desc.type == 18;
    const size_t n = desc.bones.size();
    const size_t numKeys = desc.keys.size();
    // The fast form stores w like the other components; the other form stores only its sign and
    // rebuilds it.
    const uint32_t comps = fast ? 4 : 3;
    AnimChannel c;
    Bytes& d = c.data;
    d.resize(18, 0);
    PutAt<uint16_t>(&d, 0, fast ? 18 : 17);
    PutAt<int16_t>(&d, 2, desc.id);
    PutAt<uint16_t>(&d, 4, static_cast<uint16_t>(numKeys));
    d[6] = static_cast<uint8_t>(n);
    d[7] = static_cast<uint8_t>(desc.constBones.size());
    d[16] = desc.shift;
    const float recordStep = fast ? 3.0518044e-5f : kRecordStep;
    // 2/4095, the step of a 12-bit component over -1..1. The other form does not use it.
    const float keyStep = fast ? 0.0004884005f : 0.0f;
    // Records: base and range per component, as u16 levels of 2/65535.
    std::vector<std::array<float, 4>> base(n), range(n);
    std::vector<std::array<uint16_t, 4>> baseQ(n), rangeQ(n);
    for (size_t r = 0; r < n; ++r) {
        for (uint32_t k = 0; k < comps; ++k) {
            std::vector<float> v(numKeys);
            for (size_t i = 0; i < numKeys; ++i) v[i] = desc.keys[i][r][k];
            float lo, hi;
            DeltaSpan(v, desc.shift, &lo, &hi);
            // The slack leaves rows room to correct rounding left by the keys before them, and
            // gives a component that never changes a usable range.
            const float slack = 0.02f;
            lo -= slack, hi += slack;
            // Rounded down so that the base does not end above the smallest change: a lower bound
            // of -0.02 becomes level 32112. Changes below -1 are held at level 0.
            baseQ[r][k] = static_cast<uint16_t>(std::min(std::max(std::floor((lo + 1.0f) / recordStep), 0.0f), 65535.0f));
            base[r][k] = static_cast<float>(baseQ[r][k]) * recordStep - 1.0f;
            // Measured from the base as it decodes and rounded up, so base plus range still
            // reaches the largest change; the minimum of 1 keeps the row step above zero.
            rangeQ[r][k] = static_cast<uint16_t>(std::min(std::max(std::ceil((hi - base[r][k]) / recordStep), 1.0f), 65535.0f));
            range[r][k] = static_cast<float>(rangeQ[r][k]) * recordStep;
        }
        for (uint32_t k = 0; k < comps; ++k) Push<uint16_t>(&d, baseQ[r][k]);
        for (uint32_t k = 0; k < comps; ++k) Push<uint16_t>(&d, rangeQ[r][k]);
    }
    // Appends one quaternion as three 16-bit words in either form and returns the decoded result
    // through out. Block starts and constant rotations share it.
    auto encodeKey = [&](const std::array<float, 4>& q, std::array<float, 4>* out) {
        std::array<uint16_t, 3> words;
        if (fast) {
            uint32_t l[4];
            for (int k = 0; k < 4; ++k) {
                l[k] = Quantise(q[k] + 1.0f, keyStep, 4095);
                (*out)[k] = static_cast<float>(l[k]) * keyStep - 1.0f;
            }
            // Four 12-bit levels fill 48 bits: x, y and z take the upper 12 bits of a word each,
            // and w is spread over the low nibbles from its top down. With x 0x123 and w 0xABC the
            // first word is 0x123A, and the other two end in B and C.
            words = {static_cast<uint16_t>((l[0] << 4) | (l[3] >> 8)), static_cast<uint16_t>((l[1] << 4) | ((l[3] >> 4) & 15)),
                     static_cast<uint16_t>((l[2] << 4) | (l[3] & 15))};
        } else {
            // x gets 15 bits instead of 16 because the lowest bit of its word carries the sign of
            // w.
            const uint32_t x = Quantise(q[0] + 1.0f, 2.0f * 3.051851e-5f, 32767);
            const uint32_t y = Quantise(q[1] + 1.0f, kRecordStep, 65535);
            const uint32_t z = Quantise(q[2] + 1.0f, kRecordStep, 65535);
            const bool negative = q[3] < 0.0f;
            words = {static_cast<uint16_t>((x << 1) | (negative ? 1 : 0)), static_cast<uint16_t>(y), static_cast<uint16_t>(z)};
            (*out)[0] = static_cast<float>(x) * 2.0f * 3.051851e-5f - 1.0f;
            (*out)[1] = static_cast<float>(y) * kRecordStep - 1.0f;
            (*out)[2] = static_cast<float>(z) * kRecordStep - 1.0f;
            // Has to come after x, y and z are decoded, since w is computed from the rounded
            // values and not from the input.
            RebuildW(out, negative);
        }
        for (uint16_t word : words) Push<uint16_t>(&d, word);
    };
    std::vector<std::array<float, 4>> value(n);
    if (decoded) decoded->clear();
    for (size_t k = 0; k < numKeys; ++k) {
        if (StartsBlock(k, desc.shift)) {
            // Keys first, then the rows: the rows of the block are gathered after its keys.
            PadTo(&d, 2);
            // Full keys replace the running value, so any error left from the previous block ends
            // here.
            for (size_t r = 0; r < n; ++r) encodeKey(desc.keys[k][r], &value[r]);
        } else {
            for (size_t r = 0; r < n; ++r) {
                const std::array<float, 4>& want = desc.keys[k][r];
                std::array<float, 4>& v = value[r];
                if (fast) {
                    uint32_t l[4];
                    for (int j = 0; j < 4; ++j) {
                        // The factor is 1/63, the step between the 64 levels of a 6-bit delta.
                        const float step = range[r][j] * 0.015873017f;
                        l[j] = Quantise(want[j] - v[j] - base[r][j], step, 63);
                        v[j] += step * static_cast<float>(l[j]) + base[r][j];
                    }
                    // Three bytes hold four 6-bit levels, with w split into pairs of bits from the
                    // top down. An x level of 5 and a w level of 39 (binary 100111) make the first
                    // byte 22.
                    d.push_back(static_cast<uint8_t>((l[0] << 2) | ((l[3] >> 4) & 3)));
                    d.push_back(static_cast<uint8_t>((l[1] << 2) | ((l[3] >> 2) & 3)));
                    d.push_back(static_cast<uint8_t>((l[2] << 2) | (l[3] & 3)));
                } else {
                    uint32_t l[3];
                    for (int j = 0; j < 3; ++j) {
                        // x has 7 bits and y and z have 8, so the range is divided by 127 or 255.
                        const float step = range[r][j] * (j == 0 ? 0.007874016f : 0.003921569f);
                        l[j] = Quantise(want[j] - v[j] - base[r][j], step, j == 0 ? 127 : 255);
                        v[j] += step * static_cast<float>(l[j]) + base[r][j];
                    }
                    // The sign of w is stored again in each row, as w is rebuilt and cannot be
                    // followed through deltas.
                    const bool negative = want[3] < 0.0f;
                    d.push_back(static_cast<uint8_t>((l[0] << 1) | (negative ? 1 : 0)));
                    d.push_back(static_cast<uint8_t>(l[1]));
                    d.push_back(static_cast<uint8_t>(l[2]));
                    // This may also rescale x, y and z, so the next row must measure its change
                    // from the value left here.
                    RebuildW(&v, negative);
                }
            }
        }
        if (decoded) decoded->push_back(value);
    }
    PadTo(&d, 2);
    // Bone numbers are bytes and the keys after them are words, hence the padding on both sides.
    // Only the number of constant bones is stored, so constKeys needs one entry per bone.
    for (uint8_t b : desc.constBones) d.push_back(b);
    PadTo(&d, 2);
    if (constDecoded) constDecoded->clear();
    for (const auto& q : desc.constKeys) {
        std::array<float, 4> out;
        encodeKey(q, &out);
        if (constDecoded) constDecoded->push_back(out);
    }
    std::vector<uint16_t> times = desc.keyTimes;
    AppendTable(&c, 8, times.data(), 2 * times.size(), desc.withKeyTimes || !times.empty());
    // The bone table is marked present even with no rotations, so the word at 12 is never null.
    AppendTable(&c, 12, desc.bones.data(), n, true);
    PadTo(&d, 4);
    return c;
}

AnimChannel EncodeDeltaSingleQ(const DeltaSingleQSpec& desc, std::vector<std::vector<std::array<float, 2>>>* decoded) {
    const size_t n = desc.bones.size();
    const size_t numKeys = desc.keys.size();
    AnimChannel c;
    Bytes& d = c.data;
    // Sixteen bytes, with the table references at 8 and 12 as in the quaternion form, but the
    // block shift sits at byte 7.
    d.resize(16, 0);
    PutAt<uint16_t>(&d, 0, 19);
    PutAt<int16_t>(&d, 2, desc.id);
    PutAt<uint16_t>(&d, 4, static_cast<uint16_t>(numKeys));
    d[6] = static_cast<uint8_t>(n);
    d[7] = desc.shift;
    const float pi = 3.1415927f;
    std::vector<std::array<float, 2>> base(n), range(n);
    for (size_t r = 0; r < n; ++r) {
        for (int j = 0; j < 2; ++j) {
            const float g = j < static_cast<int>(desc.fixedAngles[r].size()) ? desc.fixedAngles[r][j] : 0.0f;
            // Maps -pi..pi onto 0..65535. Angles beyond that are held at the ends and not wrapped,
            // so callers bring them into range first.
            Push<uint16_t>(&d, static_cast<uint16_t>(Quantise(g + pi, (pi - (-pi)) / 65535.0f, 65535)));
        }
        std::array<uint16_t, 2> bq, rq;
        for (int j = 0; j < 2; ++j) {
            std::vector<float> v(numKeys);
            for (size_t i = 0; i < numKeys; ++i) v[i] = desc.keys[i][r][j];
            float lo, hi;
            DeltaSpan(v, desc.shift, &lo, &hi);
            lo -= 0.02f, hi += 0.02f;
            bq[j] = static_cast<uint16_t>(std::min(std::max(std::floor((lo + 1.0f) / kRecordStep), 0.0f), 65535.0f));
            base[r][j] = static_cast<float>(bq[j]) * kRecordStep - 1.0f;
            rq[j] = static_cast<uint16_t>(std::min(std::max(std::ceil((hi - base[r][j]) / kRecordStep), 1.0f), 65535.0f));
            range[r][j] = static_cast<float>(rq[j]) * kRecordStep;
        }
        // Each rotation's record is 14 bytes: two fixed angles, two bases, two ranges, the axis
        // and a zero. The zero keeps the length even, so the next record's words stay aligned.
        Push<uint16_t>(&d, bq[0]);
        Push<uint16_t>(&d, bq[1]);
        Push<uint16_t>(&d, rq[0]);
        Push<uint16_t>(&d, rq[1]);
        d.push_back(desc.axes[r]);
        d.push_back(0);
    }
    std::vector<std::array<float, 2>> value(n);
    if (decoded) decoded->clear();
    for (size_t k = 0; k < numKeys; ++k) {
        if (StartsBlock(k, desc.shift)) {
            PadTo(&d, 2);
            for (size_t r = 0; r < n; ++r) {
                for (int j = 0; j < 2; ++j) {
                    // A full key takes one byte per component in steps of 2/255: -1 is stored as 0
                    // and 1 as 255.
                    const uint32_t q = Quantise(desc.keys[k][r][j] + 1.0f, 2.0f * 0.003921569f, 255);
                    d.push_back(static_cast<uint8_t>(q));
                    value[r][j] = static_cast<float>(q) * 2.0f * 0.003921569f - 1.0f;
                }
            }
        } else {
            for (size_t r = 0; r < n; ++r) {
                uint32_t l[2];
                for (int j = 0; j < 2; ++j) {
                    // Deltas have 4 bits here, so the range is divided into 15 steps.
                    const float step = range[r][j] * 0.06666667f;
                    l[j] = Quantise(desc.keys[k][r][j] - value[r][j] - base[r][j], step, 15);
                    value[r][j] += step * static_cast<float>(l[j]) + base[r][j];
                }
                // The axis component goes in the high nibble and w in the low one: levels 9 and 4
                // give 0x94.
                d.push_back(static_cast<uint8_t>((l[0] << 4) | l[1]));
            }
        }
        if (decoded) decoded->push_back(value);
    }
    PadTo(&d, 2);
    std::vector<uint16_t> times = desc.keyTimes;
    AppendTable(&c, 8, times.data(), 2 * times.size(), desc.withKeyTimes || !times.empty());
    AppendTable(&c, 12, desc.bones.data(), n, true);
    PadTo(&d, 4);
    return c;
}

}  // namespace datakit
