/*
 * Builds one of four kinds of demo sound file in memory and writes it to the given path. Each kind
 * has a branch that fills the same byte buffer, and a single write at the end puts it on disk. The
 * bank and the stream take their samples from a sine generator. An argument that is not understood
 * returns 2, a failed stream build or write returns 1.
 */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/datakit/commands.h"
#include "tools/datakit/lib/sndbank.h"
#include "tools/datakit/lib/sndreverb.h"
#include "tools/datakit/lib/sndstream.h"
#include "tools/datakit/lib/tweavemap.h"

namespace datakit {

namespace {

// Makes rate * seconds samples, so 22050 Hz for half a second gives 11025. The amplitude is in
// sample units and must stay within 32767 to fit int16_t.
std::vector<int16_t> Tone(double hertz, int rate, double seconds, double amplitude) {
    std::vector<int16_t> s(size_t(rate * seconds));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = int16_t(std::lround(amplitude * std::sin(2.0 * 3.14159265358979 * hertz * double(i) / rate)));
    return s;
}

}  // namespace

// Demo sound data: a bank of tones, a sound stream of two sounds, a reverb program, a music map.
int CmdSound(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string kind = argv[1], out = argv[2];
    std::string error;
    Bytes bytes;
    if (kind == "bank") {
        BankLayer pcm;
        const std::vector<int16_t> a = Tone(440.0, 22050, 1.0, 12000.0);
        pcm.tags.Value(130, 1).Value(160, 8).Value(132, 22050).Value(133, uint32_t(a.size())).Value(19, 40);
        pcm.channels = {Pcm16(a)};
        BankLayer looped;
        const std::vector<int16_t> b = Tone(220.0, 22050, 0.5, 9000.0);
        looped.tags.Value(130, 1).Value(160, 8).Value(132, 22050).Value(133, uint32_t(b.size()));
        // The second value is the index of the last sample, 11024, not the count. 220 Hz for half
        // a second is exactly 110 cycles, so the end of the tone runs smoothly into its start.
        looped.tags.Value(134, 0).Value(135, uint32_t(b.size() - 1));
        looped.channels = {Pcm16(b)};
        BankPatch p0, p1;
        p0.layers = {pcm};
        p1.layers = {looped};
        bytes = BankBuild({p0, p1});
    } else if (kind == "stream") {
        SoundStreamSound stereo;
        stereo.rate = 22050;
        stereo.channels = {Tone(330.0, 22050, 1.0, 8000.0), Tone(495.0, 22050, 1.0, 8000.0)};
        SoundStreamSound mono;
        mono.codec = 10;
        mono.subtype = 2;
        mono.rate = 22050;
        // This makes 1120 samples, and the 22050 of the tone are no multiple of it: 19 full blocks
        // leave 770 over.
        mono.blockSamples = 28 * 40;
        mono.channels = {Tone(440.0, 22050, 1.0, 8000.0)};
        if (!StreamBuild({SoundStreamSegment(stereo), SoundStreamSegment(mono)}, &bytes, nullptr, &error)) {
            std::fprintf(stderr, "datakit sound: %s\n", error.c_str());
            return 1;
        }
    } else if (kind == "reverb") {
        ReverbPreset one;
        one.units = {{0, 0, {}}, {7, 0, {200, 37}}, {7, 0, {180, 53}}, {1, 1, {0, 6000, 160}}};
        one.connections = {{0, 1, 1, 1}, {1, 2, 1, 1}, {2, 3, 1, 1}};
        // The second preset starts as a copy and replaces both lists together: with three units
        // instead of four, its connections go no higher than 2.
        ReverbPreset two = one;
        two.units = {{0, 0, {}}, {7, 0, {200, 37}}, {9, 0x21, {}}};
        two.connections = {{0, 1, 1, 1}, {1, 2, 1, 1}};
        bytes = ReverbProgram({one, two}, 11);
    } else if (kind == "tunemap") {
        // The demo music map, or with a third argument the damaged variant of that name.
        bytes = TweaveMapBuild(DemoTweaveMap());
        if (argc > 3) {
            // Cleared first, because an empty buffer after the loop is what tells that no variant
            // had the name.
            bytes.clear();
            for (const auto& [name, variant] : TweaveMapBadVariants())
                if (name == argv[3]) bytes = variant;
            if (bytes.empty()) {
                std::fprintf(stderr, "datakit sound: no map variant %s\n", argv[3]);
                return 2;
            }
        }
    } else {
        return 2;
    }
    if (!WriteFile(out, bytes, &error)) {
        std::fprintf(stderr, "datakit sound: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace datakit
