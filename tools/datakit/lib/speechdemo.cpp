// The demo speech folder: what the commentator and the police radio say, in three voices.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <map>
#include <set>
#include <thread>
#include <unistd.h>

#include "tools/datakit/lib/big.h"
#include "tools/datakit/lib/inifile.h"
#include "tools/datakit/lib/sndstream.h"
#include "tools/datakit/lib/speech.h"
#include "source/utilities/text/textids.h"
#include "tools/datakit/lib/speechdemoplaces.h"
#include "tools/datakit/lib/texttable.h"

namespace datakit {
namespace {

// The first three values index kVoices, so their order must match that table. kClick has no entry
// there and has to stay last; Recordings::Spoken keeps it away from the synthesiser.
enum Voice { kDispatcher, kOfficer, kAnnouncer, kClick };

// espeak-ng voice, words a minute and pitch of each voice.
const struct {
    const char* name;
    int speed, pitch;
} kVoices[] = {{"en-us+f3", 165, 55}, {"en-us+m3", 175, 35}, {"en-gb-x-rp+m1", 150, 45}};

// Sets the lengths of tones and clicks, the filters' frequencies and the rate written into each
// stream. ParseWav does not read a WAV's own rate, so the synthesiser's output has to be at this
// one.
const int kRate = 22050;

// A bank of lines; a sample's value (-1 none) is the bit its event parameter must carry.
struct Sample {
    // Together with the voice this is the key of the recording, so equal texts in one voice share
    // one stream.
    std::string text;
    // Written to the bank only when the line has a ruleParm, so -1 belongs to lines without one.
    // It is stored as a single byte.
    int value;
};
struct Line {
    // Names the header and data entries and is the key of Writer::ids. It has to be unique over
    // all tables, because new bank ids are counted from the size of that map.
    const char* bank;
    Voice voice;
    std::vector<Sample> samples;
    int ruleParm;  // the event parameter a sample's value must hit, 0 none
};

// The demo tracks' descriptions, each under the event value of its track.
std::vector<Sample> TrackSamples() {
    // One value per description, in the order DemoTrackDescriptions returns them; a fifth
    // description would need a fifth value here.
    static const int kValues[] = {12, 13, 14, 6};
    std::vector<Sample> samples;
    const std::vector<std::string> lines = DemoTrackDescriptions();
    for (size_t t = 0; t < lines.size(); ++t) samples.push_back({lines[t], kValues[t]});
    return samples;
}

// A sentence: its banks in order; `place` > 0 adds the place named by that event parameter in
// the voice's place banks, and the event then also gets the sentence without it.
struct Event {
    uint16_t id;
    // Each bank becomes one phrase. The line of the first bank also decides which voice says the
    // place.
    std::vector<const char*> banks;
    int place = 0;
    const char* fallback = nullptr;  // a bank said when no sample fits the first sentence
};

// The police radio.
const Line kRadioLines[] = {
    {"click", kClick, {{"", -1}}, 0},
    {"spotted", kOfficer, {{"Suspect vehicle in sight, moving in.", -1}}, 0},
    {"spottednear", kOfficer, {{"Suspect vehicle in sight, near", -1}}, 0},
    {"copy", kDispatcher, {{"Copy that. All units stand by.", -1}}, 0},
    {"speeding", kOfficer, {{"Suspect is speeding. I am in pursuit.", -1}}, 0},
    {"clocked", kOfficer, {{"Suspect clocked well over the limit. In pursuit.", -1}}, 0},
    {"keepsight", kDispatcher, {{"Copy. Keep the suspect in sight.", -1}}, 0},
    {"caution", kDispatcher, {{"Understood. Use caution.", -1}}, 0},
    {"custody", kOfficer, {{"Suspect is stopped. Driver is in custody.", -1}}, 0},
    {"secured", kOfficer, {{"We got him. Suspect vehicle secured.", -1}}, 0},
    {"match", kOfficer, {{"I have a match on the suspect's car. In pursuit.", -1}}, 0},
    {"joining", kOfficer, {{"Joining the pursuit.", -1}}, 0},
    {"joiningnear", kOfficer, {{"Joining the pursuit, near", -1}}, 0},
    {"backupcoming", kDispatcher, {{"Copy. Backup is on the way.", -1}}, 0},
    {"moreunits", kDispatcher, {{"Roger. More units responding.", -1}}, 0},
    {"blockready", kOfficer, {{"Roadblock unit in position.", -1}}, 0},
    {"blockat", kOfficer, {{"Setting up a roadblock, near", -1}}, 0},
    {"blockahead", kDispatcher, {{"All units, a roadblock is up ahead.", -1}}, 0},
    {"blockset", kDispatcher, {{"All units, roadblock set, near", -1}}, 0},
    {"blockbroken", kOfficer, {{"The roadblock is breaking up. Suspect got through.", -1}}, 0},
    {"blockrun", kOfficer, {{"Suspect ran the roadblock!", -1}}, 0},
    {"stopped", kOfficer, {{"Suspect vehicle has stopped.", -1}}, 0},
    {"tenfour", kDispatcher, {{"Ten four. Moving in.", -1}}, 0},
    {"lostfar", kOfficer, {{"We lost the suspect. Breaking off the pursuit.", -1}}, 0},
    {"lostnear", kOfficer, {{"Suspect got away. He is too fast for us.", -1}}, 0},
    {"passing", kOfficer, {{"Still in pursuit, passing", -1}}, 0},
    {"overhundred", kOfficer, {{"Suspect is still doing over a hundred.", -1}}, 0},
    {"pursuing", kOfficer, {{"Still in pursuit of the suspect.", -1}}, 0},
    {"pullingaway", kOfficer, {{"Suspect is pulling away. Need assistance.", -1}}, 0},
    {"airrequest", kOfficer, {{"Requesting air support.", -1}}, 0},
    {"noair", kDispatcher, {{"Negative. No air unit available.", -1}}, 0},
    {"aironscene", kOfficer, {{"Air unit on scene. We have a visual.", -1}}, 0},
    {"pace", kOfficer,
     {{"Suspect is moving with traffic.", 2}, {"Suspect is doing over a hundred.", 3},
      {"Suspect is still well over a hundred.", 7}},
     1},
    {"lastseen", kDispatcher, {{"Suspect last seen near", -1}}, 0},
    {"blockrespond", kOfficer, {{"Roadblock unit responding.", -1}}, 0},
    {"blockrespondto", kOfficer, {{"Roadblock unit responding to", -1}}, 0},
    {"spikesahead", kDispatcher, {{"All units, spike strip deployed ahead.", -1}}, 0},
    {"spikesat", kDispatcher, {{"All units, spike strip deployed near", -1}}, 0},
    {"spikes", kOfficer, {{"Laying a spike strip.", -1}}, 0},
    {"spikesnear", kOfficer, {{"Laying a spike strip, near", -1}}, 0},
    {"spikeblock", kOfficer, {{"Roadblock with spikes going up.", -1}}, 0},
    {"spikeblocknear", kOfficer, {{"Roadblock with spikes going up, near", -1}}, 0},
    {"headingblock", kOfficer, {{"Suspect is heading for the roadblock.", -1}}, 0},
    {"blockrequest", kOfficer, {{"Requesting a roadblock ahead of the suspect.", -1}}, 0},
    {"noblock", kDispatcher, {{"Negative. No units free for a roadblock.", -1}}, 0},
    {"advised", kDispatcher, {{"All units be advised, high speed pursuit in progress.", -1}}, 0},
    {"closing", kOfficer, {{"Closing in on the suspect.", -1}}, 0},
    {"weaving", kOfficer, {{"Suspect is weaving through traffic.", -1}}, 0},
    {"needbackup", kOfficer, {{"Requesting backup. Suspect is fast.", -1}}, 0},
    {"backupenroute", kDispatcher, {{"Backup is en route.", -1}}, 0},
    {"airleaving", kOfficer, {{"Air unit heading back to base.", -1}}, 0},
    {"roadblockplease", kOfficer, {{"Request a roadblock up ahead.", -1}}, 0},
    {"speeder", kOfficer, {{"Speeding vehicle spotted. Going after it.", -1}}, 0},
    {"description", kOfficer, {{"I have a speeder matching the description. In pursuit.", -1}}, 0},
    {"position", kOfficer, {{"Moving into position.", -1}}, 0},
};

// Event numbers as the game posts them, and what is said.
const Event kRadioEvents[] = {
    {222, {"click"}},           {41, {"spotted"}},         {42, {"spottednear"}, 1, "spotted"},
    {13, {"copy"}},             {7, {"speeding"}},         {15, {"clocked"}},
    {90, {"keepsight"}},        {91, {"caution"}},         {178, {"custody"}},
    {188, {"secured"}},         {199, {"match"}},          {11, {"joiningnear"}, 3, "joining"},
    {85, {"backupcoming"}},     {86, {"moreunits"}},       {172, {"blockready"}},
    {35, {"blockat"}, 4, "blockready"},                    {171, {"blockahead"}},
    {71, {"blockset"}, 1, "blockahead"},                   {34, {"blockbroken"}},
    {33, {"blockrun"}},         {206, {"stopped"}},        {221, {"tenfour"}},
    {63, {"lostfar"}},          {187, {"lostnear"}},       {56, {"passing"}, 4, "pursuing"},
    {47, {"overhundred"}},      {50, {"pursuing"}},        {58, {"pullingaway"}},
    {53, {"airrequest"}},       {202, {"noair"}},          {72, {"aironscene"}},
    {112, {"pace"}},            {109, {"lastseen"}, 1, "pursuing"},
    {173, {"blockrespond"}},    {40, {"blockrespondto"}, 4, "blockrespond"},
    {73, {"spikesahead"}},      {170, {"spikesat"}, 1, "spikesahead"},
    {174, {"spikes"}},          {38, {"spikesnear"}, 4, "spikes"},
    {175, {"spikeblock"}},      {39, {"spikeblocknear"}, 4, "spikeblock"},
    {37, {"headingblock"}},     {31, {"blockrequest"}},    {201, {"noblock"}},
    {219, {"advised"}},         {28, {"closing"}},         {23, {"weaving"}},
    {25, {"needbackup"}},       {19, {"backupenroute"}},   {103, {"airleaving"}},
    {32, {"roadblockplease"}},  {16, {"speeder"}},         {17, {"description"}},
    {203, {"position"}},
};

// The commentator. Car and track masks are the bits of the game's tables: a sample's value is
// the bit its car or track carries.
const Line kCommentaryLines[] = {
    {"cars", kAnnouncer,
     {{"A nimble rear engined coupe. Light, quick to turn, and happiest on twisting roads.", 4},
      {"An open two seater with a big heart. Raw power, and little to hold it back.", 26},
      {"A long legged grand tourer, built to cross a continent at speed.", 8},
      {"A heavy luxury saloon with a supercharged punch.", 11},
      {"A low racing coupe, at home on a circuit, ready for the road.", 3},
      {"A lightweight roadster with a thundering eight cylinder engine.", 18},
      {"An American muscle coupe. Big power, and a sound to match.", 0},
      {"A mid engined exotic with four wheel drive and a wild top speed.", 6},
      {"A tiny roadster that weighs next to nothing. It turns in like a go kart.", 15},
      {"A three seat supercar, and one of the fastest cars ever built.", 1},
      {"A road going racer, wide and loud, with a top speed near two hundred.", 25},
      {"A twelve cylinder supercar with a racing heart.", 7},
      {"A sports saloon with a big engine under a modest shape.", 20},
      {"A grand saloon with the soul of a racer.", 13},
      {"A mid engined coupe, sharp and light.", 9},
      {"A wedge shaped exotic with a howling twelve cylinder engine.", 2},
      {"A light roadster, built for the joy of driving.", 16},
      {"A hand built sports car, fast and fierce.", 19},
      {"A grand tourer with a twelve cylinder engine and a racer's poise.", 22},
      {"A muscle roadster with a ten cylinder engine and no manners at all.", 5},
      {"A compact mid engined roadster, light on its feet.", 17},
      {"A supercharged grand tourer, as quick as it is comfortable.", 12},
      {"A classic roadster shape, with modern speed.", 10}},
     2},
    {"carfallback", kAnnouncer, {{"A fine choice. Fast, sure footed, and ready to race.", -1}}, 0},
    {"specialcar", kAnnouncer, {{"A special edition, tuned for the track.", -1}}, 0},
    {"tracks", kAnnouncer, TrackSamples(), 1},
    {"trackfallback", kAnnouncer, {{"A fast road, with the police never far away.", -1}}, 0},
    {"lastlap", kAnnouncer, {{"Final lap!", 20}, {"Lap complete.", 0}}, 1},
    {"knockedout", kAnnouncer, {{"You have been knocked out.", -1}}, 0},
    {"results", kAnnouncer,
     {{"You win the race!", 0}, {"Player one wins the race!", 1}, {"Player two wins the race!", 2},
      {"Second place.", 3}, {"Player one takes second place.", 4}, {"Player two takes second place.", 5},
      {"Third place.", 6}, {"Player one takes third place.", 7}, {"Player two takes third place.", 8}},
     1},
    {"podium", kAnnouncer,
     {{"First place. Well driven!", 1}, {"Second place. A solid drive.", 3}, {"Third place. On the podium.", 5}},
     1},
    {"knockoutwin", kAnnouncer, {{"Winner of the knockout!", -1}}, 0},
    {"copresult", kAnnouncer, {{"The suspect got away!", 17}, {"The police made the bust!", 15}}, 1},
    {"medal", kAnnouncer, {{"You have earned a medal!", -1}}, 0},
};

// A 0 before a fallback means that the event names no place; it only fills the field in between.
const Event kCommentaryEvents[] = {
    {146, {"cars"}, 0, "carfallback"}, {211, {"specialcar"}},  {155, {"tracks"}, 0, "trackfallback"},
    {160, {"lastlap"}},                {220, {"knockedout"}},  {165, {"results"}},
    {167, {"podium"}},                 {169, {"knockoutwin"}}, {213, {"copresult"}},
    {166, {"medal"}},
};

// ---- sound -----------------------------------------------------------------------------------

using Samples = std::vector<int16_t>;

// The first "fmt " and "data" chunks of a 16-bit mono WAV; espeak-ng writing to a pipe leaves
// the data size unknown, so the data runs to the end at most.
bool ParseWav(const Bytes& wav, Samples* out) {
    // Reads low byte first, as WAV files store numbers, and does not check the length: the caller
    // makes sure that four bytes are there.
    auto u32 = [&](size_t at) { return uint32_t(wav[at]) | uint32_t(wav[at + 1]) << 8 | uint32_t(wav[at + 2]) << 16 | uint32_t(wav[at + 3]) << 24; };
    // The 12 bytes are the RIFF tag, a size that is not looked at, and the WAVE tag; the chunks
    // start right after.
    if (wav.size() < 12 || std::memcmp(wav.data(), "RIFF", 4) != 0 || std::memcmp(wav.data() + 8, "WAVE", 4) != 0)
        return false;
    // Each step needs the 8 bytes of a chunk's tag and size, so fewer bytes than that at the end
    // are ignored.
    for (size_t at = 12; at + 8 <= wav.size();) {
        const uint32_t size = u32(at + 4);
        if (std::memcmp(wav.data() + at, "data", 4) == 0) {
            // A size larger than the file is cut to the bytes left after the chunk's own 8.
            // Halving gives whole samples, and an odd last byte is dropped.
            const size_t n = std::min<size_t>(size, wav.size() - at - 8) / 2;
            out->resize(n);
            for (size_t i = 0; i < n; ++i) (*out)[i] = int16_t(wav[at + 8 + 2 * i] | wav[at + 9 + 2 * i] << 8);
            return true;
        }
        // Chunk bodies are padded to an even length: one of 15 bytes and one of 16 both move on by
        // 24.
        at += 8 + size + (size & 1);
    }
    return false;
}

// Every line a voice says, synthesised at once into `folder` (one WAV each, four at a time).
bool SynthesiseAll(const std::vector<std::pair<Voice, std::string>>& lines, const std::string& folder,
                   std::vector<Samples>* out, std::string* error) {
    // One shell line per WAV; each text in single quotes, a quote of its own closed, escaped and
    // reopened.
    std::string script;
    // The line's index is its file name, and the reading loop below relies on that to put each
    // sound back in its place.
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto& voice = kVoices[lines[i].first];
        std::string quoted = "'";
        // The text it's becomes 'it'\''s', which the shell joins back into one argument.
        for (char c : lines[i].second) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        quoted += "'";
        char command[160];
        // Only the voice, the numbers and the short folder path go through the fixed buffer. The
        // text is appended to the string afterwards, so its length does not matter here.
        std::snprintf(command, sizeof command, "espeak-ng -v %s -s %d -p %d -w %s/%zu.wav ", voice.name, voice.speed,
                      voice.pitch, folder.c_str(), i);
        script += command + quoted + "\n";
    }
    if (!WriteFile(folder + "/lines.sh", script.data(), script.size(), error)) return false;
    // Turning line ends into zero bytes lets xargs pass each line whole, quotes included, to a
    // shell of its own. A text must therefore not contain a line break.
    const std::string run = "tr '\\n' '\\0' < " + folder + "/lines.sh | xargs -0 -n 1 -P 4 sh -c";
    // xargs reports failure when any of its commands fails, so a single unspoken line gives up the
    // whole set.
    if (std::system(run.c_str()) != 0) {
        *error = "espeak-ng did not speak every line (is it installed?)";
        return false;
    }
    // Sized to the lines, so that sound i belongs to line i whichever process finished first.
    out->resize(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        Bytes wav;
        if (!ReadFile(folder + "/" + std::to_string(i) + ".wav", &wav, error) || !ParseWav(wav, &(*out)[i])) {
            *error = "espeak-ng did not speak \"" + lines[i].second + "\"";
            return false;
        }
    }
    return true;
}

// A stand-in for a line: a short tone whose pitch tells the voice.
Samples Tone(Voice voice) {
    // A fifth of a second: 4410 samples.
    Samples s(size_t(kRate / 5));
    // 300 Hz for the dispatcher, 450 for the officer and 600 for the announcer.
    const double hertz = 300.0 + 150.0 * double(int(voice));
    // The second sine is half a wave over the whole tone, so the sound rises from zero and falls
    // back to it without a click at either end.
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = int16_t(8000.0 * std::sin(2 * M_PI * hertz * double(i) / kRate) * std::sin(M_PI * double(i) / double(s.size())));
    return s;
}

// The radio's click: a short burst of squelch.
Samples Click() {
    // A twelfth of a second: 22050 / 12 gives 1837 samples.
    Samples s(size_t(kRate / 12));
    // A fixed seed makes the noise, and with it the encoded stream, the same on every run.
    uint32_t seed = 12345;
    for (size_t i = 0; i < s.size(); ++i) {
        // A linear congruential generator that relies on unsigned 32-bit wrap-around.
        seed = seed * 1103515245u + 12345u;
        // The volume falls by a factor of e every quarter of the burst, to about 0.018 at the end.
        const double decay = std::exp(-double(i) / (double(s.size()) / 4.0));
        // Bits 16 to 30 give 0..32767, shifted to -16384..16383. The factor 0.6 keeps the peak
        // below 9831, well within 16 bits.
        s[i] = int16_t(double(int32_t(seed >> 16 & 0x7FFF) - 16384) * 0.6 * decay);
    }
    return s;
}

// A second-order section (low or high pass at `hertz`), run over the samples in place.
void Biquad(std::vector<float>* x, float hertz, bool high) {
    // 0.7071 is the quality factor of a Butterworth section, which passes its band without a peak
    // at the corner.
    const float w = float(2 * M_PI) * hertz / kRate, alpha = std::sin(w) / (2 * 0.7071f), c = std::cos(w);
    // The third input coefficient equals the first in both filters, so b0 serves for x2 as well.
    const float b0 = high ? (1 + c) / 2 : (1 - c) / 2, b1 = high ? -(1 + c) : 1 - c, a0 = 1 + alpha;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (float& v : *x) {
        // The feedback terms have their signs turned because they stand on the output's side of
        // the filter equation; dividing by a0 normalises all terms at once.
        const float y = (b0 * v + b1 * x1 + b0 * x2 + 2 * c * y1 - (1 - alpha) * y2) / a0;
        // The older values move first, and v is overwritten last because x1 needs the input and
        // not the result.
        x2 = x1;
        x1 = v;
        y2 = y1;
        y1 = y;
        v = y;
    }
}

// The police radio's sound: a narrow band, driven into the handset's soft clipping.
void RadioBand(Samples* s) {
    // Filtered in floating point, so the four passes neither round nor clip in between.
    std::vector<float> x(s->begin(), s->end());
    // Each filter runs twice, which doubles its slope from 12 to 24 dB per octave on both sides of
    // the band from 350 to 2800 Hz.
    Biquad(&x, 350.0f, true);
    Biquad(&x, 350.0f, true);
    Biquad(&x, 2800.0f, false);
    Biquad(&x, 2800.0f, false);
    // v / (1 + |v|) stays below 1, so the result never leaves -24000..24000. An input of 9000
    // gives 12000, and one of 27000 gives 18000.
    for (size_t i = 0; i < x.size(); ++i) {
        const float v = x[i] / 9000.0f;
        (*s)[i] = int16_t(24000.0f * v / (1.0f + std::fabs(v)));
    }
}

// A sound stream of the samples in the speech codec.
bool Encode(const Samples& samples, Bytes* stream, std::string* error) {
    SoundStreamSound sound;
    sound.codec = 4;
    sound.rate = kRate;
    // Eight codec frames, 3456 samples, in each data block; a multiple of 432 keeps the frames
    // whole.
    sound.blockSamples = 432 * 8;
    // A single channel, so every stream is mono.
    sound.channels = {samples};
    return StreamBuild({SoundStreamSegment(sound)}, stream, nullptr, error);
}

// Every line of every voice spoken and encoded before the banks are put together: the voices
// are synthesised all at once and encoded on four threads.
class Recordings {
public:
    // Registers a line once; asking again for the same voice and text changes nothing. Every line
    // has to be registered before Make, since Make sizes and fills the streams from the list as it
    // stands.
    void Want(Voice voice, const std::string& text) {
        if (!index_.count({voice, text})) {
            index_[{voice, text}] = lines_.size();
            lines_.push_back({voice, text});
        }
    }

