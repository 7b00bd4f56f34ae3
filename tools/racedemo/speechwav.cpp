// speechwav SPOKEN.wav SILENT.wav LOG: two recordings of one race, one on the spoken speech set
// and one on its silent twin, differ by the speech alone. For every police-radio report in the
// race's log ("Speech::PoliceRadio: kind K from unit U at sound tick T") that posts events
// ("Speech: event N") the log must name what was said before the next report ("Speech: says NAME
// at sound tick T"), and the difference must carry speech energy within a second of the report. Prints one line per report; exit code 1 when
// any report is unspoken or silent, 2 when a file cannot be read.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Wav {
    int rate = 0, channels = 0, bits = 0;
    bool floats = false;
    std::vector<float> frames;  // the channels summed
};

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

bool ReadWav(const char* path, Wav* w) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0) return false;
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = U32(b, at + 4);
        if (std::memcmp(&b[at], "fmt ", 4) == 0 && size >= 16) {
            const int tag = b[at + 8] | b[at + 9] << 8;
            w->channels = b[at + 10] | b[at + 11] << 8;
            w->rate = int(U32(b, at + 12));
            w->bits = b[at + 22] | b[at + 23] << 8;
            // The extensible form names its sample kind in its sub-format's first word.
            const int kind = tag == 0xFFFE && size >= 40 ? (b[at + 32] | b[at + 33] << 8) : tag;
            w->floats = kind == 3;
        } else if (std::memcmp(&b[at], "data", 4) == 0 && w->channels > 0) {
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
                        v = float(int16_t(p[0] | p[1] << 8)) / 32768.0f;
                    }
                    w->frames[i] += v;
                }
            return true;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

struct Report {
    std::string line;
    unsigned tick;
    std::vector<int> events;
    std::vector<std::string> said;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: speechwav SPOKEN.wav SILENT.wav LOG\n");
        return 2;
    }
    Wav spoken, silent;
    if (!ReadWav(argv[1], &spoken) || !ReadWav(argv[2], &silent) || spoken.rate != silent.rate || spoken.rate <= 0) {
        std::fprintf(stderr, "speechwav: cannot read the two recordings alike\n");
        return 2;
    }
    std::ifstream log(argv[3]);
    std::vector<Report> reports;
    for (std::string line; std::getline(log, line);) {
        const char* radio = std::strstr(line.c_str(), "Speech::PoliceRadio: kind ");
        const char* says = std::strstr(line.c_str(), "Speech: says ");
        unsigned tick = 0;
        if (radio && std::sscanf(std::strstr(radio, "at sound tick ") ? std::strstr(radio, "at sound tick ") : "",
                                 "at sound tick %u", &tick) == 1)
            reports.push_back({radio, tick, {}});
        char name[64];
        if (says && !reports.empty() && std::sscanf(says, "Speech: says %63s", name) == 1) reports.back().said.push_back(name);
        const char* event = std::strstr(line.c_str(), "Speech: event ");
        int id = 0;
        if (event && !reports.empty() && std::sscanf(event, "Speech: event %d", &id) == 1) reports.back().events.push_back(id);
    }
    if (reports.empty()) {
        std::printf("speechwav: no police-radio report in the log\n");
        return 1;
    }
    const size_t n = std::min(spoken.frames.size(), silent.frames.size());
    const size_t window = size_t(spoken.rate / 20);  // 50 ms
    int failures = 0;
    for (const Report& r : reports) {
        // Some reports say nothing by their rules (a slow suspect's pace): no event, nothing heard.
        if (r.events.empty() && r.said.empty()) {
            std::printf("ok   %s: posts nothing\n", r.line.c_str());
            continue;
        }
        // The report's second, from its tick on the sound output's clock.
        const size_t from = size_t(uint64_t(r.tick) * uint64_t(spoken.rate) / 100), to = from + size_t(spoken.rate);
        double loudest = 0.0;
        for (size_t w = from; w + window <= to && w + window <= n; w += window / 2) {
            double energy = 0.0;
            for (size_t i = w; i < w + window; ++i) {
                const double d = double(spoken.frames[i]) - double(silent.frames[i]);
                energy += d * d;
            }
            loudest = std::fmax(loudest, std::sqrt(energy / double(window)));
        }
        std::string said;
        for (const std::string& s : r.said) said += (said.empty() ? "" : " ") + s;
        const bool ok = loudest > 0.01 && !r.said.empty();
        failures += ok ? 0 : 1;
        std::printf("%s %s: says [%s], speech level %.4f\n", ok ? "ok  " : "FAIL", r.line.c_str(), said.c_str(), loudest);
    }
    return failures ? 1 : 0;
}
