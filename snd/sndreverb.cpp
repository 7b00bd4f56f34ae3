/*
 * Builds a reverb network from a binary program and runs it on the mixer's send bus after each
 * mix. Loading picks the preset for the output's channel count, checks its records, creates one
 * unit per record, joins them, and then installs the process hook. Processing pulls the network
 * from its taps, one tap per group of mixer channels, and adds the result to those channels. All
 * state sits in one static object that loading fills and freeing resets, and an idle counter lets
 * the hook return early when the reverb sleeps.
 */
#include "snd/sndreverb.h"

#include <cstring>

#include "snd/sndeffect.h"
#include "snd/sndheap.h"
#include "snd/sndmix.h"
#include "snd/sndmixfn.h"
#include "snd/sndunit.h"

// Rises by one per process call up to SNDVRB_SLEEP, where the network is skipped. Set to 0, it
// gives SNDVRB_SLEEP - 1 processed blocks before sleep returns.
int32_t SNDVRB_idle = SNDVRB_SLEEP;

namespace {

// Mixer channels that network output v of a preset feeds, by channel count (bit k: channel k).
// The first channel is the output's tap; the others are its extra routing.
const uint8_t kRoutes[7][7][7] = {
    {},
    {{}, {0, 0x01}},
    {{}, {0, 0x03}, {0, 0x01, 0x02}},
    {{}, {0, 0x07}, {0, 0x03, 0x04}, {0, 0x01, 0x02, 0x04}},
    {{}, {0, 0x0F}, {0, 0x03, 0x0C}, {0, 0x03, 0x00, 0x0C}, {0, 0x01, 0x02, 0x04, 0x08}},
    {{},
     {0, 0x1F},
     {0, 0x07, 0x18},
     {0, 0x06, 0x01, 0x18},
     {0, 0x03, 0x04, 0x08, 0x10},
     {0, 0x01, 0x02, 0x04, 0x08, 0x10}},
    {{},
     {0, 0x3F},
     {0, 0x07, 0x18},
     {0, 0x06, 0x01, 0x18},
     {0, 0x03, 0x04, 0x08, 0x10},
     {0, 0x01, 0x02, 0x04, 0x08, 0x10},
     {0, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20}},
};

// Record length by unit type, 0 to 9. Index it only with a type that WalkUnits has accepted.
const uint8_t kRecordBytes[10] = {4, 8, 4, 4, 8, 8, 4, 8, 4, 4};

// units and connections point into the caller's program and are not copies; processing and freeing
// work from table and taps instead. taps is indexed by channel + 1, extra by channel.
struct Reverb {
    bool loaded = false;
    uint8_t header[SNDVRB_HEADER];
    int32_t preset = 0;
    int32_t channels = 0;
    const uint8_t* units = nullptr;  // the preset's unit records
    const uint8_t* connections = nullptr;
    int32_t unitcount = 0, connectioncount = 0;
    SNDUNIT** table = nullptr;
    SNDUNIT** taps = nullptr;  // SNDVRB_TAPS entries
    int32_t input = -1;
    uint8_t extra[6] = {};  // further mixer channels of the output at tap k + 1
};
Reverb R;

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
// Unsigned: 0xFFFF reads as 65535, not -1.
int32_t Be16(const uint8_t* p) { return int32_t(uint16_t(p[0] << 8 | p[1])); }

// Presets count from 1: preset 3 has its unit count at byte 16 of the header and its connection
// count at byte 40.
uint32_t UnitCount(const uint8_t* header, int32_t preset) { return Be32(header + 8 + 4 * (preset - 1)); }
uint32_t ConnectionCount(const uint8_t* header, int32_t preset) { return Be32(header + 32 + 4 * (preset - 1)); }

// Walks one preset's unit records from `at`, checking each; the offset past them or 0.
uint32_t WalkUnits(const uint8_t* p, uint32_t bytes, uint32_t at, uint32_t count, bool version11) {
    for (uint32_t i = 0; i < count; ++i) {
        // The type and output bytes must be readable before the type can give the record's full
        // length. This also keeps bytes - at below from wrapping.
        if (at + 2 > bytes) return 0;
        const uint8_t type = p[at], output = p[at + 1];
        if (type > 9) return 0;
        // From version 11 a splitter packs two network outputs in one byte, one per nibble: 0x21
        // means outputs 1 and 2. Either may be 0 for none.
        if (type == 9 && version11) {
            if ((output & 15) > 6 || (output >> 4) > 6) return 0;
        } else if (output > 6) {
            return 0;
        }
        if (bytes - at < kRecordBytes[type]) return 0;
        at += kRecordBytes[type];
    }
    return at;
}

// The preset's connections must name its units, and make a graph that a pull walks once: no
// unit output feeding two inputs (only a splitter has a second output, and it replays), no loop.
bool Connections(const uint8_t* units, const uint8_t* conn, uint32_t count, uint32_t connections) {
    // One block holds two arrays of count + 1 entries: the inputs each unit still waits for, and
    // the queue of units that wait for none.
    uint32_t* pending = static_cast<uint32_t*>(SNDI_alloc(2 * (count + 1) * sizeof(uint32_t)));
    uint8_t* used = static_cast<uint8_t*>(SNDI_alloc(count + 1));
    bool good = pending && used;
    uint32_t* ready = pending + count + 1;
    if (good) {
        std::memset(pending, 0, 2 * (count + 1) * sizeof(uint32_t));
        std::memset(used, 0, count + 1);
    }
    // Each record's type, by index.
    const uint8_t** type = good ? static_cast<const uint8_t**>(SNDI_alloc((count + 1) * sizeof(uint8_t*))) : nullptr;
    good = good && type;
    // Record lengths vary, so the types are found by walking once; the record lengths were checked
    // by WalkUnits beforehand.
    for (uint32_t i = 0, at = 0; good && i < count; ++i) {
        type[i] = units + at;
        at += kRecordBytes[units[at]];
    }
    for (uint32_t c = 0; good && c < connections; ++c) {
        const uint8_t* r = conn + 12 * c;
        const uint32_t from = Be32(r), to = Be32(r + 4);
        const uint8_t output = r[8];
        if (from >= count || to >= count) good = false;
        else if (output == 2 && *type[from] != 9) good = false;
        else if (output == 1 || output == 2) {
            // Outputs 1 and 2 double as bits. A splitter may use both, giving 3, but a second
            // connection from the same output is refused.
            if (used[from] & output) good = false;
            used[from] = uint8_t(used[from] | output);
            pending[to] += 1;  // inputs still to be met
        }
    }
    // Take away units nothing feeds, then what they feed, and so on: a loop is what stays.
    uint32_t n = 0, taken = 0;
    for (uint32_t i = 0; good && i < count; ++i)
        if (pending[i] == 0) ready[n++] = i;
    // For 0 to 1 to 2 the counts start as 0, 1, 1 and all three units get queued. With 2 also
    // feeding 1 they are 0, 2, 1: taking unit 0 leaves unit 1 waiting for one input, so n stops at
    // 1 and the preset is refused.
    while (good && taken < n) {
        const uint32_t u = ready[taken++];
        for (uint32_t c = 0; c < connections; ++c) {
            const uint8_t* r = conn + 12 * c;
            if (Be32(r) != u || (r[8] != 1 && r[8] != 2)) continue;
            if (--pending[Be32(r + 4)] == 0) ready[n++] = Be32(r + 4);
        }
    }
    good = good && n == count;
    SNDI_free(type);
    SNDI_free(used);
    SNDI_free(pending);
    return good;
}

// Checks every preset's records (every one the walk to the chosen preset passes, and that one's
// connections); finds the chosen preset's records. False for a program it cannot trust.
bool Select(const uint8_t* p, uint32_t bytes, int32_t channels) {
    if (bytes < SNDVRB_HEADER) return false;
    // Starts at the preset matching the channel count and steps down to the first that has units:
    // with units only in presets 2 and 4, six channels get 4. The result therefore never exceeds
    // the channel count.
    int32_t preset = channels < 1 ? 1 : channels > SNDVRB_PRESETS ? SNDVRB_PRESETS : channels;
    while (preset > 0 && UnitCount(p, preset) == 0) --preset;
    if (preset == 0) return false;  // nothing this output can take
    const bool version11 = p[2] > 10;
    uint32_t at = SNDVRB_HEADER;
    // Each preset's units and connections follow the previous preset's directly, with no offsets
    // stored, so the earlier ones must be walked to find this one.
    for (int32_t k = 1; k <= preset; ++k) {
        const uint32_t units = UnitCount(p, k), connections = ConnectionCount(p, k);
        // The shortest unit record is 4 bytes and a connection is 12, so larger counts cannot fit.
        // The limit also keeps 12 * connections from overflowing.
        if (units > bytes / 4 || connections > bytes / 12) return false;
        const uint32_t unitsat = at;
        at = WalkUnits(p, bytes, at, units, version11);
        if (at == 0 || bytes - at < 12 * connections) return false;
        if (k == preset) {
            // The unit limit is tested first, since the graph check allocates by unit count and
            // scans all connections for each unit.
            if (units > SNDVRB_MAXUNITS || !Connections(p + unitsat, p + at, units, connections)) return false;
            R.preset = preset;
            R.units = p + unitsat;
            R.connections = p + at;
            R.unitcount = int32_t(units);
            R.connectioncount = int32_t(connections);
        }
        at += 12 * connections;
    }
    return true;
}

// Must name the same structure for a type as OpenUnit opens, because the build allocates and
// clears exactly this many bytes.
uint32_t UnitSize(uint8_t type) {
    switch (type) {
        case 0: return sizeof(SNDUNIT_MEMSOURCE);
        case 1: return sizeof(SNDUNIT_LOWPASS);
        case 2:
        case 3:
        case 4: return sizeof(SNDUNIT_FIR9);
        case 5: return sizeof(SNDUNIT_RESONATOR);
        case 6: return sizeof(SNDUNIT_GAIN);
        case 7: return sizeof(SNDUNIT_ALLPASS);
        case 8: return sizeof(SNDUNIT_ADDER);
        default: return sizeof(SNDUNIT_SPLITTER);
    }
}

// Opens and sets a cleared unit from its record; false when the unit could not get its memory.
bool OpenUnit(SNDUNIT* u, const uint8_t* r, int32_t rate) {
    // Most record values and the rate are both scaled by 256, so the units see them on one scale:
    // 48000 becomes 12288000.
    const int32_t r256 = rate * 256;
    switch (r[0]) {
        case 0: SNDUNIT_clear(u); return SNDUNIT_memsourceopen(u, SNDMIX_sendbus()) == 0;
        case 1: {
            SNDUNIT_lowpassopen(u);
            const int32_t p[3] = {Be16(r + 4) * 256, r256, Be16(r + 6)};
            SNDUNIT_lowpassset(u, p);
            return true;
        }
        case 2: {
            SNDUNIT_fir9lowpassopen(u);
            const int32_t p[2] = {Be16(r + 2) * 256, r256};
            SNDUNIT_fir9lowpassset(u, p);
            return true;
        }
        case 3: {
            SNDUNIT_highpassopen(u);
            const int32_t p[2] = {Be16(r + 2) * 256, r256};
            SNDUNIT_highpassset(u, p);
            return true;
        }
        case 4: {
            SNDUNIT_bandpassopen(u);
            // The rate comes last here, after both record values, whereas the other filters take
            // it second.
            const int32_t p[3] = {Be16(r + 4) * 256, Be16(r + 6) * 256, r256};
            SNDUNIT_bandpassset(u, p);
            return true;
        }
        case 5: {
            SNDUNIT_resonatoropen(u);
            const int32_t p[4] = {Be16(r + 2) * 256, r256, Be16(r + 4) * 256, Be16(r + 6)};
            SNDUNIT_resonatorset(u, p);
            return true;
        }
        case 6: {
            SNDUNIT_gainopen(u);
            const int32_t p[1] = {Be16(r + 2)};
            SNDUNIT_gainset(u, p);
            return true;
        }
        case 7: {
            // Gain at 2, delay time (ms) at 4, in the order the unit takes them.
            SNDUNIT_allpassopen(u);
            const int32_t p[3] = {Be16(r + 2), Be16(r + 4) * 256, r256};
            return SNDUNIT_allpassset(u, p) == 0;
        }
        case 8: SNDUNIT_adderopen(u); return true;
        default: SNDUNIT_splitteropen(u); return true;
    }
}

}  // namespace