    // With `silent` every sample is silence, or only those of the lines in `quiet` when it has any.
    bool Make(bool voices, bool silent, const std::set<std::pair<Voice, std::string>>& quiet, std::string* error) {
        std::vector<Samples> sounds;
        std::string folder;
        if (voices) {
            // mkdtemp replaces the six X in place, so this has to be a writable array and not a
            // pointer to a literal.
            char scratch[] = "/tmp/tz2speechXXXXXX";
            if (!mkdtemp(scratch)) {
                *error = "no scratch folder for the voices";
                return false;
            }
            folder = scratch;
            const bool ok = SynthesiseAll(Spoken(), folder, &sounds, error);
            // The folder is removed before the result is looked at, so a failed synthesis leaves
            // nothing behind either.
            std::system(("rm -rf " + folder).c_str());
            if (!ok) return false;
        }
        std::vector<Samples> all(lines_.size());
        for (size_t i = 0, k = 0; i < lines_.size(); ++i) {
            const Voice v = lines_[i].first;
            if (v == kClick)
                all[i] = Click();
            else if (!voices)
                all[i] = Tone(v);
            else
                all[i] = sounds[k++];
            // Only synthesised speech gets the radio band; the tones, the clicks and the announcer
            // stay as they are.
            if (voices && (v == kDispatcher || v == kOfficer)) RadioBand(&all[i]);
            // Zeroing keeps the number of samples. An empty quiet set silences everything, a
            // filled one only its own lines.
            if (silent && (quiet.empty() || quiet.count(lines_[i]))) all[i].assign(all[i].size(), 0);
        }
        // Sized before the threads start, so each can write its own elements while the vector
        // stays put.
        streams_.assign(lines_.size(), {});
        // One message per thread, so no lock is needed.
        std::vector<std::string> errors(4);
        std::vector<std::thread> workers;
        for (size_t w = 0; w < 4; ++w)
            workers.emplace_back([&, w] {
                for (size_t i = w; i < all.size(); i += 4)
                    if (!Encode(all[i], &streams_[i], &errors[w])) return;
            });
        // All threads must have ended before the messages are read and before the local vectors
        // they refer to go away.
        for (std::thread& t : workers) t.join();
        // When several threads failed, the message of the lowest-numbered one is passed on.
        for (const std::string& e : errors)
            if (!e.empty()) {
                *error = e;
                return false;
            }
        return true;
    }

