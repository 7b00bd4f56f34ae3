/*
 * Loads the speech data, keeps the stream it plays on, and turns game moments into events for the
 * speech library. Load binds the event file and fills the bank table; OpenStream supplies the
 * stream at front-end or level start. A spoken line goes through Post to the library, which calls
 * back Speech_SampleRequest, and PlaySample then queues the matching part of a bank archive on the
 * stream. Update reads the queue length back into gSpeechPlaying, which IsPlaying reports. Most
 * lines are dropped while m_ready is false, so loading has to succeed before they can be heard.
 */
#include "source/utilities/audio/speech.h"

#include <cstdio>
#include <cstring>

#include "cmn/tarn/file.h"
#include "cmn/tarn/memstd.h"
#include "cmn/tarn/rand.h"
#include "pc/tarn/big.h"
#include "pc/tarn/filesys.h"
#include "pc/tarn/timer.h"
#include "snd/sndstrm.h"
#include "snd/sndsys.h"
#include "source/game_objects/ai/aichase.h"
#include "source/game_objects/ai/aicopbase.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/car/carmanager.h"
#include "source/sim/gob_manager/levelmanager.h"
#include "source/sim/network/netutil.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/audio/pc/audio.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/fcache.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/file/readyviv.h"
#include "source/utilities/system_init/systemmanager.h"
#include "spch/spch.h"

int gSpeechPlaying = 0;

// LevelInit applies the same swaps to the X and Y tables, so the two stay identical to each other
// in any shuffled order.
uint32_t Speech::ms_maskX[6] = {1, 2, 4, 8, 16, 32};
uint32_t Speech::ms_maskY[6] = {1, 2, 4, 8, 16, 32};
uint32_t Speech::ms_maskZ[4] = {2, 8, 4, 32};
uint32_t (*Speech::ms_random)() = RAND_get;
int (*Speech::ms_queueFile)(int32_t, int32_t, const char*, int32_t) = SNDSTRM_queuefile;
void (*Speech::ms_radioWatcher)(const Request& request) = nullptr;

namespace {

enum { kSpeechFolder = 6 };

// Indexes 5, 7 and 8 share the english folder with index 0, so those languages load the same data.
const char* const kLanguageFolders[Speech::kNumLanguages] = {"english", "french",  "german",  "italian", "spanish",
                                                             "english", "korean",  "english", "english"};

// Car masks by position in each run of 24 car numbers.
const uint32_t kCarMasks[24] = {0x10,    0x4000000, 0x100,  0x800,     0x8,    0x40000,  0x1,  0,
                                0x40,    0x8000,    0x2,    0x2000000, 0x80,   0x100000, 0x2000, 0x200,
                                0x4,     0x10000,   0x80000, 0x400000, 0x20,   0x20000,  0x1000, 0x400};
const uint32_t kTrackMasks[12] = {0x1000, 0x2000, 0x4000, 0x40, 0x80, 0x100, 0x4, 0x2, 0x1, 0x200, 0x400, 0x800};

struct SpecialCar {
    int car;
    uint32_t mask;
};
// These numbers also fall in the 62..85 run, so they must be looked up before kCarMasks: car 67
// gives 0x20 here, where the run would give 0x40000.
const SpecialCar kSpecialCars[5] = {{67, 0x20}, {68, 0x4}, {69, 0x1}, {76, 0x2}, {78, 0x10}};

bool InReplay() {
    GameRules* rules = gameRules();
    return rules && rules->IsReplay();
}

int SetupField(int field) {
    GameRules* rules = gameRules();
    return rules ? rules->GetData(field) : 0;
}

int32_t PrintError(const char* message) {
    printf_Link("%s", message);
    return 0;
}
void PrintDebug(const char* message) { printf_Link("%s", message); }
uint32_t Ticks() { return uint32_t(TIMER_ticks()); }

// A count of banks beyond the table would only loop on refused loads: it is cut, with a line.
int32_t BankCountWithin(const char* path, const char* key, int32_t count, int32_t room) {
    // A negative count passes through unchanged; the loops that use it then run zero times.
    if (count <= room) return count;
    DEBUGPRINTF("%s: %s=%d is more than the %d banks left; reading %d\n", path, key, int(count), int(room), int(room));
    return room;
}

// Position masks of a result: position 1..3 for who 0, 1 or 2.
int PositionMask(int position, int who) {
    if (position < 1 || position > 3 || who < 0 || who > 2) return 0;
    // Three bits per position, one for each who: position 2 with who 1 shifts by 4 and gives 16.
    // Anything outside the ranges gives 0, never a shift by a bad amount.
    return 1 << ((position - 1) * 3 + who);
}

}  // namespace

