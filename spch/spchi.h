// The speech player's own state and the readers shared by its two sources.
#pragma once

#include <cstdint>

#include "spch/spch.h"

namespace spch {

// Lays out the one shared state, gS, together with the fixed-size tables inside it and the byte
// readers that pull fields out of raw event definitions. Slots and chosen sentences point at a
// definition inside a data image and keep a binding number beside it, so these pointers hold only
// while that image stays in memory. The Event readers turn such a pointer into header fields
// through U16 or direct byte reads, with no bounds check.
constexpr uint32_t kMarker = 0x1789A34;
constexpr int kHistory = 32;
constexpr int kMaxPicks = 100;
constexpr int kMaxSentencePhrases = 12;

constexpr uint32_t kTagStt = 0x44737474, kTagEnd = 0x44656E64, kTagGev = 0x44676576, kTagTev = 0x44746576,
                   kTagRej = 0x4472656A, kTagEch = 0x44656368, kTagSen = 0x4473656E, kTagSrq = 0x44737271,
                   kTagFlt = 0x44666C74, kTagRls = 0x44726C73, kTagMsg = 0x446D7367;

// Event record flags.
constexpr uint8_t kFlagFilter = 1, kFlagNoPurge = 4, kFlagExact = 8, kFlagFollow = 16, kFlagAppend = 32;

// The link starts at -1 because 0 is a valid index.
struct Slot {
    uint32_t tick = 0;
    uint16_t sequence = 0;
    uint8_t active = 0;
    uint8_t channel = 0;
    uint16_t append = 0;
    int16_t link = -1;
    const uint8_t* def = nullptr;
    int binding = 0;
    int32_t record[20] = {};
};

struct Channel {
    int pending = 0;
    int start = -1, last = -1;
    int32_t filter = 0;
    uint32_t lastKey = 0xFFFF;
    int lastCount = 0;
};

struct Binding {
    const uint8_t* image = nullptr;
    uint32_t size = 0;
    int channel = 0;
};

struct Log {
    uint8_t* buffer = nullptr;
    uint32_t size = 0, used = 0;
    SPCH_FLUSHFN flush = nullptr;
};

struct History {
    uint32_t value, context;
};

struct Pick {
    int32_t bank;       // index in the bank table
    uint32_t sub;       // template sub-bank, 0xFFFF none
    uint32_t sample;
};

// firstPick and pickCount mark a run of entries rather than holding them: 4 and 3 mean picks 4, 5
// and 6.
struct Chosen {
    const uint8_t* def;
    const uint8_t* sentence;
    int number;
    int used;
    int channel;
    int binding;
    int firstPick, pickCount;
    // Same length as the record in Slot, so the two sizes must change together.
    int32_t record[20];
};

struct State {
    uint32_t marker = 0;
    SPCH_CALLBACKS callbacks = {};
    SPCH_REQUESTFN request = nullptr;
    SPCH_RULETESTFN ruleTest = nullptr;
    SPCH_RULENOTIFYFN ruleNotify = nullptr;
    SPCH_REPARMFN reparm = nullptr;
    SPCH_EVENTRULEFN eventRule = nullptr;
    uint32_t cycle = 0, dataRate = 0;
    bool bump = false, inAddEvent = false, inPlay = false;
    uint32_t rng[6] = {};
    History history[kHistory] = {};
    int historyHead = 0;
    uint32_t lastPostTick = 0;
    // Tells "never posted" apart from a post at tick 0, which lastPostTick alone cannot do.
    bool postedOnce = false;
    uint16_t sequence = 0;
    Slot slots[SPCH_MAXEVENTS];
    Channel channels[SPCH_MAXCHANNELS];
    Binding dats[SPCH_MAXDATS];
    void** banks = nullptr;
    uint32_t bankCount = 0;
    Chosen chosen[SPCH_MAXSENTENCES] = {};
    int chosenCount = 0;
    // Zeroed entries have sub 0, not the 0xFFFF that means none, so pickCount has to say which
    // entries count.
    Pick picks[SPCH_MAXPHRASES] = {};
    int pickCount = 0;
    Log log;
};

extern State gS;

void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Debug(const char* format, ...) __attribute__((format(printf, 1, 2)));
uint32_t Tick();
uint32_t Random(uint32_t n);
uint32_t RandomNoRepeat(uint32_t n, uint32_t context);
void LogFlush();
void LogRecord(uint32_t tag, const void* payload, uint32_t bytes);
void LogWords(uint32_t tag, const uint32_t* words, int count, const void* tail, uint32_t tailBytes);
void ClearSlot(int index);

// Little-endian reads of images that may sit at any address.
inline uint32_t U8(const uint8_t* p, uint32_t at) { return p[at]; }
// Built byte by byte, so neither alignment nor host byte order matters: bytes 34 12 give 0x1234.
inline uint32_t U16(const uint8_t* p, uint32_t at) { return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8; }
// Needs four readable bytes from at: 78 56 34 12 gives 0x5678 | 0x1234 << 16, or 0x12345678.
inline uint32_t U32(const uint8_t* p, uint32_t at) { return U16(p, at) | U16(p, at + 2) << 16; }

inline uint32_t EventId(const uint8_t* def) { return U16(def, 0); }
inline uint32_t EventLifetime(const uint8_t* def) { return U16(def, 2); }
inline uint32_t EventPriority(const uint8_t* def) { return U16(def, 4); }
// The cast keeps the sign: byte 0x64 reads as 100, 0xFF as -1.
inline int32_t EventProbability(const uint8_t* def) { return int8_t(def[9]); }
// Flags combine as bits, so test with a mask: 12 is kFlagNoPurge with kFlagExact.
inline uint8_t EventFlags(const uint8_t* def) { return def[10]; }

// Event data (spchdata.cpp).
const uint8_t* FindEvent(uint32_t key, int* binding);
uint32_t DatThreshold(int binding);
int FollowGroup(const uint8_t* def, int binding, uint16_t* ids, int room);
void SetCycleBits(uint8_t* bank);
bool VoiceEvent(Slot& slot);
void ClearChosen();
int32_t RequestChosen();

}  // namespace spch