    // The line must have been registered: at() throws for an unknown one. The reference points
    // into streams_ and holds until the next Make, so callers can keep its address while they
    // build banks.
    const Bytes& Stream(Voice voice, const std::string& text) const { return streams_[index_.at({voice, text})]; }

private:
    // The lines espeak-ng speaks: all but the clicks, in order.
    std::vector<std::pair<Voice, std::string>> Spoken() const {
        // Keeps the order of lines_, because Make hands the sounds back by counting along it.
        std::vector<std::pair<Voice, std::string>> spoken;
        for (const auto& l : lines_)
            if (l.first != kClick) spoken.push_back(l);
        return spoken;
    }

    // A line's position here is also its value in index_ and its place in streams_.
    std::vector<std::pair<Voice, std::string>> lines_;
    std::map<std::pair<Voice, std::string>, size_t> index_;
    std::vector<Bytes> streams_;
};

// ---- banks and archives ----------------------------------------------------------------------

enum : uint16_t { kFirstBankId = 100, kOfficerPlaces = 46, kDispatcherPlaces = 48 };
// Sample starts and dataBlocks count in units of this many bytes.
const int kBlock = 256;

// A bank's samples as sound streams in the speech codec, each on a block of its own.
struct BankData {
    SpeechBank header;
    Bytes data;
};

// values is either empty or as long as streams. The header is reset here but the data is not, so
// out->data has to come in empty for the starts to count from zero.
void BuildBank(uint16_t id, uint16_t secondId, const std::vector<const Bytes*>& streams, const std::vector<int>& values,
               BankData* out) {
    out->header = SpeechBank{};
    out->header.id = id;
    out->header.secondId = secondId;
    out->header.values = values.empty() ? 0 : 1;
    for (size_t i = 0; i < streams.size(); ++i) {
        SpeechSample sample;
        // The data always ends on a block boundary here, so the division is exact: streams of 300
        // and 100 bytes start at blocks 0 and 2, and dataBlocks becomes 3.
        sample.start = uint16_t(out->data.size() / kBlock);
        if (!values.empty()) sample.values = {uint8_t(values[i])};
        out->header.samples.push_back(sample);
        out->data.insert(out->data.end(), streams[i]->begin(), streams[i]->end());
        // Rounds up to the next whole block with zeros: 300 bytes become 512.
        out->data.resize((out->data.size() + kBlock - 1) / kBlock * kBlock, 0);
    }
    out->header.dataBlocks = uint16_t(out->data.size() / kBlock);
}

// An archive of ".dat" entries; the streamer reads from 64-byte boundaries, so a filler entry
// puts the first on one and every entry is a whole number of blocks.
bool WriteBankArchive(const std::string& path, const std::vector<BigEntry>& dats, std::string* error) {
    // The empty entry is already there for the trial build, so that its name counts in the header
    // that is measured.
    std::vector<BigEntry> entries = {{"filler", {}}};
    entries.insert(entries.end(), dats.begin(), dats.end());
    Bytes archive;
    if (!BigBuild(entries, BigOptions{}, &archive, error)) return false;
    // The header's size as the trial build wrote it, high byte first at byte 12.
    const uint32_t header = uint32_t(archive[12]) << 24 | uint32_t(archive[13]) << 16 | uint32_t(archive[14]) << 8 |
                            uint32_t(archive[15]);
    // A header of 200 bytes is 8 past a boundary and gets 56 bytes of filler, reaching 256. The
    // outer remainder turns 64 into 0 when the header already ends on one.
    entries[0].data.assign((64 - header % 64) % 64, 0);
    return BigWriteFile(path, entries, {}, error);
}

// Collects everything that goes into the output files before any archive is written. AddLines and
// AddPlaces fill the lists; MakeEvent only reads ids, so it has to come after the AddLines calls.
// WriteDemoSpeech initialises the members by position, so their order matters.
struct Writer {
    std::string dir;
    // Borrowed, not owned: Make must have succeeded on it before the first bank is added.
    const Recordings* recordings;
    std::vector<BigEntry> headers;              // speechdr.viv
    std::map<std::string, std::vector<BigEntry>> archives;  // archive name: its ".dat" entries
    // Begins with the "speech" section, so bank sections start at index 1.
    std::vector<IniSection> banksIni;
    // Holds the banks of lines only; the place banks use fixed ids and are not entered.
    std::map<std::string, uint16_t> ids;        // bank name: bank id