// The library takes a plain function, so this forwards its request to the Speech object, or drops
// it when there is none.
void Speech_SampleRequest(const SPCH_REQUEST* request) {
    Speech* talk = speech();
    if (talk && request) talk->PlaySample(int(request->bank), int(request->offset), int(request->size));
}

Speech::Speech() { ClearBanks(); }

Speech::~Speech() {}

// Nothing is loaded yet; PostInit does that, once the language can be chosen.
void Speech::SystemInit() { m_ready = false; }

void Speech::SystemDeInit() { Unload(); }

void Speech::PostInit() {
    ChooseLanguage();
    Load();
}

// Takes the configured language if its events.evt exists, otherwise the first folder in table
// order that has one. When no folder has the file, m_language keeps its value, and Load then fails
// on the missing events and leaves speech off.
void Speech::ChooseLanguage() {
    GameRules* rules = gameRules();
    const int wanted = rules ? rules->GetLanguage() : 0;
    if (wanted >= 0 && wanted < kNumLanguages) m_language = wanted;
    auto has = [](int language) {
        char path[kPathSize];
        std::snprintf(path, sizeof path, "%s%s\\events.evt", GamePath(kSpeechFolder), kLanguageFolders[language]);
        return FILE_exists(path);
    };
    if (wanted >= 0 && wanted < kNumLanguages && has(wanted)) return;
    for (int i = 0; i < kNumLanguages; ++i)
        if (has(i)) {
            m_language = i;
            return;
        }
}

void Speech::ClearBanks() {
    for (Bank& b : m_banks) {
        // An id of -1 marks a free slot, which PlaySample and FreeData both rely on. The header is
        // dropped without being freed because it points into m_archive.
        b.id = -1;
        b.name[0] = 0;
        b.path[0] = 0;
        b.header = nullptr;
        b.position = -1;
    }
}

void Speech::Load() {
    if (!gAudioActive) {
        m_ready = false;
        return;
    }
    // Releasing everything first lets Load run again, for example after a language change, without
    // leaking the earlier data.
    FreeData();
    SPCH_Init(Speech_SampleRequest, 0, SPCH_DataRate(24000, 16, 1));
    m_started = true;
    if (!m_bankMemory) m_bankMemory = MEM_alloc("bank mem", int32_t(SPCH_BankMemSize(kNumBanks)), Audio_MemFlags());
    if (m_bankMemory) SPCH_InitBankMem(kNumBanks, m_bankMemory);
    SPCH_CALLBACKS* callbacks = SPCH_GetCallbacks();
    callbacks->error = PrintError;
    callbacks->debug = PrintDebug;
    callbacks->gettick = Ticks;

    const char* folder = GamePath(kSpeechFolder);
    const char* language = kLanguageFolders[m_language];
    char path[kPathSize];
    std::snprintf(path, sizeof path, "%s%s\\events.evt", folder, language);
    int32_t size = 0;
    m_events = FCache_LoadFileSized(path, &size, Audio_MemFlags());
    printf_Link("done loadfileadr\n");
    // Without bound events nothing can be spoken, so loading stops here. What was started or
    // allocated so far stays recorded in the members, and the next FreeData releases it.
    if (!m_events || !SPCH_BindData(m_events, uint32_t(size), 0)) {
        m_ready = false;
        return;
    }
    std::snprintf(path, sizeof path, "%s%s\\speechdr.viv", folder, language);
    // The archive has to stay in memory as long as the banks, since their headers are used in
    // place. If it is missing, LoadBank does nothing and the table stays empty, yet m_ready is
    // still set below.
    m_archive = FCache_LoadFileSized(path, &m_archiveSize, Audio_MemFlags());
    LoadBanks();
    m_ready = true;
}

