// State and signature channel records.
#include "tools/datakit/lib/animbank.h"

namespace datakit {

namespace {
// Low byte first, so 0x1234 goes out as 34 12.
void Put16(Bytes* out, uint16_t v) {
    out->push_back(uint8_t(v));
    out->push_back(uint8_t(v >> 8));
}
}  // namespace

// Packs three values into one word: the low three bits of code at bits 13 to 15, outSize less one
// at bits 11 and 12 (so sizes 1 to 4 fit), and offset in the low byte. Code 2, size 4 and offset 8
// give 0x4000 | 0x1800 | 0x08 = 0x5808.
uint16_t StateField(int code, int outSize, int offset) {
    return uint16_t((code & 7) << 13 | ((outSize - 1) & 3) << 11 | (offset & 0xFF));
}

AnimChannel StateChanRecord(int16_t id, uint16_t length, const std::vector<uint16_t>& fields, uint8_t keySize,
                            const std::vector<StateKeySpec>& keys) {
    AnimChannel c;
    Bytes& out = c.data;
    Put16(&out, 16);
    Put16(&out, uint16_t(id));
    Put16(&out, length);
    Put16(&out, uint16_t(keys.size()));
    out.push_back(uint8_t(fields.size()));
    out.push_back(keySize);
    // Ten header bytes precede the fields, so two fields end at 14 and the padding moves the first
    // key to 16.
    for (uint16_t f : fields) Put16(&out, f);
    while (out.size() % 4) out.push_back(0);
    for (const StateKeySpec& k : keys) {
        PutF(&out, k.time);
        // keySize includes four bytes for the time. Adding 4 to i, not taking it from keySize,
        // keeps the loop empty for a keySize below 4. Short key bytes are zero-filled and long
        // ones cut.
        for (size_t i = 0; i + 4 < keySize; ++i) out.push_back(i < k.bytes.size() ? k.bytes[i] : 0);
    }
    return c;
}

AnimChannel SignatureChanRecord(int16_t id, const std::vector<std::vector<uint32_t>>& boneCodes,
                                const std::vector<std::vector<float>>& frames) {
    AnimChannel c;
    Bytes& out = c.data;
    std::vector<uint32_t> list;
    for (const auto& codes : boneCodes) {
        // Each bone's codes follow their own count: {5, 6} and {7} become 2, 5, 6, 1, 7.
        list.push_back(uint32_t(codes.size()));
        list.insert(list.end(), codes.begin(), codes.end());
    }
    // The first frame sets the width for all; later rows are cut or zero-filled to it.
    const uint32_t width = frames.empty() ? 0 : uint32_t(frames[0].size());
    Put16(&out, 0);
    Put16(&out, uint16_t(id));
    Put32(&out, uint32_t(list.size()));
    Put32(&out, width);
    Put32(&out, uint32_t(frames.size()));
    for (int copy = 0; copy < 2; ++copy)
        for (uint32_t w : list) Put32(&out, w);
    for (const auto& frame : frames)
        for (uint32_t i = 0; i < width; ++i) PutF(&out, i < frame.size() ? frame[i] : 0.0f);
    return c;
}

AnimClip BlenderCycleClip(const std::string& name, uint16_t frames, uint16_t start, uint8_t e0, uint8_t e1, bool cyclic,
                          float yawPerFrame) {
    AnimClip c;
    c.name = name;
    c.length = frames;
    c.withAttributes = false;
    std::vector<std::vector<float>> rows;
    // The root lies along the figure: its up axis points ahead, turned about y.
    for (uint16_t f = 0; f < frames; ++f) rows.push_back({90.0f, yawPerFrame * f, 0.0f});
    c.children.push_back(SignatureChanRecord(1, {{1}}, rows));
    Bytes samples(frames, 0);
    c.children.push_back(PhaseChanRecord(2, frames, start, uint8_t(cyclic ? 0x0A : 0x08), {e0, e1}, samples));
    return c;
}

AnimClip BlenderVelocityClip(const std::string& name, uint16_t frames, float vx, float vz) {
    AnimClip c;
    c.name = name;
    c.length = frames;
    c.withAttributes = false;
    // Every frame repeats the same pair, so the velocity is constant over the clip.
    std::vector<std::vector<float>> rows(frames, std::vector<float>{vx, vz});
    c.children.push_back(DeltaChanRecord(10, 3, EncodeDeltaData(16, rows), frames, {0, 1}));
    return c;
}

}  // namespace datakit