    // One bank goes to two places: its header into the common list under folder, its samples into
    // the archive named viv. The two names differ for the places, as with "46loc" and
    // "46locations".
    void AddBank(const std::string& viv, const std::string& folder, const std::string& name, uint16_t id,
                 uint16_t secondId, const std::vector<const Bytes*>& streams, const std::vector<int>& values) {
        BankData bank;
        BuildBank(id, secondId, streams, values, &bank);
        headers.push_back({"files\\" + folder + "\\" + name + ".hdr", SpeechBankBytes(bank.header)});
        archives[viv].push_back({name + ".dat", bank.data});
    }

    void AddLines(const Line* lines, size_t count, const std::string& viv) {
        for (size_t i = 0; i < count; ++i) {
            const Line& line = lines[i];
            std::vector<const Bytes*> streams;
            std::vector<int> values;
            for (const Sample& s : line.samples) {
                // Stores addresses of streams the recordings own, which avoids copying each one
                // before BuildBank joins them.
                streams.push_back(&recordings->Stream(line.voice, s.text));
                // Depends on the line and not on the sample, so the list ends up either empty or
                // complete, as BuildBank needs.
                if (line.ruleParm) values.push_back(s.value);
            }
            // Ids run on over all calls from 100, so the order of the AddLines calls decides them.
            const uint16_t id = uint16_t(kFirstBankId + ids.size());
            ids[line.bank] = id;
            // One less than the section's index because of the leading "speech" section: the first
            // bank is "bank0".
            const std::string n = std::to_string(banksIni.size() - 1);
            banksIni.push_back({"bank" + n, {{"bank", line.bank}, {"viv", viv}}});
            AddBank(viv, viv, line.bank, id, 0, streams, values);
        }
    }

