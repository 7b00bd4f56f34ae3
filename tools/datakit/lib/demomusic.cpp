/*
 * Synthesises three tunes from scores held as text and writes them as stereo stream files with an
 * ini listing their titles. Render parses a score into chords and notes laid out by bar, then
 * mixes pad, bass, arpeggio, drums and melody into floating-point buffers through Synth and scales
 * the result to 16 bits. DemoTuneFile encodes one rendered tune, and WriteDemoMusic runs one such
 * job per thread. The order of kScores ties everything together: it sets the tune index, the order
 * of the titles and the number in each track's file name.
 */
#include "tools/datakit/lib/demomusic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "tools/datakit/lib/engineaudio.h"
#include "tools/datakit/lib/inifile.h"
#include "tools/datakit/lib/sndstream.h"

namespace datakit {

namespace {

constexpr int kRate = 22050;
// Oscillators keep their phase in 32 bits, a full cycle being 2^32. The top 12 bits pick one of
// 4096 table entries and the low 20 give the fraction between two entries.
constexpr int kTableBits = 12;
constexpr int kTableSize = 1 << kTableBits;

// ---- the score -----------------------------------------------------------------------------
// A part is a run of bars: one chord a bar, and a melody in sixteenths ("E5:4" a quarter of E5,
// "r:2" an eighth's rest, "|" between bars), or none. A bass or drum pattern is one bar of
// sixteenths: "R" the chord's root, "O" its octave, "F" its fifth, "x" a hit, "o" an open hat.
struct Part {
    // The number of chord symbols sets the part's length in bars. The melody is placed by its own
    // bar lines, so it must cover the same number of bars or it runs into the next part.
    const char* chords;
    const char* melody;
    // The tune's very last bar overrides these: it plays the pad regardless, and neither drums nor
    // arpeggio.
    bool drums, pad, arpeggio;
};

// The four pattern strings are indexed from 0 to 15 with no length check, so each needs 16
// characters.
struct Score {
    const char* title;
    int bpm;
    int leadWave;  // 0 bright, 1 hollow
    const char* bass;
    const char* kick;
    const char* snare;
    const char* hat;
    std::vector<Part> parts;
};

// A minor at 120 beats a minute: a coast road in the afternoon.
const char* const kCoastA =
    "E5:4 A5:4 G5:2 E5:2 C5:4 | D5:2 C5:2 A4:4 C5:4 r:4 | E5:4 G5:4 E5:2 D5:2 C5:4 | D5:6 B4:2 G4:8 |"
    "E5:4 A5:4 B5:2 C6:2 B5:4 | A5:4 F5:4 E5:2 D5:2 C5:4 | E5:2 D5:2 C5:2 D5:2 E5:4 G5:4 | D5:12 r:4";
const char* const kCoastB =
    "C6:4 A5:4 F5:4 A5:4 | B5:4 G5:4 D5:4 G5:4 | B5:6 A5:2 G5:4 E5:4 | A5:8 E5:4 C5:4 |"
    "D5:4 F5:4 A5:6 G5:2 | F5:4 D5:4 B4:4 D5:4 | E5:4 G5:4 C6:6 B5:2 | G#5:8 E5:4 B4:4";
const char* const kCoastEnd = "E5:4 A5:4 G5:2 E5:2 C5:4 | D5:2 C5:2 A4:4 C5:4 r:4 | E5:4 D5:4 C5:4 B4:4 | A4:16";

// D major at 100: a night drive.
const char* const kNightA =
    "F#5:6 E5:2 D5:4 A4:4 | B4:4 D5:4 F#5:4 E5:4 | D5:6 B4:2 G4:4 B4:4 | A4:4 C#5:4 E5:8 |"
    "F#5:4 A5:4 F#5:2 E5:2 D5:4 | D5:4 B4:4 D5:2 E5:2 F#5:4 | G5:4 F#5:2 E5:2 D5:4 B4:4 | E5:6 C#5:2 A4:8";
const char* const kNightB =
    "B5:4 A5:4 G5:4 D5:4 | C#6:4 B5:4 A5:4 E5:4 | A5:6 F#5:2 C#5:8 | D5:4 F#5:4 B5:8 |"
    "G5:4 E5:4 B4:4 E5:4 | C#5:4 E5:4 A5:4 G5:4 | F#5:8 D5:4 A4:4 | G5:4 E5:4 C#5:4 A4:4";
const char* const kNightEnd = "F#5:6 E5:2 D5:4 A4:4 | D5:16";

// E minor at 132: the chase.
const char* const kChaseA =
    "E5:2 G5:2 B5:4 A5:2 G5:2 F#5:2 G5:2 | E5:4 C5:4 G5:4 E5:4 | F#5:2 A5:2 D6:4 C6:2 B5:2 A5:4 | B5:8 D#5:4 F#5:4 |"
    "G5:2 F#5:2 E5:4 B5:4 E6:4 | D6:2 C6:2 B5:4 G5:4 E5:4 | F#5:4 A5:4 D5:4 F#5:4 | D#5:8 B4:8";
const char* const kChaseB =
    "G5:8 E5:4 G5:4 | A5:8 F#5:4 A5:4 | B5:4 G5:4 E5:4 G5:4 | B5:12 r:4 |"
    "C6:4 B5:4 G5:4 E5:4 | D6:4 A5:4 F#5:4 D5:4 | D#6:8 B5:4 F#5:4 | A5:4 F#5:4 D#5:4 B4:4";
const char* const kChaseEnd = "E5:2 G5:2 B5:4 A5:2 G5:2 F#5:2 G5:2 | E5:16";

// Bars times bar length gives the running time: the first tune has 4 + 8 + 8 + 8 + 8 + 4 = 40 bars
// of 2 s, so 80 s plus the 2 s Render adds for the ending.
const Score kScores[3] = {
    {"Coastline Run", 120, 0, "R.O.R.O.R.O.F.O.", "x...x...x...x...", "....x.......x...", "x.x.x.x.x.x.x.xo",
     {{"Am F C G", nullptr, true, true, false},
      {"Am F C G Am F C G", kCoastA, true, true, false},
      {"F G Em Am Dm G C E7", kCoastB, true, true, true},
      {"Am F C G Am F C G", kCoastA, true, false, true},
      {"Am F C G Am F C G", kCoastA, true, true, true},
      {"Am F E7 Am", kCoastEnd, false, true, false}}},
    {"Night Drive", 100, 1, "R...R.F.R...F.O.", "x......x..x.....", "....x.......x...", "x.x.x.x.x.x.x.x.",
     {{"D Bm G A", nullptr, true, true, false},
      {"D Bm G A D Bm G A", kNightA, true, true, false},
      {"G A F#m Bm Em A D A7", kNightB, true, true, true},
      {"D Bm G A D Bm G A", kNightA, true, false, true},
      {"D A", kNightEnd, false, true, false}}},
    {"Pursuit", 132, 0, "R.R.O.R.R.R.O.F.", "x..x..x...x..x..", "....x.......x...", "xxxxxxxxxxxxxxxx",
     {{"Em C D B7", nullptr, true, true, false},
      {"Em C D B7 Em C D B7", kChaseA, true, true, false},
      {"C D Em Em C D B7 B7", kChaseB, true, true, true},
      {"Em C D B7 Em C D B7", kChaseA, true, false, true},
      {"C D Em Em C D B7 B7", kChaseB, true, true, true},
      {"Em C D B7 Em C D B7", kChaseA, true, true, false},
      {"Em Em", kChaseEnd, false, true, false}}},
};

std::vector<std::string> Words(const char* text) {
    std::vector<std::string> out;
    std::string word;
    // The loop has no end condition because the terminating zero must also go through the
    // separator branch, which stores the last word before breaking out.
    for (const char* p = text;; ++p) {
        if (*p == ' ' || *p == '|' || *p == 0) {
            if (!word.empty()) out.push_back(word);
            word.clear();
            // A bar line is a word of its own, spaced or not ("G4:8 |" "E5:4" join as "|E5:4").
            if (*p == '|') out.push_back("|");
            if (!*p) break;
        } else {
            word += *p;
        }
    }
    return out;
}

// Pitch classes count semitones from C = 0, and *length tells the caller how many characters the
// name took. A flat adds 11, one less modulo 12, so the value never goes negative: "Bb" gives (11
// + 11) % 12 = 10. The name must start with a capital A to G, as the letter indexes the table
// directly.
int PitchClass(const char* name, int* length) {
    static const int kNatural[7] = {9, 11, 0, 2, 4, 5, 7};  // A..G
    int pc = kNatural[name[0] - 'A'];
    *length = 1;
    if (name[1] == '#') pc += 1, *length = 2;
    if (name[1] == 'b') pc += 11, *length = 2;
    return pc % 12;
}

struct Chord {
    int root;
    std::vector<int> tones;  // pitch classes above the root
};

// What follows the root name selects the chord's kind, and an unrecognised suffix falls back to a
// major triad. "F#m" gives root 6 and the tones 0, 3, 7.
Chord ParseChord(const std::string& symbol) {
    int n = 0;
    Chord c{PitchClass(symbol.c_str(), &n), {}};
    const std::string kind = symbol.substr(size_t(n));
    if (kind == "m") c.tones = {0, 3, 7};
    else if (kind == "7") c.tones = {0, 4, 7, 10};
    else if (kind == "m7") c.tones = {0, 3, 7, 10};
    else c.tones = {0, 4, 7};
    return c;
}

struct Note {
    // Counted from the start of the tune, not of the part.
    int bar;
    int step;    // sixteenth within the bar
    int length;  // in sixteenths
    int midi;    // -1 rest
};

// Each note starts where the previous one's length ended, and a bar line resets the step to 0
// whether or not 16 sixteenths were filled. Rests are kept as notes with midi -1, since their
// length has to move the step too. Each word other than "|" needs a colon and a length.
std::vector<Note> ParseMelody(const char* text, int firstBar) {
    std::vector<Note> notes;
    int bar = firstBar, step = 0;
    for (const std::string& w : Words(text)) {
        if (w == "|") {
            bar += 1, step = 0;
            continue;
        }
        const size_t colon = w.find(':');
        const int length = std::atoi(w.c_str() + colon + 1);
        int midi = -1;
        if (w[0] != 'r') {
            int n = 0;
            const int pc = PitchClass(w.c_str(), &n);
            // The octave is a single digit. "A4" gives 12 * (4 + 1) + 9 = 69, the note MidiHz maps
            // to 440 Hz.
            midi = 12 * (w[size_t(n)] - '0' + 1) + pc;
        }
        notes.push_back({bar, step, length, midi});
        step += length;
    }
    return notes;
}

// ---- the synthesiser -------------------------------------------------------------------------

struct Table {
    // The extra entry repeats the first, so interpolation from index 4095 can read index + 1
    // without wrapping.
    float v[kTableSize + 1];
};

// Sums sines at whole multiples of the base frequency, harmonics[0] being the strength of the
// fundamental, and scales the peak to 1 so that Tone's amplitude means the same for each wave. At
// least one harmonic must be nonzero, because the sum is divided by its peak.
Table MakeTable(const std::vector<float>& harmonics) {
    Table t{};
    float peak = 0.0f;
    for (int i = 0; i < kTableSize; ++i) {
        double s = 0.0;
        for (size_t h = 0; h < harmonics.size(); ++h) s += harmonics[h] * std::sin(2.0 * M_PI * double(h + 1) * i / kTableSize);
        t.v[i] = float(s);
        peak = std::max(peak, std::fabs(t.v[i]));
    }
    for (int i = 0; i < kTableSize; ++i) t.v[i] /= peak;
    t.v[kTableSize] = t.v[0];
    return t;
}

float MidiHz(int midi) { return float(440.0 * std::pow(2.0, (midi - 69) / 12.0)); }

struct Envelope {
    // Attack and decay are the times of straight ramps, but release is a time constant: the level
    // falls to about 37 % in each such span.
    float attack, decay, sustain, release;  // seconds, seconds, level, seconds
};

// A stereo mix buffer that its instruments add into, so notes may overlap freely and whatever runs
// past the end is dropped. The drums share one noise state, so adding, removing or reordering hits
// changes the noise of later ones. The state starts from a fixed seed, which makes a tune's noise
// repeatable.
struct Synth {
    std::vector<float> left, right;
    uint32_t noise = 0x2468ACE1u;
    Table sine = MakeTable({1.0f});