// Gives the lowest channel in the output's mask, counted from 1, or 0 when it feeds none. Five
// channels, preset 2, output 2 has mask 0x18, channels 3 and 4, so the answer is 4.
int32_t SNDVRB_route(int32_t preset, int32_t channels, int32_t output) {
    if (channels < 1 || channels > 6 || preset < 1 || preset > 6 || output < 1 || output > 6) return 0;
    const uint8_t mask = kRoutes[channels][preset][output];
    for (int32_t k = 0; k < 6; ++k)
        if (mask & (1 << k)) return k + 1;
    return 0;
}

int32_t SNDVRB_preset(void) { return R.loaded ? R.preset : 0; }

// Needs the preset's records and the channel count already in R. On -9 the partly built network
// stays in R for the caller to free.
int SNDVRB_build(int32_t rate, const uint8_t* program) {
    R.taps = static_cast<SNDUNIT**>(SNDI_alloc(SNDVRB_TAPS * sizeof(SNDUNIT*)));
    R.table = static_cast<SNDUNIT**>(SNDI_alloc(uint32_t(R.unitcount > 0 ? R.unitcount : 1) * sizeof(SNDUNIT*)));
    if (!R.taps || !R.table) return -9;
    std::memset(R.taps, 0, SNDVRB_TAPS * sizeof(SNDUNIT*));
    std::memset(R.table, 0, uint32_t(R.unitcount > 0 ? R.unitcount : 1) * sizeof(SNDUNIT*));
    const bool version11 = program[2] > 10;
    R.input = -1;
    // Keeps the mask without its tap channel: 0x18 with its tap at 4 leaves 0x10 in extra[3], so
    // channel 4 later gets a copy of channel 3's signal.
    for (int32_t v = 1; v <= SNDVRB_PRESETS; ++v)
        if (const int32_t t = SNDVRB_route(R.preset, R.channels, v)) R.extra[t - 1] = uint8_t(kRoutes[R.channels][R.preset][v] & ~(1 << (t - 1)));
    const uint8_t* r = R.units;
    for (int32_t i = 0; i < R.unitcount; ++i) {
        const uint8_t type = r[0];
        SNDUNIT* u = static_cast<SNDUNIT*>(SNDI_alloc(UnitSize(type)));
        if (!u) return -9;
        std::memset(u, 0, UnitSize(type));
        // Stored before it is opened, so that freeing after a failed open still finds the unit.
        R.table[i] = u;
        if (!OpenUnit(u, r, rate)) return -9;
        if (type == 0 && R.input < 0) R.input = i;
        if (type == 9 && version11) {
            if (int32_t t = SNDVRB_route(R.preset, R.channels, r[1] & 15)) R.taps[t] = u;
            if (int32_t t = SNDVRB_route(R.preset, R.channels, r[1] >> 4)) R.taps[t] = u;
        } else if (r[1]) {
            // An output without a channel has route 0, as output 2 of preset 3 on four channels
            // does. It lands in slot 0, which processing does not pull.
            R.taps[SNDVRB_route(R.preset, R.channels, r[1])] = u;
        }
        r += kRecordBytes[type];
    }
    // Connections wait until all units exist, because one may name a unit that comes later in the
    // list.
    for (int32_t c = 0; c < R.connectioncount; ++c) {
        const uint8_t* k = R.connections + 12 * c;
        // A second connection to a taken input is refused by the unit and left out.
        SNDI_unitconnect(R.table[Be32(k)], R.table[Be32(k + 4)], k[8], k[9]);
    }
    // A new network starts asleep, with an empty send bus.
    SNDVRB_idle = SNDVRB_SLEEP;
    std::memset(SNDMIX_sendbus(), 0, SNDMIX_BLOCK * sizeof(float));
    return 0;
}