    // The places of the demo tracks, in the officer's and the dispatcher's voices; the bank's
    // second identifier is the place's location id.
    IniSection AddPlaces() {
        IniSection locations{"locations", {{"numloc", std::to_string(DemoPlaceNames().size())}}};
        for (size_t i = 0; i < DemoPlaceNames().size(); ++i) {
            const DemoPlaceName& place = DemoPlaceNames()[i];
            locations.keys.push_back({"loc" + std::to_string(i), place.bank});
            // All of the officer's places share bank id 46 and differ only in the second
            // identifier, which is why MakeEvent looks places up in mode 1. The dispatcher's share
            // id 48, and their names end in "D" to set them apart from the officer's.
            AddBank("46loc", "46locations", place.bank, kOfficerPlaces, uint16_t(place.id),
                    {&recordings->Stream(kOfficer, place.spoken)}, {});
            AddBank("disploc", "dlocations", std::string(place.bank) + "D", kDispatcherPlaces, uint16_t(place.id),
                    {&recordings->Stream(kDispatcher, place.spoken)}, {});
        }
        return locations;
    }

    // at() throws for a name that AddLines has not entered, so a misspelt bank in an event table
    // ends the run instead of writing a wrong id.
    SpeechPhrase Phrase(const std::string& bank) const {
        SpeechPhrase p;
        p.bank = ids.at(bank);
        return p;
    }

