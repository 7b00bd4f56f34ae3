/*
 * Serialises speech events and banks. SpeechEventsBytes appends EventBytes, which appends
 * SentenceBytes, and each level reserves an offset table first and fills it as its records land.
 * Offsets count four-byte words from the start of the enclosing record, so every record has to
 * begin and end on a word boundary, which the Pad4 calls keep. The two demo functions supply
 * events and banks whose ids match.
 */
#include "tools/datakit/lib/speech.h"

#include "tools/datakit/lib/big.h"
#include "tools/datakit/lib/inifile.h"
#include "tools/datakit/lib/sndstream.h"

namespace datakit {
namespace {

void Put16(Bytes* out, uint32_t v) {
    out->push_back(uint8_t(v));
    out->push_back(uint8_t(v >> 8));
}
void Pad4(Bytes* out) {
    while (out->size() % 4) out->push_back(0);
}
void Set16(Bytes* out, size_t at, uint32_t v) {
    (*out)[at] = uint8_t(v);
    (*out)[at + 1] = uint8_t(v >> 8);
}

Bytes SentenceBytes(const SpeechSentence& s) {
    Bytes out;
    const size_t phrases = s.phrases.size();
    out.push_back(s.weight);
    out.push_back(s.frequency);
    out.push_back(s.care);
    out.push_back(s.value);
    // The count sits above the two rule bits: 2 phrases with rule 1 give 2 << 2 | 1 = 9. Six bits
    // remain for the count, so 63 is the highest.
    out.push_back(uint8_t((s.phraseCount < 0 ? phrases : size_t(s.phraseCount)) << 2 | (s.shortRule & 3)));
    Zeros(&out, 3);
    const size_t table = out.size();
    Zeros(&out, phrases);
    Pad4(&out);
    // No count is written with the masks, so their number has to equal the event's context rules.
    for (uint32_t m : s.contextMasks) Put32(&out, m);
    for (size_t p = 0; p < phrases; ++p) {
        const SpeechPhrase& f = s.phrases[p];
        // With two phrases and no masks the table is at byte 8 and the phrases at 12 and 44,
        // stored as 3 and 11. One byte per offset limits a phrase's start to word 255.
        out[table + p] = uint8_t(out.size() / 4);
        Put16(&out, f.bank);
        out.push_back(f.parm);
        out.push_back(f.mode);
        out.push_back(uint8_t(f.rules));
        Zeros(&out, 3);
        for (uint8_t v : f.ruleParm) out.push_back(v);
        for (uint8_t v : f.notify) out.push_back(v);
        for (uint32_t v : f.mask) Put32(&out, v);
    }
    return out;
}

Bytes EventBytes(const SpeechEvent& e) {
    Bytes out;
    Put16(&out, e.id);
    Put16(&out, e.lifetime);
    Put16(&out, e.priority);
    out.push_back(uint8_t(e.sentences.size()));
    // Four bits for each count, so at most 15 of either: 2 context rules and 1 rule give 0x21.
    out.push_back(uint8_t((e.contextRules.size() & 15) << 4 | (e.rules.size() & 15)));
    out.push_back(uint8_t(e.inRow));
    out.push_back(uint8_t(e.probability));
    // Bit 16 announces the follow list written further down, so it is set from the list itself.
    out.push_back(uint8_t(e.flags | (e.follow.empty() ? 0 : 16)));
    out.push_back(0);
    const size_t table = out.size();
    Zeros(&out, 2 * e.sentences.size());
    Pad4(&out);
    // Rules are three bytes each and the two lists are padded separately, so a single rule takes
    // four bytes.
    for (const SpeechRule& r : e.rules) {
        out.push_back(r.id);
        out.push_back(r.parm);
        out.push_back(r.type);
    }
    Pad4(&out);
    for (const SpeechRule& r : e.contextRules) {
        out.push_back(r.id);
        out.push_back(r.parm);
        out.push_back(r.type);
    }
    Pad4(&out);
    // This part exists only under flag 8; without the flag, modeWord and the sentences' required
    // masks are not written.
    if (e.flags & 8) {
        Put32(&out, e.modeWord);
        for (const SpeechSentence& s : e.sentences) Put16(&out, s.required);
        Pad4(&out);
    }
    if (!e.follow.empty()) {
        Put16(&out, e.follow.size());
        for (uint16_t id : e.follow) Put16(&out, id);
        Pad4(&out);
    }
    for (size_t s = 0; s < e.sentences.size(); ++s) {
        Set16(&out, table + 2 * s, uint32_t(out.size() / 4));
        Bytes sentence = SentenceBytes(e.sentences[s]);
        out.insert(out.end(), sentence.begin(), sentence.end());
    }
    return out;
}

}  // namespace

// The fixed part is 24 bytes, then two bytes per event. With two events the index ends at 28, so
// the first event's offset is 7.
Bytes SpeechEventsBytes(const SpeechEventData& data) {
    Bytes out;
    out.push_back(data.major);
    out.push_back(data.minor);
    Zeros(&out, 6);
    out.push_back(data.firstId);
    out.push_back(data.secondId);
    Zeros(&out, 6);
    Put16(&out, data.events.size());
    Zeros(&out, 2);
    Put16(&out, data.longest);
    Put16(&out, data.threshold);
    const size_t index = out.size();
    Zeros(&out, 2 * data.events.size());
    Pad4(&out);
    for (size_t e = 0; e < data.events.size(); ++e) {
        Set16(&out, index + 2 * e, uint32_t(out.size() / 4));
        Bytes event = EventBytes(data.events[e]);
        out.insert(out.end(), event.begin(), event.end());
    }
    return out;
}

Bytes SpeechBankBytes(const SpeechBank& bank) {
    Bytes out;
    const size_t n = bank.samples.size();
    Put16(&out, bank.id);
    Put16(&out, bank.secondId);
    // Three fields in one byte: values 1, words 2 and cycling give 1 | 0x20 | 0x80 = 0xA1.
    out.push_back(uint8_t((bank.values & 15) | (bank.words & 7) << 4 | (bank.cycling ? 0x80 : 0)));
    out.push_back(uint8_t(n));
    out.push_back(bank.queue);
    out.push_back(bank.blockCode);
    Put16(&out, bank.dataBlocks);
    Put16(&out, bank.templates);
    for (const SpeechSample& s : bank.samples) {
        // High byte first, unlike the Put16 fields. An alias puts 0x80 there and keeps only the
        // low byte of start, the aliased sample's number.
        out.push_back(uint8_t(s.alias ? 0x80 : s.start >> 8));
        out.push_back(uint8_t(s.start));
        // Every sample takes the same number of value bytes, missing ones as zero, so the records
        // stay of equal size.
        for (int v = 0; v < bank.values; ++v) out.push_back(size_t(v) < s.values.size() ? s.values[v] : 0);
    }
    Zeros(&out, 2 * bank.words);
    if (bank.cycling) {
        out.push_back(bank.cycleLength);
        // One bit per sample, rounded up: 3 samples take 1 byte and 9 take 2.
        Zeros(&out, (n + 7) / 8);
    }
    if (bank.queue) {
        out.push_back(bank.queueStart);
        out.insert(out.end(), bank.queue, 0xFF);
    }
    // 0xFFFF stands for no template sub-banks, so no membership bits follow.
    const size_t t = bank.templates == 0xFFFF ? 0 : bank.templates;
    // The sub-banks' bits run on without a gap: with 3 samples, sample 0 of the second sub-bank is
    // bit 3 of the first byte. Members that were not given stay zero.
    Bytes bits((t * n + 7) / 8, 0);
    for (size_t k = 0; k < t && k < bank.members.size(); ++k)
        for (size_t i = 0; i < n && i < bank.members[k].size(); ++i)
            if (bank.members[k][i]) bits[(k * n + i) / 8] |= uint8_t(1u << ((k * n + i) % 8));
    out.insert(out.end(), bits.begin(), bits.end());
    Pad4(&out);
    return out;
}

Bytes SpeechBanksArchive(const std::vector<SpeechBank>& banks, const std::string& folder) {
    std::vector<BigEntry> entries;
    for (const SpeechBank& b : banks)
        entries.push_back({"files\\" + folder + "\\" + std::to_string(b.id) + ".hdr", SpeechBankBytes(b)});
    Bytes out;
    std::string error;
    BigBuild(entries, BigOptions{}, &out, &error);
    return out;
}

// The second event is a copy of the first that keeps only the phrase of bank 11. Banks 10 and 11
// are the ids of SpeechDemoBanks.
SpeechEventData SpeechDemoEvents() {
    SpeechEventData data;
    data.longest = 500;
    data.threshold = 5;
    SpeechEvent a;
    a.id = 1;
    a.priority = 3;
    SpeechSentence s;
    SpeechPhrase first;
    first.bank = 10;
    SpeechPhrase second;
    second.bank = 11;
    s.phrases = {first, second};
    a.sentences = {s};
    SpeechEvent b = a;
    b.id = 2;
    b.priority = 3;
    b.sentences[0].phrases = {second};
    data.events = {a, b};
    return data;
}

// Each start lies below its bank's dataBlocks: 0, 2 and 4 of 6 blocks, then 0, 1 and 3 of 4.
std::vector<SpeechBank> SpeechDemoBanks() {
    SpeechBank a;
    a.id = 10;
    a.dataBlocks = 6;
    a.samples = {{false, 0, {}}, {false, 2, {}}, {false, 4, {}}};
    SpeechBank b;
    b.id = 11;
    b.secondId = 7;
    b.queue = 2;
    b.dataBlocks = 4;
    b.samples = {{false, 0, {}}, {false, 1, {}}, {false, 3, {}}};
    return {a, b};
}

}  // namespace datakit
