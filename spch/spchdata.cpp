// The speech player's data: event data bindings, the bank table, sentence and sample choice
// and the sample requests. Images are checked once, when bound or added; the readers below
// rely on that.
#include <cstring>

#include "spch/spch.h"
#include "spch/spchi.h"

namespace spch {
namespace {

// Rounds up to the next multiple of four, leaving multiples unchanged: 6 becomes 8, 8 stays 8, 0
// stays 0. Blocks inside event records are padded this way, so CheckEventData and the readers must
// use the same rounding.
inline uint32_t Align4(uint32_t n) { return (n + 3) & ~3u; }

// Where the blocks of an event record sit, from the record's start.
struct EventLayout {
    // S counts sentences, R rules and K context rules. The five fields below are byte offsets from
    // the record's start.
    uint32_t S, R, K;
    uint32_t rules, context, exact, follow, end;
};

// Derives every offset from the 12-byte event header, so those bytes must be readable first. With
// S=3, R=2, K=1: rules at 12+8=20, context at 20+8=28, exact at 28+4=32. With kFlagExact set,
// follow moves to 32+4+8=44; without it, follow stays at 32. The follow group itself is not
// counted in end.
EventLayout LayoutEvent(const uint8_t* def) {
    EventLayout l;
    l.S = def[6];
    l.K = def[7] >> 4;
    l.R = def[7] & 15;
    l.rules = 12 + Align4(2 * l.S);
    l.context = l.rules + Align4(3 * l.R);
    l.exact = l.context + Align4(3 * l.K);
    l.follow = l.exact + ((def[10] & kFlagExact) ? 4 + Align4(2 * l.S) : 0);
    l.end = l.follow;
    return l;
}

// Sizes and byte offsets of a bank image, worked out afresh from its header at each use. The
// optional cycle, queue and bits blocks take no space when their feature is off, so their offsets
// mean something only when cycling, Q or T is set.
struct BankLayout {
    uint32_t N, R, W, Q, blockBytes, dataBlocks, T;
    bool cycling;
    uint32_t cycle, queue, bits, end;
};

BankLayout LayoutBank(const uint8_t* b) {
    BankLayout l;
    // Byte 4 is packed: the low four bits give the rule values per sample, the next three W, and
    // the top bit turns cycling on. Each sample entry takes 2+R bytes, so with R=3 sample 2 starts
    // at 12+10=22.
    l.R = b[4] & 15;
    l.W = (b[4] >> 4) & 7;
    l.cycling = b[4] & 0x80;
    l.N = b[5];
    l.Q = b[6];
    // Stored as one less than the number of 256-byte units, so 0 means 256 bytes and 7 means 2048.
    l.blockBytes = (uint32_t(b[7]) + 1) * 256;
    l.dataBlocks = U16(b, 8);
    // 0xFFFF stands for no sub-banks and is turned into 0, which gives the bits block no length
    // and makes PhraseBank refuse every sub-bank value.
    l.T = U16(b, 10) == 0xFFFF ? 0 : U16(b, 10);
    l.cycle = 12 + l.N * (2 + l.R) + 2 * l.W;
    l.queue = l.cycle + (l.cycling ? 1 + (l.N + 7) / 8 : 0);
    l.bits = l.queue + (l.Q ? 1 + l.Q : 0);
    l.end = l.bits + (l.T * l.N + 7) / 8;
    return l;
}

uint8_t* BankAt(int index) { return static_cast<uint8_t*>(gS.banks[index]); }

const uint8_t* SampleEntry(const uint8_t* b, const BankLayout& l, uint32_t i) { return b + 12 + i * (2 + l.R); }
// The top bit of an entry's first byte marks an alias, whose second byte is then the index of
// another sample. For the rest the two bytes are a big-endian start block, which therefore stays
// below 0x8000.
bool IsAlias(const uint8_t* b, const BankLayout& l, uint32_t i) { return SampleEntry(b, l, i)[0] & 0x80; }
// One step is enough, because CheckBank refuses an alias that points at another alias.
uint32_t Resolve(const uint8_t* b, const BankLayout& l, uint32_t i) {
    return IsAlias(b, l, i) ? SampleEntry(b, l, i)[1] : i;
}
uint32_t StartBlock(const uint8_t* b, const BankLayout& l, uint32_t i) {
    const uint8_t* e = SampleEntry(b, l, i);
    return uint32_t(e[0]) << 8 | e[1];
}
// Reads the entry of the sample itself without resolving aliases, so an alias shares another
// sample's sound data but matches phrases by its own rule values. The rule must be below l.R, or
// the read lands in the next entry.
uint32_t SampleValue(const uint8_t* b, const BankLayout& l, uint32_t i, uint32_t rule) {
    return SampleEntry(b, l, i)[2 + rule];
}
// Offset and size in bytes of a sample's data (aliases resolved).
void SampleSpan(const uint8_t* b, const BankLayout& l, uint32_t i, uint32_t* offset, uint32_t* size) {
    uint32_t j = Resolve(b, l, i);
    uint32_t start = StartBlock(b, l, j), end = l.dataBlocks;
    // A sample ends where the next non-alias one starts, or at the end of the data. With 256-byte
    // blocks and starts 0, 5, alias, 12, sample 1 covers blocks 5 to 11: offset 1280, size 1792.
    // The subtraction cannot wrap, since CheckBank demands starts that never go down and stay
    // within dataBlocks.
    for (uint32_t k = j + 1; k < l.N; ++k)
        if (!IsAlias(b, l, k)) {
            end = StartBlock(b, l, k);
            break;
        }
    *offset = start * l.blockBytes;
    *size = (end - start) * l.blockBytes;
}

// --- checks of outside images -------------------------------------------------------------------

bool CheckEventData(const uint8_t* p, uint32_t size) {
    // The count can be read here because SPCH_BindData has already refused images under 24 bytes.
    // The index that follows the 24-byte header holds one 16-bit offset per event, in units of
    // four bytes.
    const uint32_t count = U16(p, 16);
    if (24 + 2 * count > size) {
        Report("iSPCH_BindData - event index runs past the end of the data (%u events, %u bytes).", unsigned(count),
               unsigned(size));
        return false;
    }
    for (uint32_t e = 0; e < count; ++e) {
        const uint32_t at = U16(p, 24 + 2 * e) * 4;
        if (at + 12 > size) {
            Report("iSPCH_BindData - event %u lies outside the data.", unsigned(e));
            return false;
        }
        const uint8_t* def = p + at;
        EventLayout l = LayoutEvent(def);
        uint32_t end = at + l.end;
        // The follow count is read only once the fixed part is known to fit. A truncated or
        // negative count pushes end past size, so that the test below rejects it with the common
        // message.
        if (end <= size && (def[10] & kFlagFollow)) {
            if (end + 2 > size || int16_t(U16(p, end)) < 0) end = size + 1;
            else end += 2 + 2 * U16(p, end);
        }
        if (end > size) {
            Report("iSPCH_BindData - event %u runs past the end of the data.", unsigned(EventId(def)));
            return false;
        }
        for (uint32_t s = 0; s < l.S; ++s) {
            // Sentence offsets count from the event record and phrase offsets from the sentence,
            // both in units of four bytes. A phrase offset of 3 in a sentence at byte 100 means
            // byte 112.
            const uint32_t sat = at + U16(def, 12 + 2 * s) * 4;
            if (sat + 8 > size) {
                Report("iSPCH_BindData - event %u sentence %u lies outside the data.", unsigned(EventId(def)), unsigned(s));
                return false;
            }
            const uint32_t phrases = p[sat + 4] >> 2;
            // After the 8-byte sentence header come one offset byte per phrase, padded to four,
            // then one 32-bit mask per context rule. PassesContext reads those masks without a
            // bounds check of its own.
            if (sat + 8 + Align4(phrases) + 4 * l.K > size) {
                Report("iSPCH_BindData - event %u sentence %u runs past the end of the data.", unsigned(EventId(def)),
                       unsigned(s));
                return false;
            }
            for (uint32_t f = 0; f < phrases; ++f) {
                const uint32_t fat = sat + p[sat + 8 + f] * 4;
                // At most four rules fit in a phrase: four parameter bytes from 8 and four masks
                // from 16 fill its 32 bytes. ChooseSamples also sizes its match table by this
                // limit. A negative count passes here and is read as zero rules later.
                if (fat + 32 > size || int8_t(p[fat + 4]) > 4) {
                    Report("iSPCH_BindData - event %u sentence %u phrase %u is bad.", unsigned(EventId(def)),
                           unsigned(s), unsigned(f));
                    return false;
                }
            }
        }
    }
    return true;
}

bool CheckBank(const uint8_t* b, uint32_t size) {
    if (size < 12) {
        Report("SPCH_AddBank - bank image of %u bytes is too small.", unsigned(size));
        return false;
    }
    BankLayout l = LayoutBank(b);
    const int id = int(U16(b, 0));
    if (l.end > size) {
        Report("SPCH_AddBank - bank %d runs past the end of its image.", id);
        return false;
    }
    // Aliases are left out of the ordering test, since their two bytes hold no start block. Equal
    // starts are allowed and give a sample of size 0, as does a start equal to dataBlocks.
    uint32_t previous = 0;
    for (uint32_t i = 0; i < l.N; ++i) {
        if (IsAlias(b, l, i)) {
            uint32_t target = SampleEntry(b, l, i)[1];
            if (target >= l.N || IsAlias(b, l, target)) {
                Report("SPCH_AddBank - bank %d sample %u is an alias of a bad sample.", id, unsigned(i));
                return false;
            }
            continue;
        }
        uint32_t start = StartBlock(b, l, i);
        if (start < previous || start > l.dataBlocks) {
            Report("SPCH_AddBank - bank %d sample %u starts outside its data.", id, unsigned(i));
            return false;
        }
        previous = start;
    }
    if (l.Q) {
        // A queue must arrive unused: write position 0 and 0xFF in every entry. N is a byte, so
        // the highest sample index is 254 and 0xFF can never be taken for a sample. An image whose
        // queue RequestChosen has already written is refused if it is added again in that state.
        bool clean = b[l.queue] == 0;
        for (uint32_t q = 0; q < l.Q; ++q) clean = clean && b[l.queue + 1 + q] == 0xFF;
        if (!clean) {
            Report("SPCH_AddBank - bank %d - sampleRepeat not initialized properly.", id);
            return false;
        }
    }
    return true;
}

// --- sentence choice ------------------------------------------------------------------------------

int32_t Parm(const int32_t* record, uint32_t index) { return index >= 1 && index <= SPCH_MAXPARMS ? record[index] : 0; }

// What one phrase of the sentence on trial has come to. PhraseBank sets bank and sub, with sub
// 0xFFFF when no sub-bank is in play; Collect sets first and count, a range in Trial::space;
// ChooseSamples sets chosen.
struct PhraseChoice {
    const uint8_t* phrase;
    int bank;
    uint32_t sub;
    int first, count;  // candidates in the pick space
    uint32_t chosen;
};

// Working state for choosing one event's sentence. The rule masks and filter state are set once
// per event, while phrases and space are refilled for each sentence tried. The pointers lead into
// the bound image and the slot and own nothing.
struct Trial {
    const uint8_t* def;
    EventLayout layout;
    const uint8_t* sentence;
    int binding, channel, state;
    const int32_t* record;
    uint32_t trueMask, unknownMask;
    PhraseChoice phrases[kMaxSentencePhrases];
    int phraseCount;
    uint32_t space[kMaxPicks];
    int used;
};

// The bank of a phrase: 1 found, 0 none, -1 an error already reported.
int PhraseBank(const Trial& t, const uint8_t* phrase, int* bank, uint32_t* sub) {
    // The mode byte selects the lookup: 0 goes by bank id alone, 1 also wants the second id named
    // by a parameter, and 2 takes the parameter as a sub-bank number inside the bank. Other modes
    // find nothing. In mode 1 a parameter of -1 is cut to 0xFFFF, which iSPCH_FindBank takes as
    // any second id.
    const uint32_t id = U16(phrase, 0), parm = phrase[2], mode = phrase[3];
    *sub = 0xFFFF;
    if (mode == 0) {
        *bank = iSPCH_FindBank(id, 0xFFFF);
    } else if (mode == 1) {
        if (parm >= 20) {
            Report("iSPCH_GetPhraseBank - subBankID index = %ld - out of bounds\n", long(parm));
            return -1;
        }
        uint32_t second = uint32_t(Parm(t.record, parm)) & 0xFFFF;
        *bank = iSPCH_FindBank(id, second);
        if (*bank < 0) Debug("bankID %d, subbank ID %d not found", int(id), int(second));
    } else if (mode == 2) {
        *bank = iSPCH_FindBank(id, 0xFFFF);
        int32_t value = Parm(t.record, parm);
        if (*bank >= 0) {
            // Sub-banks run from 0 to T-1. A value outside that counts as no bank found, which
            // fails the sentence but is not an error.
            if (value < 0 || uint32_t(value) >= LayoutBank(BankAt(*bank)).T) *bank = -1;
            else *sub = uint32_t(value);
        }
    } else {
        *bank = -1;
    }
    return *bank >= 0 ? 1 : 0;
}

// Collects the samples of a phrase that fit; false when the pick space ran out.
bool Collect(Trial& t, PhraseChoice& pc) {
    const uint8_t* b = BankAt(pc.bank);
    const BankLayout l = LayoutBank(b);
    const int rules = int8_t(pc.phrase[4]) < 0 ? 0 : int8_t(pc.phrase[4]);
    bool held[256] = {};
    bool anyHeld = false;
    pc.first = t.used;
    pc.count = 0;
    for (uint32_t i = 0; i < l.N; ++i) {
        bool fits = true;
        for (int j = 0; j < rules && fits; ++j) {
            // Each rule value picks one bit of a 32-bit mask, so only 0 to 31 can be tested. A
            // bank with fewer rule values than the phrase has rules yields 255 and ends up in the
            // same report.
            uint32_t v = uint32_t(j) < l.R ? SampleValue(b, l, i, j) : 255;
            if (v > 31) {
                Report("iSPCH_MatchSample error. bankID: %d\n", int(U16(b, 0)));
                fits = false;
                break;
            }
            // The phrase's mask lists the values it accepts: 0x0A admits 1 and 3.
            if (!(U32(pc.phrase, 16 + 4 * j) >> v & 1)) fits = false;
            uint32_t parm = pc.phrase[8 + j];
            // The game's parameter is a bit mask too, so a parameter of 4 admits only value 2.
            // Codes outside 1 to SPCH_MAXPARMS, such as the 0xFE and 0xFF that ChooseSamples
            // handles, skip this test.
            if (parm >= 1 && parm <= SPCH_MAXPARMS && !(uint32_t(t.record[parm]) >> v & 1)) fits = false;
        }
        if (fits && l.cycling && !(b[l.cycle + 1 + i / 8] >> (i % 8) & 1)) fits = false;
        if (fits && pc.sub != 0xFFFF) {
            // The bits block has one row of N bits per sub-bank, telling which samples that
            // sub-bank offers. With N=10, sub-bank 2 and sample 3 the bit is 23: byte 2, bit 7.
            uint32_t bit = pc.sub * l.N + i;
            if (!(b[l.bits + bit / 8] >> (bit % 8) & 1)) fits = false;
        }
        if (!fits) continue;
        bool queued = false;
        for (uint32_t q = 0; q < l.Q; ++q) queued = queued || b[l.queue + 1 + q] == i;
        // A sample still in the repeat queue is remembered but not offered, so recently requested
        // ones give way to others.
        if (queued) {
            held[i] = anyHeld = true;
            continue;
        }
        if (t.used >= kMaxPicks) {
            Report("iSPCH_AddSampleToValidPicks - ran out of pick space\n");
            return false;
        }
        t.space[t.used++] = i;
        ++pc.count;
    }
    // When every fitting sample is in the queue, one of them is offered after all, so that the
    // phrase does not fail for lack of variety.
    if (!pc.count && anyHeld) {
        // The held-back sample played longest ago: the queue's oldest entry sits at its write position.
        for (uint32_t q = 0; q < l.Q; ++q) {
            // With Q=4 and write position 1 the slots are read 1, 2, 3, 0. Slots not yet written
            // hold 0xFF and drop out at the s < N test.
            uint32_t s = b[l.queue + 1 + (b[l.queue] + q) % l.Q];
            if (s < l.N && held[s]) {
                if (t.used >= kMaxPicks) {
                    Report("iSPCH_AddSampleToValidPicks - ran out of pick space\n");
                    return false;
                }
                t.space[t.used++] = s;
                ++pc.count;
                break;
            }
        }
    }
    return true;
}

// Phrases, short rule and sentence rules: 1 passed, 0 failed, -1 error.
int PhrasesAndRules(Trial& t) {
    const uint8_t* s = t.sentence;
    // Byte 4 holds the phrase count in its upper six bits and the short rule in the lower two:
    // 0x0D is three phrases with rule 1. The count can reach 63, so it has to be checked before
    // t.phrases is filled.
    const int phrases = s[4] >> 2;
    if (phrases > kMaxSentencePhrases) {
        Debug("Sentence has too many phrases.");
        return 0;
    }
    const int shortRule = s[4] & 3;
    // Rule 1 admits the sentence only in filter state 2, rule 2 only in states 0 and 1, and rule 0
    // in any state. The value 3 matches no case and is always rejected.
    const bool shortOk = shortRule == 0 || (shortRule == 1 && t.state == 2) || (shortRule == 2 && t.state <= 1);
    if (!shortOk) {
        Debug("Rejected by short rule.");
        return 0;
    }
    // Byte 2 says which event rules matter and byte 3 what their answers must be. Rules the game
    // could not judge are dropped: with care 0xC0, wanted 0x80 and unknown 0x40, only the first
    // rule still has to hold.
    const uint32_t care = s[2] & ~t.unknownMask;
    if ((t.trueMask & care) != (s[3] & care)) {
        Debug("Failed sentence rules.");
        return 0;
    }
    // The pick space is shared by all phrases of one sentence and starts empty for each sentence
    // tried.
    t.used = 0;
    t.phraseCount = phrases;
    for (int p = 0; p < phrases; ++p) {
        PhraseChoice& pc = t.phrases[p];
        pc.phrase = s + s[8 + p] * 4;
        int found = PhraseBank(t, pc.phrase, &pc.bank, &pc.sub);
        if (found < 0) return -1;
        if (!found) {
            Debug("bank not found for phrase %d", p);
            return 0;
        }
        if (!Collect(t, pc)) return 0;
        if (!pc.count) {
            Debug("no samples for phrase %d", p);
            return 0;
        }
    }
    return 1;
}

void Shuffle(uint32_t* c, int n) {
    for (int k = 0; k < n / 2; ++k) {
        uint32_t a = Random(uint32_t(n)), b = Random(uint32_t(n));
        uint32_t x = c[a];
        c[a] = c[b];
        c[b] = x;
    }
}

uint32_t Duration(const PhraseChoice& pc, uint32_t sample) {
    uint32_t offset, size;
    const uint8_t* b = BankAt(pc.bank);
    SampleSpan(b, LayoutBank(b), sample, &offset, &size);
    // Hundredths of a second when the rate is in bytes per second: 22050 bytes at 44100 give 50.
    // The product is taken in 64 bits so that large sizes do not overflow, and a rate of 0 gives 0
    // rather than a division by zero.
    return gS.dataRate ? uint32_t(uint64_t(size) * 100 / gS.dataRate) : 0;
}

// First combination in odometer order (last phrase fastest) whose summed length is below the
// limit. Branches that cannot get below it even with the shortest rest are skipped, which keeps
// the order and the answer of the plain count-through.
bool Odometer(Trial& t, int p, uint64_t sum, const uint64_t* minRest, uint32_t limit) {
    if (p == t.phraseCount) return sum < limit;
    PhraseChoice& pc = t.phrases[p];
    for (int k = 0; k < pc.count; ++k) {
        uint32_t sample = t.space[pc.first + k];
        uint64_t d = Duration(pc, sample);
        // minRest[p + 1] is the shortest possible length of the phrases still to come. With 100 so
        // far, 120 for this sample, 90 for the rest and a limit of 300, the sum of 310 rules the
        // sample out. Exactly reaching the limit fails too.
        if (sum + d + minRest[p + 1] >= limit) continue;
        pc.chosen = sample;
        if (Odometer(t, p + 1, sum + d, minRest, limit)) return true;
    }
    return false;
}

bool ChooseSamples(Trial& t, uint32_t limit) {
    if (t.state == 1) {
        if (!gS.dataRate) {
            Report("ConvertTime - sample data rate not initialized.");
            return false;
        }
        uint64_t minRest[kMaxSentencePhrases + 1] = {};
        // Runs from the last phrase to the first because each entry adds to the one after it.
        // Odometer takes the first combination that fits, so shuffling the candidates beforehand
        // is what varies the outcome. PhrasesAndRules has ensured at least one candidate per
        // phrase, so least always gets a real value.
        for (int p = t.phraseCount - 1; p >= 0; --p) {
            PhraseChoice& pc = t.phrases[p];
            Shuffle(t.space + pc.first, pc.count);
            uint64_t least = ~0ull;
            for (int k = 0; k < pc.count; ++k) {
                uint64_t d = Duration(pc, t.space[pc.first + k]);
                if (d < least) least = d;
            }
            minRest[p] = minRest[p + 1] + least;
        }
        if (!Odometer(t, 0, 0, minRest, limit)) {
            Debug("sentence failed event filter.");
            return false;
        }
        return true;
    }
    // Rule values that phrases with code 0xFE leave for later phrases with code 0xFF, found again
    // by bank and rule number. The value is kept as a single bit.
    struct Match {
        int bank, rule;
        uint32_t value;
    } matches[kMaxSentencePhrases * 4];
    int matchCount = 0;
    for (int p = 0; p < t.phraseCount; ++p) {
        PhraseChoice& pc = t.phrases[p];
        const uint8_t* b = BankAt(pc.bank);
        const BankLayout l = LayoutBank(b);
        uint32_t* c = t.space + pc.first;
        const int n = pc.count;
        if (n <= 0) {
            Report("iSPCH_SentenceMakeChoice - numPicks = 0\n");
            return false;
        }
        bool picked = false;
        const int rules = int8_t(pc.phrase[4]) < 0 ? 0 : int8_t(pc.phrase[4]);
        for (int j = 0; j < rules; ++j) {
            const uint32_t parm = pc.phrase[8 + j];
            if (parm == 0xFE) {
                // Code 0xFE picks freely and publishes the sample's value for this rule. A value
                // of 5 is stored as 1 << 5, or 32.
                pc.chosen = c[RandomNoRepeat(uint32_t(n), uint32_t(pc.bank))];
                uint32_t v = uint32_t(j) < l.R ? SampleValue(b, l, pc.chosen, j) : 0;
                matches[matchCount++] = {pc.bank, j, v < 32 ? 1u << v : 0};
                picked = true;
            } else if (parm == 0xFF) {
                const Match* m = nullptr;
                // The scan runs to the end without stopping, so when several entries share bank
                // and rule the latest one counts. A 0xFF code with no earlier entry makes the
                // sentence fail.
                for (int k = 0; k < matchCount; ++k)
                    if (matches[k].bank == pc.bank && matches[k].rule == j) m = &matches[k];
                if (!m) {
                    Report("Match parm not set.");
                    return false;
                }
                // Shuffled first, because the loop below takes the first candidate whose value
                // matches. Every 0xFF rule picks anew, replacing what an earlier rule of the
                // phrase chose.
                Shuffle(c, n);
                picked = false;
                for (int k = 0; k < n && !picked; ++k) {
                    uint32_t v = uint32_t(j) < l.R ? SampleValue(b, l, c[k], j) : 32;
                    if (v < 32 && (m->value >> v & 1)) {
                        pc.chosen = c[k];
                        picked = true;
                    }
                }
                if (!picked) {
                    Debug("parm:%d matchValue:%d no matching sample found", j, int(m->value));
                    return false;
                }
            }
        }
        if (!picked) pc.chosen = c[RandomNoRepeat(uint32_t(n), uint32_t(pc.bank))];
    }
    return true;
}

bool SaveChosen(const Trial& t, int number, int position) {
    // All sentences waiting together must share a channel, since RequestChosen updates the
    // in-a-row count from the first one only. This and the two room checks come before any change,
    // so a failure leaves the chosen list as it was.
    if (gS.chosenCount && gS.chosen[0].channel != t.channel) {
        Report("iSPCH_SaveChosenSentence - channel mismatch.");
        return false;
    }
    if (gS.chosenCount >= SPCH_MAXSENTENCES) {
        Report("iSPCH_SaveChosenSentence - too many sentences.");
        return false;
    }
    if (gS.pickCount + t.phraseCount > SPCH_MAXPHRASES) {
        Report("iSPCH_SaveChosenSentence - too many phrases.");
        return false;
    }
    Chosen& c = gS.chosen[gS.chosenCount++];
    c.def = t.def;
    c.sentence = t.sentence;
    c.number = number;
    c.used = 0;
    c.channel = t.channel;
    c.binding = t.binding;
    c.firstPick = gS.pickCount;
    c.pickCount = t.phraseCount;
    // The record is copied, so later changes to the slot's own record do not reach the chosen
    // sentence. The event and sentence are kept as pointers into the bound image.
    std::memcpy(c.record, t.record, sizeof c.record);
    for (int p = 0; p < t.phraseCount; ++p)
        gS.picks[gS.pickCount++] = {t.phrases[p].bank, t.phrases[p].sub, t.phrases[p].chosen};

    const uint32_t words[3] = {uint32_t(number), uint32_t(position), 0};
    LogWords(kTagEch, words, 3, t.def, 12);
    uint8_t payload[12 + 8 + 16 * kMaxSentencePhrases + 80];
    uint32_t n = 0;
    std::memcpy(payload, t.def, 12);
    std::memcpy(payload + 12, t.sentence, 8);
    n = 20;
    for (int p = 0; p < t.phraseCount; ++p, n += 16) std::memcpy(payload + n, t.phrases[p].phrase, 16);
    std::memcpy(payload + n, t.record, 80);
    LogRecord(kTagSen, payload, n + 80);
    return true;
}

// The event's filter state: the channel's filter, one more while the bump is on, at most 2; a
// state of 1 counts only for events that follow the filter.
int FilterState(const Trial& t, const Channel& ch) {
    int state = ch.filter + (gS.bump ? 1 : 0);
    if (state > 2) state = 2;
    if (!(EventFlags(t.def) & kFlagFilter) && state == 1) state = 0;
    return state;
}

// Asks the game about every rule of the event, position by position: which hold, which it
// cannot tell.
void TestEventRules(Trial& t, uint32_t key) {
    t.trueMask = t.unknownMask = 0;
    const uint32_t rules = t.layout.R < 8 ? t.layout.R : 8;
    // Asks in order of parameter, 1 to 19 and then 0, not in the order the rules are stored. This
    // fixes the sequence of callbacks the game sees. The answers still land by rule number: rule 0
    // in bit 0x80, rule 7 in 0x01.
    for (uint32_t k = 0; k < 20; ++k) {
        const uint32_t position = k < 19 ? k + 1 : 0;
        for (uint32_t r = 0; r < rules; ++r) {
            const uint8_t* rule = t.def + t.layout.rules + 3 * r;
            if (rule[1] != position) continue;
            // Without a callback every rule is unknown, and PhrasesAndRules then ignores the
            // sentence's rule demands.
            int32_t answer = gS.ruleTest ? gS.ruleTest(key, rule[0], Parm(t.record, position), t.binding) : -1;
            if (answer >= 1) t.trueMask |= 0x80u >> r;
            else if (answer < 0) t.unknownMask |= 0x80u >> r;
        }
    }
    uint8_t payload[96];
    std::memcpy(payload, t.def, 12);
    std::memcpy(payload + 12, t.record, 80);
    for (int i = 0; i < 4; ++i) payload[92 + i] = i == 0 ? uint8_t(t.trueMask) : 0;
    LogRecord(kTagTev, payload, sizeof payload);
}

// The order to try the event's sentences in: the weighted ones drawn without repeats, then those
// of weight 0 in their own order. Returns how many.
int OrderSentences(const Trial& t, int order[256]) {
    const uint32_t S = t.layout.S;
    uint32_t weights[256];
    uint32_t total = 0;
    int n = 0;
    for (uint32_t s = 0; s < S; ++s) {
        // The weight is a small floating-point code: the upper three bits are a power of four, the
        // lower five a multiplier. 0x45 gives 16 * 5 = 80. The largest, 16384 * 31, still leaves
        // room to add up 255 sentences in 32 bits.
        const uint8_t code = t.def[U16(t.def, 12 + 2 * s) * 4];
        weights[s] = (1u << (2 * (code >> 5))) * (code & 31);
        total += weights[s];
    }
    bool taken[256] = {};
    while (total > 0) {
        uint32_t r = RandomNoRepeat(total, EventId(t.def));
        // Walks the remaining weights until the draw falls inside one. With weights 5 and 3, draws
        // 0 to 4 take the first and 5 to 7 the second. Taking its weight off total keeps later
        // draws within what is left, so total reaches 0 when all are placed.
        for (uint32_t s = 0; s < S; ++s) {
            if (taken[s] || !weights[s]) continue;
            if (r < weights[s]) {
                order[n++] = int(s);
                taken[s] = true;
                total -= weights[s];
                break;
            }
            r -= weights[s];
        }
    }
    for (uint32_t s = 0; s < S; ++s)
        if (!weights[s]) order[n++] = int(s);
    return n;
}

// For exact-match events: the parameters whose value differs from what their mode asks.
uint32_t ExactParmMask(const Trial& t) {
    uint32_t parmMask = 0;
    const uint32_t word = U32(t.def, t.layout.exact);
    for (uint32_t i = 1; i <= 20; ++i) {
        const uint32_t mode = (word >> ((2 * (i - 1)) % 32)) & 3;
        const int32_t value = Parm(t.record, i);  // position 20 lies past the record: 0
        // Mode 1 asks for 0 and mode 2 for -1; the other modes never set a bit. If parameter 3 has
        // mode 1 and value 5, bit 2 is set.
        if ((mode == 1 && value != 0) || (mode == 2 && value != -1)) parmMask |= 1u << (i - 1);
    }
    return parmMask;
}

// A sentence passes the context rules when any rule's mask is empty or meets its parameter.
bool PassesContext(const Trial& t) {
    if (!t.layout.K) return true;
    bool pass = false;
    const uint32_t masks = 8 + Align4(t.sentence[4] >> 2);
    for (uint32_t k = 0; k < t.layout.K; ++k) {
        const uint8_t* rule = t.def + t.layout.context + 3 * k;
        if (rule[2] != 4) {
            Report("Context rule has wrong parm type.");
            continue;
        }
        if (rule[1] == 0xFF) {
            Report("Context rule has no input parm index.");
            continue;
        }
        const uint32_t mask = U32(t.sentence, masks + 4 * k);
        if (!mask || (mask & uint32_t(Parm(t.record, rule[1])))) pass = true;
    }
    if (!pass) Debug("Rejected by Context.");
    return pass;
}

bool PassesExactMatch(const Trial& t, int number, uint32_t parmMask) {
    Debug("Test Exact Match Parms");
    // One 16-bit word per sentence follows the mode word, indexed by the sentence's own number,
    // not its place in the trial order. It must equal the set of differing parameters exactly,
    // over parameters 1 to 16.
    const uint32_t required = U16(t.def, t.layout.exact + 4 + 2 * number);
    if (required != (parmMask & 0xFFFF)) {
        Debug("Failed.");
        return false;
    }
    Debug("Passed.");
    return true;
}

bool ChooseSentence(Slot& slot) {
    Trial t;
    t.def = slot.def;
    t.layout = LayoutEvent(t.def);
    t.binding = slot.binding;
    t.channel = gS.dats[t.binding].channel;
    t.record = slot.record;
    const uint32_t key = uint32_t(slot.record[0]);
    const Channel& ch = gS.channels[t.channel];
    const int inRow = int8_t(t.def[8]);
    // A limit below 1 turns the check off. With a limit of 2, an event that was already the last
    // one requested twice running on this channel is refused until another event comes between.
    if (inRow >= 1 && ch.lastCount >= inRow && ch.lastKey == key) {
        Debug("rejected by num in a row.");
        return false;
    }
    t.state = FilterState(t, ch);
    const uint8_t* image = gS.dats[t.binding].image;
    const uint32_t limit = t.state ? U16(image, 20) : 0;
    // Done once, before the loop, because the answers belong to the event: the game is not asked
    // again for each sentence.
    TestEventRules(t, key);

    const uint32_t S = t.layout.S;
    if (!S) {
        Debug("numSentences <= 0");
        return false;
    }
    int order[256];
    const int n = OrderSentences(t, order);
    const bool exact = EventFlags(t.def) & kFlagExact;
    const uint32_t parmMask = exact ? ExactParmMask(t) : 0;

    for (int position = 0; position < n; ++position) {
        const int number = order[position];
        if (number < 0 || uint32_t(number) >= S) {
            Report("iSPCH_Event - invalid sentence num\n");
            continue;
        }
        Debug("Trying sentence %d", number);
        t.sentence = t.def + U16(t.def, 12 + 2 * number) * 4;
        // Byte 1 is a percentage, applied afresh at each try: 0 never gets through, while 30
        // admits draws 0 to 29.
        if (Random(100) >= t.sentence[1]) {
            Debug("Rejected by Sentence Frequency.");
            continue;
        }
        if (!PassesContext(t)) continue;
        if (exact && !PassesExactMatch(t, number, parmMask)) continue;
        const int passed = PhrasesAndRules(t);
        if (passed < 0) {
            Report("iSPCH_ChooseSentence multibank error (see debug print message). sentence: %d, event ID %d\n",
                   number, int(EventId(t.def)));
            continue;
        }
        if (!passed || !ChooseSamples(t, limit)) continue;
        // The first sentence that passes everything is final. If it cannot be saved, the event
        // fails rather than moving on to the next sentence.
        return SaveChosen(t, number, position);
    }
    return false;
}

// Tells the game what the chosen sentence made use of, in two passes: first the parameters that
// steered a bank or sample choice, then values taken from the chosen samples. It reads gS.picks,
// so it has to run before ClearChosen.
void Notify(const Chosen& c) {
    if (!gS.ruleNotify) return;
    const EventLayout l = LayoutEvent(c.def);
    const uint32_t key = uint32_t(c.record[0]);
    const int phrases = c.pickCount;
    for (uint32_t r = 0; r < l.R; ++r) {
        const uint8_t* rule = c.def + l.rules + 3 * r;
        if ((rule[2] != 0 && rule[2] != 3) || rule[1] < 1 || rule[1] > SPCH_MAXPARMS) continue;
        bool used = false;
        for (int p = 0; p < phrases && !used; ++p) {
            const uint8_t* phrase = c.sentence + c.sentence[8 + p] * 4;
            // Phrase byte 2 names a parameter only in bank modes 1 and 2; in other modes it is
            // ignored.
            if ((phrase[3] == 1 || phrase[3] == 2) && phrase[2] == rule[1]) used = true;
            const int rules = int8_t(phrase[4]) < 0 ? 0 : int8_t(phrase[4]);
            for (int j = 0; j < rules; ++j) used = used || phrase[8 + j] == rule[1];
        }
        if (used) gS.ruleNotify(key, rule[0], c.record[rule[1]], c.binding);
    }
    for (int p = 0; p < phrases; ++p) {
        const uint8_t* phrase = c.sentence + c.sentence[8 + p] * 4;
        const Pick& pick = gS.picks[c.firstPick + p];
        const uint8_t* b = BankAt(pick.bank);
        const BankLayout bl = LayoutBank(b);
        for (uint32_t j = 0; j < 4; ++j) {
            const uint32_t index = phrase[12 + j];
            // Phrase bytes 12 to 15 each name an event rule to receive the sample's value in that
            // position, or 0xFF for none. The value goes out as one bit, so 3 is reported as 8.
            if (index == 0xFF || index >= l.R || j >= bl.R) continue;
            const uint32_t v = SampleValue(b, bl, pick.sample, j);
            if (v < 32) gS.ruleNotify(key, c.def[l.rules + 3 * index], int32_t(1u << v), c.binding);
        }
    }
}

}  // namespace

// The key's top byte and the next are matched against image bytes 8 and 9, its low half against
// the event id: 0x01020005 is event 5 of the image with ids 1 and 2. The first match wins. The
// result points into the bound image and is valid only as long as that is.
const uint8_t* FindEvent(uint32_t key, int* binding) {
    for (int d = 0; d < SPCH_MAXDATS; ++d) {
        const uint8_t* p = gS.dats[d].image;
        if (!p || p[8] != (key >> 24 & 0xFF) || p[9] != (key >> 16 & 0xFF)) continue;
        const uint32_t count = U16(p, 16);
        for (uint32_t e = 0; e < count; ++e) {
            const uint8_t* def = p + U16(p, 24 + 2 * e) * 4;
            if (EventId(def) == (key & 0xFFFF)) {
                *binding = d;
                return def;
            }
        }
    }
    return nullptr;
}

uint32_t DatThreshold(int binding) { return U16(gS.dats[binding].image, 22); }

// Meant for events with kFlagFollow: only for those has CheckEventData checked that the group lies
// in the image. Copies at most room ids and returns how many, so a longer group is cut short.
int FollowGroup(const uint8_t* def, int, uint16_t* ids, int room) {
    const EventLayout l = LayoutEvent(def);
    int count = int16_t(U16(def, l.follow));
    if (count > room) count = room;
    for (int i = 0; i < count; ++i) ids[i] = uint16_t(U16(def, l.follow + 2 + 2 * i));
    return count < 0 ? 0 : count;
}

// Opens one slice of the bank's samples for the current cycle and closes the rest, including any
// that RequestChosen had cleared. A cycle length of 0 leaves every bit clear, and Collect then
// finds no sample in the bank.
void SetCycleBits(uint8_t* b) {
    const BankLayout l = LayoutBank(b);
    if (!l.cycling) return;
    const uint32_t length = b[l.cycle];
    std::memset(b + l.cycle + 1, 0, (l.N + 7) / 8);
    if (!length) {
        Report("iSPCH_SetCycleBits - cycleLength = 0 bankType: %lu", static_cast<unsigned long>(b[4]));
        return;
    }
    const uint32_t phase = gS.cycle % length;
    // Multiplying before dividing spreads the remainder, so the slices cover every sample once per
    // round. Ten samples at length 3 give 0-2, 3-5 and 6-9.
    for (uint32_t i = l.N * phase / length; i < l.N * (phase + 1) / length; ++i)
        b[l.cycle + 1 + i / 8] |= uint8_t(1u << (i % 8));
}

// After a failed choice the game may alter the record and have the event tried again. A positive
// answer allows further attempts, 0 makes this attempt the last, and a negative one gives up
// without trying.
bool VoiceEvent(Slot& slot) {
    if (ChooseSentence(slot)) return true;
    if (!gS.reparm) return false;
    for (int32_t attempt = 0;; ++attempt) {
        const int32_t answer = gS.reparm(attempt, slot.record);
        if (answer >= 0 && ChooseSentence(slot)) return true;
        if (answer <= 0) return false;
    }
}

// Both counts go together, because the chosen entries refer to ranges of gS.picks. The entries
// themselves stay in place until overwritten.
void ClearChosen() {
    gS.chosenCount = 0;
    gS.pickCount = 0;
}

// Turns the chosen sentences into sample requests, in the order they were saved, and updates the
// history that later choices depend on. Returns the number of samples, counted even when no
// request callback is set, and leaves the chosen list empty.
int32_t RequestChosen() {
    int32_t total = 0;
    for (int i = 0; i < gS.chosenCount; ++i) {
        Chosen& c = gS.chosen[i];
        Notify(c);
        const uint8_t* image = gS.dats[c.binding].image;
        for (int p = 0; p < c.pickCount; ++p) {
            const Pick& pick = gS.picks[c.firstPick + p];
            uint8_t* b = BankAt(pick.bank);
            const BankLayout l = LayoutBank(b);
            // A requested sample is taken out of the current cycle, so Collect skips it until
            // SetCycleBits opens its slice again.
            if (l.cycling) b[l.cycle + 1 + pick.sample / 8] &= uint8_t(~(1u << (pick.sample % 8)));
            SPCH_REQUEST request;
            SampleSpan(b, l, pick.sample, &request.offset, &request.size);
            // Sub-banks lie one after another, each dataBlocks long, with the same sample layout.
            // With 20 blocks of 256 bytes, sub-bank 2 adds 10240 to the offset.
            if (pick.sub != 0xFFFF) request.offset += pick.sub * l.dataBlocks * l.blockBytes;
            request.bank = uint32_t(pick.bank);
            request.key = uint32_t(c.record[0]);
            request.channel = uint32_t(gS.dats[c.binding].channel);
            request.secondId = U16(b, 2);
            request.datId = image[9];
            if (gS.request) gS.request(&request);
            if (l.Q) {
                // Overwrites the oldest entry and moves the write position on, wrapping at Q.
                // CheckBank insisted on a start at 0, so the position stays below Q and the write
                // inside the queue.
                b[l.queue + 1 + b[l.queue]] = uint8_t(pick.sample);
                b[l.queue] = uint8_t((b[l.queue] + 1) % l.Q);
            }
            uint8_t payload[12 + 8 + 28];
            std::memcpy(payload, b, 12);
            const uint32_t entry[2] = {uint32_t(pick.bank), (pick.sub & 0xFFFF) | pick.sample << 16};
            std::memcpy(payload + 12, entry, 8);
            std::memcpy(payload + 20, &request, 28);
            LogRecord(kTagSrq, payload, sizeof payload);
        }
        total += c.pickCount;
        c.used = 1;
        // Only the first sentence counts as the channel's last event. The same key again raises
        // the count that ChooseSentence holds against the in-a-row limit; another key starts over
        // at 1.
        if (i == 0) {
            Channel& ch = gS.channels[c.channel];
            const uint32_t key = uint32_t(c.record[0]);
            if (ch.lastCount && ch.lastKey == key) {
                ++ch.lastCount;
            } else {
                ch.lastKey = key;
                ch.lastCount = 1;
            }
        }
    }
    ClearChosen();
    return total;
}

}  // namespace spch

