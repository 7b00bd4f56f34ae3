/*
 * Makes up a full set of car sound data in memory and writes it as the files of a sound folder
 * and, when one is named, of a track folder. The builders return bytes or ini sections, and
 * WriteDemoAudio calls them and does the disk writes. The pieces are tied together by plain
 * values: patch numbers in the engine tables, and engine codes and horn names that turn into bank
 * file names. No state is kept between calls, and samples come from formulas, so equal arguments
 * give equal sound data.
 */
#include "tools/datakit/lib/engineaudio.h"

#include <algorithm>
#include <cmath>

#include "tools/datakit/lib/big.h"
#include "tools/datakit/lib/sndbank.h"
#include "tools/datakit/lib/sndreverb.h"
#include "tools/datakit/lib/sndstream.h"
#include "tools/datakit/lib/stream.h"

namespace datakit {

namespace {

// The two offset arrays are eight 4-byte fields each and follow one another: 296 + 32 = 328 and
// 328 + 32 = 360, where the header ends and the first curve begins.
enum { kPatchAt = 32, kCurveAt = 296, kSecondCurveAt = 328, kHeaderBytes = 360 };

// Stores the low byte first whatever the byte order of the host. The four bytes must already
// exist, which holds in EngineTableBuild because it starts from a full header.
void Put32At(Bytes* out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*out)[at + i] = uint8_t(v >> (8 * i));
}

// The engine's twelve patch banks: tag, patch number and pitch of its tone.
struct PatchFile {
    bool exhaust;
    const char* tag;
    double hertz;
};
// Entries 0 to 5 go with the engine code and 6 to 11 with the exhaust code, the same split as the
// patch numbers of DemoLoadTable and DemoCoastTable. The tags all differ, so the twelve bank names
// stay distinct even when both codes are equal.
const PatchFile kPatchFiles[] = {
    {false, "lelo", 55}, {false, "lemd", 80}, {false, "lehi", 110}, {false, "ceid", 50}, {false, "cemd", 75},
    {false, "cehi", 105}, {true, "lxlo", 45}, {true, "lxmd", 65},   {true, "lxhi", 90},  {true, "cxid", 40},
    {true, "cxmd", 60},   {true, "cxhi", 85},
};

}  // namespace

// Appends the curves one by one behind the header and fills in their offsets as each position
// becomes known. Without a fault the table is 360 + 8 * 441 = 3888 bytes, even if no layer is
// used. The two curve faults change one offset field and leave the rest valid.
Bytes EngineTableBuild(const EngineTableSpec& desc) {
    Bytes out(kHeaderBytes, 0);
    // Kept as a signed byte, so the default -1 of an unused layer is stored as 0xFF.
    for (int i = 0; i < 8; ++i) out[kPatchAt + i] = uint8_t(int8_t(desc.patch[i]));
    for (int i = 0; i < 8; ++i) {
        const size_t at = out.size();
        // Resizing a copy leaves the caller's curve as it was. An empty curve becomes 441 zeros.
        std::vector<int8_t> curve = desc.curve[i];
        curve.resize(kEngineCurveBytes, 0);
        for (int8_t v : curve) out.push_back(uint8_t(v));
        // Offsets count from their own field, so the two that lead to the same curve differ. Layer
        // 0's curve is at 360, which gives 360 - 296 = 64 here and 360 - 328 = 32 in the second
        // array.
        int64_t offset = int64_t(at) - (kCurveAt + 4 * i);
        // Added to the field's own position this gives -8, eight bytes before the start of the
        // file.
        if (desc.fault == EngineTableSpec::CURVE_BEFORE && i == desc.faultLayer) offset = -(kCurveAt + 4 * i) - 8;
        Put32At(&out, kCurveAt + 4 * i, uint32_t(int32_t(offset)));
        Put32At(&out, kSecondCurveAt + 4 * i, uint32_t(int32_t(at) - (kSecondCurveAt + 4 * i)));
    }
    if (desc.fault == EngineTableSpec::CURVE_PAST_END) {
        // The fault layer's curve starts 100 bytes before the end of the file.
        const int field = kCurveAt + 4 * desc.faultLayer;
        // For layer 0 this is 3888 - 100 - 296 = 3492, so the curve starts at 3788 and 341 of its
        // 441 bytes would lie past the end. It has to run after the loop, when the size is final.
        Put32At(&out, size_t(field), uint32_t(int32_t(out.size()) - 100 - field));
    }
    // Leaves 306 bytes: two whole curve offsets, half of the third, and no curves.
    if (desc.fault == EngineTableSpec::SHORT) out.resize(kCurveAt + 10);
    return out;
}