void Speech::LoadBanks() {
    char path[kPathSize];
    const char* folder = GamePath(kSpeechFolder);
    const char* language = kLanguageFolders[m_language];
    // One running slot number serves both lists. It advances even when a bank fails to load, so a
    // failed bank leaves an empty slot and does not shift the later ones.
    int bankNum = 0;

    std::snprintf(path, sizeof path, "%s%s\\spchbnks.ini", folder, language);
    {
        IniLoadFile ini(path);
        int32_t count = 0;
        ini.GetInt("speech", "numbanks", &count);
        count = BankCountWithin(path, "numbanks", count, kNumBanks);
        for (int i = 0; i < count; ++i) {
            char section[32], bank[kNameSize] = "", viv[kNameSize] = "";
            std::snprintf(section, sizeof section, "bank%d", i);
            ini.GetString(section, "bank", bank, sizeof bank);
            ini.GetString(section, "viv", viv, sizeof viv);
            // For listed banks the viv name serves both as the archive's file name and as the
            // folder inside speechdr.viv; the location groups below name the two separately.
            LoadBank(bankNum++, bank, viv, viv);
        }
    }

    std::snprintf(path, sizeof path, "%s%s\\location.ini", folder, language);
    IniLoadFile ini(path);
    int32_t count = 0;
    ini.GetInt("locations", "numloc", &count);
    // Every location is loaded in six groups, into the banks the list left free.
    count = BankCountWithin(path, "numloc", count, (kNumBanks - bankNum) / 6);
    struct Group {
        const char* prefix;  // before the name, or null
        const char* suffix;
        const char* viv;
        const char* folder;
    };
    const bool french = m_language == 1;
    // A location called dock becomes 19dock in 19loc and dockR in rtrloc. French has no number
    // prefix, so there the first bank is plain dock.
    const Group groups[6] = {{french ? nullptr : "19", "", "19loc", "19locations"},
                             {french ? nullptr : "27", "", "27loc", "27locations"},
                             {french ? nullptr : "31", "", "31loc", "31locations"},
                             {nullptr, "", "46loc", "46locations"},
                             {nullptr, "R", "rtrloc", "rtrlocations"},
                             {nullptr, "D", "disploc", "dlocations"}};
    // The slots run group by group, not location by location: with 10 locations the second group
    // starts 10 slots after the first.
    for (const Group& g : groups)
        for (int i = 0; i < count; ++i) {
            // The bank buffer is twice the name size, which leaves room for a full-length name
            // with its prefix and suffix.
            char key[32], name[kNameSize] = "", bank[kNameSize * 2];
            std::snprintf(key, sizeof key, "loc%d", i);
            ini.GetString("locations", key, name, sizeof name);
            std::snprintf(bank, sizeof bank, "%s%s%s", g.prefix ? g.prefix : "", name, g.suffix);
            LoadBank(bankNum++, bank, g.viv, g.folder);
        }
}

// Fills one slot from two places: the header comes from the speechdr.viv image in memory, while
// the samples stay on disk in the bank's own archive and are only located here.
void Speech::LoadBank(int bankNum, const char* bank, const char* viv, const char* folder) {
    if (!m_archive) return;
    if (bankNum >= kNumBanks) {
        SSASSERT_EXPR(false, "bankNum < kNumBanks", "Too many Speech Bank loads");
        return;
    }
    if (bankNum < 0) return;
    Bank& entry = m_banks[bankNum];
    std::snprintf(entry.name, sizeof entry.name, "%s", bank);
    char name[kPathSize];
    std::snprintf(entry.path, sizeof entry.path, "%s%s\\%s.viv", GamePath(kSpeechFolder), kLanguageFolders[m_language], viv);
    uint32_t size = 0;
    entry.header = FindBankHeader(m_archive, m_archiveSize, folder, bank, &size);
    // The slot keeps its name and path but its id stays -1, so PlaySample will not match it.
    if (!entry.header) return;
    std::snprintf(name, sizeof name, "%s.dat", bank);
    // Finding the .dat entry once at load time means playback has only to add the sample's offset.
    entry.position = ReadyViv_Locate(entry.path, name, Audio_MemFlags());
    entry.id = SPCH_AddBank(entry.header, size);
}