    // Turns a table entry into an event of one sentence, or two with a fallback. lines must be the
    // table that holds the event's banks, since rules and voices are looked up there by name.
    SpeechEvent MakeEvent(const Event& e, const Line* lines, size_t count, uint16_t priority) const {
        SpeechEvent event;
        event.id = e.id;
        event.priority = priority;
        SpeechSentence say;
        for (const char* bank : e.banks) {
            SpeechPhrase p = Phrase(bank);
            // A bank whose line has a ruleParm gets one sample rule on that parameter: "pace" has
            // 1, so its sample is chosen by the event's first parameter.
            for (size_t i = 0; i < count; ++i)
                if (std::strcmp(lines[i].bank, bank) == 0 && lines[i].ruleParm) {
                    p.rules = 1;
                    p.ruleParm[0] = uint8_t(lines[i].ruleParm);
                }
            say.phrases.push_back(p);
        }
        if (e.place) {
            // The place by its location id: the bank of that second identifier in the voice's places.
            SpeechPhrase place;
            // Starts from the voice of the table's first line, and the loop then replaces it with
            // that of the event's first bank: "spikesat" is the dispatcher's and takes 48,
            // "spikesnear" the officer's and takes 46.
            place.bank = lines[0].voice == kDispatcher ? kDispatcherPlaces : kOfficerPlaces;
            for (size_t i = 0; i < count; ++i)
                if (std::strcmp(lines[i].bank, e.banks[0]) == 0)
                    place.bank = lines[i].voice == kDispatcher ? kDispatcherPlaces : kOfficerPlaces;
            // Mode 1 matches the bank's second identifier as well, and parm says which event
            // parameter carries it.
            place.mode = 1;
            place.parm = uint8_t(e.place);
            say.phrases.push_back(place);
        }
        event.sentences.push_back(say);
        // Event 42 first has "spottednear" with a place, then "spotted" alone as the second
        // sentence.
        if (e.fallback) {
            // Weight 0: tried only after the sentence above found nothing to say.
            SpeechSentence other;
            other.weight = 0;
            other.phrases = {Phrase(e.fallback)};
            event.sentences.push_back(other);
        }
        return event;
    }
};

}  // namespace