// Entries outside `from`..`to` stay 0. `peak` must fit a signed byte, as the result is narrowed to
// one. EngineCurve(0, 32, 220) gives 127 * 16 / 32 = 63.5 at entry 16, which lround takes to 64.
std::vector<int8_t> EngineCurve(int from, int top, int to, int peak) {
    std::vector<int8_t> curve(kEngineCurveBytes, 0);
    for (int rpm = 0; rpm < kEngineCurveBytes; ++rpm) {
        double v = 0.0;
        // `top` counts as part of the rise and gets the full peak. When `from` equals `top` there
        // is no slope to divide by, so that single entry takes the peak directly.
        if (rpm >= from && rpm <= top)
            v = top == from ? peak : peak * double(rpm - from) / (top - from);
        else if (rpm > top && rpm <= to)
            v = to == top ? peak : peak * double(to - rpm) / (to - top);
        curve[size_t(rpm)] = int8_t(std::lround(v));
    }
    return curve;
}

std::vector<int8_t> FlatCurve(int level) { return std::vector<int8_t>(kEngineCurveBytes, int8_t(level)); }

// Neighbouring curves overlap, so one layer fades out while the next fades in: at entry 170 the
// first is down to 34 and the second up to 45. Layers 3 to 5 repeat the curves of 0 to 2 with
// other patches, and layers 6 and 7 keep patch -1 and a zero curve.
EngineTableSpec DemoCoastTable() {
    EngineTableSpec t;
    const int patches[6] = {6, 7, 8, 9, 10, 11};
    for (int i = 0; i < 6; ++i) t.patch[i] = patches[i];
    t.curve[0] = t.curve[3] = EngineCurve(0, 32, 220);
    t.curve[1] = t.curve[4] = EngineCurve(120, 260, 400);
    t.curve[2] = t.curve[5] = EngineCurve(260, 440, 440);
    return t;
}

// Has the same curves as the coast table, so the two differ in their patch numbers alone. A change
// to the curves of one has to be repeated in the other to keep them alike.
EngineTableSpec DemoLoadTable() {
    EngineTableSpec t;
    for (int i = 0; i < 6; ++i) t.patch[i] = i;
    t.curve[0] = t.curve[3] = EngineCurve(0, 32, 220);
    t.curve[1] = t.curve[4] = EngineCurve(120, 260, 400);
    t.curve[2] = t.curve[5] = EngineCurve(260, 440, 440);
    return t;
}

EngineTableSpec DemoRpmTable() { return EngineTableSpec{}; }

Bytes CarTableViv(const Bytes* coast, const Bytes* load, const Bytes* rpm) {
    std::vector<BigEntry> entries;
    if (coast) entries.push_back({"engine.ctb", *coast});
    if (load) entries.push_back({"engine.ltb", *load});
    if (rpm) entries.push_back({"engine.rpm", *rpm});
    Bytes out;
    std::string error;
    BigBuild(entries, BigOptions{}, &out, &error);
    return out;
}

namespace {

// A looped tone: a buzz of harmonics over `hertz`, with a pitch-bend range of `bendRange`.
BankLayer ToneLayer(double hertz, int bendRange) {
    // 0.2 s at 22050 Hz holding whole periods, so the loop joins without a click.
    const int samples = 4410;
    // Whole periods in 0.2 s mean the pitch lands on a multiple of 5 Hz: 392 Hz gives 78.4,
    // rounded to 78 periods or 390 Hz. The minimum of one period matters for very low pitches,
    // where zero would make the wave a constant.
    const double periods = std::round(hertz * 0.2) < 1 ? 1 : std::round(hertz * 0.2);
    std::vector<int16_t> wave(size_t(samples), 0);
    for (int i = 0; i < samples; ++i) {
        const double phase = 2.0 * M_PI * periods * i / samples;
        double v = 0.0;
        // Harmonic h has strength 1/h and its own phase shift. The strengths sum to 2.45, so the
        // scaled value stays within 12250 and fits 16 bits.
        for (int h = 1; h <= 6; ++h) v += std::sin(h * phase + 0.7 * h) / h;
        wave[size_t(i)] = int16_t(std::lround(v * 5000.0));
    }
    BankLayer layer;
    layer.tags.Value(130, 1).Value(160, 8).Value(132, 22050).Value(133, uint32_t(samples)).Value(6, 50);
    // Tags 134 and 135 carry the loop's first and last sample, 0 and 4409. The knock in
    // GeneralBank has neither, since it plays once.
    layer.tags.Value(3, 0).Value(4, 127).Value(14, 127).Value(134, 0).Value(135, uint32_t(samples - 1));
    if (bendRange) layer.tags.Value(10, uint32_t(bendRange));
    layer.channels = {Pcm16(wave)};
    return layer;
}

}  // namespace

