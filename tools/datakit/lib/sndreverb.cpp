/*
 * Lays a reverb program out in one pass: eight leading bytes with the version, six unit counts,
 * six connection counts, then each preset's units followed by its connections. No offsets are
 * stored, so a preset's place follows only from the counts and record sizes before it.
 */
#include "tools/datakit/lib/sndreverb.h"

namespace datakit {

namespace {

void PutBe32(Bytes* b, uint32_t v) {
    for (int i = 3; i >= 0; --i) b->push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

Bytes ReverbProgram(const std::array<ReverbPreset, 6>& presets, uint8_t version) {
    static const uint8_t kRecordBytes[10] = {4, 8, 4, 4, 8, 8, 4, 8, 4, 4};
    Bytes out(8, 0);
    out[2] = version;
    for (const ReverbPreset& p : presets) PutBe32(&out, uint32_t(p.units.size()));
    for (const ReverbPreset& p : presets) PutBe32(&out, uint32_t(p.connections.size()));
    for (const ReverbPreset& p : presets) {
        for (const ReverbUnit& u : p.units) {
            out.push_back(u.type);
            out.push_back(u.output);
            // Parameter words after the type and output bytes: a type 1 record of 8 bytes holds (8
            // - 2) / 2 = 3. Types from 10 up count as 4 bytes, one word.
            const size_t words = ((u.type < 10 ? kRecordBytes[u.type] : 4) - 2) / 2;
            for (size_t w = 0; w < words; ++w) {
                const uint16_t v = w < u.words.size() ? u.words[w] : 0;
                out.push_back(uint8_t(v >> 8));
                out.push_back(uint8_t(v));
            }
        }
        for (const ReverbConnection& c : p.connections) {
            PutBe32(&out, c.from);
            PutBe32(&out, c.to);
            out.push_back(c.output);
            out.push_back(c.input);
            // Fills the connection to 4 + 4 + 1 + 1 + 2 = 12 bytes.
            out.push_back(0);
            out.push_back(0);
        }
    }
    return out;
}

}  // namespace datakit
