// The speech player: set-up, error path, event log, event queue and the choice of the event.
#include "spch/spch.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "spch/spchi.h"

// Queues game events in a fixed table of slots, picks one for a channel and passes it to the
// voicing code, with the working state held in gS. A post runs through SPCH_AddEvent, PostRecord
// and FindEventSlot, and its slot either starts a chain on the channel or is linked behind the
// chain's last event. SPCH_Play chooses a start event, purges older ones, voices the chain, clears
// it and requests the samples; SPCH_PlayLast takes the channel's newest chain without choosing.
// Posts and rejections go to a binary log when one is installed. SPCH_Init has to come first,
// because it resets gS and with it callbacks, banks and log.
SPCH_POSTFN SPCH_PostEvent = nullptr;

namespace spch {

State gS;

// Returns to the caller when an error callback is installed, so code after a Report must still
// leave the state usable. With no callback it flushes the log, prints the text and ends the
// program.
void Report(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (gS.callbacks.error) {
        gS.callbacks.error(text);
        return;
    }
    LogFlush();
    std::printf("\n******** SPCH LIBRARY ABORTED ********\n %s\n", text);
    std::fflush(stdout);
    std::exit(1);
}

void Debug(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (gS.log.buffer) LogRecord(kTagMsg, text, sizeof text);
    if (gS.callbacks.debug)
        gS.callbacks.debug(text);
    else
        std::fputs(text, stdout);
}

uint32_t Tick() {
    if (!gS.callbacks.gettick) {
        Debug("gettick vector not installed.");
        return 0;
    }
    return gS.callbacks.gettick();
}

// --- random draws ---------------------------------------------------------------------------

void Seed(uint32_t seed) {
    // Six words are derived from one seed, so the same seed gives the same run of draws.
    uint32_t* w = gS.rng;
    w[0] = seed - 231928234u;
    w[1] = seed + 0x883126E9u;
    w[2] = seed - 970662609u;
    w[3] = seed + 117621916u;
    w[4] = seed + 0x9E353F7Du;
    w[5] = seed + 1876900708u;
    // Cleared entries hold 0xFFFF as value, which a draw for a small n cannot equal, so they never
    // count as a repeat.
    for (auto& h : gS.history) h = {0xFFFF, 0xFFFF};
    gS.historyHead = 0;
}

// Treats the six words as one long number with w[0] on top. The first loop adds each word's lower
// neighbour, already updated, plus the carry; then the whole number is raised by one and the carry
// ripples upwards. The result is the top word.
uint32_t Draw() {
    uint32_t* w = gS.rng;
    uint32_t carry = 0;
    for (int i = 4; i >= 0; --i) {
        uint64_t sum = uint64_t(w[i]) + w[i + 1] + carry;
        w[i] = uint32_t(sum);
        carry = uint32_t(sum >> 32);
    }
    uint64_t sum = uint64_t(w[5]) + 1;
    w[5] = uint32_t(sum);
    carry = uint32_t(sum >> 32);
    for (int i = 4; i >= 0 && carry; --i) {
        sum = uint64_t(w[i]) + carry;
        w[i] = uint32_t(sum);
        carry = uint32_t(sum >> 32);
    }
    return w[0];
}

// Scales the upper 16 bits of a draw to 0..n-1. With upper bits 0x8000 and n = 100 this is 32768 *
// 100 >> 16 = 50. The product fits 32 bits for n up to 65536.
uint32_t Random(uint32_t n) { return ((Draw() >> 16) * n) >> 16; }

// Draws below n while avoiding the latest values given out for the same context. It looks back
// over n / 2 of them, at most 10: n = 100 checks ten, n = 3 checks one, n = 1 checks none and
// accepts at once. After 32 repeats in a row it settles for the candidate used longest ago.
uint32_t RandomNoRepeat(uint32_t n, uint32_t context) {
    Draw();
    uint32_t look = n / 2 < 10 ? n / 2 : 10;
    uint32_t chosen = 0;
    int chosenDepth = -1;
    for (int attempt = 0; attempt < 32; ++attempt) {
        uint32_t candidate = Random(n);
        int depth = -1;
        uint32_t seen = 0;
        for (int i = 0; i < kHistory && seen < look; ++i) {
            // Walks the ring from the newest entry backwards, so depth 0 is the last value given
            // in this context.
            const auto& h = gS.history[(gS.historyHead + kHistory - 1 - i) % kHistory];
            if (h.context != context) continue;
            if (h.value == candidate) {
                depth = int(seen);
                break;
            }
            ++seen;
        }
        if (depth < 0) {
            chosen = candidate;
            break;
        }
        if (depth > chosenDepth) {
            chosenDepth = depth;
            chosen = candidate;
        }
    }
    gS.history[gS.historyHead] = {chosen, context};
    gS.historyHead = (gS.historyHead + 1) % kHistory;
    return chosen;
}

// --- event log --------------------------------------------------------------------------------

static void LogWord(uint32_t v) {
    uint8_t* p = gS.log.buffer + gS.log.used;
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
    gS.log.used += 4;
}

static void LogRaw(uint32_t tag, const void* payload, uint32_t bytes) {
    LogWord(tag);
    LogWord(bytes);
    // Reads the callback directly and not through Tick: Tick reports a missing clock with Debug,
    // which logs, which would come back here without end.
    LogWord(gS.callbacks.gettick ? gS.callbacks.gettick() : 0);
    if (bytes) std::memcpy(gS.log.buffer + gS.log.used, payload, bytes);
    // Payloads are padded to whole words, 5 bytes taking 8. The padding reads as zero because the
    // buffer is zeroed before use and after each flush.
    gS.log.used += (bytes + 3) & ~3u;
}

static void LogStart() {
    gS.log.used = 0;
    uint8_t payload[12];
    const uint32_t words[3] = {0x30B00, gS.cycle, 1};
    for (int i = 0; i < 12; ++i) payload[i] = uint8_t(words[i / 4] >> (8 * (i % 4)));
    LogRaw(kTagStt, payload, 12);
}

// Closes the buffer, hands it out, then wipes it and starts again. The flush callback must copy
// what it wants to keep before it returns.
void LogFlush() {
    if (!gS.log.buffer) return;
    LogRaw(kTagEnd, nullptr, 0);
    if (gS.log.flush) gS.log.flush(gS.log.buffer, gS.log.used);
    std::memset(gS.log.buffer, 0, gS.log.size);
    LogStart();
}

void LogRecord(uint32_t tag, const void* payload, uint32_t bytes) {
    if (!gS.log.buffer) return;
    // Twelve header bytes plus the padded payload. In a 600-byte log the start record takes 24 and
    // a 256-byte debug text 268: two texts bring it to 560, and a third would need 560 + 268 + 12
    // = 840, so the log is flushed first.
    uint32_t need = 12 + ((bytes + 3) & ~3u);
    // Room is always kept for the closing record.
    if (gS.log.used + need + 12 > gS.log.size) {
        LogFlush();
        if (gS.log.used + need + 12 > gS.log.size) return;  // larger than the whole buffer
    }
    LogRaw(tag, payload, bytes);
}

// Packs the words low byte first, followed by the tail, which is cut to what is left of 512 bytes.
// The words themselves are not checked, so count must not exceed 128.
void LogWords(uint32_t tag, const uint32_t* words, int count, const void* tail, uint32_t tailBytes) {
    uint8_t payload[512];
    uint32_t n = 0;
    for (int i = 0; i < count; ++i)
        for (int b = 0; b < 4; ++b) payload[n++] = uint8_t(words[i] >> (8 * b));
    if (tailBytes > sizeof payload - n) tailBytes = sizeof payload - n;
    if (tailBytes) std::memcpy(payload + n, tail, tailBytes);
    LogRecord(tag, payload, n + tailBytes);
}

// Reasons passed in this code: 0 lifetime over, 1 held back by the filter, 2 refused by the event
// rule, 3 purged as older, 4 outside the follow group. The first 12 bytes of the event data go
// along.
void LogReject(int reason, const Slot& slot) {
    const uint32_t words[2] = {uint32_t(reason), slot.tick};
    LogWords(kTagRej, words, 2, slot.def, 12);
}

// --- event queue ------------------------------------------------------------------------------

static bool Initialised() { return gS.marker == kMarker; }

// Frees a start event together with the append events linked behind it. Append events must not be
// passed in, since they leave with their start; the channel's pending count covers start events
// alone and drops by one per call.
void ClearSlot(int index) {
    Slot& slot = gS.slots[index];
    if (slot.append) {
        Report("iSPCH_ClearEvent - should not be called for an append event.\n");
        return;
    }
    Debug("Clear event %d", int(slot.record[0]));
    slot.active = 0;
    Channel& ch = gS.channels[slot.channel];
    // The channel's start and last belong to its newest chain. Clearing an older chain leaves them
    // alone, so append events can still join the newest one.
    if (ch.start == index || ch.last == index) ch.start = ch.last = -1;
    int link = slot.link;
    int guard = 0;
    // The guard ends the walk after SPCH_MAXEVENTS steps, even if the links form a ring.
    while (link != -1 && guard++ < SPCH_MAXEVENTS) {
        if (link < 0 || link >= SPCH_MAXEVENTS) {
            Report("iSPCH_ClearEvent - append index out of bounds.\n");
            break;
        }
        Slot& next = gS.slots[link];
        if (!next.active || !next.append) {
            Report("iSPCH_ClearEvent - append index points to invalid event.\n");
            break;
        }
        next.active = 0;
        if (ch.last == link) ch.last = -1;
        link = next.link;
    }
    slot.link = -1;
    if (--ch.pending < 0) {
        Report("iSPCH_ClearEvent - numPending < 0");
        ch.pending = 0;
    }
}

// Tries three sources in turn: a free slot, a start event of any channel whose lifetime is over,
// then the first start event on the same channel with equal or lower priority. Append events are
// passed over, and so is appendTo, because clearing it would destroy the chain being extended.
static int FindEventSlot(uint32_t priority, int channel, int appendTo) {
    for (int i = 0; i < SPCH_MAXEVENTS; ++i)
        if (!gS.slots[i].active) return i;
    uint32_t now = Tick() + gS.callbacks.tickOffset;
    for (int i = 0; i < SPCH_MAXEVENTS; ++i) {
        Slot& s = gS.slots[i];
        uint32_t lifetime = EventLifetime(s.def);
        // A lifetime of 0 means the event does not expire.
        if (s.append || i == appendTo || !lifetime) continue;
        // Unsigned subtraction stays right when the clock wraps: posted at 0xFFFFFFF0 and checked
        // at 0x10 gives an age of 0x20.
        if (now - s.tick > lifetime) {
            ClearSlot(i);
            return i;
        }
    }
    for (int i = 0; i < SPCH_MAXEVENTS; ++i) {
        Slot& s = gS.slots[i];
        if (s.append || i == appendTo || s.channel != channel) continue;
        if (EventPriority(s.def) <= priority) {
            ClearSlot(i);
            return i;
        }
    }
    Debug("No slots available to add event.");
    return -1;
}

// Queues one record, key first and then the parameters, and returns 1, or 0 when it was dropped.
// The post is logged before the probability draw, so the log also shows events that the draw then
// drops.
static int32_t PostRecord(const int32_t* record) {
    const uint32_t key = uint32_t(record[0]);
    int binding = -1;
    const uint8_t* def = FindEvent(key, &binding);
    if (!def) {
        Debug("SPCH_AddEvent - Event %d not found.", int(key & 0xFFFF));
        return 0;
    }
    uint8_t logged[92];
    std::memcpy(logged, def, 12);
    std::memcpy(logged + 12, record, 80);
    LogRecord(kTagGev, logged, sizeof logged);
    const int channel = gS.dats[binding].channel;
    Channel& ch = gS.channels[channel];
    const bool append = EventFlags(def) & kFlagAppend;
    uint32_t priority = EventPriority(def);
    int appendTo = -1;
    if (append) {
        if (ch.start < 0 || ch.start >= SPCH_MAXEVENTS || ch.last < 0 || ch.last >= SPCH_MAXEVENTS) {
            Report("SPCH_AddEvent - adding append event but last event invalid.");
            return 0;
        }
        appendTo = ch.start;
        // An append event competes for a slot with its start event's priority, not its own, and
        // skips the probability draw.
        priority = EventPriority(gS.slots[ch.start].def);
    } else {
        uint32_t r = RandomNoRepeat(100, 0xFFFF);
        // The draw is 0..99, so probability 100 passes every time, 50 passes on 0..50, and 0 still
        // passes on a draw of 0.
        if (int32_t(r) > EventProbability(def)) return 0;
    }
    int index = FindEventSlot(priority, channel, appendTo);
    if (append && index >= 0 && !gS.slots[appendTo].active) index = -1;  // the chain was cleared
    if (index < 0) {
        if (append) {
            // A chain that lacks one of its parts is not kept: the start event goes, and the
            // appends linked so far go with it.
            if (gS.slots[appendTo].active) ClearSlot(appendTo);
            Report("SPCH_AddEvent - no space for append event.  Start event removed\n");
        } else {
            Report("SPCH_AddEvent - iSPCH_FindEventSlot failed\n");
        }
        return 0;
    }
    uint32_t tick = Tick();
    // Numbers the posts within one tick: three posts at tick 100 get 0, 1 and 2, and a new tick
    // starts at 0 again. postedOnce keeps the very first post from being taken for a follower of
    // the initial lastPostTick.
    gS.sequence = (gS.postedOnce && tick == gS.lastPostTick) ? uint16_t(gS.sequence + 1) : 0;
    gS.lastPostTick = tick;
    gS.postedOnce = true;
    Slot& slot = gS.slots[index];
    slot.def = def;
    slot.binding = binding;
    slot.channel = uint8_t(channel);
    slot.sequence = gS.sequence;
    slot.tick = tick;
    slot.append = append;
    slot.link = -1;
    slot.active = 1;
    std::memcpy(slot.record, record, sizeof slot.record);
    if (append) {
        // Must run before ch.last moves on to the new slot, or the slot would link to itself.
        gS.slots[ch.last].link = int16_t(index);
    } else {
        ++ch.pending;
        // A new start event becomes the target for later appends and for SPCH_PlayLast; the former
        // chain stays queued.
        ch.start = index;
    }
    ch.last = index;
    return 1;
}

// Which of two waiting events is voiced first.
static bool Better(const Slot& a, const Slot& b, uint32_t now) {
    // Higher priority wins, then the younger event, then the later post within the same tick.
    uint32_t pa = EventPriority(a.def), pb = EventPriority(b.def);
    if (pa != pb) return pa > pb;
    uint32_t ageA = now - a.tick, ageB = now - b.tick;
    if (ageA != ageB) return ageA < ageB;
    return a.sequence > b.sequence;
}

// Returns the best waiting start event, or -1. Expired events are cleared on the way, which lowers
// the channel's pending count; events outside the group or held back by the filter stay queued. A
// null group means no restriction, while an empty one excludes every event.
static int ChooseEvent(int channel, const uint16_t* group, int groupCount) {
    uint32_t now = Tick() + gS.callbacks.tickOffset;
    const Channel& ch = gS.channels[channel];
    int best = -1;
    for (int i = 0; i < SPCH_MAXEVENTS; ++i) {
        Slot& s = gS.slots[i];
        if (!s.active || s.append || s.channel != channel) continue;
        uint32_t lifetime = EventLifetime(s.def);
        if (lifetime && now - s.tick > lifetime) {
            LogReject(0, s);
            ClearSlot(i);
            continue;
        }
        bool outside = false;
        if (group) {
            outside = true;
            for (int g = 0; g < groupCount; ++g)
                if (group[g] == EventId(s.def)) outside = false;
        }
        bool blocked = ch.filter == 1 && (EventFlags(s.def) & kFlagFilter) &&
                       EventPriority(s.def) < DatThreshold(s.binding);
        if (outside) {
            LogReject(4, s);
            if (blocked) LogReject(1, s);
            continue;
        }
        if (blocked) {
            LogReject(1, s);
            continue;
        }
        if (best < 0 || Better(s, gS.slots[best], now)) best = i;
    }
    return best;
}

// If the last event asks for follow-ups, an event of its group is preferred whatever the priority
// of the others. When none is waiting the normal choice runs.
static int ChooseWithFollow(int channel) {
    const Channel& ch = gS.channels[channel];
    int binding = -1;
    const uint8_t* last = ch.lastCount ? FindEvent(ch.lastKey, &binding) : nullptr;
    if (last && (EventFlags(last) & kFlagFollow)) {
        uint16_t group[64];
        int n = FollowGroup(last, binding, group, 64);
        int chosen = ChooseEvent(channel, group, n);
        if (chosen >= 0) return chosen;
        Debug("Follow Group Event not found");
    }
    return ChooseEvent(channel, nullptr, 0);
}

// The bump filter: older events of the channel give way to the one being voiced.
static void PurgeOlder(int chosen) {
    const Slot& c = gS.slots[chosen];
    gS.bump = false;
    bool told = false;
    for (int i = 0; i < SPCH_MAXEVENTS; ++i) {
        Slot& s = gS.slots[i];
        if (i == chosen || !s.active || s.append || s.channel != c.channel) continue;
        // The signed difference keeps the order right across a clock wrap: tick 0xFFFFFFFE against
        // 2 gives -4, so it is older.
        bool older = s.tick != c.tick ? int32_t(s.tick - c.tick) < 0 : s.sequence < c.sequence;
        if (!older) {
            if (EventProbability(s.def) == 100) {
                gS.bump = true;
                if (!told) Debug("Bump Filter");
                told = true;
            }
            continue;
        }
        if (EventFlags(s.def) & kFlagNoPurge) continue;
        LogReject(3, s);
        ClearSlot(i);
    }
    if (EventProbability(c.def) == 100) {
        gS.bump = true;
        if (!told) Debug("Bump Filter");
    }
}

// Voices the chain that starts at `start`: the start event, then its append events in turn.
static void VoiceChain(int start) {
    // Voicing stops at the first event that fails. What earlier events put in the chosen list
    // stays there, and the callers go by chosenCount.
    if (!VoiceEvent(gS.slots[start])) return;
    for (int link = gS.slots[start].link, guard = 0; link >= 0 && link < SPCH_MAXEVENTS && guard < SPCH_MAXEVENTS;
         link = gS.slots[link].link, ++guard)
        if (!VoiceEvent(gS.slots[link])) return;
}

}  // namespace spch