// The patches are copies of one another, so any patch number below `patches` gives the same tone.
Bytes EngineToneBank(double hertz, int patches, int bendRange) {
    BankPatch patch;
    patch.layers = {ToneLayer(hertz, bendRange)};
    return BankBuild(std::vector<BankPatch>(size_t(patches), patch));
}

Bytes GeneralBank() {
    // A knock: 0.3 s of noise over a low thump, dying away, played once (no loop).
    const int samples = 6615;
    std::vector<int16_t> knock(size_t(samples), 0);
    // The fixed seed makes the noise identical on each run. The generator counts on unsigned
    // arithmetic wrapping around at 32 bits.
    uint32_t seed = 12345;
    for (int i = 0; i < samples; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Takes 15 bits from the upper half of the seed, 0 to 32767, and centres them on zero,
        // giving -1 to just under 1.
        const double noise = double(int32_t(seed >> 16 & 0x7FFF) - 16384) / 16384.0;
        const double thump = std::sin(2.0 * M_PI * 90.0 * i / 22050.0);
        const double fall = std::exp(-double(i) / 1200.0);
        // Noise and thump together reach at most 1.4, so the peak is 19600 and fits 16 bits. At
        // the last sample the fall is about 0.004, leaving less than 80, so the sound ends close
        // to silence.
        knock[size_t(i)] = int16_t(std::lround((0.6 * noise + 0.8 * thump) * fall * 14000.0));
    }
    BankLayer layer;
    layer.tags.Value(130, 1).Value(160, 8).Value(132, 22050).Value(133, uint32_t(samples)).Value(6, 50);
    layer.tags.Value(3, 0).Value(4, 127).Value(14, 127);
    layer.channels = {Pcm16(knock)};
    std::vector<BankPatch> patches(kGeneralBankPatches);
    for (BankPatch& patch : patches) patch.layers = {layer};
    // Replaces the knock that the loop above also gave to patch 0, so it must come after that
    // loop.
    patches[0].layers = {ToneLayer(440.0, 0)};
    return BankBuild(patches);
}

Bytes EngineArchive(const std::string& engcode, const std::string& exhcode) {
    std::vector<BigEntry> entries;
    // With the codes "de" and "dx" the first name is "delelo.bnk" and the seventh "dxlxlo.bnk".
    for (const PatchFile& f : kPatchFiles)
        entries.push_back({(f.exhaust ? exhcode : engcode) + f.tag + ".bnk", EngineToneBank(f.hertz)});
    Bytes out;
    std::string error;
    BigBuild(entries, BigOptions{}, &out, &error);
    return out;
}

// The count and the section numbers come from the same list, so "maxcars" always equals the number
// of "car" sections, which run from car0 without gaps.
std::vector<IniSection> CarIni(const std::vector<EngineTypeSpec>& engines) {
    std::vector<IniSection> doc;
    doc.push_back({"carinfo", {{"maxcars", std::to_string(engines.size())}}});
    for (size_t i = 0; i < engines.size(); ++i) {
        const EngineTypeSpec& e = engines[i];
        doc.push_back({"car" + std::to_string(i),
                       {{"vivname", e.vivname},
                        {"engcode", e.engcode},
                        {"exhcode", e.exhcode},
                        {"name", e.name},
                        {"volume", std::to_string(e.volume)},
                        {"bendrange", std::to_string(e.bendrange)},
                        {"bassadd", std::to_string(e.bassadd)},
                        {"incar", std::to_string(e.incar)},
                        {"outcar", std::to_string(e.outcar)}}});
    }
    return doc;
}

std::vector<IniSection> VolumesIni(int player) {
    return {{"volume",
             {{"player", std::to_string(player)},
              {"opponent", "75"},
              {"track", "127"},
              {"carcol", "75"},
              {"boomcol", "75"},
              {"boomloop", "110"},
              {"boomoneshot", "127"},
              {"playerskid", "100"},
              {"music", "70"},
              {"speech", "127"},
              {"traffic", "127"}}}};
}

