/*
 * Turns one sound into a stream segment: a padded header chunk, then one data chunk per stretch of
 * samples. Speech channels are encoded whole and their blocks then paired up by
 * SpeechStreamBlocks; PCM and ADPCM are cut first and encoded block by block. Both ways end in
 * SoundStreamBlock, which joins the channels. ADPCM keeps one history per channel across blocks,
 * so the blocks must be made in order.
 */
#include "tools/datakit/lib/sndstream.h"

#include "tools/datakit/lib/sndadpcm.h"
#include "tools/datakit/lib/sndbank.h"
#include "tools/datakit/lib/sndheader.h"
#include "tools/datakit/lib/speechencode.h"

namespace datakit {

namespace {

void Put(Bytes* b, uint32_t v, bool bigEndian) {
    for (int i = 0; i < 4; ++i) b->push_back(uint8_t(v >> (8 * (bigEndian ? 3 - i : i))));
}

// Speech-codec blocks of whole frames; a block's data starts with a byte the decoder skips.
void SpeechStreamBlocks(const SoundStreamSound& s, size_t length, StreamSegment* seg) {
    // Rounds down to whole frames, at least one: 1024 samples give 2 frames, so blocks of 864.
    const int frames = s.blockSamples / 432 > 0 ? s.blockSamples / 432 : 1;
    std::vector<std::vector<Bytes>> coded;
    for (const std::vector<int16_t>& c : s.channels) coded.push_back(SpeechEncode(c, frames));
    // Takes block b of every channel, so each must have coded into as many blocks as the first
    // channel's length needs. With 2 frames, 2000 samples give counts of 864, 864 and 272.
    for (size_t b = 0, at = 0; at < length; ++b, at += size_t(frames) * 432) {
        const size_t n = length - at < size_t(frames) * 432 ? length - at : size_t(frames) * 432;
        std::vector<Bytes> data;
        for (const std::vector<Bytes>& c : coded) {
            Bytes block(1, 0);
            block.insert(block.end(), c[b].begin(), c[b].end());
            data.push_back(block);
        }
        seg->chunks.push_back({SND_SCDL, SoundStreamBlock(uint32_t(n), data, s.bigEndian)});
    }
}

}  // namespace

// Two channels of 10 and 12 bytes get offsets 0 and 10; with the count that makes 4 + 8 + 22 = 34
// bytes, padded to 36.
Bytes SoundStreamBlock(uint32_t count, const std::vector<Bytes>& channels, bool bigEndian) {
    Bytes b;
    Put(&b, count, bigEndian);
    uint32_t at = 0;
    for (const Bytes& c : channels) {
        Put(&b, at, bigEndian);
        at += uint32_t(c.size());
    }
    for (const Bytes& c : channels) b.insert(b.end(), c.begin(), c.end());
    b.resize((b.size() + 3) & ~size_t(3));  // the next chunk on a word boundary
    return b;
}

StreamSegment SoundStreamSegment(const SoundStreamSound& s) {
    StreamSegment seg{SND_SCEL, {}};
    // The first channel's length stands for all, and the cuts below read every channel that far.
    const size_t length = s.channels.empty() ? 0 : s.channels[0].size();
    SndHeaderWriter h;
    h.Value(130, uint32_t(s.channels.size())).Value(132, uint32_t(s.rate)).Value(133, uint32_t(length));
    h.Value(160, uint32_t(s.codec)).Value(128, uint32_t(s.subtype)).Value(10, s.bigEndian ? 1 : 0);
    Bytes header = h.Finish();
    header.resize((header.size() + 3) & ~size_t(3));  // the next chunk on a word boundary
    seg.chunks.push_back({SND_SCHL, header});
    if (s.codec == 4 || s.codec == 22) {
        SpeechStreamBlocks(s, length, &seg);
        return seg;
    }
    std::vector<AdpcmHistory> history(s.channels.size());
    // blockSamples must be above zero here, or the loop would not advance.
    for (size_t at = 0; at < length; at += size_t(s.blockSamples)) {
        const size_t n = length - at < size_t(s.blockSamples) ? length - at : size_t(s.blockSamples);
        std::vector<Bytes> data;
        for (size_t c = 0; c < s.channels.size(); ++c) {
            const std::vector<int16_t> part(s.channels[c].begin() + long(at), s.channels[c].begin() + long(at + n));
            if (s.codec == 10) {
                Bytes block;
                if (s.subtype < 2) {
                    // The history the block starts from, little-endian.
                    for (float h : {history[c].h1, history[c].h2}) {
                        // Clamped before the narrowing, since a float beyond 16 bits would not
                        // keep its value.
                        const int16_t v = int16_t(h < -32768.0f ? -32768 : h > 32767.0f ? 32767 : int(h));
                        block.push_back(uint8_t(v));
                        block.push_back(uint8_t(uint16_t(v) >> 8));
                    }
                    // Takes the history back from the stored bytes, so the encoder goes on from
                    // the same whole numbers that the block carries, without the fraction the
                    // conversion dropped.
                    history[c].h1 = float(int16_t(block[0] | block[1] << 8));
                    history[c].h2 = float(int16_t(block[2] | block[3] << 8));
                }
                const Bytes coded = s.quick ? AdpcmEncodeQuick(part, &history[c]) : AdpcmEncode(part, &history[c]);
                block.insert(block.end(), coded.begin(), coded.end());
                data.push_back(block);
            } else {
                data.push_back(Pcm16(part));
            }
        }
        seg.chunks.push_back({SND_SCDL, SoundStreamBlock(uint32_t(n), data, s.bigEndian)});
    }
    return seg;
}

}  // namespace datakit
