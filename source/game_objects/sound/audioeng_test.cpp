/*
 * Tests the engine sound from its inputs to the voices it plays. A fixture writes a small set of
 * sound files, and a test then sets a player up, feeds it and calls the update by hand, so that
 * voices can be checked one pass at a time; one test renders real output instead. Feeding only
 * stores inputs, and voices start, change level and stop in the next update. The players, patch
 * slots, mixer channels and game rules are globals, so the order of set up, feed, update and
 * shutdown matters throughout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>
#include <string>

#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/fe/gameoptions.h"
#include "source/sim/physics/psimengine.h"
#include "snd/sndengine.h"
#include "snd/sndmix.h"
#include "source/game_objects/sound/audioeng.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/audio/audiotestkit_test.h"
#include "source/utilities/file/readyviv.h"
#include "tools/datakit/lib/big.h"

namespace audioeng_test {

using audiotest::AudioTest;
using datakit::Bytes;
using datakit::EngineTableSpec;

// One coast layer (patch 6) and one load layer (patch 0), both flat at 100.
EngineTableSpec OneLayer(int patch) {
    // Fills slot 0 alone, so a table built from this has one layer to play. Which kind of layer it
    // becomes depends on whether the table is written as the coast or the load file.
    EngineTableSpec t;
    t.patch[0] = patch;
    t.curve[0] = datakit::FlatCurve(100);
    return t;
}

// Gives each test a one-player race with a complete set of sound files, but leaves AudioEng_Init
// to the test, since several tests change the files or the player count first.
class AudioEngTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        gameRules()->SetData(kNumPlayers, 1);
        WriteEngine(datakit::EngineTypeSpec{});
        WriteSound("volumes.ini", Text(datakit::IniText(datakit::VolumesIni(100))));
        WriteTables(datakit::EngineTableBuild(OneLayer(6)), datakit::EngineTableBuild(OneLayer(0)));
    }
    static Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }
    // The car table is loaded last because it has to pick up the car.ini written here. A test that
    // replaces car.ini itself must call Audio_LoadCarTable again.
    void WriteEngine(const datakit::EngineTypeSpec& engine) {
        WriteSound("car.ini", Text(datakit::IniText(datakit::CarIni({engine}))));
        WriteSound(engine.vivname + ".viv", datakit::EngineArchive(engine.engcode, engine.exhcode));
        Audio_LoadCarTable();
    }
    void WriteTables(const Bytes& coast, const Bytes& load, bool rpm = true) {
        const Bytes rpmTable = datakit::EngineTableBuild(datakit::DemoRpmTable());
        WriteSound("cartable.viv", datakit::CarTableViv(&coast, &load, rpm ? &rpmTable : nullptr));
    }
    // Sets player 0 up and feeds it: full volume and load, the camera outside the car.
    void Feed(int volume = 127, int azimuth = 0x1000, int player = 0) {
        // A load of 124 is stored as 127, the full load, and a pitch scale of 65536 as 4096, which
        // leaves the pitch unchanged. With no director the player gets the mix for outside the
        // car.
        AudioEng_SetPlayerParams(volume, 100, 124, 0, 65536, azimuth, 0, nullptr, player);
    }
    // Dereferences the player's pointer, which is null before a successful AudioEng_Init and after
    // AudioEng_Shutdown. That is why the tests assert the result of Init before they use it.
    static AudioEngPlayer& P(int player = 0) { return *AudioEng_g[player]; }
    // A table holds eight layers: the coast table fills voices 0 to 7 and the load table starts at
    // 8.
    static constexpr int kLoadLayer = 8;
};

TEST(AudioEngPitch, CentsBecomePitchesThroughTheFractionTable) {
    // Whole octaves are exact shifts: 4200 cents is three octaves and 600 cents, so 5792 x 8 =
    // 46336. The fraction table is coarse, so -1 cent gives 4088 where the exact value is about
    // 4093.6.
    const int cases[][2] = {{0, 4096},    {1200, 8192}, {2400, 16384}, {-1200, 2048},
                            {600, 5792},  {-600, 2904}, {-1, 4088},    {3600 + 600, 46336}};
    for (const auto& c : cases) EXPECT_EQ(AudioEng_CentsToPitch(c[0]), c[1]) << c[0];
    // Steps of 37 share no factor with 1200, so the sweep meets many different fractions of an
    // octave. The tolerance of 1/120 of the value is about 14 cents.
    for (int cents = -2400; cents <= 2400; cents += 37)
        EXPECT_NEAR(AudioEng_CentsToPitch(cents), 4096.0 * std::exp2(cents / 1200.0), 4096.0 * std::exp2(cents / 1200.0) / 120.0)
            << cents;
}

TEST_F(AudioEngTest, SetUpLoadsTheEngineBanksAndTablesAndTakesTheVolume) {
    // Log() hands over the text gathered so far and empties it, so this call drops what the
    // fixture's own loading wrote.
    Log();
    ASSERT_EQ(AudioEng_Init(0, 0), 1);
    EXPECT_EQ(AudioEng_Init(0, 0), 0);  // already set up
    const std::string log = Log();
    size_t at = 0;
    for (const char* name : {"delelo", "delemd", "delehi", "deceid", "decemd", "decehi", "dxlxlo", "dxlxmd", "dxlxhi",
                             "dxcxmd", "dxcxhi", "dxcxid"}) {
        // Each search starts at the previous match, which checks the loading order as well as the
        // names. After one miss the position is npos and the later names fail too.
        at = log.find(std::string("Loading engine patch: ") + name + ".bnk\n", at);
        EXPECT_NE(at, std::string::npos) << name;
    }
    for (int patch = 0; patch < 12; ++patch) EXPECT_NE(AudioEng_patches[0][patch].bank, -1) << patch;
    EXPECT_EQ(AudioEng_patches[0][12].bank, -1);
    EXPECT_EQ(AudioEng_patches[0][3].kind, 1);
    // The count is 9 although only two layers are used, because it reaches up to the highest used
    // layer, number 8.
    EXPECT_EQ(P().layerCount, kLoadLayer + 1);
    EXPECT_EQ(P().bendRange, 1200);
    EXPECT_EQ(P().outCarMix, 70);
    EXPECT_EQ(gAudioVolumes[kVolumePlayer], 100);
    EXPECT_EQ(gAudioSavedVolumes[kVolumePlayer2], 100);
    EXPECT_EQ(gMixChannels[kChannelPlayer].saved, 100.0f);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AudioEngTest, InputsAreStoredScaled) {
    ASSERT_EQ(AudioEng_Init(0, 0), 1);
    // The stored loads fit load + (load >> 5), held to 0..127: 60 gives 60 + 1 = 61 and 124 gives
    // 124 + 3 = 127. A load below 4 becomes 0.
    struct Load {
        int given, stored;
    } loads[] = {{3, 0}, {4, 4}, {60, 61}, {124, 127}, {200, 127}, {-9, 0}};
    for (const Load& l : loads) {
        AudioEng_SetPlayerParams(500, 100, l.given, 0, 65536, 0, 0, nullptr, 0);
        EXPECT_EQ(P().load, l.stored) << l.given;
    }
    EXPECT_EQ(P().volume, 127);
    EXPECT_EQ(P().pitchScale, 4096);
    EXPECT_EQ(P().spread, 16383);

    SSCameraDirector director;
    director.PushCamera(kCamBumper);
    AudioEng_SetPlayerParams(100, 100, 0, 0, 65536, 0, 0, &director, 0);
    EXPECT_EQ(P().mix, 30);  // in the car
    director.PushCamera(kCamHigh);
    AudioEng_SetPlayerParams(100, 100, 0, 0, 65536, 0, 0, &director, 0);
    EXPECT_EQ(P().mix, 70);

    gameRules()->SetReplay(true);
    // In a replay the mix follows the replay value instead of the camera. The row with distance 0
    // stores azimuth 0 in place of the 0x2000 passed in, and its mix stays at 44 in spite of the
    // value 9999.
    struct Replay {
        int distance, value, mix, azimuth;
    } replays[] = {{5, 2048, 46, 0x2000}, {5, -4096, 42, 0x2000}, {0, 9999, 44, 0}, {5, -200000, 127, 0x2000}};
    for (const Replay& r : replays) {
        AudioEng_SetPlayerParams(100, 100, 0, r.distance, 65536, 0x2000, r.value, nullptr, 0);
        EXPECT_EQ(P().mix, r.mix) << r.value;
        EXPECT_EQ(P().azimuth, r.azimuth) << r.value;
    }
    // The game rules are shared, so the replay flag must not stay set after this test.
    gameRules()->SetReplay(false);
}

TEST_F(AudioEngTest, OnePlayerHearsEachLayerAsAPairStartedLeftFirst) {
    ASSERT_EQ(AudioEng_Init(0, 0), 1);
    Feed();
    const EngineVoice& left = P().primary[kLoadLayer];
    const EngineVoice& right = P().secondary[kLoadLayer];
    // curve 100 x volume 127 >> 7 = 99; x crossfade[127] >> 7 = 98; x 5/4 = 122; x crossfade[127 - 70] >> 7.
    const int expected = 122 * 88 >> 7;

    // The first pass only starts the left voice, at level 0; its level follows in the second pass.
    // The right voice starts in the third and gets its level in the fourth.
    AudioEng_UpdateAll();
    ASSERT_NE(left.voice, -1);
    EXPECT_EQ(Level(left.voice), 0);
    // The subtraction goes below zero and wraps in 16 bits: 4096 - 16383 becomes 0xD001.
    EXPECT_EQ(Voice(left.voice)->azimuth, uint16_t(0x1000 - 16383));
    EXPECT_EQ(right.voice, -1);
    EXPECT_EQ(P().primary[0].voice, -1);  // the coast layer: no volume at full load

    AudioEng_UpdateAll();
    // 122 x 88 = 10736, and >> 7 gives 83.
    EXPECT_EQ(Level(left.voice), expected);
    EXPECT_EQ(right.voice, -1);

    AudioEng_UpdateAll();
    ASSERT_NE(right.voice, -1);
    EXPECT_EQ(Voice(right.voice)->azimuth, uint16_t(0x1000 + 16383));
    AudioEng_UpdateAll();
    EXPECT_EQ(Level(right.voice), expected);

    // An exact 0 stops both; a rise starts the pair again.
    const int32_t was = left.voice;
    // The voice number was copied first because left refers to the player's own record, which the
    // update sets back to -1. Silence alone stops nothing until that update runs.
    AudioEng_Silence(0);
    AudioEng_UpdateAll();
    EXPECT_EQ(left.voice, -1);
    EXPECT_EQ(right.voice, -1);
    EXPECT_EQ(Voice(was), nullptr);
    Feed();
    AudioEng_UpdateAll();
    EXPECT_NE(left.voice, -1);
}

TEST_F(AudioEngTest, TheServiceRoutinePlaysTheEngineIntoTheOutput) {
    ASSERT_EQ(AudioEng_Init(0, 0), 1);
    Feed();
    // A fifth of a second of output: its ticks run the engine update.
    std::vector<int16_t> out(size_t(SNDMIX_state.rate / 5) * SNDMIX_state.channels + 64);
    int16_t* at = out.data();
    SNDSYS_lock();
    SNDI_render(&at, int32_t(SNDMIX_state.rate / 5));
    SNDSYS_unlock();
    // The right voice starts on the third update at the earliest, so this also shows that the
    // rendering ran the update several times.
    EXPECT_NE(P().secondary[kLoadLayer].voice, -1);
    int loudest = 0;
    for (int16_t sample : out) loudest = std::max(loudest, std::abs(int(sample)));
    EXPECT_GT(loudest, 1000);
}

TEST_F(AudioEngTest, MonoOutputPlaysOnlyTheLeftVoice) {
    gameRules()->GetDetailSettings()->mAudioMode = 2;
    ASSERT_EQ(AudioEng_Init(0, 0), 1);
    Feed();
    // Five passes are more than the three after which a stereo right voice would have started, so
    // its absence means it is not coming.
    for (int pass = 0; pass < 5; ++pass) AudioEng_UpdateAll();
    EXPECT_NE(P().primary[kLoadLayer].voice, -1);
    EXPECT_GT(Level(P().primary[kLoadLayer].voice), 0);
    EXPECT_EQ(P().secondary[kLoadLayer].voice, -1);
}

TEST_F(AudioEngTest, TwoPlayersHearOneVoicePerLayerAtTheirAzimuth) {
    // The player count must be set before the players are. With two of them a layer has one voice
    // at the azimuth passed in, without the spread to either side.
    gameRules()->SetData(kNumPlayers, 2);
    ASSERT_EQ(AudioEng_Init(0, 0), 1);
    ASSERT_EQ(AudioEng_Init(0, 1), 1);
    Feed(127, 0xC000, 0);
    Feed(127, 0x3FFF, 1);
    AudioEng_UpdateAll();
    for (int player : {0, 1}) {
        const EngineVoice& v = P(player).primary[kLoadLayer];
        ASSERT_NE(v.voice, -1) << player;
        EXPECT_EQ(Voice(v.voice)->azimuth, player ? 0x3FFF : 0xC000);
        EXPECT_EQ(P(player).secondary[kLoadLayer].voice, -1);
    }
    AudioEng_UpdateAll();
    EXPECT_EQ(Level(P(1).primary[kLoadLayer].voice), 122 * 88 >> 7);
}

TEST_F(AudioEngTest, TheHumanCarFeedsItsEngineEveryUpdate) {
    ASSERT_EQ(AudioEng_Init(0, 0), 1);
    AudioClc_LevelInit();  // one listener view
    Newton body{};
    Car_tObj car;
    car.m_body = &body;
    car.GetSpecs().getEngine().SetMinRPM(1000);
    car.GetSpecs().getEngine().SetRedLine(7000);
    // The flywheel speed is in radians per second, hence the conversion from 4000 rpm, which is
    // half way between the minimum and the red line.
    car.m_params.engine.flywheelAngVel = 4000.0f * 2.0f * 3.14159265f / 60.0f;
    car.GetControl().SetGasInput(255, 255);
    Car_SetHumanCarObj(0, &car);
    AudioClc_Update();
    EXPECT_EQ(P().volume, AudioClc_ScaleVolume(100, 1, 127));
    // 18 x 408 = 7344, >> 7 gives 57, and + 32 gives 89. The top sound rpm of 127 gives 436, still
    // inside the curves' 0..440.
    EXPECT_EQ(P().rpmInput, ((18 * 408) >> 7) + 32);  // the smoothed sound rpm 18 of 63
    EXPECT_EQ(P().load, 64);                          // the throttle rises half way at once: 127 >> 1, + 1/32

    // A shift up ducks the player's engine for a moment.
    car.m_eventFlags = kCarEventUpshift;
    AudioClc_Update();
    // The update clears the event flag, so one shift ducks the engine once.
    EXPECT_EQ(car.m_eventFlags, 0u);
    EXPECT_EQ(gMixChannels[kChannelPlayer].target, 40.0f);
    EXPECT_EQ(gMixRestoreDelay, 5);
    gMixRestoreDelay = 0;
    // The car is a local object, so its pointer must be taken out of the global before the test
    // returns.
    Car_SetHumanCarObj(0, nullptr);
}

TEST_F(AudioEngTest, SoundRpmIsSmoothedAndNeedsTheRpmTable) {
    Car_tObj car;
    car.GetSpecs().getEngine().SetMinRPM(1000);
    car.GetSpecs().getEngine().SetRedLine(7000);
    car.m_params.engine.flywheelAngVel = 4000.0f * 2.0f * 3.14159265f / 60.0f;  // half way: 63
    EXPECT_EQ(AudioEng_CalcRPM(&car), 0);  // no rpm table yet
    // The smoothing runs even without the table: 30% of the way from 0 to 63 is 18.9. The value is
    // therefore set back to 0 before the next check.
    EXPECT_NEAR(car.m_soundRPM, 63 * 0.3f, 0.01f);
    ASSERT_EQ(AudioEng_Init(0, 0), 1);
    car.m_soundRPM = 0.0f;
    EXPECT_EQ(AudioEng_CalcRPM(&car), 18);
    // The second step adds 30% of what remains: 18.9 + 0.3 x 44.1 = 32.13, cut to 32.
    EXPECT_EQ(AudioEng_CalcRPM(&car), 32);
    // With the red line equal to the minimum, the range to divide by is zero; the result must be
    // 0.
    car.GetSpecs().getEngine().SetRedLine(1000);  // no range at all
    car.m_soundRPM = 0.0f;
    EXPECT_EQ(AudioEng_CalcRPM(&car), 0);
}

TEST_F(AudioEngTest, DamagedOrMissingTablesLeaveThePlayerSilent) {
    struct Case {
        const char* name;
        EngineTableSpec::Fault fault;
        bool loadMissing;
    } cases[] = {{"short", EngineTableSpec::SHORT, false},
                 {"curve past the end", EngineTableSpec::CURVE_PAST_END, false},
                 {"curve before the file", EngineTableSpec::CURVE_BEFORE, false},
                 {"missing", EngineTableSpec::NONE, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineTableSpec bad = OneLayer(0);
        bad.fault = c.fault;
        const Bytes coast = datakit::EngineTableBuild(OneLayer(6));
        const Bytes load = datakit::EngineTableBuild(bad);
        WriteSound("cartable.viv", datakit::CarTableViv(&coast, c.loadMissing ? nullptr : &load, nullptr));
        // Every case rewrites cartable.viv under the same name, so the flush has to come between
        // the writing and the set up.
        ReadyViv_Flush();
        boxes.clear();
        ASSERT_EQ(AudioEng_Init(0, 0), 1);
        // One bad table silences both: the coast table is good here, yet no layer is taken. Init
        // still returns 1.
        EXPECT_EQ(P().layerCount, 0);
        Feed();
        AudioEng_UpdateAll();
        EXPECT_EQ(P().primary[kLoadLayer].voice, -1);
        EXPECT_TRUE(BoxSays("Bad audio thing happened"));  // the rpm table is left out too
        // A missing table is not reported as damaged. The last case can check this only because
        // Log() was emptied by the cases before it.
        EXPECT_EQ(Log().find("Engine table engine.ltb is damaged: no engine sound") != std::string::npos,
                  !c.loadMissing);
        // Init returns 0 for a player already set up, so the next case needs this shutdown.
        AudioEng_Shutdown();
    }
}

TEST_F(AudioEngTest, FaultsInTheSetUpAreReportedAndSkipped) {
    // An archive without the idle exhaust bank and with a bank cut to its first 8 bytes, an engine
    // type past the table, a layer patch of 30.
    datakit::EngineTypeSpec engine;
    // The files are written directly here because WriteEngine would build a complete archive.
    engine.vivname = "thin";
    WriteSound("car.ini", Text(datakit::IniText(datakit::CarIni({engine}))));
    const Bytes tone = datakit::EngineToneBank(60.0);
    std::vector<datakit::BigEntry> entries = {{"delelo.bnk", tone}, {"delemd.bnk", Bytes(tone.begin(), tone.begin() + 8)}};
    Bytes archive;
    std::string error;
    ASSERT_TRUE(datakit::BigBuild(entries, datakit::BigOptions{}, &archive, &error));
    WriteSound("thin.viv", archive);
    Audio_LoadCarTable();
    EngineTableSpec load = OneLayer(0);
    // Patch 30 lies past the 24 slots. The layer using it must raise the message box and stay
    // without a voice, while layer 8 beside it plays on.
    load.patch[1] = 30;
    load.curve[1] = datakit::FlatCurve(100);
    WriteTables(datakit::EngineTableBuild(OneLayer(6)), datakit::EngineTableBuild(load));
    Log();
    ASSERT_EQ(AudioEng_Init(40, 0), 1);
    const std::string log = Log();
    EXPECT_NE(log.find("Engine type 40 is not in the car sound table: engine type 0 plays"), std::string::npos);
    EXPECT_NE(log.find("ENGINE PATCH FILE DOES NOT EXIST THIS IS BADDD!!!! dxcxid.bnk\n"), std::string::npos);
    EXPECT_NE(AudioEng_patches[0][0].bank, -1);
    // The cut bank is found in the archive but rejected when loaded, so its slot stays empty like
    // those of the banks that are not there.
    EXPECT_EQ(AudioEng_patches[0][1].bank, -1);
    EXPECT_NE(log.find("SND error code: -8"), std::string::npos);
    EXPECT_EQ(AudioEng_patches[0][9].bank, -1);
    Feed();
    AudioEng_UpdateAll();
    EXPECT_NE(P().primary[kLoadLayer].voice, -1);
    EXPECT_EQ(P().primary[kLoadLayer + 1].voice, -1);
    EXPECT_TRUE(BoxSays("temppatchnum < MAXENGPATCHES"));
    boxes.clear();
    // Only players 0 and 1 exist, so index 2 must be caught before it reaches the two-entry player
    // array.
    AudioEng_Silence(2);
    EXPECT_TRUE(BoxSays("playerindex==1 || playerindex ==0"));
}

TEST_F(AudioEngTest, WithoutACarSoundTableThereIsNoEngineSound) {
    // The empty list writes a car.ini with no engine types. Init then fails with a log line and no
    // message box, and the player's pointer stays null.
    WriteSound("car.ini", Text(datakit::IniText(datakit::CarIni({}))));
    Audio_LoadCarTable();
    Log();
    EXPECT_EQ(AudioEng_Init(0, 0), 0);
    EXPECT_EQ(AudioEng_g[0], nullptr);
    EXPECT_NE(Log().find("No car sound table: no engine sound"), std::string::npos);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AudioEngTest, ShutdownStopsTheVoicesAndFreesThePlayer) {
    ASSERT_EQ(AudioEng_Init(0, 0), 1);
    Feed();
    AudioEng_UpdateAll();
    // The number is copied because P() cannot be used once the shutdown has cleared the player's
    // pointer.
    const int32_t voice = P().primary[kLoadLayer].voice;
    ASSERT_NE(Voice(voice), nullptr);
    AudioEng_Shutdown();
    EXPECT_EQ(Voice(voice), nullptr);
    EXPECT_EQ(AudioEng_g[0], nullptr);
    for (const EnginePatchSlot& slot : AudioEng_patches[0]) EXPECT_EQ(slot.memory, nullptr);
    AudioEng_UpdateAll();  // nothing left to update
    EXPECT_EQ(AudioEng_Init(0, 0), 1);  // and a new race sets it up again
}

}  // namespace audioeng_test