using namespace spch;

int32_t SPCH_Init(SPCH_REQUESTFN request, uint32_t cycle, uint32_t dataRate) {
    // Wipes everything, so callbacks, bank memory, event data and log have to be installed after
    // this call.
    gS = State{};
    gS.request = request;
    gS.cycle = cycle;
    gS.dataRate = dataRate;
    SPCH_PostEvent = SPCH_AddEvent;
    Seed(cycle * 0x10001u);
    for (auto& ch : gS.channels) ch = Channel{};
    for (auto& s : gS.slots) s = Slot{};
    // Set last: Initialised tests this marker, and the other entry points refuse to work without
    // it.
    gS.marker = kMarker;
    return 1;
}

void SPCH_Deinit() {
    if (!Initialised()) {
        Report("SPCH_Deinit - not initialized.");
        return;
    }
    if (gS.log.buffer) {
        // Writes the closing record without LogFlush, which would start a new log. The caller's
        // buffer must therefore still exist at shutdown.
        LogRaw(kTagEnd, nullptr, 0);
        if (gS.log.flush) gS.log.flush(gS.log.buffer, gS.log.used);
    }
    // The game's error handler outlives the library: without it a late report ends the program.
    const SPCH_ERRORFN error = gS.callbacks.error;
    gS = State{};
    gS.callbacks.error = error;
}