// Does nothing unless R.loaded is set, so a repeated call is harmless. Resetting R at the end also
// clears the extra masks, which the build writes only for routed outputs.
void SNDVRB_free(void) {
    if (!R.loaded) return;
    for (int32_t i = 0; R.table && i < R.unitcount; ++i) {
        SNDUNIT* u = R.table[i];
        if (!u) continue;
        // destroy works on the unit itself, so it has to run before the unit's memory goes back to
        // the heap.
        if (u->destroy) u->destroy(u);
        u->destroy = nullptr;
        SNDI_free(u);
    }
    SNDI_free(R.table);
    SNDI_free(R.taps);
    R = Reverb{};
    std::memset(SNDMIX_sendbus(), 0, SNDMIX_BLOCK * sizeof(float));
}

int SNDVRB_off(void) {
    // The hook goes first, so the mixer no longer holds it when the units are freed.
    SNDMIX_setpostmix(nullptr);
    SNDVRB_free();
    SNDMIX_enablesend(0);
    return 0;
}

int SNDVRB_load(int32_t rate, const void* program, uint32_t bytes) {
    // The old reverb goes before the new program is examined, so a refused program (-1) or a full
    // heap (-9) leaves the reverb off.
    SNDVRB_off();
    const uint8_t* p = static_cast<const uint8_t*>(program);
    const int32_t channels = SNDMIX_state.channels ? SNDMIX_state.channels : 2;
    if (!p || !Select(p, bytes, channels)) {
        R = Reverb{};
        return -1;
    }
    // Set before the build, because SNDVRB_free returns at once without it and a failed build
    // would keep its memory.
    R.loaded = true;
    R.channels = channels;
    std::memcpy(R.header, p, SNDVRB_HEADER);
    if (SNDVRB_build(rate, p) < 0) {
        SNDVRB_free();
        return -9;
    }
    // Installed last, when the network is complete.
    SNDMIX_setpostmix(SNDVRB_process);
    SNDMIX_enablesend(1);
    return 0;
}

