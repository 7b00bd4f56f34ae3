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

#include "tools/racedemo/wav.h"

namespace {

using wavfile::ReadWav;
using wavfile::Wav;

struct Report {
    std::string line;
    unsigned tick;
    std::vector<int> events;
    std::vector<std::string> said = {};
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