// Changes the cycle of banks already loaded by rewriting their cycle bits in place. The event
// queue and the random state carry on unchanged.
int32_t SPCH_Reinit(uint32_t cycle) {
    if (!Initialised()) {
        Report("SPCH_Reinit - Call SPCH_Init first.");
        return 0;
    }
    bool any = false;
    for (uint32_t i = 0; i < gS.bankCount; ++i) any = any || gS.banks[i];
    if (!any) {
        Report("SPCH_Reinit - No bank .hdr files loaded. Nothing to Reinit.");
        return 0;
    }
    gS.cycle = cycle;
    for (uint32_t i = 0; i < gS.bankCount; ++i)
        if (gS.banks[i]) SetCycleBits(static_cast<uint8_t*>(gS.banks[i]));
    return 1;
}

// Points into gS, so a change takes effect at once, and SPCH_Init clears what was set.
SPCH_CALLBACKS* SPCH_GetCallbacks() { return &gS.callbacks; }

void SPCH_InitRuleCallbacks(SPCH_RULETESTFN test, SPCH_RULENOTIFYFN notify) {
    if (!Initialised()) return Report("SPCH_InitRuleCallbacks - call SPCH_Init first.\n");
    gS.ruleTest = test;
    gS.ruleNotify = notify;
}

