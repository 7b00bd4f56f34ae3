/*
 * Turns pictures or block-level frames into video chunks and joins them with sound into one
 * stream. MadBuild takes its chunk order from MadMovieSegment, which calls MadKeyFrame for each
 * picture; that fills a MadFrame with mean values and hands it to MadFramePayload, where the block
 * data passes through one MadBitWriter. MadChunk wraps the same payload for a caller who needs a
 * single frame with its tag and size.
 */
#include "tools/datakit/lib/mad.h"

#include <algorithm>
#include <cstdlib>

#include "cmn/dosk/madcodes.h"

namespace datakit {

// Bits collect at the low end of m_word until 16 are in, and the word then goes out low byte
// first. Bits of value above the given count are ignored.
void MadBitWriter::Put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
        m_word = (m_word << 1) | ((value >> i) & 1);
        if (++m_used == 16) {
            m_out.push_back(uint8_t(m_word));
            m_out.push_back(uint8_t(m_word >> 8));
            m_word = 0;
            m_used = 0;
        }
    }
}

Bytes MadBitWriter::Finish() {
    if (m_used) Put(0, 16 - m_used);
    // The reader loads two words ahead.
    Zeros(&m_out, 4);
    return m_out;
}

namespace {

// Zero takes the single bit 0; other values take six bits, 10 or 11 and then four bits of value.
// So 1 gives 100000, 16 gives 101111 and -1 gives 111111. Beyond 16 the value runs into the
// prefix: 17 would read as -16.
void SmallCode(MadBitWriter* bits, int v) {
    if (v == 0) return bits->Put(0, 1);
    if (v > 0) return bits->Put(0x20 | uint32_t(v - 1), 6);
    bits->Put(0x30 | uint32_t(v + 16), 6);
}

void Block(MadBitWriter* bits, const MadBlock& b) {
    bits->Put(uint8_t(int8_t(b.dc)), 8);
    for (const auto& [run, level] : b.ac) {
        const DOSK::MAD_ACCODE* code = nullptr;
        for (const DOSK::MAD_ACCODE& c : DOSK::MAD_ACCODES)
            if (c.run == run && c.level == std::abs(level)) code = &c;
        if (code) {
            bits->Put(code->code, code->length);
            bits->Put(level < 0 ? 1 : 0, 1);
        } else {
            bits->Put(DOSK::MAD_ESCAPE, DOSK::MAD_ESCAPEBITS);
            // Ten bits of two's complement level, then six of run: level -3 after a run of 2 gives
            // 0x3FD << 6 | 2 = 0xFF42.
            bits->Put((uint32_t(level) & 0x3FF) << 6 | (uint32_t(run) & 0x3F), 16);
        }
    }
    bits->Put(DOSK::MAD_EOB, DOSK::MAD_EOBBITS);
}

}  // namespace

Bytes MadFramePayload(const MadFrame& frame, double fps) {
    Bytes out;
    Put32(&out, 0);
    Put32(&out, uint32_t(65535.0 * 1000.0 / fps + 0.5));  // frame duration, 16.16 ms
    out.push_back(uint8_t(frame.width));
    out.push_back(uint8_t(frame.width >> 8));
    out.push_back(uint8_t(frame.height));
    out.push_back(uint8_t(frame.height >> 8));
    out.push_back(0);
    out.push_back(uint8_t(frame.qscale));
    Zeros(&out, 2);
    MadBitWriter bits;
    for (const MadMacroblock& mb : frame.macroblocks) {
        if (frame.tag != MAD_KEY) {
            int mask = 0;
            for (int b = 0; b < 6; ++b)
                if (mb.blocks[b].predicted) mask |= 1 << b;
            // Six predicted blocks take the bit 1, none takes 00, and a mixture takes 01 and the
            // six-bit mask with block 0 lowest. The motion vector follows only when some block
            // needs it.
            if (mask == 0x3F) bits.Put(1, 1);
            else if (mask) bits.Put(0x40 | uint32_t(mask), 8);
            else bits.Put(0, 2);
            if (mask) {
                SmallCode(&bits, mb.mvx);
                SmallCode(&bits, mb.mvy);
            }
        }
        for (const MadBlock& b : mb.blocks) {
            if (b.predicted && frame.tag != MAD_KEY) SmallCode(&bits, b.brightness);
            else Block(&bits, b);
        }
    }
    const Bytes b = bits.Finish();
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

Bytes MadChunk(const MadFrame& frame, double fps) {
    Bytes out;
    const Bytes payload = MadFramePayload(frame, fps);
    Put32(&out, frame.tag);
    Put32(&out, uint32_t(payload.size() + 8));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes MadKeyFrame(const MadPicture& picture, double fps, int8_t qscale) {
    MadFrame f;
    f.width = picture.width;
    f.height = picture.height;
    f.qscale = qscale;
    f.macroblocks.resize(size_t(picture.width / 16) * size_t(picture.height / 16));
    // Where the picture's list is too short, the remaining blocks get 0, which is mid-grey.
    for (size_t i = 0; i < f.macroblocks.size() * 6; ++i)
        f.macroblocks[i / 6].blocks[i % 6].dc = i < picture.dc.size() ? picture.dc[i] : 0;
    return MadFramePayload(f, fps);
}

StreamSegment MadMovieSegment(const MadMovie& movie) {
    StreamSegment seg{0, {}};
    std::vector<StreamChunkData> sound;
    if (movie.hasSound) {
        StreamSegment s = SoundStreamSegment(movie.sound);
        sound = s.chunks;
        sound.push_back({SND_SCEL, {}});
    }
    size_t next = 0;
    // The header and the first block lead the pictures.
    for (; next < sound.size() && next < 2; ++next) seg.chunks.push_back(sound[next]);
    const size_t frames = movie.frames.size();
    for (size_t i = 0; i < frames; ++i) {
        seg.chunks.push_back({MAD_KEY, MadKeyFrame(movie.frames[i], movie.fps)});
        // Shares out the chunks after the first two in proportion to the frames done. With 12
        // sound chunks and 5 frames, upto runs 4, 6, 8, 10, 12, so the last frame also releases
        // the end chunk.
        const size_t upto = std::min(sound.size(), 2 + (sound.size() > 2 ? (sound.size() - 2) * (i + 1) / frames : 0));
        for (; next < upto; ++next) seg.chunks.push_back(sound[next]);
    }
    for (; next < sound.size(); ++next) seg.chunks.push_back(sound[next]);
    return seg;
}

bool MadBuild(const MadMovie& movie, Bytes* out, std::string* error) {
    if (!StreamBuild({MadMovieSegment(movie)}, out, nullptr, error)) return false;
    // The player reads to the end of the data: the end chunk would only reach its abort tap.
    if (out->size() >= 8) out->resize(out->size() - 8);
    return true;
}

MadPicture MadFlatPicture(int width, int height, int y, int u, int v) {
    MadPicture p;
    p.width = width;
    p.height = height;
    for (int mb = 0; mb < (width / 16) * (height / 16); ++mb) {
        for (int i = 0; i < 4; ++i) p.dc.push_back(int8_t(y - 128));
        p.dc.push_back(int8_t(u - 128));
        p.dc.push_back(int8_t(v - 128));
    }
    return p;
}

}  // namespace datakit
