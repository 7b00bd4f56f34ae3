// MAD movies: "MADk"/"MADm"/"MADe" video chunks (a 24-byte frame header, then a bitstream of
// 16-bit little-endian words read most significant bit first) with the movie's sound as
// interleaved sound stream chunks, all in the platform streamer's chunk framing. The pictures
// here are key frames whose blocks carry only their mean (DC) value.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/datakit/lib/io.h"
#include "tools/datakit/lib/sndstream.h"
#include "tools/datakit/lib/stream.h"

namespace datakit {

enum : uint32_t {
    MAD_KEY = 'M' | 'A' << 8 | 'D' << 16 | uint32_t('k') << 24,
    MAD_REF = 'M' | 'A' << 8 | 'D' << 16 | uint32_t('m') << 24,
    MAD_NONREF = 'M' | 'A' << 8 | 'D' << 16 | uint32_t('e') << 24,
};

// Bits written most significant first into 16-bit little-endian words.
class MadBitWriter {
public:
    void Put(uint32_t value, int bits);
    Bytes Finish();  // pads the last word with zeros

private:
    Bytes m_out;
    uint32_t m_word = 0;
    int m_used = 0;
};

struct MadPicture {
    int width = 16, height = 16;  // multiples of 16
    // Per macroblock in raster order, six signed DC values (-128..127: sample - 128): four luma
    // blocks, then U and V.
    std::vector<int8_t> dc;
};

// The payload of one frame chunk (what follows the chunk's 8-byte tag and size).
Bytes MadKeyFrame(const MadPicture& picture, double fps, int8_t qscale = 8);

// Block by block, for frames of every kind. A coded block has its DC (-128..127) and its AC
// terms as (run, level) pairs after the DC (levels -512..511; those without a code of their
// own are escaped); a predicted block (not in key frames) copies the reference block its
// macroblock's motion vector points at, plus twice its brightness (-16..16).
struct MadBlock {
    bool predicted = false;
    int brightness = 0;
    int dc = 0;
    std::vector<std::pair<int, int>> ac;
};
struct MadMacroblock {
    int mvx = 0, mvy = 0;  // -16..16, used when a block is predicted
    MadBlock blocks[6];    // four luma (top-left, top-right, bottom-left, bottom-right), U, V
};
struct MadFrame {
    uint32_t tag = MAD_KEY;
    int width = 16, height = 16;
    int8_t qscale = 8;
    std::vector<MadMacroblock> macroblocks;  // raster order
};
Bytes MadFramePayload(const MadFrame& frame, double fps);
// The whole chunk: tag, size and payload, as the player hands it to the codec.
Bytes MadChunk(const MadFrame& frame, double fps);

struct MadMovie {
    double fps = 30.0;
    std::vector<MadPicture> frames;
    bool hasSound = false;
    SoundStreamSound sound;
};

// The movie as one streamer segment (end id 0): the sound's header and first block come first,
// its remaining blocks spread evenly after the frames, its end chunk last. The built file
// leaves the segment's end chunk out: the player reads to the end of the data.
StreamSegment MadMovieSegment(const MadMovie& movie);
bool MadBuild(const MadMovie& movie, Bytes* out, std::string* error);
// A plain picture of one colour (Y, U, V as samples 0..255).
MadPicture MadFlatPicture(int width, int height, int y, int u, int v);

}  // namespace datakit