using namespace spch;

// Checks the image and enters it in the first free place, returning 1, or 0 after reporting the
// reason. The image is not copied, so the caller must keep it alive and unchanged while bound.
int32_t SPCH_BindData(const void* image, uint32_t size, int32_t channel) {
    if (channel < 0 || channel >= SPCH_MAXCHANNELS) {
        Report("channel must be 0..%ld.", long(SPCH_MAXCHANNELS));
        return 0;
    }
    const uint8_t* p = static_cast<const uint8_t*>(image);
    if (!p || size < 24) {
        Report("iSPCH_BindData - event.dat of %u bytes is too small.", unsigned(size));
        return 0;
    }
    if (p[0] != 3 || p[1] != 11) {
        Report("event.dat version mismatch.  This event dat goes with SED %d.%d", p[0], p[1]);
        return 0;
    }
    if (!CheckEventData(p, size)) return 0;
    int free = -1;
    // The loop goes through all places even after finding a free one, as a duplicate may sit
    // further on. The id pair must be unique because FindEvent uses it to tell images apart.
    for (int d = 0; d < SPCH_MAXDATS; ++d) {
        const uint8_t* other = gS.dats[d].image;
        if (!other) {
            if (free < 0) free = d;
            continue;
        }
        if (other[8] == p[8] && other[9] == p[9]) {
            Report("iSPCH_BindData - tried to load 2 event.dat files with the same project and dat IDs.");
            return 0;
        }
    }
    if (free < 0) {
        Report("iSPCH_BindData - tried to load more than the maximum (%d) event.dat files.", SPCH_MAXDATS);
        return 0;
    }
    gS.dats[free] = {p, size, channel};
    return 1;
}