void SPCH_InitReparmCallback(SPCH_REPARMFN reparm) {
    if (!Initialised()) return Report("SPCH_InitReparmCallback - call SPCH_Init first.\n");
    gS.reparm = reparm;
}

void SPCH_InitEventRuleCallback(SPCH_EVENTRULEFN rule) {
    if (!Initialised()) return Report("SPCH_InitEventRuleCallback - call SPCH_Init first.\n");
    gS.eventRule = rule;
}

void SPCH_InitEvlog(uint8_t* buffer, uint32_t size, SPCH_FLUSHFN flush) {
    if (!Initialised()) return Report("SPCH_Init must be called before SPCH_InitEvlog\n");
    // The minimum of 64 leaves room for the 24-byte start record and the 12-byte closing one. A
    // null or smaller buffer switches logging off.
    if (!buffer || size < 64) {
        gS.log = Log{};
        return;
    }
    gS.log.buffer = buffer;
    gS.log.size = size & ~3u;
    gS.log.flush = flush;
    std::memset(buffer, 0, gS.log.size);
    LogStart();
}

void SPCH_SetFilter(int32_t setting, uint32_t channel) {
    if (channel >= SPCH_MAXCHANNELS) return Report("channel must be 0..%ld.", long(SPCH_MAXCHANNELS));
    if (gS.channels[channel].filter != setting) Debug("SPCH_SetFilter: setting: %d channel: %ud", int(setting), unsigned(channel));
    gS.channels[channel].filter = setting;
}