// The result points into the archive and is not a copy: the caller must not free it, and it is
// valid only while the archive is loaded. The size is zero whenever null is returned.
void* Speech::FindBankHeader(void* archive, int32_t archiveSize, const char* folder, const char* bank,
                             uint32_t* size) {
    *size = 0;
    // The directory and every entry must lie inside the image before anything is looked up.
    const uint32_t header = archive && archiveSize > 0 ? BIG_checkheader(archive, uint32_t(archiveSize),
                                                                         uint64_t(archiveSize))
                                                       : 0;
    // Zero means the check refused the image, and a directory longer than the image cannot be
    // searched.
    if (header == 0 || header > uint32_t(archiveSize)) return nullptr;
    char name[kPathSize];
    std::snprintf(name, sizeof name, "files\\%s\\%s.hdr", folder, bank);
    int offset = 0, length = 0;
    if (!BIG_findentry(archive, name, 0, &offset, &length)) return nullptr;
    *size = uint32_t(length);
    return static_cast<uint8_t*>(archive) + offset;
}

void Speech::Unload() {
    FreeData();
    CloseStream();
}

void Speech::FreeData() {
    for (Bank& b : m_banks)
        if (b.id >= 0 && SPCH_GetBank(b.id)) iSPCH_FreeBank(b.id);
    // Clears the header pointers before the archive they point into is released further down.
    ClearBanks();
    // The library keeps the bank memory from its start, bound or not: stop it before the memory goes.
    if (m_started) SPCH_Deinit();
    m_started = false;
    m_ready = false;
    if (m_events) FILESYS_freemem(m_events);
    m_events = nullptr;
    MEM_free(m_bankMemory);
    m_bankMemory = nullptr;
    if (m_archive) FILESYS_freemem(m_archive);
    m_archive = nullptr;
    m_archiveSize = 0;
}

void Speech::OpenStream() {
    // Front end and level both call this, so stream memory already held means the stream is open
    // and is kept.
    if (m_streamMemory) return;
    const uint32_t size = SNDSTRM_memsize(kStreamRequests, kStreamChunks) + kStreamExtraBytes;
    m_streamMemory = MEM_alloc("sndstream", int32_t(size), Audio_MemFlags());
    if (!m_streamMemory) {
        SSASSERT(m_streamMemory, "no memory for the speech stream");
        m_ready = false;
        return;
    }
    SND_PLAYPARAMS play;
    SND_defaultplayparams(&play);
    m_stream = SNDSTRM_create(&play, kStreamRequests, kStreamChunks, m_streamMemory, size);
    // The memory is given back so that a later call can try again. Speech itself stays off,
    // because opening a stream does not set m_ready; Load does.
    if (m_stream < 0) {
        MEM_free(m_streamMemory);
        m_streamMemory = nullptr;
        m_stream = -1;
        m_ready = false;
    }
}

// Queued requests are purged first, then the stream is destroyed, and its memory goes last because
// the stream lives in it. Calling this with no stream open does nothing harmful: both steps are
// skipped.
void Speech::CloseStream() {
    if (m_stream >= 0) SNDSTRM_purge(m_stream);
    if (m_streamMemory) {
        SNDSTRM_destroy(m_stream);
        MEM_free(m_streamMemory);
        m_streamMemory = nullptr;
    }
    m_stream = -1;
}

void Speech::FrontEndInit() { OpenStream(); }
void Speech::FrontEndDeInit() { CloseStream(); }
void Speech::LevelDeInit() { CloseStream(); }

