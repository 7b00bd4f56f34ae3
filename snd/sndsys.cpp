/*
 * Keeps the sound library's configuration record, its lock and the order in which it starts and
 * stops. A setter built on Change reads the record, alters a copy and lets SNDI_applyconfig bring
 * it within the device's limits. SNDSYS_open turns the chosen layout and requested voices into
 * such a record, then hands the caller's memory to SNDSYS_init, which builds heap, voices, banks,
 * engine and pan tables; SNDSYS_deinit takes them down again. Once gInitialised is set, the record
 * is frozen except for quality. SNDSYS_update runs the hooks that other modules register for their
 * regular work.
 */
#include "snd/sndsys.h"

#include <cstring>

#include "port/win/sync.h"
#include "snd/sndcpu.h"
#include "snd/sndds.h"
#include "snd/sndengine.h"
#include "snd/sndheap.h"
#include "snd/sndmix.h"
#include "snd/sndpan.h"
#include "snd/sndutil.h"
#include "snd/sndvoice.h"

namespace {

bool gInitialised;
// How deep the lock is held. DestroyMutex leaves the mutex alone while this is not 0.
uint8_t gNesting;
CRITICAL_SECTION gMutex;
bool gMutexMade;
int32_t gSpeakerMode = 1;
// Starts at 0, so an open without an earlier SNDSYS_setlayout asks for one channel.
int32_t gLayout;
bool gQueried;  // the device part of the record came from the device
// 1 marks a layout the device takes. The probe fills entries 0 to 3 only; the later ones stay 0,
// so SNDSYS_setlayout refuses them.
uint8_t gSupport[SNDSYS_LAYOUTS];
uint8_t gRequestedHw;
void* gMemory;
uint32_t gMemoryBytes;

SNDI_CALLBACK gCallbacks[SNDI_MAXCALLBACKS];
uint8_t gCallbackCount;
SNDI_CALLBACK gHooks[SNDI_MAXCALLBACKS];
uint8_t gHookCount;

// Speaker angles in degrees, one row per speaker mode. Short rows are filled up with 0, so
// kSpeakers must be used to tell how many entries count.
const float kAngles[4][5] = {{0}, {90, 270}, {45, 135, 225, 315}, {0, 45, 135, 225, 315}};
const int32_t kSpeakers[4] = {1, 2, 4, 5};
const char* const kLayoutNames[SNDSYS_LAYOUTS] = {
    "Mono", "Stereo", "4.0", "5.1", "DTS 4.0", "DTS 5.1", "Dolby Digital 5.1", "Dolby ProLogic", "Dolby ProLogic II"};

SNDSYS_CONFIG Defaults() {
    SNDSYS_CONFIG c{};
    c.minrate = 11025;
    c.maxrate = 48000;
    c.minchannels = 1;
    c.maxchannels = 2;
    c.maxswvoices = 128;
    c.devicekindcount = 1;
    c.devicekinds[0] = 36;
    c.banks = 16;
    c.rate = 44100;
    c.swvoices = 32;
    c.serviceperiod = -1.0f;
    c.stealequal = 1;
    c.sse = 1;
    c.quality = 25;
    c.streams = 16;
    c.channels = 2;
    c.spare = 90;
    c.kindcount = 1;
    c.kinds[0] = 36;
    return c;
}
SNDSYS_CONFIG gConfig = Defaults();
// The period in use, in ms. gConfig.serviceperiod keeps the value as it was set; the limits are
// applied only here.
float gServicePeriod = 20.0f;

// Makes the mutex on first use. The making itself is not guarded, so it has to happen before a
// second thread can lock; SNDI_heapstart calls this for that reason.
CRITICAL_SECTION* Mutex() {
    if (!gMutexMade) {
        InitializeCriticalSection(&gMutex);
        gMutexMade = true;
    }
    return &gMutex;
}

void DestroyMutex() {
    // A mutex somebody still holds stays: the holder will leave it.
    if (!gMutexMade || gNesting != 0) return;
    DeleteCriticalSection(&gMutex);
    gMutexMade = false;
}

void SNDI_mutexlock(void) { EnterCriticalSection(Mutex()); }
void SNDI_mutexunlock(void) { LeaveCriticalSection(Mutex()); }

// True when a single entry has all the bits asked for; bits spread over two entries do not count.
// 49 (0x31) satisfies 0x11 but not 0x12, 50 (0x32) the reverse, and 36 (0x24) neither.
bool AnyKind(uint16_t bits) {
    for (int i = 0; i < gConfig.kindcount && i < 8; ++i)
        if ((gConfig.kinds[i] & bits) == bits) return true;
    return false;
}

// The device part of the record, asked for once before start-up (the probe opens the device,
// which the running engine holds).
int ReadConfig() {
    // A failed probe leaves gQueried false, so the next call asks the device again.
    if (gQueried || gInitialised) return 0;
    int r = SNDI_querydevice(&gConfig);
    if (r == 0) gQueried = true;
    // The record is applied to itself so that settings already in it, such as those kept across
    // SNDSYS_close, are cut to the limits just read.
    SNDI_applyconfig(&gConfig);
    return r;
}

template <typename T>
T Clamp(T v, T lo, T hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// Read the record, change it, apply it.
template <typename F>
int Change(F change) {
    // A failed probe does not stop the change: it goes into the record as it stands and the error
    // is still returned. While the library runs, a setter for anything but quality returns 0 and
    // changes nothing.
    SNDSYS_CONFIG c;
    int r = SNDSYS_getconfig(&c);
    change(c);
    SNDI_applyconfig(&c);
    return r;
}

// 0.25 becomes 25, and anything above 2.55 stops at 255 instead of wrapping in the byte. The first
// test is written as a negation so that NaN also gives 0.
uint8_t Hundredths(float fraction) {
    float h = fraction * 100.0f;
    if (!(h > 0.0f)) return 0;
    if (h > 255.0f) return 255;
    return uint8_t(SNDI_ftoi(h));
}

// The count includes the LFE: five channels with it make 6 and give mode 3, whose row has five
// speakers. Three outputs use the pair of mode 1.
void SpeakerModeFromChannels() {
    const int32_t n = SNDI_outputchannels();
    SNDI_setspeakermode(n <= 1 ? 0 : n <= 3 ? 1 : n == 4 ? 2 : 3);
}

// Later entries move down, so the rest keep their order. Only the first match goes, and a function
// that is not in the table still gives SND_OK.
int RemoveFrom(SNDI_CALLBACK* table, uint8_t* count, SNDI_CALLBACK fn) {
    for (int i = 0; i < *count; ++i) {
        if (table[i] != fn) continue;
        for (int j = i + 1; j < *count; ++j) table[j - 1] = table[j];
        *count -= 1;
        table[*count] = nullptr;
        return SND_OK;
    }
    return SND_OK;
}

// Duplicates are not looked for: a function added twice runs twice and needs two removals.
int AddTo(SNDI_CALLBACK* table, uint8_t* count, SNDI_CALLBACK fn) {
    if (*count >= SNDI_MAXCALLBACKS) return SND_ERR_NOSLOT;
    table[(*count)++] = fn;
    return SND_OK;
}

// Table and count are cleared under one lock, so a holder of the lock does not see a count without
// its table.
void FreeTables() {
    SNDSYS_lock();
    SNDI_freevoices();
    SNDI_free(SNDI_banks);
    SNDI_banks = nullptr;
    SNDI_bankcount = 0;
    SNDSYS_unlock();
}

// Setting the counts to 0 is enough to empty the tables. Whatever was registered, and any master
// volume set, before a start is lost here.
void ResetCounters() {
    SNDI_tick = 0;
    SNDI_master = 1.0f;
    gCallbackCount = gHookCount = SNDI_samplecallbackcount = 0;
}

}  // namespace

// These two belong together: replace both at once, and only while nobody holds the lock, or it
// would be entered by one scheme and left by the other.
SNDI_LOCKFN SNDI_lockcallback = SNDI_mutexlock;
SNDI_LOCKFN SNDI_unlockcallback = SNDI_mutexunlock;
uint32_t SNDI_tick;
float SNDI_master = 1.0f;
SNDI_CALLBACK SNDI_shutdownhooks[SNDI_SHUTDOWNHOOKS];
SNDI_CALLBACK SNDI_bankhook;
SNDI_BANKSLOT* SNDI_banks;
int32_t SNDI_bankcount;

SNDSYS_CONFIG* SNDI_config(void) { return &gConfig; }
int32_t SNDI_outputchannels(void) { return gConfig.channels + (gConfig.lfe ? 1 : 0); }
bool SNDI_hashardware3d(void) { return AnyKind(0x10); }
bool SNDI_hasuploads(void) { return AnyKind(0x11); }
bool SNDI_hashwstreams(void) { return AnyKind(0x12); }
float SNDI_serviceperiod(void) { return gServicePeriod; }

// Codes not listed, positive ones included, come out as -6. Translate a code once only: -9 gives
// -2, which a second pass would turn into -6.
int32_t SNDI_translateerror(int32_t code) {
    switch (code) {
        case -19: return -1;
        case -18: return -7;
        case -15: return -8;
        case -14: return -4;
        case -10: return -9;
        case -9:
        case -6: return -2;
        case -8: return -10;
        case -7: return -11;
        case 0: return 0;
        default: return -6;
    }
}

int SNDI_querydevice(SNDSYS_CONFIG* config) {
    uint32_t hw3d = 0;
    int32_t hwreverb = 0;
    uint8_t widest = 2;
    uint8_t support[4] = {};
    int r = SNDDS_probe(&hw3d, &hwreverb, &widest, support);
    // Nothing has been written yet, so a failed probe leaves the record and gSupport as they were.
    if (r != 0) return r;
    std::memset(gSupport, 0, sizeof gSupport);
    std::memcpy(gSupport, support, sizeof support);
    config->maxchannels = widest ? widest : 1;
    config->maxhwvoices = uint8_t(hw3d > 255 ? 255 : hw3d);
    config->hwreverbcap = hwreverb ? 1 : 0;
    config->hwreverb = config->hwreverbcap;
    if (hw3d > 0) {
        config->devicekindcount = 3;
        config->devicekinds[0] = 36;
        config->devicekinds[1] = 145;
        config->devicekinds[2] = 146;
    } else {
        config->devicekindcount = 1;
        config->devicekinds[0] = 36;
    }
    return 0;
}

// The order of the steps matters: voice counts are cut first, then the kinds that depend on them.
// With kinds 49, 50 and 36 on a device without hardware voices, hwvoices becomes 0, the first two
// carry bit 0x10 and are dropped, and 36 alone remains.
void SNDI_applyconfig(const SNDSYS_CONFIG* in) {
    SNDMIX_setquality(in->quality);
    // Voices and banks were already made from the other fields, so those must not move until the
    // library is stopped.
    if (gInitialised) {
        gConfig.quality = in->quality;
        return;
    }
    // The device part stays; the settings start at the seed.
    SNDSYS_CONFIG c = gConfig;
    constexpr size_t kSettings = offsetof(SNDSYS_CONFIG, seed);
    std::memcpy(reinterpret_cast<uint8_t*>(&c) + kSettings, reinterpret_cast<const uint8_t*>(in) + kSettings,
                sizeof c - kSettings);
    c.rate = Clamp(c.rate, c.minrate, c.maxrate);
    // Six channels are stored as five plus the LFE flag, which SNDI_outputchannels adds back. This
    // comes before the clamp, so the device's limit is compared with five.
    if (c.channels == 6) {
        c.channels = 5;
        c.lfe = 1;
    }
    c.channels = Clamp(c.channels, c.minchannels, c.maxchannels);
    if (c.channels == 2 || c.channels == 4) c.lfe = 0;
    if (c.swvoices > c.maxswvoices) c.swvoices = c.maxswvoices;
    if (c.hwvoices > c.maxhwvoices) c.hwvoices = c.maxhwvoices;
    if (c.streams > 32) c.streams = 32;
    if (!c.hwreverbcap) c.hwreverb = 0;
    // Software voices come first; hardware voices get what is left of SNDI_MAXVOICES.
    if (c.swvoices + c.hwvoices > SNDI_MAXVOICES) c.hwvoices = uint8_t(SNDI_MAXVOICES - c.swvoices);
    if (c.kindcount > 8) c.kindcount = 8;
    if (c.hwvoices == 0) {
        // kept never runs ahead of i, so the table can be packed in place.
        uint8_t kept = 0;
        for (int i = 0; i < c.kindcount; ++i)
            if (!(c.kinds[i] & 0x10)) c.kinds[kept++] = c.kinds[i];
        c.kindcount = kept;
    }
    // The reverse dependency: with no kind that carries 0x10, no hardware voices remain.
    bool hw = false;
    for (int i = 0; i < c.kindcount; ++i) hw = hw || (c.kinds[i] & 0x10);
    if (!hw) c.hwvoices = 0;
    // Exactly -1 selects the default. Other values are held between 10 and 100 ms, so 5 becomes 10
    // and 250 becomes 100.
    if (c.serviceperiod == -1.0f)
        gServicePeriod = 20.0f;
    else
        gServicePeriod = c.serviceperiod >= 10.0f ? (c.serviceperiod <= 100.0f ? c.serviceperiod : 100.0f) : 10.0f;
    if (!(SNDI_detectcpu() & SNDCPU_SSE)) c.sse = 0;
    gConfig = c;
}

int SNDSYS_getconfig(SNDSYS_CONFIG* config) {
    int r = ReadConfig();
    if (config) *config = gConfig;
    return SNDI_translateerror(r);
}

int SNDSYS_setconfig(const SNDSYS_CONFIG* config) {
    int r = ReadConfig();
    if (config) SNDI_applyconfig(config);
    return SNDI_translateerror(r);
}

int SNDSYS_layoutsupported(int32_t layout, uint8_t* supported) {
    int r = ReadConfig();
    if (layout < 0 || layout >= SNDSYS_LAYOUTS) return SND_ERR_UNSUPPORTED;
    if (supported) *supported = gSupport[layout] == 1;
    return SNDI_translateerror(r);
}

int SNDSYS_layoutname(int32_t layout, const char** name) {
    if (layout < 0 || layout >= SNDSYS_LAYOUTS) return SND_ERR_UNSUPPORTED;
    if (name) *name = kLayoutNames[layout];
    return SND_OK;
}

int SNDSYS_setlayout(int32_t layout) {
    // The probe has to come first: gSupport is all 0 until it has answered, and each layout would
    // be refused.
    ReadConfig();
    if (layout < 0 || layout >= SNDSYS_LAYOUTS || gSupport[layout] != 1) return SND_ERR_UNSUPPORTED;
    gLayout = layout;
    return SND_OK;
}

int SNDSYS_getlayout(int32_t* layout) {
    if (layout) *layout = gLayout;
    return SND_OK;
}

int SNDSYS_getmaxvoices(int32_t kind, int32_t* count) {
    ReadConfig();
    if (kind == 0) *count = gConfig.maxswvoices;
    else if (kind == 3) *count = gConfig.maxhwvoices;
    else return SND_ERR_UNSUPPORTED;
    return SND_OK;
}

int SNDSYS_setvoices(int32_t kind, int32_t count) {
    const uint8_t n = uint8_t(Clamp(count, 0, 255));
    if (kind == 0) return Change([&](SNDSYS_CONFIG& c) { c.swvoices = n; });
    if (kind != 3) return SND_ERR_UNSUPPORTED;
    // Kept aside until SNDSYS_open. Put into the record now, it would be cleared again by
    // SNDI_applyconfig while no kind carries 0x10, as with the default 36.
    gRequestedHw = n;
    return SND_OK;
}

// For kind 3 this is the number requested before the start and the number granted after it.
int SNDSYS_getvoices(int32_t kind, int32_t* count) {
    if (kind == 0) *count = gConfig.swvoices;
    else if (kind == 3) *count = gInitialised ? gConfig.hwvoices : gRequestedHw;
    else return SND_ERR_UNSUPPORTED;
    return SND_OK;
}

int SNDSYS_clamprate(int32_t kind, int32_t rate, int32_t* clamped) {
    if (kind != 0) return SND_ERR_UNSUPPORTED;
    ReadConfig();
    *clamped = Clamp(rate, int32_t(gConfig.minrate), int32_t(gConfig.maxrate));
    return SND_OK;
}

int SNDSYS_setrate(int32_t kind, int32_t rate) {
    if (kind != 0) return SND_ERR_UNSUPPORTED;
    // Limited to 16 bits before the cast, so 70000 becomes 65535 rather than wrapping to 4464.
    // SNDI_applyconfig then brings it down to maxrate, 48000 by default.
    return Change([&](SNDSYS_CONFIG& c) { c.rate = uint16_t(Clamp(rate, 0, 65535)); });
}

int SNDSYS_getrate(int32_t kind, int32_t* rate) {
    if (kind != 0) return SND_ERR_UNSUPPORTED;
    *rate = gConfig.rate;
    return SND_OK;
}

int SNDSYS_setmaxbanks(int32_t banks) {
    return Change([&](SNDSYS_CONFIG& c) { c.banks = uint16_t(Clamp(banks, 0, 65535)); });
}
int SNDSYS_setmaxstreams(int32_t streams) {
    return Change([&](SNDSYS_CONFIG& c) { c.streams = uint8_t(Clamp(streams, 0, 255)); });
}
int SNDSYS_setstealequal(int32_t on) {
    return Change([&](SNDSYS_CONFIG& c) { c.stealequal = uint8_t(on); });
}
int SNDSYS_setseed(uint32_t seed) {
    return Change([&](SNDSYS_CONFIG& c) { c.seed = seed; });
}
int SNDSYS_setlatency(int32_t latency) {
    return Change([&](SNDSYS_CONFIG& c) { c.latency = uint8_t(latency); });
}
int SNDSYS_sethwreverb(int32_t on) {
    return Change([&](SNDSYS_CONFIG& c) { c.hwreverb = uint8_t(on); });
}
int SNDSYS_setsse(int32_t on) {
    return Change([&](SNDSYS_CONFIG& c) { c.sse = uint8_t(on); });
}
int SNDSYS_setplatformhook(uint32_t hook) {
    return Change([&](SNDSYS_CONFIG& c) { c.platformhook = hook; });
}
int SNDSYS_setuserpair(uint32_t first, uint32_t second) {
    return Change([&](SNDSYS_CONFIG& c) {
        c.userpair[0] = first;
        c.userpair[1] = second;
    });
}

int SNDSYS_getconfigword(uint32_t* word) {
    *word = gConfig.platformhook;
    return SND_OK;
}
int SNDSYS_gethwreverb(int32_t* on) {
    *on = gConfig.hwreverb;
    return SND_OK;
}
int SNDSYS_hashwreverb(int32_t* capable) {
    ReadConfig();
    *capable = gConfig.hwreverbcap;
    return SND_OK;
}

int SNDSYS_setservicerate(float hertz) {
    // Hertz is stored as a period in ms: 50 gives 20. A negative value is stored unchanged, so -1
    // brings back the default period.
    return Change([&](SNDSYS_CONFIG& c) { c.serviceperiod = hertz < 0.0f ? hertz : 1000.0f / hertz; });
}

int SNDSYS_getservicerate(float* hertz) {
    *hertz = 1000.0f / gConfig.serviceperiod;
    return SND_OK;
}

int SNDSYS_setquality(int32_t kind, float fraction) {
    if (kind != 0) return SND_ERR_UNSUPPORTED;
    return Change([&](SNDSYS_CONFIG& c) { c.quality = Hundredths(fraction); });
}
int SNDSYS_getquality(int32_t kind, float* fraction) {
    if (kind != 0) return SND_ERR_UNSUPPORTED;
    *fraction = float(gConfig.quality) * 0.01f;
    return SND_OK;
}
int SNDSYS_setspare(int32_t kind, float fraction) {
    if (kind != 0) return SND_ERR_UNSUPPORTED;
    return Change([&](SNDSYS_CONFIG& c) { c.spare = Hundredths(fraction); });
}
int SNDSYS_getspare(int32_t kind, float* fraction) {
    if (kind != 0) return SND_ERR_UNSUPPORTED;
    *fraction = float(gConfig.spare) * 0.01f;
    return SND_OK;
}

int SNDSYS_unsupported(void) { return SND_ERR_UNSUPPORTED; }

// The block is cleared and given to the heap at the start, so it must stay valid until the library
// is closed. SNDSYS_close forgets it; give it again before the next SNDSYS_open.
int SNDSYS_setmemory(int32_t kind, void* memory, uint32_t bytes) {
    if (kind != 0) return SND_ERR_UNSUPPORTED;
    gMemory = memory;
    gMemoryBytes = bytes;
    return SND_OK;
}

int SNDSYS_getmemory(int32_t kind, void** memory, uint32_t* bytes) {
    if (kind != 0) return SND_ERR_UNSUPPORTED;
    if (!gInitialised) return SND_ERR_NOMEMORY;
    *memory = gMemory;
    *bytes = gMemoryBytes;
    return SND_OK;
}

int SNDSYS_registerplatform(void) { return SNDI_platformhookup(); }

int SNDSYS_lock(void) {
    SNDI_lockcallback();
    ++gNesting;
    return SND_OK;
}

int SNDSYS_unlock(void) {
    // Counted down before leaving, because another thread may change the count as soon as the lock
    // is given up.
    --gNesting;
    SNDI_unlockcallback();
    return SND_OK;
}

uint8_t SNDI_locknesting(void) { return gNesting; }

bool SNDI_initialised(void) { return gInitialised; }
int SNDSYS_inited(void) { return gInitialised ? 1 : 0; }
int SNDSYS_ready(void) { return gInitialised ? 1 : 0; }

int SNDSYS_open(int32_t) {
    SNDSYS_CONFIG c;
    int r = SNDSYS_getconfig(&c);
    if (r < 0) return r;
    // Without a request the single kind 36 makes SNDI_applyconfig set hwvoices to 0. With one,
    // kinds 49 and 50 let the count stand, as far as the device allows.
    if (gRequestedHw == 0) {
        c.kindcount = 1;
        c.kinds[0] = 36;
    } else {
        c.kindcount = 3;
        c.kinds[0] = 49;
        c.kinds[1] = 50;
        c.kinds[2] = 36;
        c.hwvoices = gRequestedHw;
    }
    switch (gLayout) {
        case 0: c.channels = 1; break;
        case 1: c.channels = 2; break;
        case 2: c.channels = 4; break;
        case 3:
            c.channels = 5;
            c.lfe = 1;
            break;
        default: break;
    }
    SNDI_applyconfig(&c);
    // Checked after the record is applied, so the choices stay in it even when the open fails
    // here.
    if (!gMemory) return SND_ERR_NOMEMORY;
    // A failed start is passed on, so the caller can turn its audio off.
    return SNDI_translateerror(SNDSYS_init(gMemory, gMemoryBytes));
}

// Starts only the heap, the random numbers and the lock; SNDSYS_init builds the rest on it. The
// seed is read here, so SNDSYS_setseed must come earlier. From here on the record no longer takes
// new settings.
int SNDI_heapstart(void* memory, uint32_t bytes) {
    if (gInitialised) return SND_OK;
    if (!memory) return SND_ERR_NOMEMORY;
    SNDI_memclear(memory, bytes);
    SNDI_heapinit(memory, bytes);
    SNDI_randseed(gConfig.seed);
    Mutex();
    gInitialised = true;
    ResetCounters();
    return SND_OK;
}

int SNDSYS_init(void* memory, uint32_t bytes) {
    if (gInitialised) return SND_OK;
    if (!memory) return SND_ERR_NOMEMORY;
    if (!gQueried) ReadConfig();
    SNDI_heapstart(memory, bytes);
    SNDSYS_lock();
    int r = SNDI_makevoices(gConfig.swvoices + gConfig.hwvoices);
    const uint32_t bankbytes = uint32_t(gConfig.banks) * sizeof(SNDI_BANKSLOT);
    // With no banks configured it still asks for 16 bytes, so a null result can be read as a
    // failed allocation.
    SNDI_banks = static_cast<SNDI_BANKSLOT*>(SNDI_alloc(bankbytes ? bankbytes : 16));
    if (SNDI_banks) {
        SNDI_memclear(SNDI_banks, bankbytes);
        SNDI_bankcount = gConfig.banks;
    } else {
        r = SND_ERR_NOSLOT;
    }
    SNDSYS_unlock();
    if (r == 0) r = SNDI_enginestart();
    if (r == 0) {
        SpeakerModeFromChannels();
        r = SNDI_buildpantables();
        if (r == 0) return SND_OK;
    }
    // Reached from a failure at any stage, even when the engine was never started. DestroyMutex
    // must follow FreeTables, whose locking would otherwise make the mutex anew.
    SNDI_enginestop();
    FreeTables();
    gInitialised = false;
    DestroyMutex();
    return r;
}

// gInitialised stays set until the end because SNDSYS_stopall returns at once without it. The heap
// usage is read after the voices and banks are freed, so it does not include them, and it is the
// result of a successful stop.
int SNDSYS_deinit(void) {
    if (!gInitialised) return SND_ERR_NOTSTARTED;
    SNDFX_set(0, 0, 0, nullptr, 0);
    for (SNDI_CALLBACK hook : SNDI_shutdownhooks)
        if (hook) hook();
    SNDI_freepantables();
    SNDSYS_stopall();
    if (SNDI_bankhook) SNDI_bankhook();
    SNDI_enginestop();
    FreeTables();
    int usage = SNDSYS_heapusage();
    gInitialised = false;
    DestroyMutex();
    return usage;
}

// The heap and the memory block are forgotten even if the library was not running. The settings
// stay in the record for the next start.
int SNDSYS_close(void) {
    int r = SNDSYS_deinit();
    SNDI_heapforget();
    gQueried = false;  // the next configuration asks the device again
    gMemory = nullptr;
    gMemoryBytes = 0;
    return r;
}

void SNDI_exitclose(void) { SNDSYS_close(); }

// Other modes are ignored, which keeps gSpeakerMode a valid index for the tables in SNDI_speakers.
void SNDI_setspeakermode(int32_t mode) {
    if (mode >= 0 && mode <= 3) gSpeakerMode = mode;
}

int32_t SNDI_speakermode(void) { return gSpeakerMode; }

int32_t SNDI_speakers(const float** angles) {
    *angles = kAngles[gSpeakerMode];
    return kSpeakers[gSpeakerMode];
}

// Angles here count 65536 to a full turn: 57344 * 360 / 65536 = 315 and 8192 is 45, corners that
// kAngles lists in degrees. A stereo source on two outputs gets 270 and 90, exactly the speakers
// of mode 1; on other outputs it gets 315 and 45. A channel outside the source gives 0.
uint16_t SNDI_sourceangle(int32_t channels, int32_t k) {
    static const uint16_t kFour[4] = {57344, 8192, 40960, 24576};
    static const uint16_t kSix[6] = {57344, 0, 8192, 40960, 24576, 0};
    if (k < 0 || k >= channels) return 0;
    switch (channels) {
        case 2:
            if (SNDI_outputchannels() == 2) return k == 0 ? 49152 : 16384;
            return k == 0 ? 57344 : 8192;
        case 3: return gConfig.threeangles[k];
        case 4: return kFour[k];
        case 5:
        case 6: return kSix[k];
        default: return 0;
    }
}

// 127 is full volume, 1.0. Sounding voices are recomputed at once under the lock. Before a start
// only the factor is stored, and the start sets it back to 1.0.
int SNDSYS_mastervolume(int32_t volume) {
    SNDI_master = float(volume) / 127.0f;
    if (!gInitialised) return SND_OK;
    SNDSYS_lock();
    for (int32_t i = 0; i < SNDI_voicecount; ++i) {
        const SNDI_VOICE* v = SNDI_voice(i);
        if (v->state == SNDI_FREE || v->handle < 0) continue;
        SNDI_computevolume(i);
        SNDI_applyvolume(i);
    }
    SNDSYS_unlock();
    return SND_OK;
}

int SNDSYS_stopall(void) {
    if (!gInitialised) return SND_ERR_NOTINIT;
    SNDSYS_lock();
    for (int32_t i = 0; i < SNDI_voicecount; ++i) {
        const SNDI_VOICE* v = SNDI_voice(i);
        if (v && v->state != SNDI_FREE && v->handle >= 0) SND_stop(v->handle);
    }
    SNDSYS_unlock();
    return SND_OK;
}

// Callbacks are kept only while the library runs, so add them after the start.
int SNDSYS_addcallback(SNDI_CALLBACK callback) {
    if (!gInitialised) return SND_OK;
    return AddTo(gCallbacks, &gCallbackCount, callback);
}

int SNDSYS_removecallback(SNDI_CALLBACK callback) {
    if (!gInitialised) return SND_OK;
    return RemoveFrom(gCallbacks, &gCallbackCount, callback);
}

void SNDI_runcallbacks(void) {
    for (int i = 0; i < gCallbackCount; ++i) gCallbacks[i]();
}

SNDI_SAMPLECALLBACK SNDI_samplecallbacks[SNDI_MAXCALLBACKS];
uint8_t SNDI_samplecallbackcount;

int SNDI_addhook(SNDI_CALLBACK hook) { return AddTo(gHooks, &gHookCount, hook); }
int SNDI_removehook(SNDI_CALLBACK hook) { return RemoveFrom(gHooks, &gHookCount, hook); }

int SNDSYS_update(void) {
    if (!gInitialised) return SND_OK;
    // A hook may remove itself (the last stream gone): run what was there when the pass began.
    SNDI_CALLBACK run[SNDI_MAXCALLBACKS];
    // Count and table are both copied up front. A hook removed by an earlier one still runs in
    // this pass, and one added during it waits for the next.
    const int n = gHookCount;
    std::memcpy(run, gHooks, sizeof run);
    for (int i = 0; i < n; ++i) run[i]();
    return SND_OK;
}

// While the library is stopped this gives 0 and the engine is not asked.
int SNDSYS_getlatency(void) { return gInitialised ? SNDSYS_latency() : 0; }