    explicit Synth(size_t frames) : left(frames, 0.0f), right(frames, 0.0f) {}

    float Noise() {
        noise = noise * 1664525u + 1013904223u;
        // The shift keeps the sign and leaves 24 bits, which the division by 2^23 brings into the
        // range -1 to just under 1.
        return float(int32_t(noise) >> 8) / 8388608.0f;
    }

    // A note of a wave table: an envelope over `seconds` and its release after, panned
    // 0 (left) .. 1 (right), with a slow vibrato for held notes when `vibrato` is set.
    void Tone(const Table& wave, double start, double seconds, float hz, float amp, float pan, const Envelope& env,
              float vibrato = 0.0f) {
        const size_t at = size_t(start * kRate);
        const size_t held = size_t(seconds * kRate);
        const size_t total = held + size_t(env.release * 4.0f * kRate);  // to 2 % of the level
        // Square roots keep the power constant across the pan, as gl^2 + gr^2 = amp^2. A centred
        // note gets 0.707 of amp on each side.
        const float gl = amp * std::sqrt(1.0f - pan), gr = amp * std::sqrt(pan);
        // The phase step per sample, as a share of 2^32. At 440 Hz it is about 85.7 million, so a
        // cycle takes some 50 samples.
        const uint32_t inc = uint32_t(double(hz) / kRate * 4294967296.0);
        const uint32_t vibInc = uint32_t(5.5 / kRate * 4294967296.0);
        // A zero attack or decay gets a full step of 1, which completes the stage in a single
        // sample.
        const float attackStep = env.attack > 0 ? 1.0f / (env.attack * kRate) : 1.0f;
        const float decayStep = env.decay > 0 ? (1.0f - env.sustain) / (env.decay * kRate) : 1.0f;
        const float releaseFactor = std::exp(-1.0f / (env.release * kRate));
        const size_t vibStart = size_t(0.18 * kRate);
        uint32_t phase = 0, vib = 0;
        float level = 0.0f;
        int stage = 0;  // attack, decay, sustain
        for (size_t i = 0; i < total && at + i < left.size(); ++i) {
            if (i < held) {
                if (stage == 0) {
                    level += attackStep;
                    if (level >= 1.0f) level = 1.0f, stage = 1;
                } else if (stage == 1) {
                    level -= decayStep;
                    if (level <= env.sustain) level = env.sustain, stage = 2;
                }
            } else {
                // The release starts from whatever level the note has reached, so a note shorter
                // than its attack fades without a jump.
                level *= releaseFactor;
            }
            uint32_t step = inc;
            if (vibrato > 0.0f && i > vibStart) {
                vib += vibInc;
                // The vibrato swings the phase step itself by that fraction at 5.5 Hz, starting
                // after 0.18 s. A value of 0.006 is about 10 cents either way.
                step = uint32_t(float(inc) * (1.0f + vibrato * sine.v[vib >> (32 - kTableBits)]));
            }
            // Unsigned overflow wraps the phase at the end of each cycle, so no range check is
            // needed.
            phase += step;
            const uint32_t index = phase >> (32 - kTableBits);
            const float frac = float(phase & ((1u << (32 - kTableBits)) - 1)) / float(1u << (32 - kTableBits));
            const float s = (wave.v[index] + (wave.v[index + 1] - wave.v[index]) * frac) * level;
            left[at + i] += s * gl;
            right[at + i] += s * gr;
        }
    }