void Speech::LevelInit() {
    // Two to five passes. The tables are not put back in order first, so the shuffles add up from
    // level to level, but swapping never loses or repeats a mask.
    const int passes = 2 + int(ms_random() % 4);
    for (int p = 0; p < passes; ++p) {
        const int a = int(ms_random() % 6), b = int(ms_random() % 6);
        std::swap(ms_maskX[a], ms_maskX[b]);
        std::swap(ms_maskY[a], ms_maskY[b]);
        const int c = int(ms_random() % 4), d = int(ms_random() % 4);
        std::swap(ms_maskZ[c], ms_maskZ[d]);
    }
    OpenStream();
    ResetState();
}

// A restart keeps the open stream and the shuffled masks; it renews only the per-race state and
// the mixer channels.
void Speech::LevelReset() {
    ResetState();
    RestoreChannels();
}

void Speech::ResetState() {
    for (int i = 0; i < 2; ++i) {
        m_timerStart[i] = 0;
        // The same defaults as the member initialisers in the class; the two should be changed
        // together.
        m_timerWait[i] = 10000;
        m_driverFlags[i] = 0;
    }
    m_kind16Mark = 0;
    // -1 stands for no unit or key, so a chase of the previous race cannot be matched by accident.
    m_firstUnit = m_secondUnit = m_firstKey = -1;
    m_lastUnit = -1;
    m_lastUnitTick = 0;
    std::memset(m_latches, 0, sizeof m_latches);
    std::memset(m_helicopterRefused, 0, sizeof m_helicopterRefused);
    std::memset(m_roadblockRefused, 0, sizeof m_roadblockRefused);
    m_queued = 0;
    m_radioAllowance = kRadioAllowance;
    // Starts at a random 0, 1 or 2.
    m_kind10State = int(ms_random() % 3);
}

void Speech::RestoreChannels() {
    for (int c : {int(kChannelPlayer), int(kChannelOpponent)}) {
        // Current and target both take the saved level, so they agree when the volumes are applied
        // below.
        gMixChannels[c].current = gMixChannels[c].saved;
        gMixChannels[c].target = gMixChannels[c].saved;
    }
    gAudioMuted = false;
    AudioClc_ApplyChannelVolumes();
    AudioClc_MuteSirens(0);
}

void Speech::Update() {
    if (!gAudioActive || !m_ready || m_stream < 0) return;
    SNDSTRM_STATUS status = {};
    SNDSYS_lock();
    const int code = SNDSTRM_status(m_stream, &status);
    SNDSYS_unlock();
    // On a failed status query the last known queue count and playing flag are kept.
    if (code < 0) return;
    m_queued = status.queued;
    // This is where the flag is refreshed, so after StopSpeech IsPlaying can still answer true
    // until the next Update.
    gSpeechPlaying = m_queued >= 1 ? 1 : 0;
}

int Speech::StopSpeech() {
    SNDSYS_lock();
    const int code = SNDSTRM_purge(m_stream);
    SNDSYS_unlock();
    return code;
}

// The size argument is not used: the queue call takes just a file and a start offset.
int Speech::PlaySample(int bankId, int position, int) {
    // The id test matters because free slots hold -1, and a request for -1 would otherwise match
    // the first of them.
    if (!m_ready || bankId < 0) return 0;
    const Bank* bank = nullptr;
    for (const Bank& b : m_banks)
        if (b.id == bankId) {
            bank = &b;
            break;
        }
    if (!bank) return 0;
    // The speech log: what is said, on the sound output's clock (10 ms ticks).
    DEBUGPRINTF("Speech: says %s at sound tick %u\n", bank->name, unsigned(SNDI_tick));
    // Both offsets add up to a place in the bank's archive: a .dat entry at 2048 and a sample 512
    // bytes into it are queued from 2560.
    const int request = ms_queueFile(m_stream, 0, bank->path, bank->position + position);
    int volume = AudioClc_ScaleVolume(127, 3, 127);
    if (gAudioMusicTrack == -1) {
        // With no music track speech is raised by a fifth and held to 127: 100 becomes 120, while
        // 110 would be 132 and is cut to 127.
        volume = int(float(volume) * 1.2f);
        volume = volume < 0 ? 0 : volume > 127 ? 127 : volume;
    }
    SNDSYS_lock();
    // The volume is set on the stream, not on this one request, so the latest sample decides it
    // for all.
    SNDSTRM_volume(m_stream, volume);
    SNDSYS_unlock();
    return request;
}

