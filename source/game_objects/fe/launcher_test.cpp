/*
 * Checks the bytes the front end sends to the launcher shell by steering them into a file and
 * comparing them with records assembled here by hand. The fixture prepares a two-lap race and
 * points TZ2_SHELL at the file; a test then sets the human's results, the end code and the place,
 * calls SendLauncherRecords() and reads the file back through Sent(). The expected records use
 * literal numbers, not the header's constants or structs, so a changed layout or id shows as a
 * mismatch.
 */
#include "source/game_objects/fe/launcher.h"

#include <stdlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "port/shell/shell.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/hudleaderboard.h"
#include "source/game_objects/fe/hudview.h"
#include "source/game_objects/ui/hud.h"
#include "source/sim/gob_manager/leveltestkit_test.h"
#include "source/sim/network/netgame.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/utilities/system_init/argmanager.h"
#include "tools/datakit/lib/io.h"
#include "tools/datakit/lib/shellrecords.h"

namespace launcher_test {

typedef std::vector<uint8_t> Bytes;

// The records as the shell's description lays them out, written here word by word.
void Word(Bytes* out, uint32_t v) {
    // Lowest byte first whatever the host's byte order: 0xD9000113 goes out as 13 01 00 D9.
    for (int i = 0; i < 4; ++i) out->push_back(uint8_t(v >> (8 * i)));
}
void Text(Bytes* out, const std::string& text, size_t width) {
    // The field starts as zeros and the text is laid over it, so shorter text is padded. Text of
    // the full width would leave no ending zero; callers pass at least one character less.
    Bytes field(width, 0);
    for (size_t i = 0; i < text.size() && i < width; ++i) field[i] = uint8_t(text[i]);
    out->insert(out->end(), field.begin(), field.end());
}
Bytes GoldenStatus(uint32_t code) {
    Bytes b;
    // The total of 24 is the 8-byte header, the 12-byte field head and the 4-byte value; the
    // field's own length, 16, counts its head too.
    for (uint32_t w : {24u, 0xD9000113u, 16u, 0xD1ED06E6u, 0u, code}) Word(&b, w);
    return b;
}
Bytes GoldenRace(uint32_t ms, const std::string& time, const std::string& speed, uint32_t place, uint32_t flag,
                 const std::string& name) {
    Bytes b;
    // Lengths include each field's 12-byte head: 16 for a number, 22 for 10 characters, 133 for
    // 121. With the 8-byte header, 8 + 16 + 22 + 22 + 16 + 16 + 133 gives 233.
    for (uint32_t w : {233u, 0xD90000FFu, 16u, 0xD100001Au, 0u, ms, 22u, 0xCD000029u, 0u}) Word(&b, w);
    Text(&b, time, 10);
    for (uint32_t w : {22u, 0xCD00002Au, 0u}) Word(&b, w);
    Text(&b, speed, 10);
    for (uint32_t w : {16u, 0xD100001Bu, 0u, place, 16u, 0xD1ED091Cu, 0u, flag, 133u, 0xCD00063Au, 0u}) Word(&b, w);
    Text(&b, name, 121);
    return b;
}

class LauncherTest : public leveltest::LevelTest {
protected:
    LauncherTest() { folder = "launchertest"; }
    void SetUp() override {
        LevelTest::SetUp();
        sink = Host("shell.bin");
        // A file left by an earlier run could add its records to those Sent() counts.
        std::remove(sink.c_str());
        setenv("TZ2_SHELL", ("file:" + sink).c_str(), 1);
        rules = gameRules();
        // With two laps, index 1 of m_lapEndTimes is the end of the last lap, the entry the tests
        // fill to make the player finish.
        rules->SetData(kNumLaps, 2);
        raceManager()->CreateRace();
        race = raceManager()->GetRace();
        ASSERT_NE(race, nullptr);
        gGameEndCode = 0;
        HudLeaderboard::SetLocalPlace(2);
    }
    void TearDown() override {
        // The environment variable, end code and place live outside the fixture and would
        // otherwise carry over into later tests.
        unsetenv("TZ2_SHELL");
        netgame()->SetState(false, false);
        rules->SetData(kLanguage, 0);
        gGameEndCode = 0;
        HudLeaderboard::SetLocalPlace(0);
        LevelTest::TearDown();
    }
    std::vector<Bytes> Sent() {
        std::vector<Bytes> records;
        std::string error;
        EXPECT_TRUE(Shell_ReadSinkFile(sink, &records, &error)) << error;
        return records;
    }
    RaceResults* Human() { return race->GetRaceResults(0); }