    float Sine(uint32_t phase) const { return sine.v[phase >> (32 - kTableBits)]; }

    // A falling sine with a click of noise on top.
    void Kick(double start, float amp) {
        const size_t at = size_t(start * kRate), n = size_t(0.35 * kRate);
        const float sweepFactor = std::exp(-32.0f / kRate), decayFactor = std::exp(-8.0f / kRate);
        float sweep = 120.0f, level = amp;
        uint32_t phase = 0;
        for (size_t i = 0; i < n && at + i < left.size(); ++i) {
            // The pitch starts at 46 + 120 = 166 Hz and drops towards 46 Hz, the sweep shrinking
            // to 37 % every 1/32 s.
            phase += uint32_t((46.0f + sweep) / kRate * 4294967296.0f);
            sweep *= sweepFactor;
            float s = Sine(phase) * level;
            level *= decayFactor;
            // The click fades out linearly over the first 60 samples, just under 3 ms.
            if (i < 60) s += Noise() * 0.15f * amp * float(60 - i) / 60.0f;
            left[at + i] += s;
            right[at + i] += s;
        }
    }

    // Bright noise over a short low tone.
    void Snare(double start, float amp) {
        const size_t at = size_t(start * kRate), n = size_t(0.25 * kRate);
        const float noiseFactor = std::exp(-20.0f / kRate), toneFactor = std::exp(-28.0f / kRate);
        const uint32_t inc = uint32_t(185.0 / kRate * 4294967296.0);
        float last = 0.0f, noiseLevel = 0.6f * amp, toneLevel = 0.5f * amp;
        uint32_t phase = 0;
        for (size_t i = 0; i < n && at + i < left.size(); ++i) {
            const float w = Noise();
            // Subtracting half the previous noise sample weakens the low end, leaving that range
            // to the sine.
            const float s = (w - 0.5f * last) * noiseLevel + Sine(phase) * toneLevel;
            last = w;
            phase += inc;
            noiseLevel *= noiseFactor;
            toneLevel *= toneFactor;
            left[at + i] += s * 0.95f;
            right[at + i] += s;
        }
    }

