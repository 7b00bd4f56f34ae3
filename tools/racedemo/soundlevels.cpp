// soundlevels: what a recording of the game (TZ2_SOUND_WAV) sounds like, measured.
//   soundlevels WAV steady FROM TO FROM2 TO2 DB
//     the level of the second span (seconds) must lie within DB decibels of the first's, and so
//     must each of its four bands (below 250 Hz, to 1 kHz, to 4 kHz, above) within 2 x DB;
//   soundlevels WAV music FROM TO SHARE
//     in half-second windows, at least SHARE percent must be heard (above -45 dBFS), and the
//     music must move: the pitch classes' share of the sound changes from window to window in
//     at least half of the heard ones, and the strongest pitch class takes at least four values.
//   soundlevels WAV differs OTHER FROM TO
//     two recordings of one run that differ by one sound: their difference must be heard in the
//     span (a 50 ms window above 0.01 RMS).
// Prints the measures; exit code 1 when the recording fails, 2 when it cannot be read.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "source/utilities/audio/fft/fft.h"
#include "tools/racedemo/wav.h"

namespace {

constexpr unsigned kBlock = 4096;
constexpr double kHeardDb = -45.0;

double Db(double rms) { return rms > 0.0 ? 20.0 * std::log10(rms) : -200.0; }

// The frames of a span, clamped to the recording.
struct Span {
    size_t from, to;
};

Span SpanOf(const wavfile::Wav& w, double from, double to) {
    const size_t n = w.frames.size();
    const size_t a = std::min(n, size_t(std::max(0.0, from) * w.rate));
    const size_t b = std::min(n, size_t(std::max(0.0, to) * w.rate));
    return {a, std::max(a, b)};
}

double Rms(const wavfile::Wav& w, Span s) {
    double e = 0.0;
    for (size_t i = s.from; i < s.to; ++i) e += double(w.frames[i]) * w.frames[i];
    return s.to > s.from ? std::sqrt(e / double(s.to - s.from)) : 0.0;
}

// The power spectrum of the span, averaged over its whole blocks (Hann windowed).
std::vector<double> Spectrum(const wavfile::Wav& w, Span s) {
    std::vector<double> power(kBlock / 2, 0.0);
    std::vector<float> re(kBlock), outRe(kBlock), outIm(kBlock);
    int blocks = 0;
    for (size_t at = s.from; at + kBlock <= s.to; at += kBlock / 2, ++blocks) {
        for (unsigned i = 0; i < kBlock; ++i)
            re[i] = w.frames[at + i] * float(0.5 - 0.5 * std::cos(2.0 * M_PI * i / kBlock));
        fft(kBlock, 0, re.data(), nullptr, outRe.data(), outIm.data());
        for (unsigned k = 0; k < kBlock / 2; ++k) power[k] += double(outRe[k]) * outRe[k] + double(outIm[k]) * outIm[k];
    }
    for (double& p : power) p /= blocks > 0 ? blocks : 1;
    return power;
}

// Four bands' share of the power, in decibels against the whole.
std::vector<double> Bands(const wavfile::Wav& w, const std::vector<double>& power, double rms) {
    const double edges[5] = {0.0, 250.0, 1000.0, 4000.0, 1e9};
    std::vector<double> bands(4, 0.0);
    double total = 0.0;
    for (unsigned k = 1; k < power.size(); ++k) {
        const double hz = double(k) * w.rate / kBlock;
        for (int b = 0; b < 4; ++b)
            if (hz >= edges[b] && hz < edges[b + 1]) bands[size_t(b)] += power[k];
        total += power[k];
    }
    // Each band's level: the span's level times the band's share of the power.
    for (double& b : bands) b = total > 0.0 && b > 0.0 ? Db(rms) + 10.0 * std::log10(b / total) : -200.0;
    return bands;
}

// The twelve pitch classes' shares of the power from 80 Hz to 2 kHz.
std::vector<double> Chroma(const wavfile::Wav& w, const std::vector<double>& power) {
    std::vector<double> c(12, 0.0);
    double total = 0.0;
    for (unsigned k = 1; k < power.size(); ++k) {
        const double hz = double(k) * w.rate / kBlock;
        if (hz < 80.0 || hz > 2000.0) continue;
        const int note = int(std::lround(12.0 * std::log2(hz / 440.0))) + 120;
        c[size_t(note % 12)] += power[k];
        total += power[k];
    }
    for (double& v : c) v = total > 0.0 ? v / total : 0.0;
    return c;
}

int Steady(const wavfile::Wav& w, double a0, double a1, double b0, double b1, double limit) {
    const Span a = SpanOf(w, a0, a1), b = SpanOf(w, b0, b1);
    const double ra = Rms(w, a), rb = Rms(w, b);
    const std::vector<double> ba = Bands(w, Spectrum(w, a), ra), bb = Bands(w, Spectrum(w, b), rb);
    std::printf("level %.1f-%.1f s: %.1f dBFS; %.1f-%.1f s: %.1f dBFS\n", a0, a1, Db(ra), b0, b1, Db(rb));
    bool ok = std::fabs(Db(ra) - Db(rb)) <= limit && ra > 0.0;
    const char* names[4] = {"below 250 Hz", "250 Hz-1 kHz", "1-4 kHz", "above 4 kHz"};
    for (int i = 0; i < 4; ++i) {
        const bool bandOk = std::fabs(ba[size_t(i)] - bb[size_t(i)]) <= 2.0 * limit;
        std::printf("  %-13s %7.1f %7.1f dBFS%s\n", names[i], ba[size_t(i)], bb[size_t(i)], bandOk ? "" : "  <- differs");
        ok = ok && bandOk;
    }
    return ok ? 0 : 1;
}

int Music(const wavfile::Wav& w, double from, double to, double share) {
    const double window = 0.5;
    int windows = 0, heard = 0, moving = 0;
    std::set<int> strongest;
    std::vector<double> last;
    for (double t = from; t + window <= to + 1e-9; t += window) {
        const Span s = SpanOf(w, t, t + window);
        if (s.to - s.from < size_t(window * w.rate) - 1) break;
        ++windows;
        const double level = Db(Rms(w, s));
        if (level < kHeardDb) {
            last.clear();
            continue;
        }
        ++heard;
        const std::vector<double> c = Chroma(w, Spectrum(w, s));
        int top = 0;
        for (int k = 1; k < 12; ++k)
            if (c[size_t(k)] > c[size_t(top)]) top = k;
        strongest.insert(top);
        if (!last.empty()) {
            double change = 0.0;
            for (int k = 0; k < 12; ++k) change += std::fabs(c[size_t(k)] - last[size_t(k)]);
            if (change > 0.1) ++moving;
        }
        last = c;
    }
    const double heardShare = windows ? 100.0 * heard / windows : 0.0;
    const double movingShare = heard > 1 ? 100.0 * moving / (heard - 1) : 0.0;
    std::printf("music %.1f-%.1f s: %d windows, %.1f %% heard, %.1f %% of them moving, %zu strongest pitch classes\n",
                from, to, windows, heardShare, movingShare, strongest.size());
    return heardShare >= share && movingShare >= 50.0 && strongest.size() >= 4 ? 0 : 1;
}

int Differs(const wavfile::Wav& a, const wavfile::Wav& b, double from, double to) {
    if (a.rate != b.rate) return 2;
    const Span s = SpanOf(a, from, to);
    const size_t window = size_t(a.rate / 20), end = std::min(s.to, b.frames.size());
    double loudest = 0.0, at = from;
    for (size_t w = s.from; w + window <= end; w += window / 2) {
        double e = 0.0;
        for (size_t i = w; i < w + window; ++i) {
            const double d = double(a.frames[i]) - double(b.frames[i]);
            e += d * d;
        }
        const double rms = std::sqrt(e / double(window));
        if (rms > loudest) loudest = rms, at = double(w) / a.rate;
    }
    std::printf("difference %.1f-%.1f s: loudest %.4f RMS at %.2f s\n", from, to, loudest, at);
    return loudest > 0.01 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    wavfile::Wav w;
    if (argc < 3 || !wavfile::ReadWav(argv[1], &w) || w.rate <= 0) {
        std::fprintf(stderr, "soundlevels: cannot read %s\n", argc > 1 ? argv[1] : "(no file)");
        return 2;
    }
    const std::string what = argv[2];
    if (what == "steady" && argc == 8)
        return Steady(w, std::atof(argv[3]), std::atof(argv[4]), std::atof(argv[5]), std::atof(argv[6]), std::atof(argv[7]));
    if (what == "music" && argc == 6) return Music(w, std::atof(argv[3]), std::atof(argv[4]), std::atof(argv[5]));
    if (what == "differs" && argc == 6) {
        wavfile::Wav other;
        if (!wavfile::ReadWav(argv[3], &other)) {
            std::fprintf(stderr, "soundlevels: cannot read %s\n", argv[3]);
            return 2;
        }
        return Differs(w, other, std::atof(argv[4]), std::atof(argv[5]));
    }
    std::fprintf(stderr, "usage: soundlevels WAV steady FROM TO FROM2 TO2 DB | music FROM TO SHARE | differs OTHER FROM TO\n");
    return 2;
}
