/*
 * Drives the public SPCH functions with event data and banks built in memory by datakit. Callbacks
 * append errors, debug texts and sample requests to globals, and the tests judge the player by
 * these and by return values. The clock is gTick, moved by hand, so a test decides which posts
 * share a tick. The fixture starts the library before each test and shuts it down afterwards;
 * tests that need several fresh starts call TearDown and Start themselves, then drop the old
 * images.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "spch/spch.h"
#include "tools/datakit/lib/speech.h"

namespace spch_test {

using datakit::Bytes;
using datakit::SpeechBank;
using datakit::SpeechEvent;
using datakit::SpeechEventData;
using datakit::SpeechPhrase;
using datakit::SpeechSample;
using datakit::SpeechSentence;

// Globals, because the callbacks are plain function pointers that carry no user data.
std::vector<std::string> gErrors, gDebug;
std::vector<SPCH_REQUEST> gRequests;
uint32_t gTick = 0;

// Installing this handler makes Report return and not end the program, so the error paths can be
// tested.
int32_t OnError(const char* message) {
    gErrors.push_back(message);
    return 0;
}
void OnDebug(const char* message) { gDebug.push_back(message); }
uint32_t OnTick() { return gTick; }
void OnRequest(const SPCH_REQUEST* r) { gRequests.push_back(*r); }

// Compares whole texts, so a message's closing newline is part of the match.
bool Has(const std::vector<std::string>& texts, const std::string& text) {
    for (const auto& t : texts)
        if (t == text) return true;
    return false;
}

// A bank of `n` samples, sample i starting at block i (one block each).
SpeechBank Bank(uint16_t id, int n) {
    SpeechBank b;
    b.id = id;
    // As many blocks as samples: the last sample starts at block n-1 and ends with the data.
    b.dataBlocks = uint16_t(n);
    // The flag marks an alias. When it is true, as in the bad banks below, the number names
    // another sample and not a start block.
    for (int i = 0; i < n; ++i) b.samples.push_back({false, uint16_t(i), {}});
    return b;
}

// Makes one phrase per listed bank; repeating an identifier gives a sentence of any length from a
// single bank.
SpeechSentence Say(std::vector<uint16_t> banks, uint8_t weight = 1) {
    SpeechSentence s;
    s.weight = weight;
    for (uint16_t b : banks) {
        SpeechPhrase p;
        p.bank = b;
        s.phrases.push_back(p);
    }
    return s;
}

SpeechEvent Event(uint16_t id, uint16_t priority, std::vector<SpeechSentence> sentences) {
    SpeechEvent e;
    e.id = id;
    e.priority = priority;
    e.sentences = std::move(sentences);
    return e;
}

class SpchTest : public ::testing::Test {
protected:
    void SetUp() override {
        gErrors.clear();
        gDebug.clear();
        gRequests.clear();
        gTick = 100;
        Start(0);
    }
    void TearDown() override { SPCH_Deinit(); }

    void Start(uint32_t cycle) {
        // Init comes before the callbacks, as it resets the structure they are stored in.
        SPCH_Init(OnRequest, cycle, SPCH_DataRate(24000, 16, 1));
        SPCH_CALLBACKS* cb = SPCH_GetCallbacks();
        cb->error = OnError;
        cb->debug = OnDebug;
        cb->gettick = OnTick;
        // The table memory belongs to the fixture and must stay in place while the library runs.
        bankMem.assign(SPCH_BankMemSize(450), 0);
        SPCH_InitBankMem(450, bankMem.data());
    }
    // Images live in 4-byte words, as the game loads them.
    const void* Keep(const Bytes& bytes) {
        // Rounds up to whole words, 5 bytes taking 2. The true byte count is passed to the library
        // separately.
        images.emplace_back((bytes.size() + 3) / 4, 0);
        std::memcpy(images.back().data(), bytes.data(), bytes.size());
        // The pointer stays valid as images grows: the inner vectors are moved and keep their
        // storage.
        return images.back().data();
    }
    int32_t Bind(const SpeechEventData& data, int channel = 0) {
        Bytes b = datakit::SpeechEventsBytes(data);
        return SPCH_BindData(Keep(b), uint32_t(b.size()), channel);
    }
    int32_t Add(const SpeechBank& bank) {
        Bytes b = datakit::SpeechBankBytes(bank);
        // The cast is needed because the player writes cycle bits and repeat queue into the bank
        // image.
        return SPCH_AddBank(const_cast<void*>(Keep(b)), uint32_t(b.size()));
    }
    // Posts without parameters, so the record's parameter words are 0.
    int32_t Post(uint16_t id, uint32_t second = 0) { return SPCH_PostEvent(SPCH_MakeEventKey(0, second, id), 0); }
    uint8_t* BankBytes(int index) { return static_cast<uint8_t*>(SPCH_GetBank(index)); }

    std::vector<uint8_t> bankMem;
    // Destroyed after TearDown has run, so the images outlive their bindings.
    std::vector<std::vector<uint32_t>> images;
};

TEST_F(SpchTest, GameOrderRequestsEveryPhrase) {
    EXPECT_EQ(SPCH_DataRate(24000, 16, 1), 4800u);
    SpeechEventData data = datakit::SpeechDemoEvents();
    data.secondId = 5;
    ASSERT_EQ(Bind(data), 1);
    for (const SpeechBank& b : datakit::SpeechDemoBanks()) ASSERT_GE(Add(b), 0);
    ASSERT_EQ(SPCH_PostEvent(SPCH_MakeEventKey(0, 5, 1), 2, 11, 12), 1);
    // The result counts requests: one sentence of two phrases.
    EXPECT_EQ(SPCH_PlayLast(0), 2);
    ASSERT_EQ(gRequests.size(), 2u);
    const SPCH_REQUEST& a = gRequests[0];
    const SPCH_REQUEST& b = gRequests[1];
    EXPECT_EQ(a.bank, 0u);
    EXPECT_EQ(a.size, 512u);
    EXPECT_EQ(a.offset % 512, 0u);
    EXPECT_EQ(a.key, SPCH_MakeEventKey(0, 5, 1));
    EXPECT_EQ(a.channel, 0u);
    EXPECT_EQ(a.datId, 5u);
    EXPECT_EQ(b.bank, 1u);
    EXPECT_EQ(b.secondId, 7u);
    // Bank 11: samples at blocks 0, 1, 3 of 4.
    EXPECT_EQ(b.size, b.offset == 256 ? 512u : 256u);
    EXPECT_TRUE(gErrors.empty());
    EXPECT_EQ(SPCH_PlayLast(0), 0);  // the chain was voiced and cleared
}

TEST_F(SpchTest, EventChoiceAndQueue) {
    SpeechEventData data;
    SpeechEvent follow = Event(1, 5, {Say({1})});
    follow.follow = {2};
    data.events = {follow, Event(2, 5, {Say({2})}), Event(3, 5, {Say({3})})};
    ASSERT_EQ(Bind(data), 1);
    // Banks take table indices in the order added, so identifier 1 is index 0.
    for (uint16_t id : {1, 2, 3}) ASSERT_EQ(Add(Bank(id, 1)), id - 1);

    // Same tick, equal priority: the later one is voiced.
    ASSERT_EQ(Post(2), 1);
    ASSERT_EQ(Post(3), 1);
    // Voicing event 3 also purges event 2, posted earlier in the same tick. Were it still queued,
    // the follow group below would find it.
    EXPECT_EQ(SPCH_Play(0), 1);
    ASSERT_EQ(gRequests.size(), 1u);
    EXPECT_EQ(gRequests[0].key & 0xFFFF, 3u);

    // The follow group of event 1 holds event 2; with only event 3 waiting the normal choice runs.
    gRequests.clear();
    ++gTick;
    Post(1);
    EXPECT_EQ(SPCH_Play(0), 1);
    ++gTick;
    Post(3);
    EXPECT_EQ(SPCH_Play(0), 1);
    ASSERT_EQ(gRequests.size(), 2u);
    EXPECT_EQ(gRequests[1].key & 0xFFFF, 3u);
    EXPECT_TRUE(Has(gDebug, "Follow Group Event not found"));

    // Without a chain PlayLast does nothing.
    gRequests.clear();
    EXPECT_EQ(SPCH_PlayLast(0), 0);
    // Channel 3 has had no event at all, while channel 0 had its chain cleared by the last
    // SPCH_Play.
    EXPECT_EQ(SPCH_PlayLast(3), 0);
    EXPECT_TRUE(gRequests.empty());
}

TEST_F(SpchTest, FullQueueDropsALowerStartEvent) {
    SpeechEventData high;
    high.events = {Event(1, 9, {Say({1})})};
    SpeechEventData low;
    low.secondId = 1;
    low.events = {Event(1, 1, {Say({1})})};
    ASSERT_EQ(Bind(high, 1), 1);
    ASSERT_EQ(Bind(low, 0), 1);
    // Sixteen posts on channel 1 fill every slot.
    for (int i = 0; i < 16; ++i) ASSERT_EQ(Post(1), 1);
    // The seventeenth post goes to channel 0. A full table gives way only to start events of the
    // poster's own channel, and all those waiting are on channel 1, so the post is refused.
    EXPECT_EQ(Post(1, 1), 0);
    EXPECT_TRUE(Has(gErrors, "SPCH_AddEvent - iSPCH_FindEventSlot failed\n"));
}

TEST_F(SpchTest, ProbabilityGatesQueueing) {
    SpeechEventData data;
    SpeechEvent always = Event(1, 1, {Say({1})});
    SpeechEvent never = Event(2, 1, {Say({1})});
    never.probability = 0;
    data.events = {always, never};
    ASSERT_EQ(Bind(data), 1);
    int queued[2] = {};
    for (int i = 0; i < 200; ++i) {
        queued[0] += Post(1);
        queued[1] += Post(2);
        // Emptying the queue each round keeps slots free, so a failed post can come from the
        // probability draw alone.
        SPCH_ClearEventQueue();
    }
    EXPECT_EQ(queued[0], 200);
    // Draws are 0..99, so about 2 passes in 200 are expected; 20 leaves a wide margin.
    EXPECT_LT(queued[1], 20);  // only a draw of 0 lets it through
}

TEST_F(SpchTest, WeightedOrderFollowsTheSeed) {
    SpeechEventData data;
    data.events = {Event(1, 1, {Say({1}, 3), Say({2}, 5), Say({3}, 0x21), Say({4}, 7)})};
    // Restarts the library with the given cycle value, from which the random state is seeded, and
    // returns the bank index of each request. With one bank per sentence the index tells which
    // sentence was voiced.
    auto run = [&](uint32_t seed) {
        TearDown();
        Start(seed);
        // Safe to drop only now: the restart has ended the old bindings.
        images.clear();
        EXPECT_EQ(Bind(data), 1);
        for (uint16_t id = 1; id <= 4; ++id) Add(Bank(id, 1));
        gRequests.clear();
        std::vector<uint32_t> banks;
        for (int i = 0; i < 12; ++i) {
            // Each post gets a tick of its own and is voiced at once, so no two events compete.
            ++gTick;
            Post(1);
            SPCH_PlayLast(0);
        }
        for (const auto& r : gRequests) banks.push_back(r.bank);
        return banks;
    };
    std::vector<uint32_t> a = run(3), b = run(3);
    // Equal seeds must give equal lists; the last check makes sure the choice does vary within a
    // run.
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.size(), 12u);
    EXPECT_GT(std::set<uint32_t>(a.begin(), a.end()).size(), 1u);
}

int32_t gRuleAnswer = 0;
// Answers every rule alike, so a case depends on its care and value bits and on the answer given.
int32_t AnswerRule(uint32_t, int32_t, int32_t, int32_t) { return gRuleAnswer; }

TEST_F(SpchTest, SentenceRules) {
    struct Case {
        uint8_t care, value;
        bool callback;
        int32_t answer;
        bool voiced;
    } cases[] = {
        {0x80, 0x80, true, 0, false},   // rule 0 false, sentence wants it true
        {0x80, 0x80, true, 1, true},
        {0x00, 0x80, true, 0, true},    // care mask 0: whatever the rule says
        {0x80, 0x80, false, 0, true},   // no callback: unknown, ignored
        {0x80, 0x80, true, -1, true},   // unknown answer
    };
    for (const Case& c : cases) {
        TearDown();
        Start(0);
        images.clear();
        SpeechEventData data;
        SpeechEvent e = Event(1, 1, {Say({1})});
        e.rules = {{40, 1, 0}};
        e.sentences[0].care = c.care;
        e.sentences[0].value = c.value;
        data.events = {e};
        ASSERT_EQ(Bind(data), 1);
        Add(Bank(1, 1));
        gRuleAnswer = c.answer;
        // A fresh start has no rule callback, so skipping this call gives the case of an unknown
        // rule.
        if (c.callback) SPCH_InitRuleCallbacks(AnswerRule, nullptr);
        SPCH_PostEvent(SPCH_MakeEventKey(0, 0, 1), 1, 7);
        EXPECT_EQ(SPCH_PlayLast(0), c.voiced ? 1 : 0) << int(c.care) << " " << c.answer << " " << c.callback;
    }
}

TEST_F(SpchTest, RepeatQueueHoldsBackRecentSamples) {
    for (int n : {3, 2}) {
        TearDown();
        Start(0);
        // The repeat queue is kept in the bank image, so a new image starts with a fresh one.
        images.clear();
        gRequests.clear();
        SpeechEventData data;
        data.events = {Event(1, 1, {Say({1})})};
        ASSERT_EQ(Bind(data), 1);
        SpeechBank b = Bank(1, n);
        // The last two samples are held back. With three samples one is left and the picks rotate;
        // with two, both are held and the older returns, giving A B A B.
        b.queue = 2;
        ASSERT_EQ(Add(b), 0);
        for (int i = 0; i < 6; ++i) {
            ++gTick;
            Post(1);
            ASSERT_EQ(SPCH_PlayLast(0), 1);
        }
        ASSERT_EQ(gRequests.size(), 6u);
        // Each pick differs from the last two (n = 3), or repeats the one played longer ago (n = 2).
        for (size_t i = 2; i < gRequests.size(); ++i) {
            if (n == 3) {
                EXPECT_NE(gRequests[i].offset, gRequests[i - 1].offset);
                EXPECT_NE(gRequests[i].offset, gRequests[i - 2].offset);
            } else {
                EXPECT_EQ(gRequests[i].offset, gRequests[i - 2].offset);
            }
        }
        EXPECT_NE(gRequests[0].offset, gRequests[1].offset);
    }
}

TEST_F(SpchTest, CycleBitsFollowTheCycleValue) {
    TearDown();
    Start(4);
    SpeechBank b = Bank(1, 10);
    b.cycling = true;
    b.cycleLength = 3;
    ASSERT_EQ(Add(b), 0);
    // Byte 12 + 10 * 2 + 1 = 33 of the image. Ten samples need ten bits, hence two bytes. The
    // pointer stays good after SPCH_Reinit, which rewrites the same image.
    const uint8_t* bits = BankBytes(0) + 12 + 10 * 2 + 1;
    // 0x38 = 8 + 16 + 32, the bits 3, 4 and 5.
    EXPECT_EQ(bits[0] | bits[1] << 8, 0x38);  // samples 3, 4, 5
    ASSERT_EQ(SPCH_Reinit(0), 1);
    EXPECT_EQ(bits[0] | bits[1] << 8, 0x07);  // 0, 1, 2
}

TEST_F(SpchTest, FilterOneSkipsSentencesThatRunTooLong) {
    SpeechEventData data;
    data.longest = 500;
    data.threshold = 0;
    SpeechEvent e = Event(1, 1, {Say({1}, 31), Say({2}, 0)});
    e.flags = 1;
    data.events = {e};
    ASSERT_EQ(Bind(data), 1);
    SpeechBank longBank = Bank(1, 1);
    longBank.dataBlocks = 200;  // 51200 bytes: 1066 units
    Add(longBank);
    Add(Bank(2, 1));
    SPCH_SetFilter(1, 0);
    Post(1);
    // SPCH_PlayLast does not go through the event choice, so the skip seen here happens while the
    // event is voiced.
    EXPECT_EQ(SPCH_PlayLast(0), 1);
    ASSERT_EQ(gRequests.size(), 1u);
    // Index 1 is bank 2, the short sentence.
    EXPECT_EQ(gRequests[0].bank, 1u);
    EXPECT_TRUE(Has(gDebug, "sentence failed event filter."));
}

TEST_F(SpchTest, ChosenListsHaveLimits) {
    // A start event and eight append events: nine sentences, the ninth refused.
    SpeechEventData data;
    SpeechEvent append = Event(2, 1, {Say({1})});
    append.flags = 32;
    SpeechEvent wide = Event(3, 1, {Say(std::vector<uint16_t>(12, 1))});
    SpeechEvent wideAppend = wide;
    wideAppend.id = 4;
    wideAppend.flags = 32;
    data.events = {Event(1, 1, {Say({1})}), append, wide, wideAppend};
    ASSERT_EQ(Bind(data), 1);
    Add(Bank(1, 1));
    Post(1);
    for (int i = 0; i < 8; ++i) ASSERT_EQ(Post(2), 1);
    // The refused ninth sentence stops the chain, yet the eight already chosen are still
    // requested.
    EXPECT_EQ(SPCH_PlayLast(0), 8);
    EXPECT_TRUE(Has(gErrors, "iSPCH_SaveChosenSentence - too many sentences."));

    // Four sentences of twelve phrases would need 48 + 12 entries: the fifth is refused.
    gErrors.clear();
    ++gTick;
    Post(3);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(Post(4), 1);
    // Four sentences of twelve fill the 48 entries exactly. The fifth is within the limit of eight
    // sentences, so it is the phrase limit that refuses it.
    EXPECT_EQ(SPCH_PlayLast(0), 48);
    EXPECT_TRUE(Has(gErrors, "iSPCH_SaveChosenSentence - too many phrases."));
}

TEST_F(SpchTest, SentenceWithTooManyPhrasesFails) {
    SpeechEventData data;
    // One phrase more than the twelve that the test above voices.
    data.events = {Event(1, 1, {Say(std::vector<uint16_t>(13, 1))})};
    ASSERT_EQ(Bind(data), 1);
    Add(Bank(1, 1));
    Post(1);
    EXPECT_EQ(SPCH_PlayLast(0), 0);
    // This failure is told as a debug text, and the post itself has succeeded.
    EXPECT_TRUE(Has(gDebug, "Sentence has too many phrases."));
}

std::vector<std::pair<std::vector<uint8_t>, uint32_t>> gFlushed;
// Copies the bytes, because the library wipes the buffer as soon as this returns.
void OnFlush(const uint8_t* buffer, uint32_t used) { gFlushed.push_back({std::vector<uint8_t>(buffer, buffer + used), used}); }
// Reads low byte first, as the log writes. The top byte is widened before the shift so that it
// cannot run into the sign bit of an int.
uint32_t Word(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

TEST_F(SpchTest, EventLogIsFramedAndFlushedWhenFull) {
    gFlushed.clear();
    // The log must outlive the test: the fixture's shutdown writes its closing record.
    static std::vector<uint8_t> log;
    // Each post logs 12 + 92 = 104 bytes and each cleared event a debug text of 12 + 256 = 268.
    // Four rounds make 1488, so 600 bytes are sure to overflow.
    log.assign(600, 0);
    SPCH_InitEvlog(log.data(), uint32_t(log.size()), OnFlush);
    SpeechEventData data = datakit::SpeechDemoEvents();
    ASSERT_EQ(Bind(data), 1);
    for (const SpeechBank& b : datakit::SpeechDemoBanks()) Add(b);
    for (int i = 0; i < 4; ++i) {
        ++gTick;
        Post(1);
        SPCH_PlayLast(0);
    }
    ASSERT_FALSE(gFlushed.empty());
    const auto& first = gFlushed[0].first;
    EXPECT_EQ(Word(first.data()), 0x44737474u);  // "Dstt"
    // The first payload word, behind the 12-byte header of tag, size and tick.
    EXPECT_EQ(Word(first.data() + 12), 0x30B00u);
    // Walk the records: the last one closes the buffer.
    uint32_t at = 0, last = 0;
    while (at + 12 <= first.size()) {
        last = Word(first.data() + at);
        // The size word of the current record is read before at moves on; payloads are stepped
        // over with their padding.
        at += 12 + ((Word(first.data() + at + 4) + 3) & ~3u);
    }
    // Landing exactly on the end shows that the records leave no gap and none is cut.
    EXPECT_EQ(at, first.size());
    EXPECT_EQ(last, 0x44656E64u);  // "Dend"
    EXPECT_EQ(Word(log.data()), 0x44737474u);  // restarted
}

// The same bank without the changed queueStart is accepted in the repeat queue test.
SpeechBank BadQueue() {
    SpeechBank b = Bank(1, 2);
    b.queue = 2;
    b.queueStart = 1;
    return b;
}
// Sample 1 points to sample 2, itself an alias of sample 0. An alias has to name a sample with
// data of its own, so sample 1 is the one reported.
SpeechBank AliasOfAlias() {
    SpeechBank b = Bank(1, 3);
    b.samples[1] = {true, 2, {}};
    b.samples[2] = {true, 0, {}};
    return b;
}
// Names sample 9 in a bank of two.
SpeechBank AliasPastEnd() {
    SpeechBank b = Bank(1, 2);
    b.samples[1] = {true, 9, {}};
    return b;
}
// Starts at block 40 of a bank that has 2.
SpeechBank StartPastData() {
    SpeechBank b = Bank(1, 2);
    b.samples[1].start = 40;
    return b;
}

TEST_F(SpchTest, BadBanksAreRefused) {
    struct Case {
        SpeechBank bank;
        int cut;  // bytes taken off the image
        const char* message;
    } cases[] = {
        {BadQueue(), 0, "SPCH_AddBank - bank 1 - sampleRepeat not initialized properly."},
        {AliasOfAlias(), 0, "SPCH_AddBank - bank 1 sample 1 is an alias of a bad sample."},
        {AliasPastEnd(), 0, "SPCH_AddBank - bank 1 sample 1 is an alias of a bad sample."},
        {StartPastData(), 0, "SPCH_AddBank - bank 1 sample 1 starts outside its data."},
        {Bank(1, 4), 8, "SPCH_AddBank - bank 1 runs past the end of its image."},
    };
    for (const Case& c : cases) {
        gErrors.clear();
        Bytes b = datakit::SpeechBankBytes(c.bank);
        // A cut changes just the size passed in; the memory behind it stays whole.
        EXPECT_EQ(SPCH_AddBank(const_cast<void*>(Keep(b)), uint32_t(b.size() - c.cut)), -1);
        EXPECT_TRUE(Has(gErrors, c.message)) << c.message;
    }
    // Takes the bank table away, so even a good bank is refused.
    SPCH_InitBankMem(0, nullptr);
    gErrors.clear();
    EXPECT_EQ(Add(Bank(1, 1)), -1);
    EXPECT_TRUE(Has(gErrors, "iSPCH_AddBank - bank mem not initialized."));
}

TEST_F(SpchTest, BadEventDataIsRefused) {
    SpeechEventData data = datakit::SpeechDemoEvents();
    // Each case changes one byte of a copy of this image or passes a smaller size.
    Bytes good = datakit::SpeechEventsBytes(data);
    struct Case {
        size_t at;
        uint8_t value;
        uint32_t size;
        const char* message;
    } cases[] = {
        {0, 2, 0, "event.dat version mismatch.  This event dat goes with SED 2.11"},
        {16, 200, 0, "iSPCH_BindData - event index runs past the end of the data (200 events, %zu bytes)."},
        {24, 0xF0, 0, "iSPCH_BindData - event 0 lies outside the data."},
        {0, 3, 40, "iSPCH_BindData - event 1 runs past the end of the data."},
        {0, 3, 20, "iSPCH_BindData - event.dat of 20 bytes is too small."},
    };
    for (const Case& c : cases) {
        gErrors.clear();
        Bytes b = good;
        b[c.at] = c.value;
        // Size 0 in a case stands for the whole image.
        uint32_t size = c.size ? c.size : uint32_t(b.size());
        EXPECT_EQ(SPCH_BindData(Keep(b), size, 0), 0);
        char text[200];
        // One message holds a %zu for the image size; the others have no conversion, and printf
        // functions ignore a surplus argument.
        std::snprintf(text, sizeof text, c.message, b.size());
        EXPECT_TRUE(Has(gErrors, text)) << text;
    }
    gErrors.clear();
    EXPECT_EQ(SPCH_BindData(Keep(good), uint32_t(good.size()), 8), 0);
    EXPECT_TRUE(Has(gErrors, "channel must be 0..8."));

    ASSERT_EQ(Bind(data), 1);
    // The same identifiers are refused even though the image is a new copy at another address.
    EXPECT_EQ(Bind(data), 0);
    EXPECT_TRUE(Has(gErrors, "iSPCH_BindData - tried to load 2 event.dat files with the same project and dat IDs."));
    // Seven more identifiers beside the first binding fill the table of eight, so the one after
    // the loop is too many.
    for (int i = 1; i < 8; ++i) {
        data.secondId = uint8_t(i);
        ASSERT_EQ(Bind(data), 1);
    }
    data.secondId = 8;
    EXPECT_EQ(Bind(data), 0);
    EXPECT_TRUE(Has(gErrors, "iSPCH_BindData - tried to load more than the maximum (8) event.dat files."));
}

// Callbacks that call back into the library.
bool gNest = false;
// Posts from inside the clock callback, which runs while the outer post is under way. The flag is
// cleared first so that the nested call happens once.
uint32_t NestedTick() {
    if (gNest) {
        gNest = false;
        SPCH_PostEvent(SPCH_MakeEventKey(0, 0, 1), 0);
    }
    return gTick;
}
// Runs while SPCH_Play is still handing out requests, which makes this a nested call.
void NestedRequest(const SPCH_REQUEST*) { SPCH_Play(0); }

TEST_F(SpchTest, NestingAndMissingCallbacksAreReported) {
    SpeechEventData data = datakit::SpeechDemoEvents();
    ASSERT_EQ(Bind(data), 1);
    for (const SpeechBank& b : datakit::SpeechDemoBanks()) Add(b);

    SPCH_GetCallbacks()->gettick = NestedTick;
    gNest = true;
    Post(2);
    EXPECT_TRUE(Has(gErrors, "Tried to re-enter SPCH_AddEvent"));

    // A second Init without a shutdown. It clears the clock callback, which is the missing one
    // checked below, and also the bindings, so data and banks are added again.
    SPCH_Init(NestedRequest, 0, 4800);
    SPCH_GetCallbacks()->error = OnError;
    SPCH_GetCallbacks()->debug = OnDebug;
    SPCH_InitBankMem(450, bankMem.data());
    ASSERT_EQ(Bind(data), 1);
    for (const SpeechBank& b : datakit::SpeechDemoBanks()) Add(b);
    Post(2);
    EXPECT_TRUE(Has(gDebug, "gettick vector not installed."));
    EXPECT_EQ(SPCH_Play(0), 1);
    EXPECT_TRUE(Has(gErrors, "Tried to re-enter SPCH_Play."));

    // The error handler stays through the shutdown: later reports still reach it.
    SPCH_Deinit();
    gErrors.clear();
    SPCH_InitRuleCallbacks(nullptr, nullptr);
    SPCH_Deinit();
    // Compares the full list: the two reports in this order and nothing else.
    EXPECT_EQ(gErrors, (std::vector<std::string>{"SPCH_InitRuleCallbacks - call SPCH_Init first.\n",
                                                 "SPCH_Deinit - not initialized."}));
    // Leaves an initialized library for the fixture's TearDown.
    Start(0);
}

}  // namespace spch_test