// Image and channel must both match the binding, and a null image matches none. The other bindings
// keep their numbers, which slots and chosen sentences refer to.
int32_t SPCH_UnbindData(const void* image, int32_t channel) {
    for (int d = 0; d < SPCH_MAXDATS; ++d) {
        if (!image || gS.dats[d].image != image || gS.dats[d].channel != channel) continue;
        // Waiting events point into the image: they go with it.
        for (int i = 0; i < SPCH_MAXEVENTS; ++i)
            if (gS.slots[i].active && !gS.slots[i].append && gS.slots[i].binding == d) ClearSlot(i);
        gS.dats[d] = Binding{};
        return 1;
    }
    return 0;
}

// Bytes per second for the given format. At 22050 Hz and 16 bits that is 44100; compression 1
// makes it 4410 and compression 2 makes it 12600. Other compression values leave the rate as it
// is.
uint32_t SPCH_DataRate(uint32_t sampleRate, uint32_t bits, uint32_t compression) {
    uint32_t rate = sampleRate * bits / 8;
    if (compression == 1) rate /= 10;
    else if (compression == 2) rate = rate * 2 / 7;
    return rate;
}

uint32_t SPCH_BankMemSize(uint32_t count) { return count * uint32_t(sizeof(void*)); }

// The table lives in the caller's memory, which needs SPCH_BankMemSize(count) bytes and must
// outlast its use. Every place starts empty, so banks added earlier are no longer known. Null
// memory gives a table of size 0.
void SPCH_InitBankMem(uint32_t count, void* memory) {
    gS.banks = static_cast<void**>(memory);
    gS.bankCount = memory ? count : 0;
    for (uint32_t i = 0; i < gS.bankCount; ++i) gS.banks[i] = nullptr;
}