void Speech::Post(int event, int count, int a, int b, int c, int d, int e) {
    // SPCH_PostEvent is a pointer that may be unset; the event is then dropped.
    if (!SPCH_PostEvent) return;
    DEBUGPRINTF("Speech: event %d\n", event);
    const uint32_t key = SPCH_MakeEventKey(0, 0, uint32_t(event));
    // The library's call takes a variable number of arguments, so count must match the values
    // meant to be sent. A count outside 0..4 sends all five, with zeros for those the caller left
    // out.
    switch (count) {
        case 0: SPCH_PostEvent(key, 0); break;
        case 1: SPCH_PostEvent(key, 1, a); break;
        case 2: SPCH_PostEvent(key, 2, a, b); break;
        case 3: SPCH_PostEvent(key, 3, a, b, c); break;
        case 4: SPCH_PostEvent(key, 4, a, b, c, d); break;
        default: SPCH_PostEvent(key, 5, a, b, c, d, e); break;
    }
    SPCH_PlayLast(0);
}

// ---- the commentator ------------------------------------------------------------------------

uint32_t Speech::CarMask(int car) {
    for (const SpecialCar& s : kSpecialCars)
        if (s.car == car) return s.mask;
    if (car >= 0 && car < 24) return kCarMasks[car];
    // The table repeats every 24 numbers from 38 and from 62, so cars 2, 40 and 64 all give 0x100.
    if (car >= 38 && car < 62) return kCarMasks[car - 38];
    if (car >= 62 && car < 86) return kCarMasks[car - 62];
    return 0;  // 24..37, and numbers past the table
}

uint32_t Speech::TrackMask(int track) { return track >= 0 && track < 12 ? kTrackMasks[track] : 0; }

void Speech::SayCar(int car) {
    if (!m_ready) return;
    // The new car's line cuts off the one still playing and does not wait behind it.
    if (IsPlaying()) StopSpeech();
    const uint32_t mask = CarMask(car);
    for (const SpecialCar& s : kSpecialCars)
        if (s.car == car) {
            Post(211, 1, int(mask));
            return;
        }
    // Cars 38..61 are group 1, except 53; all others are group 2. Car 40 posts group 1, cars 53
    // and 5 post group 2.
    const int group = car >= 38 && car < 62 && car != 53 ? 1 : 2;
    Post(146, 2, group, int(mask));
}

void Speech::SayTrack(int track) {
    if (!m_ready) return;
    // A track outside 0..11 is still posted, with a mask of 0.
    Post(155, 1, int(TrackMask(track)));
}

void Speech::PlayCountdownCue(int step) {
    // Noted before the check, so the trace also shows steps that play no sound.
    CallTrace_Note("Speech::PlayCountdownCue", step);
    if (step < 0) return;
    AudioClc_PlaySound(114, step == 0 ? 3 : 2, 64, 127, 0, 0);
}

void Speech::PlayMedalCue(int cue, int n) {
    CallTrace_Note("Speech::PlayMedalCue", cue);
    if (!m_ready || cue < 1 || cue > 3) return;
    StopSpeech();
    Post(166, 2, cue, n);
}

void Speech::SayLapCall(int code) {
    CallTrace_Note("Speech::SayLapCall", code);
    // Lap calls stay silent in a replay; codes other than 0, 1 and 2 post nothing.
    if (!m_ready || InReplay()) return;
    if (code == 0)
        Post(160, 1, 0x100000);
    else if (code == 1)
        Post(160, 1, 1);
    else if (code == 2)
        Post(220, 0);
}