void SNDVRB_process(int32_t frames) {
    if (SNDVRB_idle < SNDVRB_SLEEP) SNDVRB_idle += 1;
    if (SNDVRB_idle >= SNDVRB_SLEEP) return;
    if (!R.loaded || R.unitcount == 0) return;
    bool done[6] = {};
    // done and extra have six entries, so channels beyond the sixth get no reverb.
    const int32_t channels = R.channels < 6 ? R.channels : 6;
    for (int32_t k = 0; k < channels; ++k) {
        SNDUNIT* tap = R.taps[k + 1];
        // A channel already fed as another tap's extra is skipped. With four channels and preset
        // 2, tap 1 serves channels 0 and 1 and tap 3 serves 2 and 3, so two pulls do.
        if (done[k] || !tap) continue;
        float* b = SNDMIX_state.work[1];
        // Every pull of the network reads this block of the send bus from its start.
        for (int32_t i = 0; i < R.unitcount; ++i)
            if (R.table[i]->process == SNDUNIT_memsource) SNDUNIT_memsourceopen(R.table[i], SNDMIX_sendbus());
        // work[0] is scratch and work[1] takes the output. An answer of 0 or less adds nothing for
        // this tap, to its own channel or its extras.
        if (tap->process(tap, frames, SNDMIX_state.work[0], b, k + 1) <= 0) continue;
        SNDMIX_mixaddfn(frames, 1.0f, b, SNDMIX_state.mix[k]);
        done[k] = true;
        for (int32_t c = 0; c < channels; ++c) {
            if (!(R.extra[k] & (1 << c))) continue;
            SNDMIX_mixaddfn(frames, 1.0f, b, SNDMIX_state.mix[c]);
            done[c] = true;
        }
    }
    // Cleared after the last pull, since each tap reads the same block again.
    std::memset(SNDMIX_sendbus(), 0, size_t(frames) * sizeof(float));
}