std::vector<IniSection> TrackAudioIni() {
    return {{"trackvol", {{"volume", "120"}}},
            {"anim0", {{"type", "1"}, {"patch", "2"}, {"dist", "40"}, {"maxvol", "100"}, {"minvol", "0"}}},
            {"animevent0", {{"patch", "3"}, {"dist", "40"}, {"maxvol", "110"}, {"minvol", "0"}, {"oneshot", "1"}}},
            {"emitterinfo0", {{"name", "steam"}, {"type", "1"}, {"patch", "4"}, {"audibledist", "30"}, {"maxvol", "90"}, {"minvol", "0"}}},
            {"emitterinfo1", {{"name", "sparks"}, {"type", "2"}, {"patch", "5"}, {"audibledist", "50"}, {"maxvol", "127"}, {"minvol", "20"}}}};
}

// The last point has no SFXrand, oneshot or density, so a reader of these sections has to cope
// with absent keys.
std::vector<IniSection> SoundPointsIni() {
    return {{"soundpoint0", {{"SFXnum", "0"}, {"SFXrand", "0"}, {"oneshot", "0"}, {"density", "0"}, {"dist", "60"},
                             {"maxvol", "127"}, {"minvol", "0"}, {"Xpos", "0"}, {"Ypos", "1"}, {"Zpos", "40"}, {"playcode", "0"}}},
            {"soundpoint1", {{"SFXnum", "1"}, {"SFXrand", "3"}, {"oneshot", "1"}, {"density", "990"}, {"dist", "80"},
                             {"maxvol", "110"}, {"minvol", "10"}, {"Xpos", "5"}, {"Ypos", "1"}, {"Zpos", "120"}, {"playcode", "0"}}},
            {"soundpoint2", {{"SFXnum", "6"}, {"dist", "100"}, {"maxvol", "80"}, {"minvol", "20"}, {"Xpos", "0"},
                             {"Ypos", "0"}, {"Zpos", "200"}, {"playcode", "-4"}}}};
}

std::vector<IniSection> AudioTriggersIni() {
    return {{"musictrigger0", {{"intensity", "2"}, {"event", "1"}, {"trigevent0", "0"}, {"Xpt1", "-20"}, {"Ypt1", "0"},
                               {"Zpt1", "300"}, {"Xpt2", "20"}, {"Ypt2", "10"}, {"Zpt2", "320"}}},
            {"triggerevent0", {{"type", "0"}, {"intp1", "1"}, {"intp2", "3"}, {"intp3", "-1"}, {"intp4", "64"},
                               {"intp5", "-1"}, {"intp6", "30"}}}};
}

std::vector<IniSection> BoomObjectsIni() {
    return {{"boominfo0", {{"name", "meter"}, {"trigpatch", "7"}, {"trigrand", "0"}, {"trigdist", "30"}, {"trigmaxvol", "100"}}},
            {"boominfo1", {{"name", "bench"}, {"setmaterial", "sign"}, {"colpatch", "8"}, {"colrand", "2"},
                           {"coldist", "40"}, {"colmaxvol", "110"}}}};
}

std::vector<IniSection> HornzIni(const std::vector<std::string>& names) {
    std::vector<IniSection> sections;
    for (size_t i = 0; i < names.size(); ++i) sections.push_back({"horn" + std::to_string(i), {{"name", names[i]}}});
    return sections;
}

// Only numtunes follows `count`; the other three figures of the music section are fixed. Tunes
// past the end of `names` get a numbered title: with two names and a count of 3, track2 is "Demo
// Tune 2".
std::vector<IniSection> MusicIni(int count, const std::vector<std::string>& names) {
    std::vector<IniSection> sections = {{"music",
                                         {{"numtunes", std::to_string(count)},
                                          {"numvocaltunes", "8"},
                                          {"numinsttunes", "15"},
                                          {"firstinst", "8"}}}};
    for (int i = 0; i < count; ++i)
        sections.push_back({"track" + std::to_string(i),
                            {{"name", size_t(i) < names.size() ? names[size_t(i)] : "Demo Tune " + std::to_string(i)},
                             {"artist", "Demo Band"},
                             {"album", "Demo"}}});
    return sections;
}

std::vector<IniSection> PlaylistIni(const std::vector<std::string>& folders) {
    std::vector<IniSection> sections = {{"playlists", {{"number", std::to_string(folders.size())}}}};
    for (size_t i = 0; i < folders.size(); ++i)
        sections.push_back({"playlist" + std::to_string(i), {{"name", folders[i]}}});
    return sections;
}