// Returns the bank's place in the table, or -1. The image is used where it lies and is written to
// as samples are requested, so it must stay alive and writable. The cycle bits are set at once, so
// the bank joins the current cycle.
int32_t SPCH_AddBank(void* image, uint32_t size) {
    uint8_t* b = static_cast<uint8_t*>(image);
    if (!b || !CheckBank(b, size)) return -1;
    if (!gS.banks) {
        Report("iSPCH_AddBank - bank mem not initialized.");
        return -1;
    }
    for (uint32_t i = 0; i < gS.bankCount; ++i) {
        if (gS.banks[i]) continue;
        gS.banks[i] = b;
        SetCycleBits(b);
        return int32_t(i);
    }
    Report("SPCH_addbank - out of bank mem.\n");
    return -1;
}

void* SPCH_GetBank(int32_t index) {
    return index >= 0 && uint32_t(index) < gS.bankCount ? gS.banks[index] : nullptr;
}

// Only empties the place, which the next SPCH_AddBank may reuse; the image's memory stays with the
// caller. Indexes out of range are ignored.
void iSPCH_FreeBank(int32_t index) {
    if (index >= 0 && uint32_t(index) < gS.bankCount) gS.banks[index] = nullptr;
}

// A second id of 0xFFFF accepts any bank with the right first id. When several banks match, the
// lowest place wins, so the order in which banks fill the table matters.
int32_t iSPCH_FindBank(uint32_t bankId, uint32_t secondId) {
    for (uint32_t i = 0; i < gS.bankCount; ++i) {
        const uint8_t* b = static_cast<const uint8_t*>(gS.banks[i]);
        if (b && U16(b, 0) == bankId && (secondId == 0xFFFF || U16(b, 2) == secondId)) return int32_t(i);
    }
    return -1;
}