    std::string sink;
    GameRules* rules = nullptr;
    Race* race = nullptr;
};

TEST_F(LauncherTest, TheRecordsMatchTheShellsLayoutForEachWayARaceEnds) {
    // Times are given in ticks, 60 to a second: 5025 / 60 is 83.75 s, sent as 83750 ms and "
    // 1:23.750". A time of -1 means no finish and is sent as 0. Speeds are scaled by about 2.237,
    // so 50 becomes 111.85MPH. With end code 0 and a time, the status is 3; otherwise these cases
    // expect the end code itself. Place 0 is reported as 1.
    struct Case {
        const char* what;
        int endCode, place;
        float finishTicks, topSpeed;
        bool network;
        Bytes status, report;
    } cases[] = {
        {"finished", 0, 2, 5025.0f, 50.0f, false, GoldenStatus(3),
         GoldenRace(83750, " 1:23.750", "111.85MPH", 2, 0, "norecord")},
        {"left through the pause menu", 1, 4, -1.0f, 50.0f, false, GoldenStatus(1),
         GoldenRace(0, " 0:00.000", "111.85MPH", 4, 0, "norecord")},
        {"network race", 0, 1, 7230.0f, 30.0f, true, GoldenStatus(3),
         GoldenRace(120500, " 2:00.500", "67.11MPH", 1, 0, "norecord")},
        {"place 0", 2, 0, -1.0f, 0.0f, false, GoldenStatus(2), GoldenRace(0, " 0:00.000", "0.00MPH", 1, 0, "norecord")},
        // Too fast for the field: cut, and still ended within it.
        {"1000 MPH", 0, 3, 5025.0f, 500.0f, false, GoldenStatus(3),
         GoldenRace(83750, " 1:23.750", "1118.49MP", 3, 0, "norecord")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a fresh file, since exactly two records are expected from it.
        std::remove(sink.c_str());
        gGameEndCode = c.endCode;
        HudLeaderboard::SetLocalPlace(c.place);
        Human()->m_lapEndTimes[1] = c.finishTicks;
        Human()->SetPair(c.topSpeed, c.topSpeed);
        netgame()->SetState(c.network, c.network);
        frontEnd()->SendLauncherRecords();
        const std::vector<Bytes> sent = Sent();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0], c.status);
        EXPECT_EQ(sent[1], c.report);
    }
}

TEST_F(LauncherTest, WithoutALocalHumanCarNothingIsAskedOfCarMinusOne) {
    Human()->m_lapEndTimes[1] = 5025.0f;
    Human()->SetPair(50.0f, 50.0f);
    // The results of slot 0 are filled, but no slot is human any more. The record must then carry
    // time 0 and 0.00MPH instead of 1:23.750 and 111.85MPH, while the place is still the 2 from
    // SetUp().
    for (int i = 0; i < kMaxCars; ++i) rules->GetCarSlot(i)->mHuman = 0;
    gGameEndCode = 1;
    frontEnd()->SendLauncherRecords();
    const std::vector<Bytes> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], GoldenStatus(1));
    EXPECT_EQ(sent[1], GoldenRace(0, " 0:00.000", "0.00MPH", 2, 0, "norecord"));
}

TEST_F(LauncherTest, ALongerTimeTextIsCutToItsFieldAndEnded) {
    Human()->m_lapEndTimes[1] = 5025.0f;
    for (int language = 0; language <= 6; ++language) {
        SCOPED_TRACE(language);
        rules->SetData(kLanguage, language);
        frontEnd()->SendLauncherRecords();
        // The global keeps the values of the last send, so it can be inspected without reading the
        // file.
        const LauncherRaceRecord& r = gLauncherRaceRecord;
        // Index 9 is the last of the 10 characters; it has to stay zero in each language, however
        // long the formatted time is.
        EXPECT_EQ(r.m_timeText[9], '\0');
        EXPECT_EQ(r.m_fileName[KRV_SHADOWRECORDFILENAME], '\0');
        EXPECT_EQ(r.m_size, 233u);
        EXPECT_EQ(r.m_fileNameHead.m_length, 133u);
    }
}

TEST_F(LauncherTest, TheRacePhaseEndsBySendingBothRecordsOnceStatusFirst) {
    ArgManager::SetFlag(ARG_NOPLAY, 1);
    gGameEndCode = 1;
    // An EXPECT lets the test run on to clear the flag below even when the result is wrong. The
    // end code set above must survive RunGame(), as the status record is checked for it.
    EXPECT_EQ(frontEnd()->RunGame(), 6);
    ArgManager::SetFlag(ARG_NOPLAY, 0);
    const std::vector<Bytes> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], GoldenStatus(1));
    EXPECT_EQ(sent[1].size(), 233u);

    // Without a shell the game goes on and nothing is written.
    std::remove(sink.c_str());
    // The file was removed first, so a failing read shows that this send did not create it again.
    unsetenv("TZ2_SHELL");
    frontEnd()->SendLauncherRecords();
    std::vector<Bytes> none;
    std::string error;
    EXPECT_FALSE(Shell_ReadSinkFile(sink, &none, &error));
}

TEST_F(LauncherTest, TheToolListsTheSinkFieldByField) {
    Human()->m_lapEndTimes[1] = 5025.0f;
    Human()->SetPair(50.0f, 50.0f);
    frontEnd()->SendLauncherRecords();
    datakit::Bytes file;
    std::string error, text;
    ASSERT_TRUE(datakit::ReadFile(sink, &file, &error)) << error;
    ASSERT_TRUE(datakit::IsShellSink(file));
    ASSERT_TRUE(datakit::DescribeShellSink(file, &text, &error)) << error;
    EXPECT_EQ(text,
              "record 0: 24 bytes, id 0xD9000113\n"
              "  field 0xD1ED06E6 (16 bytes): 3\n"
              "record 1: 233 bytes, id 0xD90000FF\n"
              "  field 0xD100001A (16 bytes): 83750\n"
              "  field 0xCD000029 (22 bytes): \" 1:23.750\"\n"
              "  field 0xCD00002A (22 bytes): \"111.85MPH\"\n"
              "  field 0xD100001B (16 bytes): 2\n"
              "  field 0xD1ED091C (16 bytes): 0\n"
              "  field 0xCD00063A (133 bytes): \"norecord\"\n");

    // A record cut short is refused after what could be listed.
    file.resize(file.size() - 100);
    // The race record came last, so losing 100 bytes leaves 133 of its 233 while the status record
    // before it is still whole.
    text.clear();
    EXPECT_FALSE(datakit::DescribeShellSink(file, &text, &error));
    EXPECT_EQ(error, "record 1 claims 233 bytes; only 133 follow");
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(text.rfind("record 0:", 0), 0u);
}

}  // namespace launcher_test