void Speech::SayResult(int p1, int p2) {
    CallTrace_Note("Speech::SayResult", p1);
    if (!m_ready) return;
    StopSpeech();
    // Spent before the result is chosen, so it applies even when no line follows. ResetState fills
    // it again.
    m_radioAllowance = 0;
    GameRules* rules = gameRules();
    if (!rules) return;
    const int type = rules->GetRaceType();
    CarManager* cars = carManager();
    const int numCars = cars ? cars->GetNumCars() : 0;
    // The middle argument of the mask tells whose place it is: 0 for a lone player, 1 and 2 for
    // the first and second of two.
    auto result = [&](int position, int who) { Post(165, 2, PositionMask(position, who), 0); };
    const bool placesType = type == 0 || type == 2 || type == 3 || type == 5 || type == 7 || type > 13;
    if (rules->GetNumHumanPlayers() == 2) {
        if (placesType) {
            // The strict comparison leaves the last place unannounced: with 4 cars, place 4 says
            // nothing.
            if (p1 < numCars) result(p1, 1);
            if (p2 < numCars) result(p2, 2);
        } else if (type == 1) {
            // One line covers both players: the better place decides, and only a first place gives
            // 169.
            Post((p1 < p2 ? p1 : p2) == 1 ? 169 : 220, 0);
        } else if (type == 6) {
            // Equal places count for the first player.
            Post(213, 1, p1 <= p2 ? 0x20000 : 0x8000);
        }
        return;
    }
    if (rules->IsCareerMode()) {
        // Places 1, 2 and 3 give 2, 8 and 32; lower places say nothing in career mode.
        if (p1 >= 1 && p1 <= 3) Post(167, 1, 2 << ((p1 - 1) * 2));
        return;
    }
    if (numCars <= 1) return;
    if (type == 0) {
        // Race type 0 adds a condition: the place is announced only when Race_BeatsTargetTime says
        // no.
        if (p1 < numCars && !Race_BeatsTargetTime()) result(p1, 0);
    } else if (placesType) {
        if (p1 < numCars) result(p1, 0);
    } else if (type == 1) {
        Post(p1 == 1 ? 169 : 220, 0);
    }
}

void Speech::SayTactic(int code) {
    if (code == -1) {
        GameRules* rules = gameRules();
        const int type = rules ? rules->GetRaceType() : 0;
        // Code -1 speaks just in race types 4 and 10, with a radio click on either side of the
        // event. Every other code skips these checks and plays one of the two countdown sounds,
        // even when speech is not ready.
        if ((type == 4 || type == 10) && m_ready && !InReplay()) {
            RadioClick();
            Post(203, 2, 0, 0);
            RadioClick();
        }
        return;
    }
    AudioClc_PlaySound(114, code == 0 ? 3 : 2, 64, 127, 0, 0);
}

int Speech::FindLocation(const float position[3]) const {
    LevelManager* level = levelManager();
    if (!level || !position) return -1;
    for (int i = 0; i < level->GetNumLandmarks(); ++i) {
        const LevelLandmark* l = level->GetLandmark(i);
        if (!l) continue;
        const float dx = position[0] - l->position[0], dy = position[1] - l->position[1],
                    dz = position[2] - l->position[2];
        // Squares are compared to avoid a root, and the edge is outside: an offset of 30, 40, 0 is
        // exactly 50 away and misses a radius of 50. Where landmarks overlap, the earlier in the
        // list wins.
        if (dx * dx + dy * dy + dz * dz < l->radius * l->radius) return l->locationId;
    }
    return -1;
}

int Speech::SpeedMask(int mph) {
    int speed = mph;
    // The bands apply to the number on the player's speedometer. At 65 mph the metric setting
    // gives 104 and so the first band, while the other setting stays at 65 and gives 0.
    if (SetupField(kOptionsHUDSpeedometer) != 0) speed = int(float(speed) * 1.60931f);
    if (speed < 100) return 0;
    static const int kBands[] = {120, 140, 160, 180, 200, 220, 240, 260, 280, 300, 320, 340};
    int mask = 1;
    for (int limit : kBands) {
        // Each limit passed moves the bit up by one: 150 passes 120 and 140 and returns 4. From
        // 340 on, all twelve are passed and the result is 4096.
        if (speed < limit) return mask;
        mask <<= 1;
    }
    return 4096;
}
