/*
 * Runs the speech player and the police radio with the event post, the random draws and the file
 * queue replaced by hooks that record or script them. A test sets the draws in gScript, makes a
 * call, and compares the recorded events or queued archives with exact expected lists. Take and
 * Said empty the records as they hand them over, so each check sees just what happened since the
 * last one. SpeechTest stops at the posted event; DemoSpeechTest writes and loads a demo set and
 * sends each event on to the player, so that the samples it leads to can be checked too. The hooks
 * and records are globals: SetUp installs and clears them, and TearDown puts the real functions
 * back.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "cmn/tarn/rand.h"
#include "snd/sndstrm.h"
#include "source/game_objects/car/carmanager.h"
#include "source/utilities/audio/audiotestkit_test.h"
#include "source/utilities/audio/speech.h"
#include "spch/spch.h"
#include "tools/datakit/lib/big.h"
#include "tools/datakit/lib/speech.h"

namespace speech_test {

// One posted event. The equality operator lets whole vectors of events be compared in one
// EXPECT_EQ, so order, number and parameters must all match.
struct Posted {
    int event;
    std::vector<int> params;
    bool operator==(const Posted& o) const { return event == o.event && params == o.params; }
};
// gtest finds this operator when a comparison fails and prints an event as, for example,
// 42(7,8,2,1) instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Posted& p) {
    os << p.event << "(";
    for (size_t i = 0; i < p.params.size(); ++i) os << (i ? "," : "") << p.params[i];
    return os << ")";
}

std::vector<Posted> gPosted;
std::deque<uint32_t> gScript;
// Counts the draws asked for, including those made after the script has run out, so a test can
// tell whether a report was dropped before or after its draws.
int gDraws = 0;

// Keeps the low 16 bits of the key as the event number; the upper half is not compared by any
// test. The arguments are read back as int32_t, so count must not exceed the number of integers
// really passed.
int32_t RecordPost(uint32_t key, int32_t count, ...) {
    Posted p{int(key & 0xFFFF), {}};
    va_list args;
    va_start(args, count);
    for (int i = 0; i < count; ++i) p.params.push_back(va_arg(args, int32_t));
    va_end(args);
    gPosted.push_back(p);
    return 1;
}

// The scripted numbers, then 0: no clicks, no follow-ups, r100 = r2 = 0.
uint32_t Scripted() {
    ++gDraws;
    if (gScript.empty()) return 0;
    const uint32_t v = gScript.front();
    gScript.pop_front();
    return v;
}

struct QueuedFile {
    std::string name;
    int32_t offset;
};
std::vector<QueuedFile> gQueued;
// Copies the name into a string, so the record stays valid if the caller reuses its buffer. The
// first argument is not recorded.
int RecordQueue(int32_t, int32_t, const char* name, int32_t offset) {
    gQueued.push_back({name, offset});
    return 7;
}

class SpeechTest : public audiotest::AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        std::snprintf(systemManager()->GetPathSystem()->mFolders[6], PathSystem::kPathSize, "AUDIO\\SPEECH\\");
        // Each X and Y mask is a single bit, 1 << unit, so an expected parameter shows which unit
        // it came from. Z runs 2, 8, 4, 32 and has four entries, while X and Y have six: the radio
        // reads Y one past the speaking unit and also at index 5. LevelInit shuffles these static
        // tables, so they are written afresh for each test.
        const uint32_t x[6] = {1, 2, 4, 8, 16, 32}, z[4] = {2, 8, 4, 32};
        std::memcpy(Speech::ms_maskX, x, sizeof x);
        std::memcpy(Speech::ms_maskY, x, sizeof x);
        std::memcpy(Speech::ms_maskZ, z, sizeof z);
        // The post function is a variable whose earlier value is saved here; the other two hooks
        // are set back to named functions in TearDown.
        savedPost = SPCH_PostEvent;
        SPCH_PostEvent = RecordPost;
        Speech::ms_random = Scripted;
        Speech::ms_queueFile = RecordQueue;
        gPosted.clear();
        gScript.clear();
        gQueued.clear();
        talk = speech();
        talk->LevelReset();
        // Marks the player ready without loading a file. PoliceRadio drops its reports while this
        // flag is off, and the radio tests need events, not samples.
        talk->SetReady(true);
        // Zeroed last, so a draw made during the set-up above would not count towards a test.
        gDraws = 0;
    }
    void TearDown() override {
        talk->Unload();
        SPCH_PostEvent = savedPost;
        Speech::ms_random = RAND_get;
        Speech::ms_queueFile = SNDSTRM_queuefile;
        // LapCalls ends with replay still on and relies on this line. gtest runs TearDown after a
        // failed ASSERT as well, so an aborted test does not leave the mode behind either.
        gameRules()->SetReplay(false);
        AudioTest::TearDown();
    }
    // A report with the usual suspect: colour 4, car mask 0x200, 50 mph, N = 2.
    void Radio(int kind, int u, int location = 7, int speed = 50, int colour = 4, int carMask = 0x200) {
        // The zeros fill parameters that PoliceRadio leaves unnamed and does not read. N = 2 is
        // the sender's number, which comes back as a parameter of events such as 34 and 35.
        talk->PoliceRadio(kind, u, 0, 0, 0, colour, carMask, speed, 2, 0, location);
    }
    // Copies the events and clears the record, so two calls in a row give the events once and then
    // an empty list.
    std::vector<Posted> Take() {
        std::vector<Posted> p = gPosted;
        gPosted.clear();
        return p;
    }
    void WriteSpeech(const std::string& language, const std::string& name, const datakit::Bytes& bytes) {
        Fs_MakeDirs(Host("AUDIO/SPEECH/" + language));
        Write("AUDIO/SPEECH/" + language + "/" + name, std::string(bytes.begin(), bytes.end()));
    }
    void WriteText(const std::string& language, const std::string& name, const std::string& text) {
        WriteSpeech(language, name, datakit::Bytes(text.begin(), text.end()));
    }

    Speech* talk = nullptr;
    SPCH_POSTFN savedPost = nullptr;
};

// ---- loading -------------------------------------------------------------------------------

TEST_F(SpeechTest, LanguageFallsBackToTheFirstFolderWithEvents) {
    // SetUp switched the ready flag on; it is cleared first so that the check after Load does not
    // just read that old value.
    talk->SetReady(false);
    gameRules()->SetData(kLanguage, 1);
    // No event file anywhere: the language stays and speech is silent.
    talk->ChooseLanguage();
    EXPECT_EQ(talk->GetLanguage(), 1);
    talk->Load();
    EXPECT_FALSE(talk->IsReady());

    WriteSpeech("german", "events.evt", datakit::SpeechEventsBytes(datakit::SpeechDemoEvents()));
    WriteSpeech("spanish", "events.evt", datakit::SpeechEventsBytes(datakit::SpeechDemoEvents()));
    // The selected language 1 still has no event file. German and Spanish both have one now, and
    // the lower number, 2, must win.
    talk->ChooseLanguage();
    EXPECT_EQ(talk->GetLanguage(), 2);
    WriteSpeech("french", "events.evt", datakit::SpeechEventsBytes(datakit::SpeechDemoEvents()));
    // With a French event file in place the selected language is taken, although the previous call
    // had settled on 2.
    talk->ChooseLanguage();
    EXPECT_EQ(talk->GetLanguage(), 1);
    // The radio reads this setting too, in FilterSuspectMask and in the place rule of PoliceRadio,
    // so it goes back to 0.
    gameRules()->SetData(kLanguage, 0);
}

TEST_F(SpeechTest, HugeBankCountsAreCutToTheTable) {
    talk->SetReady(false);
    const char* language = "english";
    WriteSpeech(language, "events.evt", datakit::SpeechEventsBytes(datakit::SpeechDemoEvents()));
    // Two thousand million still fits a signed 32-bit integer, so the count is not spoiled by
    // overflow and has to be stopped by the table limit.
    WriteText(language, "spchbnks.ini", "[speech]\nnumbanks=2000000000\n");
    WriteText(language, "location.ini", "[locations]\nnumloc=2000000000\n");
    std::string error;
    ASSERT_TRUE(datakit::BigWriteFile(Host("AUDIO/SPEECH/english/speechdr.viv"),
                                      {{"other.dat", datakit::Bytes(4, 1)}}, {}, &error))
        << error;
    boxes.clear();
    talk->ChooseLanguage();
    talk->Load();  // returns: the lists stop at the table's 450 banks
    EXPECT_TRUE(talk->IsReady());
    // gtest evaluates the streamed message just when the check fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(boxes.empty()) << "no bank load past the table: " << boxes.front();
}

// The slot of a location bank is the number of listed banks + group x number of locations +
// location. The id stored in a slot is a separate running count of the headers found, so the two
// drift apart after the first missing header.
TEST_F(SpeechTest, BanksAreNumberedByTheBankListThenByLocationGroup) {
    talk->SetReady(false);
    const char* language = "english";
    WriteSpeech(language, "events.evt", datakit::SpeechEventsBytes(datakit::SpeechDemoEvents()));
    WriteText(language, "spchbnks.ini",
              "[speech]\nnumbanks=2\n[bank0]\nbank=cars\nviv=carbank\n[bank1]\nbank=laps\nviv=lapbank\n");
    WriteText(language, "location.ini", "[locations]\nnumloc=2\nloc0=Docks\nloc1=Hill\n");
    // Headers for every bank except the second location's "46" bank.
    std::vector<datakit::BigEntry> headers;
    // Adds the smallest usable header, one data block and one sample, under a name such as
    // files\carbank\cars.hdr. The ids given here (10, 11, 20 and up) are not the ones GetBank
    // reports, which count from 0.
    auto header = [&](const std::string& folder, const std::string& name, uint16_t id) {
        datakit::SpeechBank bank;
        bank.id = id;
        bank.dataBlocks = 1;
        bank.samples = {{false, 0, {}}};
        headers.push_back({"files\\" + folder + "\\" + name + ".hdr", datakit::SpeechBankBytes(bank)});
    };
    header("carbank", "cars", 10);
    header("lapbank", "laps", 11);
    // Each row is the prefix, the suffix and the folder of a group. Docks becomes 19Docks in
    // 19locations, DocksR in rtrlocations, and plain Docks in 46locations, where the folder alone
    // tells the group.
    const char* groups[6][3] = {{"19", "", "19locations"}, {"27", "", "27locations"}, {"31", "", "31locations"},
                                {"", "", "46locations"},   {"", "R", "rtrlocations"}, {"", "D", "dlocations"}};
    // Rises just for headers that are made: 11 of the 12 location banks, so 20 to 30. With the two
    // listed banks there are 13 headers.
    uint16_t id = 20;
    for (auto& g : groups)
        for (const char* loc : {"Docks", "Hill"})
            if (!(std::string(g[2]) == "46locations" && std::string(loc) == "Hill"))
                header(g[2], std::string(g[0]) + loc + g[1], id++);
    std::string error;
    ASSERT_TRUE(datakit::BigWriteFile(Host("AUDIO/SPEECH/english/speechdr.viv"), headers, {}, &error)) << error;
    // The bank archive of the first bank: its ".dat" after another entry.
    ASSERT_TRUE(datakit::BigWriteFile(Host("AUDIO/SPEECH/english/carbank.viv"),
                                      {{"other.dat", datakit::Bytes(100, 1)}, {"cars.dat", datakit::Bytes(64, 2)}},
                                      {}, &error))
        << error;

    talk->ChooseLanguage();
    talk->Load();
    ASSERT_TRUE(talk->IsReady());
    EXPECT_EQ(talk->GetBank(0).id, 0);
    EXPECT_STREQ(talk->GetBank(0).path, "AUDIO\\SPEECH\\english\\carbank.viv");
    // cars.dat lies behind a 100-byte entry, so its position in the archive must be above 100. A
    // player that took the first entry would fail here.
    EXPECT_GT(talk->GetBank(0).position, 100);
    EXPECT_EQ(talk->GetBank(1).id, 1);
    EXPECT_EQ(talk->GetBank(1).position, -1);  // no archive
    // 2 + 2 x 6 banks: 19Docks, 19Hill, 27Docks, ... group by group.
    EXPECT_STREQ(talk->GetBank(2).path, "AUDIO\\SPEECH\\english\\19loc.viv");
    EXPECT_STREQ(talk->GetBank(3).path, "AUDIO\\SPEECH\\english\\19loc.viv");
    EXPECT_STREQ(talk->GetBank(4).path, "AUDIO\\SPEECH\\english\\27loc.viv");
    EXPECT_STREQ(talk->GetBank(13).path, "AUDIO\\SPEECH\\english\\disploc.viv");
    // Slot 8 is 2 + 3 x 2 + 0, the fourth group and first location. Slot 13 is 2 + 5 x 2 + 1, but
    // its id is 12 because the empty slot 9 used up no id.
    EXPECT_EQ(talk->GetBank(8).id, 8);    // 46 Docks
    EXPECT_EQ(talk->GetBank(9).id, -1);   // 46 Hill has no header
    EXPECT_EQ(talk->GetBank(13).id, 12);  // "HillD"
    EXPECT_EQ(talk->GetBank(14).id, -1);

    // The 451st bank is reported and skipped.
    boxes.clear();
    // kNumBanks is one past the last slot, as the slots count from 0.
    talk->LoadBank(Speech::kNumBanks, "cars", "carbank", "carbank");
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().find("Too many Speech Bank loads"), std::string::npos);

    // A sample request queues the bank's archive at the ".dat" position plus the sample's offset.
    SPCH_REQUEST request = {};
    request.bank = 0;
    request.offset = 32;
    Speech_SampleRequest(&request);
    ASSERT_EQ(gQueued.size(), 1u);
    EXPECT_EQ(gQueued[0].name, "AUDIO\\SPEECH\\english\\carbank.viv");
    EXPECT_EQ(gQueued[0].offset, talk->GetBank(0).position + 32);
    // 99 is inside the 450-slot table but beyond the 14 slots used here, and the unchanged queue
    // size below shows that the request was dropped.
    request.bank = 99;  // no such bank
    Speech_SampleRequest(&request);
    EXPECT_EQ(gQueued.size(), 1u);

    // Speech plays 20 % louder, at most 127, while no music track is chosen.
    talk->OpenStream();
    ASSERT_GE(talk->GetStream(), 0);
    gameRules()->GetDetailSettings()->mVoiceVolume = 50;
    // Worked out after the voice volume is set, so that it rests on the same settings as the
    // PlaySample calls below.
    const int base = AudioClc_ScaleVolume(127, 3, 127);
    for (int track : {0, -1}) {
        gAudioMusicTrack = track;
        talk->PlaySample(0, 0, 0);
        // The louder volume is cut to a whole number: a base of 51 would give 61.2 and so 61. With
        // track 0 chosen the base is used as it is.
        EXPECT_EQ(SNDSTRM_getvolume(talk->GetStream()), track == -1 ? int(float(base) * 1.2f) : base) << track;
    }
    // The loop ended with track -1, so the louder volume still applies here and has to stop at
    // 127.
    gameRules()->GetDetailSettings()->mVoiceVolume = 127;
    talk->PlaySample(0, 0, 0);
    EXPECT_EQ(SNDSTRM_getvolume(talk->GetStream()), 127);
    talk->CloseStream();
    EXPECT_EQ(talk->GetStream(), -1);
}

TEST_F(SpeechTest, FrenchLocationBanksDropTheGroupNumber) {
    talk->SetReady(false);
    WriteSpeech("french", "events.evt", datakit::SpeechEventsBytes(datakit::SpeechDemoEvents()));
    // No bank list is written, so the location banks begin at slot 0, and with one location the
    // slot equals the group number.
    WriteText("french", "location.ini", "[locations]\nnumloc=1\nloc0=Port\n");
    datakit::SpeechBank bank;
    bank.id = 5;
    bank.dataBlocks = 1;
    bank.samples = {{false, 0, {}}};
    std::string error;
    ASSERT_TRUE(datakit::BigWriteFile(Host("AUDIO/SPEECH/french/speechdr.viv"),
                                      {{"files\\19locations\\Port.hdr", datakit::SpeechBankBytes(bank)},
                                       {"files\\rtrlocations\\PortR.hdr", datakit::SpeechBankBytes(bank)}},
                                      {}, &error));
    // The setting must be in place before ChooseLanguage, and both the folder and the header names
    // depend on the outcome.
    gameRules()->SetData(kLanguage, 1);
    talk->ChooseLanguage();
    talk->Load();
    gameRules()->SetData(kLanguage, 0);
    EXPECT_EQ(talk->GetBank(0).id, 0);   // "19" group: the name alone
    EXPECT_EQ(talk->GetBank(1).id, -1);  // "27" group looks for "Port" in its own folder
    EXPECT_EQ(talk->GetBank(4).id, 1);
}

TEST_F(SpeechTest, TheDemoSetCallsTheLastLap) {
    talk->SetReady(false);
    std::string error;
    ASSERT_TRUE(datakit::WriteDemoSpeech(Host("AUDIO/SPEECH"), &error)) << error;
    talk->ChooseLanguage();
    talk->Load();
    ASSERT_TRUE(talk->IsReady());
    talk->SayLapCall(0);
    // RecordPost queues nothing, so a queued file shows that after Load an event reaches the
    // player's own sample lookup.
    ASSERT_EQ(gQueued.size(), 1u);
    EXPECT_EQ(gQueued[0].name, "AUDIO\\SPEECH\\english\\lapcalls.viv");
    EXPECT_EQ(gQueued[0].offset % 64, 0);
    // On the real stream the request waits in its queue.
    Speech::ms_queueFile = SNDSTRM_queuefile;
    talk->OpenStream();
    talk->SayLapCall(0);
    talk->Update();
    EXPECT_EQ(talk->GetQueued(), 1);
    EXPECT_TRUE(talk->IsPlaying());
    talk->StopSpeech();
    talk->Update();
    EXPECT_FALSE(talk->IsPlaying());
}

// Posts through the speech player, marking where each event's samples start in the queue.
std::vector<size_t> gMarks;
int32_t ForwardPost(uint32_t key, int32_t count, ...) {
    // A va_list cannot be handed on to another variadic function, so the arguments are unpacked
    // and passed again one by one. Five slots are enough for the radio, whose longest posts, 17
    // and 199, have five parameters; unused slots stay 0.
    int32_t p[5] = {};
    va_list args;
    va_start(args, count);
    for (int i = 0; i < count && i < 5; ++i) p[i] = va_arg(args, int32_t);
    va_end(args);
    // With a count of 0 the recorder reads no arguments and adds an event without parameters; the
    // next line fills them in from p.
    RecordPost(key, 0);
    gPosted.back().params.assign(p, p + (count < 5 ? count : 5));
    // Must be noted before SPCH_AddEvent, since samples that call queues belong behind this mark.
    gMarks.push_back(gQueued.size());
    return SPCH_AddEvent(key, count, p[0], p[1], p[2], p[3], p[4]);
}

class DemoSpeechTest : public SpeechTest {
protected:
    void SetUp() override {
        SpeechTest::SetUp();
        talk->SetReady(false);
        std::string error;
        // A fatal failure here makes gtest skip the test body, so no test runs on a half-written
        // demo set.
        ASSERT_TRUE(datakit::WriteDemoSpeech(Host("AUDIO/SPEECH"), &error)) << error;
        talk->ChooseLanguage();
        talk->Load();
        ASSERT_TRUE(talk->IsReady());
        // Set after Load, so that ForwardPost is in place whatever Load does to the hook.
        SPCH_PostEvent = ForwardPost;
        gMarks.clear();
    }
    // The archives of the samples each posted event queued, in posting order.
    std::vector<std::vector<std::string>> Said() {
        std::vector<std::vector<std::string>> said;
        // An event owns the queue entries from its own mark up to the next one, and the last event
        // owns the rest. Marks 0 and 2 with three files give two files to the first event and one
        // to the second; an event that queued nothing keeps an empty list, which is how a silent
        // event shows up.
        for (size_t e = 0; e < gMarks.size(); ++e) {
            said.emplace_back();
            const size_t end = e + 1 < gMarks.size() ? gMarks[e + 1] : gQueued.size();
            for (size_t q = gMarks[e]; q < end; ++q)
                said.back().push_back(gQueued[q].name.substr(gQueued[q].name.rfind('\\') + 1));
        }
        gMarks.clear();
        gQueued.clear();
        gPosted.clear();
        return said;
    }
};

// Every report the radio can make is spoken: each event it posts queues at least one sample,
// and a report with a place names it from the place banks of the speaking voice.
TEST_F(DemoSpeechTest, EveryRadioReportIsSpoken) {
    // Covers the 29 kinds, each with and without a place. The check below is per posted event, so
    // a report that posts nothing passes.
    for (int kind = 0; kind <= 28; ++kind)
        for (int location : {-1, 7})
            for (uint32_t draw : {10u, 60u, 90u}) {
                // Kind 7 leaves the allowance at 0, and without a reset each later report would be
                // dropped.
                talk->LevelReset();
                // r100, r2, then every further draw: the branches of each kind in turn.
                for (int i = 0; i < 12; ++i) gScript.push_back(draw);
                // The roadblock code speaks for unit u + r2. The draws are even, so r2 is 0 and
                // unit 3 itself is used, whose Z mask is 32.
                Radio(kind, kind == 17 || kind == 4 ? 3 : 1, location, draw == 90u ? 150 : 50);
                // Copied before Said, which clears gPosted; the failure message needs the event.
                // ForwardPost adds one event and one mark per call, so e fits both lists.
                const std::vector<Posted> posted = gPosted;
                const auto said = Said();
                for (size_t e = 0; e < said.size(); ++e)
                    EXPECT_FALSE(said[e].empty()) << "kind " << kind << ", place " << location << ", draw " << draw
                                                  << ": event " << posted[e];
            }
    // Drops the draws left over, so r100, r2 and every later draw are 0 from here on.
    gScript.clear();
    Radio(0, 1, 7);  // r100 = 0: event 42 with the old mill
    EXPECT_EQ(Said(), (std::vector<std::vector<std::string>>{{"radio.viv", "46loc.viv"}}));
    Radio(0, 1, 99);  // a place no bank says: the line alone
    EXPECT_EQ(Said(), (std::vector<std::vector<std::string>>{{"radio.viv"}}));
    // Unit 3 has Y = 8 and Z = 32, so this posts 35 with 8, 32, 2, 6 and then 71 with the place
    // alone. That gives two events, each with its line and a place sample.
    talk->PoliceRadio(4, 3, 0, 0, 0, 0, 0, 0, 2, 0, 6);  // the roadblock, and the dispatcher's place
    EXPECT_EQ(Said(), (std::vector<std::vector<std::string>>{{"radio.viv", "46loc.viv"}, {"radio.viv", "disploc.viv"}}));
}

// The car and track selections' descriptions, the results and the lap calls each say something;
// a car without a mask of its own gets the general line.
TEST_F(DemoSpeechTest, TheCommentatorSpeaksEveryCall) {
    std::vector<int32_t> cars;
    for (int car : {0, 1, 23, 7, 67}) {
        talk->SayCar(car);
        ASSERT_EQ(gQueued.size(), 1u) << car;
        EXPECT_EQ(gQueued[0].name, "AUDIO\\SPEECH\\english\\commentary.viv") << car;
        cars.push_back(gQueued[0].offset);
        // Called just to empty the records, so the size check of the next car starts from 0.
        Said();
    }
    // The samples share one archive, so different offsets are what proves that each car has its
    // own line.
    for (size_t i = 0; i < cars.size(); ++i)
        for (size_t j = i + 1; j < cars.size(); ++j) EXPECT_NE(cars[i], cars[j]) << i << " " << j;
    for (int track = 0; track < 12; ++track) {
        talk->SayTrack(track);
        EXPECT_EQ(gQueued.size(), 1u) << track;
        Said();
    }
    talk->SayLapCall(0);
    talk->SayLapCall(1);
    talk->SayLapCall(2);
    talk->PlayMedalCue(1, 99);
    EXPECT_EQ(Said(), (std::vector<std::vector<std::string>>{
                          {"lapcalls.viv"}, {"lapcalls.viv"}, {"commentary.viv"}, {"commentary.viv"}}));
    // A result is spoken for places below the number of cars; with four cars that allows places 1
    // to 3.
    for (int i = 0; i < 4; ++i) carManager()->CountCar();
    gameRules()->SetData(kNumPlayers, 1);
    for (int place = 1; place <= 3; ++place) {
        talk->SayResult(place, 0);
        EXPECT_EQ(Said(), (std::vector<std::vector<std::string>>{{"commentary.viv"}})) << place;
    }
}

// ---- the commentator -----------------------------------------------------------------------

TEST_F(SpeechTest, CarsAndTracksAreAnnouncedWithTheirMasks) {
    // Each case expects exactly one event: 146 with two parameters, or 211 with a mask alone. Cars
    // without a mask still post 146, with 0 as the second parameter.
    struct Case {
        int car;
        Posted said;
    } cases[] = {
        {53, {146, {2, 0x200}}}, {52, {146, {1, 0x2000}}}, {30, {146, {2, 0}}},   {0, {146, {2, 0x10}}},
        {23, {146, {2, 0x400}}}, {38, {146, {1, 0x10}}},   {85, {146, {2, 0x400}}}, {67, {211, {0x20}}},
        {68, {211, {0x4}}},      {69, {211, {0x1}}},       {76, {211, {0x2}}},    {78, {211, {0x10}}},
        {86, {146, {2, 0}}},     {500, {146, {2, 0}}},  // past the table: no mask
    };
    for (const Case& c : cases) {
        talk->SayCar(c.car);
        EXPECT_EQ(Take(), (std::vector<Posted>{c.said})) << c.car;
    }
    // The first pair is written out so that the type of the list can be deduced; the others take
    // it over. Track 12 is still announced, with mask 0.
    for (auto [track, mask] : {std::pair{0, 0x1000}, {8, 0x1}, {11, 0x800}, {12, 0}}) {
        talk->SayTrack(track);
        EXPECT_EQ(Take(), (std::vector<Posted>{{155, {mask}}})) << track;
    }
    talk->SetReady(false);
    talk->SayCar(53);
    EXPECT_TRUE(Take().empty());
}

TEST_F(SpeechTest, LapCalls) {
    talk->SayLapCall(0);
    talk->SayLapCall(1);
    talk->SayLapCall(2);
    talk->SayLapCall(3);
    // Four calls give three events: call 3 posts nothing.
    EXPECT_EQ(Take(), (std::vector<Posted>{{160, {0x100000}}, {160, {1}}, {220, {}}}));
    gameRules()->SetReplay(true);
    talk->SayLapCall(0);
    EXPECT_TRUE(Take().empty());
}

TEST_F(SpeechTest, ResultsByRaceType) {
    for (int i = 0; i < 4; ++i) carManager()->CountCar();
    gameRules()->SetData(kNumPlayers, 1);
    struct Case {
        int type, p1;
        std::vector<Posted> said;
    } cases[] = {
        {4, 1, {}},
        {0, 2, {{165, {8, 0}}}},
        {3, 3, {{165, {64, 0}}}},
        {3, 4, {}},  // not below the number of cars
        {1, 1, {{169, {}}}},
        {1, 2, {{220, {}}}},
        {6, 1, {}},
    };
    for (const Case& c : cases) {
        // Each case must leave the allowance at 0, even one that says nothing. Resetting it first
        // keeps a 0 from the previous case from passing the check.
        talk->LevelReset();
        gameRules()->SetRaceType(c.type);
        talk->SayResult(c.p1, 0);
        EXPECT_EQ(Take(), c.said) << c.type << " " << c.p1;
        EXPECT_EQ(talk->GetRadioAllowance(), 0);
    }
    gameRules()->SetData(kNumPlayers, 2);
    gameRules()->SetRaceType(0);
    // No reset comes before this, so the allowance is still 0: results are spoken all the same,
    // and here each of the two players gets an event.
    talk->SayResult(2, 1);
    EXPECT_EQ(Take(), (std::vector<Posted>{{165, {16, 0}}, {165, {4, 0}}}));
    gameRules()->SetRaceType(6);
    talk->SayResult(3, 1);
    EXPECT_EQ(Take(), (std::vector<Posted>{{213, {0x8000}}}));
    gameRules()->SetData(kNumPlayers, 1);
}

// Each band is 20 wide and starts at 100, giving the bit 1 << ((speed - 100) / 20). So 219 gives
// 119 / 20 = 5 and the mask 32, 340 gives 12 and 4096, and anything below 100 gives 0.
TEST_F(SpeechTest, SpeedBands) {
    for (auto [mph, mask] : {std::pair{99, 0}, {100, 1}, {119, 1}, {120, 2}, {219, 32}, {339, 2048}, {340, 4096}})
        EXPECT_EQ(Speech::SpeedMask(mph), mask) << mph;
    gameRules()->SetData(kOptionsHUDSpeedometer, 1);
    EXPECT_EQ(Speech::SpeedMask(75), 2);  // 120 km/h
    gameRules()->SetData(kOptionsHUDSpeedometer, 0);
}

// ---- the police radio ----------------------------------------------------------------------

// With every draw 0: no clicks, no follow-ups, r100 = r2 = 0. Unit 1: X = 2, Y = 2, Z = 8.
TEST_F(SpeechTest, EveryKindPostsItsEvents) {
    // Kind 1 shows how a row comes about: r100 is 0 and colour 4 is not 0x2000, so event 16 is
    // chosen. 0x200 is a group mask and a draw of 0 is not above 70, so its third value is 2,
    // giving Y 2, Z 8, 2 and colour 4.
    struct Case {
        int kind;
        std::vector<Posted> said;
    } cases[] = {
        {0, {{42, {7, 8, 2, 1}}}},
        {1, {{16, {2, 8, 2, 4}}}},
        {2, {{199, {8, 2, 0x200, 4, 1}}}},
        {3, {{11, {2, 8, 7}}}},
        {4, {{35, {2, 8, 2, 7}}, {71, {7}}}},
        {5, {{34, {2, 8, 2}}}},
        {6, {{33, {2, 8, 1}}}},
        {7, {{206, {}}, {221, {}}, {178, {1, 2, 8}}}},
        {8, {{63, {2, 8, 1}}}},
        {9, {{187, {2, 8, 1}}}},
        {10, {{50, {2, 8, 1}}}},
        {11, {{58, {2, 8, 1}}}},
        {12, {{178, {1, 2, 8}}}},
        {13, {{53, {2, 8, 1}}}},
        {14, {{202, {2}}}},
        {15, {{72, {}}}},
        {16, {{112, {4}}}},
        {17, {{40, {8, 2, 2, 7}}, {170, {7}}}},
        {18, {{38, {2, 8, 2, 7}}, {170, {7}}}},
        {19, {{39, {2, 8, 2, 7}}, {170, {7}}}},
        {20, {{37, {2, 8, 2}}}},
        {21, {{31, {1, 2, 8}}}},
        {22, {{201, {2}}}},
        {23, {{219, {}}}},
        {24, {{28, {8}}}},
        {25, {{19, {2, 32, 2}}}},
        {26, {{103, {}}}},
        {27, {{206, {}}}},
        {28, {{32, {1, 2, 8}}}},
        {29, {}},
    };
    for (const Case& c : cases) {
        // Unit 1 speaks in every case. Without the reset its repeat value would be 2 from the
        // second case on, and kind 7 would silence the kinds after it.
        talk->LevelReset();
        Radio(c.kind, 1);
        EXPECT_EQ(Take(), c.said) << "kind " << c.kind;
    }
}

TEST_F(SpeechTest, ClicksFollowUpsAndDrawsFrameTheLines) {
    // Kind 1 without a colour: r100 10, r2 0; the speed report: click (60), event 15 at 120 mph,
    // follow-up (30), click (10: none).
    gScript = {10, 0, 60, 30, 10};
    Radio(1, 0, -1, 120, 0);
    EXPECT_EQ(Take(), (std::vector<Posted>{{222, {}}, {15, {1, 2, 2}}, {13, {1}}}));
    // Kinds 1 and 3 set this latch before they choose a line, so it is set even when the report
    // turns into a speed report.
    EXPECT_EQ(talk->GetLatch(3), 1);
    // Speeding: r100 80 at 150 mph; click none; draw 10 then 60: event 91.
    talk->LevelReset();
    // The second draw for 91 is made just when the first is 20 or less, so a first draw above 20
    // would post 90 and shift every later number of the script by one.
    gScript = {80, 0, 0, 10, 60, 0};
    Radio(2, 0, -1, 150);
    EXPECT_EQ(Take(), (std::vector<Posted>{{15, {1, 2, 4}}, {91, {1}}}));
    // The arrest line names the car when r100 is 51 or more.
    talk->LevelReset();
    // Just r100 is scripted; r2 and the clicks take the 0 that follows. The car is named because
    // its mask 0x200 is not 0 either; a mask of 0 would lead to event 178.
    gScript = {60};
    Radio(12, 0);
    EXPECT_EQ(Take(), (std::vector<Posted>{{188, {1, 2, 0x200}}}));
}

TEST_F(SpeechTest, RepeatValueFollowsTheLastUnit) {
    // Reads the third parameter of event 33, the repeat value. Anything but a single event with
    // three parameters gives -1, which matches no expectation.
    auto nOf = [&]() {
        std::vector<Posted> p = Take();
        return p.size() == 1 && p[0].params.size() == 3 ? p[0].params[2] : -1;
    };
    Radio(6, 1);
    EXPECT_EQ(nOf(), 1);
    // The gap is measured from the unit's latest report, not its first. 600 ticks must be below
    // kRepeatTicks and the 1500 ticks further down must not be.
    for (int i = 0; i < 600; ++i) SimClock::Get().Tick();
    Radio(6, 1);
    EXPECT_EQ(nOf(), 2);
    for (int i = 0; i < 1500; ++i) SimClock::Get().Tick();
    Radio(6, 1);
    EXPECT_EQ(nOf(), 1);
    Radio(6, 2);
    EXPECT_EQ(nOf(), 1);
    // Unit 1 spoke a moment ago, but unit 2 has spoken since and only the last speaker is
    // remembered, so the value is 1 again.
    Radio(6, 1);
    EXPECT_EQ(nOf(), 1);
    // A kind past the table says nothing but still counts as the unit's message.
    Radio(40, 2);
    EXPECT_TRUE(Take().empty());
    Radio(6, 2);
    EXPECT_EQ(nOf(), 2);
}

TEST_F(SpeechTest, ReplayReadinessAllowanceAndUnknownUnits) {
    gameRules()->SetReplay(true);
    Radio(6, 1);
    EXPECT_TRUE(Take().empty());
    // A replay returns before the two draws, so the random sequence is not moved on.
    EXPECT_EQ(gDraws, 0);
    gameRules()->SetReplay(false);

    talk->SetReady(false);
    Radio(6, 1);
    EXPECT_TRUE(Take().empty());
    // r100 and r2 are drawn before the ready flag is tested, so a report uses up two random
    // numbers even when no speech is loaded.
    EXPECT_EQ(gDraws, 2);
    talk->SetReady(true);

    talk->SetQueued(22);  // as many waiting as the allowance
    Radio(6, 1);
    EXPECT_TRUE(Take().empty());
    talk->SetQueued(21);
    Radio(6, 1);
    EXPECT_EQ(Take().size(), 1u);

    // A unit never given out has no masks: dropped, and not the last speaker.
    talk->SetQueued(0);
    // Both units lie outside 0 to 3, the range of the Z table. They are rejected before the last
    // speaker is stored, so unit 1 still gets the repeat value 2 below, from its report before
    // these two.
    Radio(6, -1);
    Radio(6, 4);
    EXPECT_TRUE(Take().empty());
    Radio(6, 1);
    EXPECT_EQ(Take(), (std::vector<Posted>{{33, {2, 8, 2}}}));
}

TEST_F(SpeechTest, PlaceAndSpeedMarks) {
    // With r100 at 0 the place is passed over and the speed decides. 20 mph is too slow, 50 sets
    // mark 4 and is silent the second time, and above 100 the mark swaps between 8 and 0x80, so
    // fast reports keep being spoken.
    Radio(16, 1, -1, 20);
    EXPECT_TRUE(Take().empty());
    Radio(16, 1, -1, 50);
    EXPECT_EQ(Take(), (std::vector<Posted>{{112, {4}}}));
    Radio(16, 1, -1, 50);
    EXPECT_TRUE(Take().empty());
    Radio(16, 1, -1, 150);
    Radio(16, 1, -1, 150);
    EXPECT_EQ(Take(), (std::vector<Posted>{{112, {8}}, {112, {0x80}}}));
    // A place is said once, with r100 of 36 or more.
    gScript = {40, 0, 0, 0, 40, 0};
    Radio(16, 1, 12, 150);
    Radio(16, 1, 12, 150);
    EXPECT_EQ(Take(), (std::vector<Posted>{{109, {12}}, {112, {8}}}));

    // Kind 10 cycles: 50, then 47 at speed, then the place.
    talk->LevelReset();
    // Each step of the cycle has a condition: event 47 needs more than 100 mph and 56 needs a
    // place. When it is not met, event 50 is said again and the cycle starts over. At 150 mph the
    // speed mask in 47 is 4.
    Radio(10, 1, 9, 150);
    Radio(10, 1, 9, 150);
    Radio(10, 1, 9, 150);
    EXPECT_EQ(Take(), (std::vector<Posted>{{50, {2, 8, 1}}, {47, {2, 8, 4, 2}}, {56, {2, 8, 2, 9}}}));
}

TEST_F(SpeechTest, MasksAndPlacesTheRadioMayNotSay) {
    // Kind 17 for a roadblock unit with r2 = 1 has no Z entry: 0.
    gScript = {0, 1};
    Radio(17, 3, -1);
    EXPECT_EQ(Take(), (std::vector<Posted>{{173, {0, 2, 8}}, {73, {}}}));
    // Kind 4 with r2 = 1 speaks with the next unit's Y.
    talk->LevelReset();
    gScript = {0, 1};
    // Y comes from unit 2 and is 4, while Z = 8 and the sender stay those of unit 1.
    Radio(4, 1, -1);
    EXPECT_EQ(Take(), (std::vector<Posted>{{172, {4, 8, 2}}, {171, {}}}));

    // 0x400000 only with Z = 8 (unit 1); unit 0 (Z = 2) drops it to a speed report.
    for (int u : {1, 0}) {
        talk->LevelReset();
        Radio(2, u, -1, 50, 4, 0x400000);
        const std::vector<Posted> p = Take();
        ASSERT_EQ(p.size(), 1u);
        // Dropping the mask leaves 0, which turns the known suspect into a speed report; at 50
        // mph, below 70, that is event 7.
        EXPECT_EQ(p[0].event, u == 1 ? 199 : 7) << u;
    }
    // Masks the radio never says.
    for (int m : {0x800, 8, 0x100000}) EXPECT_EQ(Speech::FilterSuspectMask(m), 0);
    // This mask depends on the language: it is kept in language 0 and becomes 0 in any other.
    EXPECT_EQ(Speech::FilterSuspectMask(0x80000), 0x80000);
    gameRules()->SetData(kLanguage, 2);
    EXPECT_EQ(Speech::FilterSuspectMask(0x80000), 0);
    gameRules()->SetData(kLanguage, 0);

    // Location 234 is never said; in language 1 unit 2 (Z = 4) does not say 90 or 40.
    Radio(0, 1, 234);
    // A place that may not be said counts as no place, so the report goes out as event 41 instead
    // of being dropped.
    EXPECT_EQ(Take(), (std::vector<Posted>{{41, {2, 8, 1}}}));
    gameRules()->SetData(kLanguage, 1);
    Radio(0, 2, 90);
    Radio(0, 1, 90);
    gameRules()->SetData(kLanguage, 0);
    EXPECT_EQ(Take(), (std::vector<Posted>{{41, {4, 4, 1}}, {42, {90, 8, 2, 1}}}));
}

TEST_F(SpeechTest, TheArrestEndsTheRadioUntilReset) {
    // The saved volumes are what LevelReset is expected to bring back after the arrest has set the
    // current ones to 0.
    gMixChannels[kChannelPlayer].saved = 100.0f;
    gMixChannels[kChannelOpponent].saved = 90.0f;
    Radio(7, 0);
    Take();
    EXPECT_EQ(gMixChannels[kChannelPlayer].current, 0.0f);
    EXPECT_EQ(gMixChannels[kChannelOpponent].current, 0.0f);
    EXPECT_EQ(gSirenHold, 1);
    EXPECT_EQ(talk->GetRadioAllowance(), 0);
    // The queue count is not below 0, so an allowance of 0 stops every report at the same test
    // that limits a full queue.
    Radio(6, 0);
    EXPECT_TRUE(Take().empty());
    talk->LevelReset();
    EXPECT_EQ(gMixChannels[kChannelPlayer].current, 100.0f);
    EXPECT_EQ(gMixChannels[kChannelOpponent].current, 90.0f);
    EXPECT_EQ(gSirenHold, 0);
    Radio(6, 0);
    EXPECT_EQ(Take().size(), 1u);
}

TEST_F(SpeechTest, UnitIdsAndGroupMasks) {
    EXPECT_EQ(talk->AssignUnitId(0, 5), 0);
    talk->SetRadioReserved(true);
    // Id 0 is held by the first unit, so the search moves on to 1. Assigning the second unit
    // leaves the reserved flag alone; assigning the first clears it.
    EXPECT_EQ(talk->AssignUnitId(1, 9), 1);
    EXPECT_TRUE(talk->IsRadioReserved());
    EXPECT_EQ(talk->AssignUnitId(0, 5), 0);  // the stored key: the first reserved id again
    EXPECT_FALSE(talk->IsRadioReserved());
    // Key 7 is not the stored one, and ids 0 and 1 are both held, so the search ends at 2, its
    // upper limit. That replaces the first unit's id and sets 0 free.
    EXPECT_EQ(talk->AssignUnitId(0, 7), 2);
    EXPECT_EQ(talk->GetRadioPlayer(0), 2);
    EXPECT_EQ(talk->GetRadioPlayer(1), 1);
    // Kind 25 speaks of the free unit: 0 is neither reserved id now.
    Radio(25, 2);
    EXPECT_EQ(Take(), (std::vector<Posted>{{19, {2, 32, 4}}}));

    for (uint32_t m : {0x2u, 0x4000u, 0x20000000u}) EXPECT_TRUE(Speech::IsGroupMask(m)) << m;
    for (uint32_t m : {0x1u, 0x8u, 0x800u, 0u}) EXPECT_FALSE(Speech::IsGroupMask(m)) << m;
    EXPECT_EQ(Speech::GetChasingPlayer(nullptr), -1);
}

TEST_F(SpeechTest, LevelStartShufflesTheUnitsTogether) {
    talk->SetReady(false);
    // Fixed draws make the shuffle the same in each run, so the check that the first mask has
    // moved cannot fail by chance.
    gScript = {1, 0, 5, 1, 2, 3, 4, 0, 3};  // 3 passes
    talk->LevelInit();
    EXPECT_NE(Speech::ms_maskX[0], 1u);
    // X and Y must be shuffled with the same swaps, or a unit would speak with another unit's Y
    // mask.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Speech::ms_maskX[i], Speech::ms_maskY[i]) << i;
    uint32_t all = 0;
    for (uint32_t m : Speech::ms_maskX) all |= m;
    // Six entries that together cover six separate bits must hold each bit once, so the shuffle
    // neither lost nor doubled a mask. The Z check below works the same way with four.
    EXPECT_EQ(all, 63u);
    uint32_t z = 0;
    for (uint32_t m : Speech::ms_maskZ) z |= m;
    EXPECT_EQ(z, 2u | 8u | 4u | 32u);
    EXPECT_EQ(talk->GetRadioAllowance(), Speech::kRadioAllowance);
    talk->LevelDeInit();
}

}  // namespace speech_test
