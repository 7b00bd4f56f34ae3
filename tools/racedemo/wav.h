// The recordings the game's null sound sink writes (TZ2_SOUND_WAV), read for the sound checks:
// PCM16 or float samples, the channels summed into one track.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace wavfile {

// Reads a whole RIFF file into memory and walks its chunks to get one float per frame. The fmt
// chunk sets rate, channel count and sample format, and the data chunk is decoded with them, so a
// data chunk met before fmt is passed over. Decoding ends the walk, while a false return can leave
// the header fields already filled in.
struct Wav {
    int rate = 0, channels = 0, bits = 0;
    bool floats = false;
    // A sum, not an average: two channels at full scale give 2.0.
    std::vector<float> frames;  // the channels summed
};

inline uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

inline bool ReadWav(const char* path, Wav* w) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0) return false;
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = U32(b, at + 4);
        if (std::memcmp(&b[at], "fmt ", 4) == 0 && size >= 16 && at + 8 + size <= b.size()) {
            const int tag = b[at + 8] | b[at + 9] << 8;
            w->channels = b[at + 10] | b[at + 11] << 8;
            w->rate = int(U32(b, at + 12));
            w->bits = b[at + 22] | b[at + 23] << 8;
            // The extensible form names its sample kind in its sub-format's first word.
            const int kind = tag == 0xFFFE && size >= 40 ? (b[at + 32] | b[at + 33] << 8) : tag;
            w->floats = kind == 3;
        } else if (std::memcmp(&b[at], "data", 4) == 0 && w->channels > 0) {
            if (w->bits != 16 && w->bits != 32) return false;
            // Cutting the size to the bytes present lets a recording with an overlong data size
            // still load. A partial last frame is dropped: 10 bytes of 16-bit stereo give n = 2.
            const size_t bytes = w->bits / 8, n = std::min<size_t>(size, b.size() - at - 8) / (bytes * w->channels);
            w->frames.assign(n, 0.0f);
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < w->channels; ++c) {
                    const uint8_t* p = &b[at + 8 + (i * w->channels + size_t(c)) * bytes];
                    float v = 0.0f;
                    if (w->floats && bytes == 4) {
                        uint32_t u = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
                        std::memcpy(&v, &u, 4);
                    } else if (bytes == 2) {
                        // The int16_t cast restores the sign: bytes 00 80 form 0x8000, so -32768,
                        // so -1.0.
                        v = float(int16_t(p[0] | p[1] << 8)) / 32768.0f;
                    }
                    w->frames[i] += v;
                }
            return true;
        }
        // Chunks are padded to even length: a 5-byte body advances 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return false;
}

}  // namespace wavfile