// Packs 8, 8 and 16 bits, cutting off higher bits: 0, 5 and 1 give 0x00050001.
uint32_t SPCH_MakeEventKey(uint32_t firstId, uint32_t secondId, uint32_t eventId) {
    return (firstId & 0xFF) << 24 | (secondId & 0xFF) << 16 | (eventId & 0xFFFF);
}

// Each variable argument is read as an int32_t, so wider or floating values must not be passed.
// Parameters not given stay 0, and those past SPCH_MAXPARMS are ignored.
int32_t SPCH_AddEvent(uint32_t key, int32_t count, ...) {
    // Clock, debug, error and flush callbacks can run during a post; a post made from one of them
    // is refused here so that it cannot change the slots halfway.
    if (gS.inAddEvent) {
        Report("Tried to re-enter SPCH_AddEvent");
        return 0;
    }
    if (!Initialised()) return 0;
    int32_t record[20] = {};
    record[0] = int32_t(key);
    if (count > SPCH_MAXPARMS) count = SPCH_MAXPARMS;
    va_list args;
    va_start(args, count);
    for (int i = 0; i < count; ++i) record[1 + i] = va_arg(args, int32_t);
    va_end(args);
    gS.inAddEvent = true;
    int32_t result = PostRecord(record);
    gS.inAddEvent = false;
    return result;
}