std::vector<std::string> DemoTrackDescriptions() {
    // Each begins with the track's name as the screens show it.
    static const char* const kAbout[] = {
        "A short sprint along the coast, flat out from the line to the flag.",
        "Two long straights and two tight bends: brake late, and keep your line.",
        "Two kilometres of open road, and the police are watching.",
        "Seven kilometres of highway, with a speed trap every mile.",
    };
    const std::vector<std::string> texts = DemoTexts();
    std::vector<std::string> lines;
    // Counts on the four track names having consecutive text ids from this one on, in the order of
    // kAbout. Each line reads as the name, a full stop and the description.
    for (int t = 0; t < 4; ++t) lines.push_back(texts[size_t(TextIds::kTxtEngCoastalParklands + t)] + ". " + kAbout[t]);
    return lines;
}

bool WriteDemoSpeech(const std::string& folder, std::string* error, bool voices, bool silent,
                     const std::string& silentBank) {
    const size_t radioCount = sizeof kRadioLines / sizeof kRadioLines[0];
    const size_t commentaryCount = sizeof kCommentaryLines / sizeof kCommentaryLines[0];
    Recordings recordings;
    std::set<std::pair<Voice, std::string>> quiet;
    // Registers the lines of both tables, the radio's first, before anything is synthesised.
    for (const Line* lines : {kRadioLines, kCommentaryLines})
        for (size_t i = 0; i < (lines == kRadioLines ? radioCount : commentaryCount); ++i)
            for (const Sample& s : lines[i].samples) {
                recordings.Want(lines[i].voice, s.text);
                // Lines are marked by voice and text, so a line that another bank shares falls
                // silent there too.
                if (silentBank == lines[i].bank) quiet.insert({lines[i].voice, s.text});
            }
    // Stops on an unknown bank name before the slow synthesis starts. Place banks are not in the
    // two tables, so their names are not accepted either.
    if (!silentBank.empty() && quiet.empty()) {
        *error = "no speech bank " + silentBank;
        return false;
    }
    // Both voices say every place, since AddPlaces builds a bank for each.
    for (const DemoPlaceName& place : DemoPlaceNames()) {
        recordings.Want(kOfficer, place.spoken);
        recordings.Want(kDispatcher, place.spoken);
    }
    // A named silent bank turns silencing on by itself; as quiet is then filled, only its lines
    // are affected, even when silent is set too.
    if (!recordings.Make(voices, silent || !silentBank.empty(), quiet, error)) return false;

    // By position: folder, recordings, headers, archives, the ini with its leading "speech"
    // section, and the ids.
    Writer w{folder + "/english", &recordings, {}, {}, {{"speech", {}}}, {}};
    // The last-lap call first: its bank keeps the archive the lap calls always had.
    const Line* lastLap = nullptr;
    for (const Line& l : kCommentaryLines)
        if (std::strcmp(l.bank, "lastlap") == 0) lastLap = &l;
    // Being first it gets bank id 100 and section "bank0". The table must contain "lastlap", as
    // the pointer is used without a check.
    w.AddLines(lastLap, 1, "lapcalls");
    // A copy without the last-lap line, which would otherwise be added twice. The loop compares
    // addresses, so it has to go over the table by reference.
    std::vector<Line> commentary;
    for (const Line& l : kCommentaryLines)
        if (&l != lastLap) commentary.push_back(l);
    w.AddLines(commentary.data(), commentary.size(), "commentary");
    // Ids continue after the commentary: 100 for the last lap, 101 to 111 for the other eleven
    // lines, so the radio starts at 112.
    w.AddLines(kRadioLines, radioCount, "radio");
    // AddPlaces also adds the place banks to the headers and archives, so it has to run before
    // those are written.
    if (!IniWriteFile(w.dir + "/location.ini", {w.AddPlaces()}, error)) return false;
    // Set once all lines are in, without counting the "speech" section itself. Place banks have no
    // section and are not part of the number.
    w.banksIni[0].keys.push_back({"numbanks", std::to_string(w.banksIni.size() - 1)});

    SpeechEventData events;
    // Uses the whole table and not the shortened copy, so that the rule of "lastlap" is found.
    // Commentary gets priority 5 and the radio 3.
    for (const Event& e : kCommentaryEvents)
        events.events.push_back(w.MakeEvent(e, kCommentaryLines, commentaryCount, 5));
    for (const Event& e : kRadioEvents)
        events.events.push_back(w.MakeEvent(e, kRadioLines, radioCount, 3));

    // The first write that fails ends the call, and files written before it stay on disk.
    if (!WriteFile(w.dir + "/events.evt", SpeechEventsBytes(events), error) ||
        !BigWriteFile(w.dir + "/speechdr.viv", w.headers, {}, error) ||
        !IniWriteFile(w.dir + "/spchbnks.ini", w.banksIni, error))
        return false;
    // One archive for each name used above: lapcalls, commentary, radio, 46loc and disploc.
    for (const auto& [name, dats] : w.archives)
        if (!WriteBankArchive(w.dir + "/" + name + ".viv", dats, error)) return false;
    return true;
}

}  // namespace datakit