    // A hat (or with a long `decay` a cymbal): noise with its low end taken off.
    void Hat(double start, float amp, float decay, float pan) {
        // Six time constants, by which point the level is down to about 0.25 %.
        const size_t at = size_t(start * kRate), n = size_t(decay * 6.0f * kRate);
        const float factor = std::exp(-1.0f / (decay * kRate));
        float level = amp, last = 0.0f;
        const float gl = std::sqrt(1.0f - pan), gr = std::sqrt(pan);
        for (size_t i = 0; i < n && at + i < left.size(); ++i) {
            const float w = Noise();
            const float s = (w - last) * 0.5f * level;
            last = w;
            level *= factor;
            left[at + i] += s * gl;
            right[at + i] += s * gr;
        }
    }
};

// The cast truncates towards zero, so half is added away from zero first: -1.6 becomes -2.1 and
// then -2. The value must already fit 16 bits, which Render's gain ensures.
int16_t Round16(float v) { return int16_t(v < 0.0f ? v - 0.5f : v + 0.5f); }

struct Rendered {
    std::vector<int16_t> left, right;
    double seconds;
};

Rendered Render(const Score& score) {
    // At 120 beats a minute a sixteenth lasts 0.125 s and a bar 2 s.
    const double sixteenth = 60.0 / score.bpm / 4.0, barSeconds = sixteenth * 16;
    std::vector<Chord> chords;
    std::vector<const Part*> partOfBar;
    std::vector<Note> melody;
    std::vector<bool> lastOfPart;
    for (const Part& p : score.parts) {
        const std::vector<std::string> bars = Words(p.chords);
        if (p.melody) {
            // This has to run before the part's chords are appended, while chords.size() is still
            // the index of its first bar.
            const std::vector<Note> notes = ParseMelody(p.melody, int(chords.size()));
            melody.insert(melody.end(), notes.begin(), notes.end());
        }
        for (size_t b = 0; b < bars.size(); ++b) {
            chords.push_back(ParseChord(bars[b]));
            // The pointer refers into score.parts, which stays unchanged while Render runs.
            partOfBar.push_back(&p);
            lastOfPart.push_back(b + 1 == bars.size());
        }
    }
    const double seconds = double(chords.size()) * barSeconds + 2.0;  // the last chord rings out
    Synth synth(size_t(seconds * kRate));
    const Table lead = score.leadWave == 0 ? MakeTable({1.0f, 0.5f, 0.33f, 0.2f, 0.14f, 0.09f, 0.06f})
                                           : MakeTable({1.0f, 0.05f, 0.4f, 0.03f, 0.2f, 0.0f, 0.1f});
    const Table pad = MakeTable({1.0f, 0.3f, 0.12f, 0.06f});
    const Table bass = MakeTable({1.0f, 0.7f, 0.4f, 0.25f, 0.12f, 0.06f});
    const Table bell = MakeTable({1.0f, 0.0f, 0.35f, 0.0f, 0.15f});
    const Envelope leadEnv{0.012f, 0.15f, 0.7f, 0.09f}, padEnv{0.12f, 0.3f, 0.8f, 0.35f};
    const Envelope bassEnv{0.006f, 0.25f, 0.55f, 0.05f}, bellEnv{0.004f, 0.18f, 0.0f, 0.12f};
    const size_t bars = chords.size();
    for (size_t b = 0; b < bars; ++b) {
        const Chord& c = chords[b];
        const Part& part = *partOfBar[b];
        const double t0 = double(b) * barSeconds;
        const bool last = b + 1 == bars;
        // The pad: the chord closely voiced between G3 and F#4, held the bar.
        std::vector<int> voiced;
        // Moves each tone to its one place in the twelve semitones from 55 to 66, whatever the
        // root, so successive chords stay close together. A minor has the pitch classes 9, 0 and
        // 4, which become 57, 60 and 64.
        for (int tone : c.tones) voiced.push_back(55 + ((c.root + tone) % 12 - 7 + 12) % 12);
        std::sort(voiced.begin(), voiced.end());
        if (part.pad || last)
            for (size_t v = 0; v < voiced.size(); ++v)
                synth.Tone(pad, t0, barSeconds * (last ? 1.5 : 1.0), MidiHz(voiced[v]), 0.07f,
                           0.25f + 0.5f * float(v) / float(voiced.size()), padEnv);
        // The bass: the pattern over the root between C2 and B2.
        const int root = 36 + c.root;
        for (int s = 0; s < 16; ++s) {
            const char k = score.bass[s];
            if (k == '.') continue;
            // A bass note lasts until the next mark or the end of the bar: the first "R" of
            // "R...R.F." gets 4 sixteenths.
            int length = 1;
            while (s + length < 16 && score.bass[s + length] == '.') ++length;
            const int midi = root + (k == 'O' ? 12 : k == 'F' ? 7 : 0);
            // Sounding for 0.9 of its slot lets a note begin its release before the next one
            // starts.
            synth.Tone(bass, t0 + s * sixteenth, (last ? 16 - s : length) * sixteenth * 0.9, MidiHz(midi), 0.3f, 0.5f,
                       bassEnv);
            // The last bar holds a single bass note through to its end instead of playing the
            // pattern.
            if (last) break;
        }
        // The arpeggio: the chord's tones climbing and falling in sixteenths an octave up.
        if (part.arpeggio && !last) {
            std::vector<int> up = voiced;
            for (int& m : up) m += 12;
            // The lowest tone is repeated an octave up, giving a triad the four entries that
            // `order` needs: A minor becomes 69, 72, 76, 81. A seventh chord has five, and its top
            // one is not reached.
            up.push_back(up[0] + 12);
            const int order[8] = {0, 1, 2, 3, 2, 1, 2, 1};
            for (int s = 0; s < 16; ++s)
                synth.Tone(bell, t0 + s * sixteenth, sixteenth * 0.8,
                           MidiHz(up[size_t(order[s % 8]) % up.size()]), s % 4 == 0 ? 0.08f : 0.055f, 0.7f, bellEnv);
        }
        // The drums, with a fill on the snare at the end of each part and a cymbal at its start.
        if (part.drums && !last) {
            const bool fill = lastOfPart[b];
            for (int s = 0; s < 16; ++s) {
                if (score.kick[s] == 'x') synth.Kick(t0 + s * sixteenth, 0.42f);
                // In a part's last bar the fill replaces the snare pattern on the final four
                // sixteenths, rising from 0.18 to 0.30.
                if (fill && s >= 12) {
                    synth.Snare(t0 + s * sixteenth, 0.18f + 0.04f * float(s - 12));
                } else if (score.snare[s] == 'x') {
                    synth.Snare(t0 + s * sixteenth, 0.3f);
                }
                const char h = score.hat[s];
                // The third sixteenth of each beat is the louder one, which accents the offbeat.
                if (h == 'x') synth.Hat(t0 + s * sixteenth, s % 4 == 2 ? 0.22f : 0.14f, 0.025f, 0.35f);
                if (h == 'o') synth.Hat(t0 + s * sixteenth, 0.16f, 0.12f, 0.35f);
            }
            // Testing b == 0 first keeps lastOfPart[b - 1] from being read before the start. The
            // long decay turns the same noise into a cymbal.
            if (b == 0 || lastOfPart[b - 1]) synth.Hat(t0, 0.2f, 0.5f, 0.6f);
        }
    }
    // The melody, with an echo a dotted eighth behind it, from the other side.
    Synth voice(synth.left.size());
    for (const Note& n : melody) {
        if (n.midi < 0) continue;
        const double start = double(n.bar) * barSeconds + n.step * sixteenth;
        // The melody goes into its own Synth so that the echo below can be taken from it alone,
        // without the chords and drums. Only notes of six sixteenths or more get vibrato.
        voice.Tone(lead, start, n.length * sixteenth * 0.92, MidiHz(n.midi), 0.26f, 0.55f, leadEnv,
                   n.length >= 6 ? 0.006f : 0.0f);
    }
    // Three sixteenths, or 8268 samples at 120 beats a minute. The left side repeats the voice's
    // right channel after one such delay and the right side its left channel after two. Both read
    // the untouched voice buffers, so the echoes do not feed back.
    const size_t echo = size_t(3 * sixteenth * kRate);
    for (size_t i = 0; i < synth.left.size(); ++i) {
        synth.left[i] += voice.left[i] + (i >= echo ? 0.3f * voice.right[i - echo] : 0.0f);
        synth.right[i] += voice.right[i] + (i >= 2 * echo ? 0.2f * voice.left[i - 2 * echo] : 0.0f);
    }
    // To 16 bits with the loudest moment a little below full scale.
    float peak = 0.0f;
    for (size_t i = 0; i < synth.left.size(); ++i) peak = std::max({peak, std::fabs(synth.left[i]), std::fabs(synth.right[i])});
    // One gain for both channels keeps the stereo balance and puts the peak at about 27852 of
    // 32767. A silent mix gets gain 0 instead of a division by zero.
    const float gain = peak > 0.0f ? 0.85f * 32767.0f / peak : 0.0f;
    Rendered out{std::vector<int16_t>(synth.left.size()), std::vector<int16_t>(synth.left.size()), seconds};
    for (size_t i = 0; i < synth.left.size(); ++i) {
        out.left[i] = Round16(synth.left[i] * gain);
        out.right[i] = Round16(synth.right[i] * gain);
    }
    return out;
}

}  // namespace

std::vector<std::string> DemoTuneNames() {
    std::vector<std::string> names;
    for (const Score& s : kScores) names.push_back(s.title);
    return names;
}

// Renders and encodes one tune in memory. The index must be that of an entry in kScores, as it is
// not checked, and `seconds` may be null when the length is not wanted.
Bytes DemoTuneFile(int index, double* seconds) {
    const Rendered r = Render(kScores[index]);
    if (seconds) *seconds = r.seconds;
    SoundStreamSound sound;
    sound.rate = kRate;
    sound.codec = 10;
    sound.quick = true;
    sound.blockSamples = 28 * 64;
    sound.channels = {r.left, r.right};
    Bytes bytes;
    std::string error;
    StreamBuild({SoundStreamSegment(sound)}, &bytes, nullptr, &error);
    return bytes;
}

bool WriteDemoMusic(const std::string& folder, std::string* error) {
    const std::vector<std::string> names = DemoTuneNames();
    // The titles are written first, so a failure here returns before the costly rendering starts.
    if (!IniWriteFile(folder + "/music.ini", MusicIni(int(names.size()), names), error)) return false;
    // The tunes are rendered side by side: they are most of the demo data's writing time.
    std::vector<Bytes> files(names.size());
    std::vector<std::thread> renders;
    // Each thread fills its own element, and `files` already has its full size, so nothing moves
    // while they run. The index is captured by value because the loop goes on changing i.
    for (size_t i = 0; i < names.size(); ++i) renders.emplace_back([&files, i] { files[i] = DemoTuneFile(int(i)); });
    // The joins must come before the writing loop, which reads what the threads produced, and
    // before `renders` is destroyed, since destroying a joinable thread ends the program.
    for (std::thread& t : renders) t.join();
    for (size_t i = 0; i < names.size(); ++i)
        if (!WriteFile(folder + "/track" + std::to_string(i) + ".asf", files[i], error)) return false;
    return true;
}

}  // namespace datakit