void SPCH_ClearEventQueue() {
    for (int i = 0; i < SPCH_MAXEVENTS; ++i)
        if (gS.slots[i].active && !gS.slots[i].append) ClearSlot(i);
    // Catches append events that no start event reached any more.
    for (auto& s : gS.slots) s.active = 0;
    for (int c = 0; c < SPCH_MAXCHANNELS; ++c) {
        Channel& ch = gS.channels[c];
        if (ch.pending != 0) {
            Report("SPCH_ClearEventQueue - found discrepancy in numPending");
            ch.pending = 0;
        }
        ch.start = ch.last = -1;
        ch.lastKey = 0xFFFF;
        // Forgets the last event, so the next choice is not bound to a follow group.
        ch.lastCount = 0;
    }
}

int32_t SPCH_Play(uint32_t channel) {
    if (gS.inPlay) {
        Report("Tried to re-enter SPCH_Play.");
        return 0;
    }
    if (!Initialised() || channel >= SPCH_MAXCHANNELS) return 0;
    gS.inPlay = true;
    int32_t result = 0;
    // Sentences still held for this channel are requested before another event is taken from the
    // queue.
    if (gS.chosenCount && gS.chosen[0].channel == int(channel)) {
        result = RequestChosen();
    } else {
        Channel& ch = gS.channels[channel];
        // Each event refused by the rule is cleared, so the loop runs out; once an event is
        // accepted, at most one chain is voiced. It leaves by break so that inPlay is reset below.
        while (ch.pending > 0) {
            int chosen = ChooseWithFollow(int(channel));
            if (chosen < 0) break;
            Slot& s = gS.slots[chosen];
            if (gS.eventRule && gS.eventRule(uint32_t(s.record[0])) != 1) {
                LogReject(2, s);
                ClearSlot(chosen);
                continue;
            }
            PurgeOlder(chosen);
            ClearChosen();
            VoiceChain(chosen);
            ClearSlot(chosen);
            if (gS.chosenCount) result = RequestChosen();
            break;
        }
    }
    gS.inPlay = false;
    return result;
}

// Voices the newest chain directly, without priority, follow group, event rule or purge, so older
// events of the channel stay queued.
int32_t SPCH_PlayLast(uint32_t channel) {
    if (!Initialised() || channel >= SPCH_MAXCHANNELS) return 0;
    Channel& ch = gS.channels[channel];
    if (ch.start < 0 || ch.start >= SPCH_MAXEVENTS || ch.last < 0 || ch.last >= SPCH_MAXEVENTS) return 0;
    if (gS.inPlay) {
        Report("Tried to re-enter SPCH_Play.");
        return 0;
    }
    gS.inPlay = true;
    int start = ch.start;
    ClearChosen();
    VoiceChain(start);
    ClearSlot(start);
    int32_t result = gS.chosenCount ? RequestChosen() : 0;
    gS.inPlay = false;
    return result;
}
