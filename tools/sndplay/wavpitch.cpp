// Tells which of the given pitches sounds in each second of a 16-bit PCM WAV file:
//   tz2_wavpitch FILE HZ [HZ...]
// prints "second N: HZ" when that pitch's energy, summed over the channels, stands well clear
// of every other pitch given and of silence, and "second N: -" when none does.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Wav {
    uint32_t channels = 0;
    uint32_t rate = 0;
    std::vector<int16_t> samples;  // interleaved
};

uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

std::vector<uint8_t> ReadAll(const char* path) {
    std::vector<uint8_t> bytes;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return bytes;
}

// The format and the data chunk, each checked against what the file holds.
bool ParseWav(const std::vector<uint8_t>& b, Wav* wav, std::string* error) {
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        *error = "not a WAV file";
        return false;
    }
    bool format = false;
    for (uint64_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = Le32(b.data() + at + 4);
        const uint8_t* body = b.data() + at + 8;
        const uint64_t left = b.size() - at - 8;
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0) {
            if (size < 16 || size > left || Le16(body + 14) != 16 || Le16(body + 2) == 0) {
                *error = "the format is not 16-bit PCM";
                return false;
            }
            wav->channels = Le16(body + 2);
            wav->rate = Le32(body + 4);
            format = true;
        } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
            if (!format) break;
            if (size > left) {
                *error = "the data chunk runs past the end of the file";
                return false;
            }
            wav->samples.resize(size / 2);
            std::memcpy(wav->samples.data(), body, wav->samples.size() * 2);
            return wav->rate > 0;
        }
        at += 8 + uint64_t(size) + (size & 1);
    }
    *error = "no format and data chunks";
    return false;
}

// The energy of one channel at hz over frames [from, from + count): a Goertzel filter, scaled
// so that a full-scale sine gives 1.
double Energy(const Wav& wav, uint32_t channel, size_t from, size_t count, double hz) {
    const double w = 2.0 * M_PI * hz / wav.rate;
    const double c = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double x = wav.samples[(from + i) * wav.channels + channel] / 32768.0;
        const double s0 = x + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return 4.0 * power / (double(count) * double(count));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: tz2_wavpitch FILE HZ [HZ...]\n");
        return 2;
    }
    std::vector<double> pitches;
    for (int i = 2; i < argc; ++i) {
        char* end = nullptr;
        const double hz = std::strtod(argv[i], &end);
        if (end == argv[i] || *end || !(hz > 0.0)) {
            std::fprintf(stderr, "tz2_wavpitch: not a pitch: %s\n", argv[i]);
            return 2;
        }
        pitches.push_back(hz);
    }
    Wav wav;
    std::string error;
    const std::vector<uint8_t> bytes = ReadAll(argv[1]);
    if (!ParseWav(bytes, &wav, &error)) {
        std::fprintf(stderr, "tz2_wavpitch: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // A pitch sounds when it is ten times any other given and above -50 dB of full scale.
    const double kClear = 10.0, kFloor = 1e-5;
    const size_t frames = wav.samples.size() / wav.channels;
    for (size_t second = 0; (second + 1) * wav.rate <= frames; ++second) {
        std::vector<double> energy(pitches.size(), 0.0);
        for (size_t p = 0; p < pitches.size(); ++p)
            for (uint32_t ch = 0; ch < wav.channels; ++ch)
                energy[p] += Energy(wav, ch, second * wav.rate, wav.rate, pitches[p]);
        int heard = -1;
        for (size_t p = 0; p < pitches.size(); ++p) {
            bool clear = energy[p] > kFloor;
            for (size_t q = 0; q < pitches.size() && clear; ++q)
                if (q != p && energy[p] < kClear * energy[q]) clear = false;
            if (clear) heard = int(p);
        }
        if (heard < 0)
            std::printf("second %zu: -\n", second);
        else
            std::printf("second %zu: %s\n", second, argv[2 + heard]);
    }
    return 0;
}
