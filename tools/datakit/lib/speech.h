// Writers of the speech player's data: the event data (events.evt) and speech banks (.hdr),
// and the archive of banks the game loads them from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/lib/io.h"

namespace datakit {

struct SpeechPhrase {
    uint16_t bank = 0;
    uint8_t parm = 0;  // parameter index selecting a sub-bank
    uint8_t mode = 0;  // 0 by ID, 1 by (ID, second identifier), 2 template sub-bank
    int8_t rules = 0;  // sample rules, at most 4
    uint8_t ruleParm[4] = {0, 0, 0, 0};
    uint8_t notify[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    uint32_t mask[4] = {~0u, ~0u, ~0u, ~0u};
};

struct SpeechSentence {
    uint8_t weight = 1;      // code: 4^(code >> 5) * (code & 31)
    uint8_t frequency = 100;
    uint8_t care = 0, value = 0;
    uint8_t shortRule = 0;
    int phraseCount = -1;    // the count field; -1 writes the real count
    std::vector<SpeechPhrase> phrases;
    std::vector<uint32_t> contextMasks;  // one per context rule of the event
    uint16_t required = 0;   // exact-match parameter mask
};

struct SpeechRule {
    uint8_t id = 0, parm = 0, type = 0;
};

struct SpeechEvent {
    uint16_t id = 0, lifetime = 0, priority = 0;
    int8_t inRow = 0;
    int8_t probability = 100;
    uint8_t flags = 0;  // 1 filter, 4 not purged, 8 exact match (written when set), 16 follow group, 32 append
    std::vector<SpeechRule> rules, contextRules;
    uint32_t modeWord = 0;
    std::vector<uint16_t> follow;
    std::vector<SpeechSentence> sentences;
};

struct SpeechEventData {
    uint8_t major = 3, minor = 11;
    uint8_t firstId = 0, secondId = 0;
    uint16_t longest = 0;    // milliseconds allowed under filter 1
    uint16_t threshold = 0;  // priority threshold under filter 1
    std::vector<SpeechEvent> events;
};

struct SpeechSample {
    bool alias = false;
    uint16_t start = 0;  // first block, or the aliased sample
    std::vector<uint8_t> values;  // one per rule value of the bank
};

struct SpeechBank {
    uint16_t id = 0, secondId = 0;
    uint8_t values = 0;  // R
    uint8_t words = 0;   // W
    bool cycling = false;
    uint8_t cycleLength = 1;
    uint8_t queue = 0;   // Q
    uint8_t blockCode = 0;
    uint16_t dataBlocks = 0;
    uint16_t templates = 0xFFFF;
    std::vector<SpeechSample> samples;
    std::vector<std::vector<bool>> members;  // per template sub-bank, per sample
    uint8_t queueStart = 0;  // the repeat queue's position as written (0 for a sound bank)
};

Bytes SpeechEventsBytes(const SpeechEventData& data);
Bytes SpeechBankBytes(const SpeechBank& bank);
// The banks as "files\<folder>\<bank id>.hdr" entries of a BIG archive.
Bytes SpeechBanksArchive(const std::vector<SpeechBank>& banks, const std::string& folder);

// The demo speech folder of the game, under folder/english: the commentator's and the police
// radio's events (events.evt), their banks (speechdr.viv, spchbnks.ini and one archive per voice,
// each ".dat" entry on a streamer boundary), the demo tracks' places (location.ini and their
// banks), all spoken in the speech codec. With `voices` the lines are synthesised by espeak-ng in
// three voices (the radio's band-limited); without, each line is a short tone. `silent` keeps
// every sample's length and makes it silence: a run on it differs from one on the spoken set by
// the speech alone; with `silentBank` only that bank's samples are silent.
bool WriteDemoSpeech(const std::string& folder, std::string* error, bool voices = false, bool silent = false,
                     const std::string& silentBank = "");

// What the commentator says of each demo track (the track description), in the order of the tracks.
std::vector<std::string> DemoTrackDescriptions();

// A small consistent set: two events, a sentence of two phrases, two banks.
SpeechEventData SpeechDemoEvents();
std::vector<SpeechBank> SpeechDemoBanks();

}  // namespace datakit
