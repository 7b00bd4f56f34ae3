// Fuzz target of the speech player's data: an event data image and a speech bank, bound and
// added, then every event of the data posted and voiced.
#include <cstring>
#include <memory>

#include "source/utilities/audio/speech.h"
#include "spch/spch.h"
#include "tools/datakit/lib/big.h"
#include "tools/datakit/lib/speech.h"
#include "tools/fuzz/fuzz.h"

namespace {

using fuzz::Bytes;

// Input: u16 length of the event data, the event data, then one bank.
Bytes Join(const Bytes& events, const Bytes& bank) {
    Bytes out = {uint8_t(events.size()), uint8_t(events.size() >> 8)};
    out.insert(out.end(), events.begin(), events.end());
    out.insert(out.end(), bank.begin(), bank.end());
    return out;
}

std::vector<Bytes> SpeechSeeds() {
    std::vector<datakit::SpeechBank> banks = datakit::SpeechDemoBanks();
    Bytes events = datakit::SpeechEventsBytes(datakit::SpeechDemoEvents());
    datakit::SpeechEventData rich = datakit::SpeechDemoEvents();
    rich.events[0].flags = 1 | 8;
    rich.events[0].rules = {{3, 1, 0}};
    rich.events[0].contextRules = {{0, 2, 4}};
    rich.events[0].sentences[0].contextMasks = {6};
    rich.events[0].follow = {2};
    rich.events[1].flags = 32;
    datakit::SpeechBank cycling = banks[1];
    cycling.cycling = true;
    cycling.cycleLength = 2;
    cycling.values = 1;
    cycling.templates = 1;
    cycling.members = {{true, false, true}};
    return {Join(events, datakit::SpeechBankBytes(banks[0])), Join(events, datakit::SpeechBankBytes(banks[1])),
            Join(datakit::SpeechEventsBytes(rich), datakit::SpeechBankBytes(cycling))};
}

int32_t Quiet(const char*) { return 0; }
void QuietDebug(const char*) {}
uint32_t Tick() { return 1; }
void Request(const SPCH_REQUEST*) {}

// The speech player started quietly on the fuzz clock, with four bank slots.
void StartSpeech() {
    static void* banks[4];
    SPCH_Init(Request, 3, 4800);
    SPCH_CALLBACKS* cb = SPCH_GetCallbacks();
    cb->error = Quiet;
    cb->debug = QuietDebug;
    cb->gettick = Tick;
    SPCH_InitBankMem(4, banks);
}

FUZZ_TARGET(speech, "speech", SpeechSeeds) {
    if (size < 2) return;
    const size_t split = data[0] | size_t(data[1]) << 8;
    if (split > size - 2) return;
    // Word-aligned copies, as the game loads images.
    std::vector<uint32_t> events((split + 3) / 4 + 1), bank((size - 2 - split + 3) / 4 + 1);
    std::memcpy(events.data(), data + 2, split);
    std::memcpy(bank.data(), data + 2 + split, size - 2 - split);
    StartSpeech();
    SPCH_AddBank(bank.data(), uint32_t(size - 2 - split));
    if (SPCH_BindData(events.data(), uint32_t(split), 0) && split >= 24) {
        const uint8_t* e = reinterpret_cast<const uint8_t*>(events.data());
        const uint32_t count = e[16] | uint32_t(e[17]) << 8;
        for (uint32_t i = 0; i < count && i < 64; ++i) {
            const uint8_t* def = e + 4 * (e[24 + 2 * i] | e[25 + 2 * i] << 8);
            SPCH_PostEvent(SPCH_MakeEventKey(e[8], e[9], def[0] | def[1] << 8), 3, 1, 2, -1);
            SPCH_PlayLast(0);
            SPCH_SetFilter(int32_t(i % 3), 0);
        }
        SPCH_Play(0);
    }
    SPCH_Deinit();
}

// A speech bank alone, added in a block of exactly its size (so that any read past it shows),
// under the demo event data; every event is then posted and voiced from it.
std::vector<Bytes> SpeechBankSeeds() {
    std::vector<Bytes> seeds;
    for (const datakit::SpeechBank& b : datakit::SpeechDemoBanks()) seeds.push_back(datakit::SpeechBankBytes(b));
    datakit::SpeechBank cycling = datakit::SpeechDemoBanks()[1];
    cycling.cycling = true;
    cycling.cycleLength = 2;
    cycling.values = 1;
    cycling.templates = 1;
    cycling.members = {{true, false, true}};
    seeds.push_back(datakit::SpeechBankBytes(cycling));
    seeds.push_back(Bytes(seeds[0].begin(), seeds[0].begin() + 8));  // a header cut short
    return seeds;
}

FUZZ_TARGET(speech_bank, "speech_bank", SpeechBankSeeds) {
    static const Bytes kEvents = datakit::SpeechEventsBytes(datakit::SpeechDemoEvents());
    std::vector<uint32_t> events(kEvents.size() / 4 + 1);
    std::memcpy(events.data(), kEvents.data(), kEvents.size());
    std::unique_ptr<uint8_t[]> bank(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(bank.get(), data, size);
    StartSpeech();
    if (SPCH_AddBank(bank.get(), uint32_t(size)) >= 0 && SPCH_BindData(events.data(), uint32_t(kEvents.size()), 0)) {
        const uint8_t* e = kEvents.data();
        const uint32_t count = e[16] | uint32_t(e[17]) << 8;
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* def = e + 4 * (e[24 + 2 * i] | e[25 + 2 * i] << 8);
            for (int32_t parm = 0; parm < 3; ++parm) {
                SPCH_PostEvent(SPCH_MakeEventKey(e[8], e[9], def[0] | def[1] << 8), 3, parm, 2, -1);
                SPCH_Play(0);
            }
        }
    }
    SPCH_Deinit();
}

// The game's header archive (speechdr.viv): a bank header found by folder and name, then
// added to the speech player.
std::vector<Bytes> SpeechArchiveSeeds() {
    std::vector<Bytes> seeds;
    for (const datakit::SpeechBank& b : datakit::SpeechDemoBanks()) {
        Bytes archive;
        std::string error;
        datakit::BigBuild({{"files\\banks\\demo.hdr", datakit::SpeechBankBytes(b)}}, datakit::BigOptions{}, &archive,
                          &error);
        seeds.push_back(archive);
    }
    return seeds;
}

FUZZ_TARGET(speech_archive, "speech_archive", SpeechArchiveSeeds) {
    std::vector<uint32_t> image(size / 4 + 1);
    if (size) std::memcpy(image.data(), data, size);
    uint32_t length = 0;
    void* header = Speech::FindBankHeader(image.data(), int32_t(size), "banks", "demo", &length);
    if (!header) return;
    void* banks[4];
    SPCH_Init(Request, 0, 4800);
    SPCH_CALLBACKS* cb = SPCH_GetCallbacks();
    cb->error = Quiet;
    cb->debug = QuietDebug;
    cb->gettick = Tick;
    SPCH_InitBankMem(4, banks);
    SPCH_AddBank(header, length);
    SPCH_Deinit();
}

}  // namespace
