/*
 * Assembles a sound bank image from patches, layers and channel data. Layer records contain
 * absolute offsets of data that comes after all of them, so BankBuild runs Patches twice: once to
 * measure the records, once with the real data start. The two size words are filled in last, when
 * the whole image exists.
 */
#include "tools/datakit/lib/sndbank.h"

namespace datakit {

namespace {

Bytes Layer(const BankLayer& layer, const std::vector<uint32_t>& offsets, bool last) {
    // A copy, so the offset tags do not pile up in the caller's layer and both passes start from
    // the same tags.
    SndHeaderWriter w = layer.tags;
    for (size_t k = 0; k < layer.channels.size() && k < 6; ++k) w.Value(kSndDataTags[k], offsets[k], 4);
    Bytes b = w.Body();
    b.push_back(last ? 0xFF : 0xFE);
    return b;
}

Bytes Patches(const std::vector<BankPatch>& patches, uint32_t dataStart, std::vector<uint32_t>* patchAt) {
    Bytes out;
    uint32_t data = dataStart;
    for (const BankPatch& p : patches) {
        // Absent patches get an entry too, which keeps patchAt in step with the patch numbers.
        patchAt->push_back(uint32_t(out.size()));
        if (p.absent) continue;
        Zeros(&out, 4);
        for (size_t i = 0; i < p.layers.size(); ++i) {
            std::vector<uint32_t> offsets;
            for (const Bytes& c : p.layers[i].channels) {
                // The running offset carries on across layers and patches, in patch, layer and
                // channel order.
                offsets.push_back(data);
                data += uint32_t(c.size());
            }
            Bytes l = Layer(p.layers[i], offsets, i + 1 == p.layers.size());
            out.insert(out.end(), l.begin(), l.end());
        }
    }
    return out;
}

}  // namespace

void BankVolumeSequence(BankLayer* layer, const std::vector<VolumeStep>& steps, int count) {
    Bytes b;
    for (const VolumeStep& s : steps) {
        Put32(&b, uint32_t(s.ticks));
        Put32(&b, uint32_t(s.level));
    }
    layer->tags.Raw(25, b).Value(9, uint32_t(count < 0 ? int(steps.size()) : count));
}

Bytes BankBuild(const std::vector<BankPatch>& patches) {
    const uint32_t table = 20 + 4 * uint32_t(patches.size());
    std::vector<uint32_t> at;
    const uint32_t patchBytes = uint32_t(Patches(patches, 0, &at).size());  // offsets are fixed width
    // Patches appends to the list, so the measuring pass has to be cleared out first.
    at.clear();
    const Bytes body = Patches(patches, table + patchBytes, &at);
    Bytes out = {'B', 'N', 'K', 'l', 0, 0};
    out.push_back(uint8_t(patches.size()));
    out.push_back(uint8_t(patches.size() >> 8));
    const size_t sizeAt = out.size();
    Zeros(&out, 12);
    for (size_t n = 0; n < patches.size(); ++n) {
        const uint32_t entry = 20 + 4 * uint32_t(n);
        // The offset counts from its own table entry. With two patches the table ends at 28, so
        // the first patch, at entry 20, gets 8.
        Put32(&out, patches[n].absent ? 0 : table + at[n] - entry);
    }
    out.insert(out.end(), body.begin(), body.end());
    for (const BankPatch& p : patches)
        for (const BankLayer& l : p.layers)
            for (const Bytes& c : l.channels) out.insert(out.end(), c.begin(), c.end());
    const uint32_t size = uint32_t(out.size());
    // The second word takes the odd byte, so the sum stays exact: 101 splits into 50 and 51.
    const uint32_t first = size / 2;
    for (int i = 0; i < 4; ++i) {
        out[sizeAt + i] = uint8_t(first >> (8 * i));
        out[sizeAt + 4 + i] = uint8_t((size - first) >> (8 * i));
    }
    return out;
}

Bytes Pcm16(const std::vector<int16_t>& samples) {
    Bytes b;
    for (int16_t s : samples) {
        b.push_back(uint8_t(s));
        b.push_back(uint8_t(uint16_t(s) >> 8));
    }
    return b;
}

}  // namespace datakit