Bytes MusicTune(double hertz, double seconds) {
    SoundStreamSound sound;
    sound.rate = 22050;
    const int samples = int(seconds * sound.rate);
    sound.channels.assign(2, std::vector<int16_t>(size_t(samples)));
    for (int i = 0; i < samples; ++i) {
        const double t = double(i) / sound.rate;
        // Ramps up over the first 1/20 s and down over the last, so the tune starts and ends
        // without a click. A tune shorter than 0.1 s never reaches full level.
        const double fade = std::min(1.0, std::min(t, seconds - t) * 20.0);
        const double chord = std::sin(2 * M_PI * hertz * t) + 0.6 * std::sin(2 * M_PI * hertz * 1.25 * t) +
                             0.5 * std::sin(2 * M_PI * hertz * 1.5 * t);
        sound.channels[0][size_t(i)] = int16_t(6000.0 * fade * chord);
        // The chord shifts the phase of a tone an octave below, so the right channel differs from
        // the left and stays within 6000.
        sound.channels[1][size_t(i)] = int16_t(6000.0 * fade * std::sin(2 * M_PI * hertz * 0.5 * t + chord));
    }
    Bytes bytes;
    std::string error;
    StreamBuild({SoundStreamSegment(sound)}, &bytes, nullptr, &error);
    return bytes;
}

// Stops at the first write that fails and returns false; files written before it stay on disk. An
// empty `trackFolder` skips the track's files.
bool WriteDemoAudio(const std::string& folder, const std::string& trackFolder, std::string* error) {
    if (!IniWriteFile(folder + "/boomobj.ini", BoomObjectsIni(), error)) return false;
    if (!trackFolder.empty()) {
        if (!IniWriteFile(trackFolder + "/traudio.ini", TrackAudioIni(), error)) return false;
        if (!IniWriteFile(trackFolder + "/audiopts.ini", SoundPointsIni(), error)) return false;
        if (!IniWriteFile(trackFolder + "/audtrigs.ini", AudioTriggersIni(), error)) return false;
        // Twelve patches cover the patch and SFXnum values of the track's ini files, which go up
        // to 6.
        if (!WriteFile(trackFolder + "/track.bnk", EngineToneBank(150.0, 12), error)) return false;
    }
    // The defaults of this one spec feed car.ini, the archive's name and the bank names, which
    // keeps them in step.
    const EngineTypeSpec engine;
    const Bytes coast = EngineTableBuild(DemoCoastTable());
    const Bytes load = EngineTableBuild(DemoLoadTable());
    const Bytes rpm = EngineTableBuild(DemoRpmTable());
    if (!IniWriteFile(folder + "/car.ini", CarIni({engine}), error)) return false;
    if (!IniWriteFile(folder + "/volumes.ini", VolumesIni(), error)) return false;
    // Each name here has a bank called name + ".bnk" in hornz.viv below, so a horn added to one
    // belongs in the other too.
    if (!IniWriteFile(folder + "/hornz.ini", HornzIni({"genhorn", "demohorn"}), error)) return false;
    if (!WriteFile(folder + "/cartable.viv", CarTableViv(&coast, &load, &rpm), error)) return false;
    if (!WriteFile(folder + "/" + engine.vivname + ".viv", EngineArchive(engine.engcode, engine.exhcode), error))
        return false;
    // The race's car banks: the opponents' engines by engine code, the horns by name, and the
    // generic ones they fall back on.
    if (!BigWriteFile(folder + "/oppbnk.viv", {{engine.engcode + ".bnk", EngineToneBank(110.0, 4)}}, {}, error))
        return false;
    if (!BigWriteFile(folder + "/hornz.viv",
                      {{"demohorn.bnk", EngineToneBank(392.0)}, {"genhorn.bnk", EngineToneBank(349.0)}}, {}, error))
        return false;
    // The soft reverbs of the environments: a quiet echo of the send on both sides.
    ReverbPreset wet;
    wet.units = {{0, 0, {}}, {9, 0, {}}, {6, 1, {96}}, {6, 2, {96}}};
    wet.connections = {{0, 1, 1, 1}, {1, 2, 1, 1}, {1, 3, 2, 1}};
    for (int n = 0; n < 3; ++n)
        if (!WriteFile(folder + "/softvrb" + std::to_string(n) + ".fx", ReverbProgram({ReverbPreset{}, wet}), error))
            return false;
    // The game's own banks: a tone on patch 0 each, so that nothing is reported missing; the
    // general bank holds the knocks of collisions on its other patches.
    if (!WriteFile(folder + "/Gen.bnk", GeneralBank(), error)) return false;
    for (const char* name : {"siren", "qxm", "fesfx", "gencar", "genopp"})
        if (!WriteFile(folder + "/" + name + ".bnk", EngineToneBank(440.0), error)) return false;
    return true;
}

}  // namespace datakit
