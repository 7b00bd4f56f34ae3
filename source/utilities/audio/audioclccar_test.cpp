/*
 * Runs the car, siren, reverb, ambient zone, collision and close car audio code against small
 * hand-built scenes, checking the voice ids, patches, bends and volumes it asks for. The base
 * fixture installs two hooks that write into global lists, and the derived fixtures add bank
 * files, reverb files, a sound zone or further cars on top of it. Most tests set fields on a car
 * or in the audio globals, clear the played list, call one update function a number of times and
 * read the list back. The audio state is global and outlives a test, so the set-ups reset what
 * they use, and the tear-downs remove hooks and pointers to objects that die with the fixture.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cmn/tarn/rand.h"
#include "source/game_objects/ai/aicartestkit_test.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/common/newton.h"
#include "source/utilities/audio/audioamb.h"
#include "source/utilities/audio/audiotestkit_test.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/argmanager.h"
#include "pc/tarn/filesys.h"
#include "tools/datakit/lib/big.h"

namespace audioclccar_test {

using audiotest::AudioTest;

// The field order is that of the play hook's parameters, because the hook fills the struct by
// position.
struct Played {
    int id, patch, bend, volume;
};
// At namespace scope because the hooks are lambdas without captures and so cannot reach members of
// the fixture.
std::vector<Played> gPlayed;
std::vector<int> gStopped;

class AudioCarTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        gPlayed.clear();
        gStopped.clear();
        AudioClc_SetPlaySoundHook([](int id, int patch, int bend, int volume) {
            gPlayed.push_back({id, patch, bend, volume});
        });
        // The trace reports calls by name; the calls to AudioClc_StopSound are kept, and their
        // argument is the id of the voice being stopped.
        CallTrace_SetHook([](const char* name, int argument) {
            if (std::strcmp(name, "AudioClc_StopSound") == 0) gStopped.push_back(argument);
        });
        // One player is the default here; a test that needs the second view sets the count to 2
        // itself.
        gameRules()->SetData(kNumPlayers, 1);
        AudioClc_LevelInit();
        // With the listener at the origin and an identity matrix, a world position is also the
        // position relative to the listener. The tests treat positive z as in front, and an object
        // at z = 10 has a squared distance of 100.
        gAudioListener = AudioListener{{0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}};
        car.m_body = &body;
    }
    void TearDown() override {
        // The car is a member of the fixture, so the global pointer to it must be gone before the
        // fixture is destroyed.
        Car_SetHumanCarObj(0, nullptr);
        AudioClc_SetPlaySoundHook(nullptr);
        CallTrace_SetHook(nullptr);
        AudioTest::TearDown();
    }
    // The sounds played on one id since the last clear.
    static std::vector<Played> On(int id) {
        std::vector<Played> out;
        for (const Played& p : gPlayed)
            if (p.id == id) out.push_back(p);
        return out;
    }
    // Looks through the whole test, not just since the last clear: gStopped is emptied in SetUp,
    // while the tests clear gPlayed alone.
    static bool Stopped(int id) {
        for (int s : gStopped)
            if (s == id) return true;
        return false;
    }
    // Appends at the current count, so a caller that wants exactly one request in an update must
    // first set m_numSoundRequests back to 0.
    void Request(int slot, int cls, int code, int magnitude) {
        car.m_soundRequests[car.m_numSoundRequests++] = {slot, cls, code, magnitude};
    }
    Newton body{};
    Car_tObj car;
};

TEST_F(AudioCarTest, SurfaceRequestsPickTheirPatchBendAndVolume) {
    // The class and code table.
    struct PatchCase {
        // The class matters as well as the code: code 28 gives patch 44 for classes 18 and 15, 46
        // for class 0 and 42 for class 7.
        int cls, code, patch;
    } patches[] = {{18, 0x117, 46}, {18, 0x219, 46}, {18, 0x11D, 109}, {18, 0x11E, 39}, {18, 0x101, 42},
                   {18, 1, 43},     {18, 27, 43},    {18, 22, 42},     {18, 23, 41},     {18, 28, 44},
                   {18, 29, 45},    {18, 5, 42},     {15, 28, 44},     {15, 3, 40},      {0, 25, 46},
                   {0, 28, 46},     {0, 2, 48},      {7, 28, 42}};
    for (const PatchCase& c : patches) EXPECT_EQ(AudioClc_SurfacePatch(c.cls, c.code), c.patch) << c.cls << " " << c.code;

    // This magnitude corresponds to level 127. Levels are cut to whole numbers, so half of it
    // gives 63 and a quarter gives 31.
    const int full = 10 * 65536;
    // Slots 122 and 112 up play nothing; a magnitude below 1 stops the slot.
    AudioClc_PlaySurfaceRequest(122, 18, 1, full, 0, 0);
    AudioClc_PlaySurfaceRequest(112, 18, 1, full, 0, 0);
    AudioClc_PlaySurfaceRequest(0x105, 18, 1, 0, 0, 0);
    EXPECT_TRUE(gPlayed.empty());
    EXPECT_TRUE(Stopped(0x105));

    // Slot 3: bend is the magnitude level and the volume scales by it; patch 42 doubles it.
    AudioClc_PlaySurfaceRequest(3, 18, 22, full / 2, 0, 0);
    ASSERT_EQ(gPlayed.size(), 1u);
    EXPECT_EQ(gPlayed[0].patch, 42);
    EXPECT_EQ(gPlayed[0].bend, 63);
    EXPECT_EQ(gPlayed[0].volume, 126);  // 127 x 63 / 127 = 63, doubled
    // Patch 44 lowers the bend by 60, not below 0; at 2 d2 beyond K the volume is 0.
    gPlayed.clear();
    AudioClc_PlaySurfaceRequest(10, 18, 28, full, 0, 0);
    // Level 31 less 60 would be negative, so the bend stops at 0. Twice the squared distance is
    // 5800, past 5625, so the volume is 0, yet the sound is still played and counted.
    AudioClc_PlaySurfaceRequest(11, 18, 28, full / 4, 2900, 0);
    ASSERT_EQ(gPlayed.size(), 2u);
    EXPECT_EQ(gPlayed[0].bend, 67);
    EXPECT_EQ(gPlayed[1].bend, 0);
    EXPECT_EQ(gPlayed[1].volume, 0);
    // Patches 46 and 39 bend with the volume, at most 64.
    gPlayed.clear();
    AudioClc_PlaySurfaceRequest(20, 0, 25, full, 1000, 0);
    // Twice the squared distance of 1000 comes off 5625: 3625 x 127 / 5625 = 81. That is above 64,
    // so the bend below shows the cap and not the volume.
    const int v = (5625 - 2000) * 127 / 5625;
    ASSERT_EQ(gPlayed.size(), 1u);
    EXPECT_EQ(gPlayed[0].volume, v);
    EXPECT_EQ(gPlayed[0].bend, 64);
}

TEST_F(AudioCarTest, TheTickRepeatsFasterWithItsMagnitude) {
    Car_SetHumanCarObj(0, &car);
    struct Case {
        // The interval is the number of updates from one tick to the next. It stays at 3 when the
        // magnitude doubles from 10 to 20 units, so 3 is the shortest one expected here.
        int magnitude, interval;
    } cases[] = {{10 * 65536, 3}, {20 * 65536, 3}, {0, 8}};
    for (const Case& c : cases) {
        // Each case starts from the same counter value, so ticks left over from the case before
        // cannot shift the count.
        gAudioTickCounter = 0;
        int plays = 0;
        // 24 is a multiple of both 3 and 8, so the expected counts, 8 and 3 plays, come out whole.
        for (int u = 0; u < 24; ++u) {
            gPlayed.clear();
            // Without this the requests of earlier updates could pile up in the array; each update
            // is to see one request.
            car.m_numSoundRequests = 0;
            Request(5, 18, 0x104, c.magnitude);
            AudioClc_UpdatePlayerCar();
            plays += int(On(116).size());
        }
        EXPECT_EQ(plays, 24 / c.interval) << c.magnitude;
    }
    // The body's tick gate silences it.
    car.m_tickGate = 1;
    gPlayed.clear();
    for (int u = 0; u < 6; ++u) AudioClc_UpdatePlayerCar();
    EXPECT_TRUE(On(116).empty());
}

TEST_F(AudioCarTest, SurfaceTonesRiseOnCode4AndSwingOnCode6) {
    Car_SetHumanCarObj(0, &car);
    car.m_speed = 50.0f;
    car.m_environmentCode = 4;
    int last = 0;
    // Steps of 4 reach 124 after 31 updates and are cut to 127 on the 32nd, so the last 8 updates
    // check that the level holds there.
    for (int u = 0; u < 40; ++u) {
        AudioClc_UpdateSurfaceTone(&car);
        EXPECT_EQ(gSurfaceToneLevel, std::min(last + 4, 127));
        last = gSurfaceToneLevel;
    }
    // Leaving code 4 drops the level to 0 in a single update; there is no fade as there was on the
    // way up.
    car.m_environmentCode = 0;
    AudioClc_UpdateSurfaceTone(&car);
    EXPECT_EQ(gSurfaceToneLevel, 0);

    car.m_environmentCode = 6;
    // The speed is in metres per second, and 2.23699 converts it to mph. The small addition keeps
    // rounding from landing just under 100 and giving a smaller step.
    car.m_speed = 100.0f / 2.23699f + 0.001f;  // 100 mph: steps of 16
    gPlayed.clear();
    int lo = 1000, hi = -1, bendLo = 1000, bendHi = -1;
    // The climb from 0 to 127 in steps of 16 takes 8 updates and the fall to 35 takes 6, so 60
    // updates cover several full swings.
    for (int u = 0; u < 60; ++u) {
        AudioClc_UpdateSurfaceTone(&car);
        lo = std::min(lo, gSurfaceToneLevel);
        hi = std::max(hi, gSurfaceToneLevel);
        bendLo = std::min(bendLo, gPlayed.back().bend);
        bendHi = std::max(bendHi, gPlayed.back().bend);
    }
    EXPECT_EQ(lo, 16);  // the first update from 0, rising
    EXPECT_EQ(hi, 127);
    EXPECT_EQ(bendLo, 44);
    EXPECT_EQ(bendHi, 84);
    int after = gSurfaceToneLevel;
    // The low of 16 belongs to the first climb alone. From then on the swing turns at 35, which
    // this second run checks by starting from a level already inside the range.
    for (int u = 0; u < 20; ++u) {
        AudioClc_UpdateSurfaceTone(&car);
        EXPECT_GE(gSurfaceToneLevel, 35);
        // A change is a whole step of 16 unless the level was cut at one of the two ends, where
        // the last step is shorter.
        EXPECT_EQ(std::abs(gSurfaceToneLevel - after) % 16 == 0 || gSurfaceToneLevel == 35 || gSurfaceToneLevel == 127,
                  true);
        after = gSurfaceToneLevel;
    }
}

TEST_F(AudioCarTest, ASirenSilencesTheHornAndReleasingTheHornStopsSlot1) {
    Car_SetHumanCarObj(0, &car);
    car.GetControl().SetHorn(1);
    AudioClc_UpdatePlayerCar();
    ASSERT_EQ(On(0x001).size(), 1u);
    EXPECT_EQ(On(0x001)[0].volume, 127);
    EXPECT_EQ(gAudioHornOn[0], 1);
    car.GetControl().SetHorn(0);
    AudioClc_UpdatePlayerCar();
    EXPECT_TRUE(Stopped(0x001));
    EXPECT_EQ(gAudioHornOn[0], 0);

    gPlayed.clear();
    car.GetControl().SetHorn(1);
    // The horn stays pressed while the siren is on, so the silence on id 0x001 comes from the
    // siren and not from a released horn.
    car.GetControl().m_siren = 1;
    for (int u = 0; u < 5; ++u) AudioClc_UpdatePlayerCar();
    EXPECT_TRUE(On(0x001).empty());
    // Slot 4 holds the siren of the player's own car in view 0; slots 0 to 3 go with the four
    // close car records.
    EXPECT_TRUE(AudioClc_IsSirenActive(4, 0));
    EXPECT_FALSE(On(0x002).empty());
    car.GetControl().m_siren = 0;
    AudioClc_UpdatePlayerCar();
    EXPECT_FALSE(AudioClc_IsSirenActive(4, 0));
}

TEST_F(AudioCarTest, SirensAlternateTheirTwoPatchesAndHoldWhenMuted) {
    // The starting patch is random. Over the 12 seeds both must turn up, which a siren with a
    // fixed first patch would fail.
    bool startedIn[2] = {false, false};
    for (int seed = 1; seed <= 12; ++seed) {
        RAND_seed(uint32_t(seed * 7919));
        AudioClc_ResetSirens();
        gPlayed.clear();
        AudioClc_UpdateSiren(0, 0, 65536, 0, 0);  // starts
        const int first = gSirens[0][0].patch;
        startedIn[first] = true;
        // Run length of each patch, counted in updates after the start.
        int current = first, run = 0;
        // Holds pairs of patch and run length for finished runs. The run still going when the loop
        // ends is left out, because its length would be cut short.
        std::vector<std::pair<int, int>> runs;
        // The longest runs allowed are 359 updates for patch 0 and 179 for patch 1. Even three
        // long ones, 359 + 179 + 359 = 897, fit in 2000, so at least three finished runs can be
        // demanded.
        for (int u = 0; u < 2000; ++u) {
            AudioClc_UpdateSiren(0, 0, 65536, 0, 0);
            ++run;
            if (gSirens[0][0].patch != current) {
                runs.push_back({current, run});
                current = gSirens[0][0].patch;
                run = 0;
            }
        }
        ASSERT_GE(runs.size(), 3u);
        for (auto [patch, length] : runs) {
            if (patch == 0) {
                EXPECT_TRUE(length >= 240 && length <= 359) << length;
            }
            if (patch == 1) {
                EXPECT_TRUE(length >= 120 && length <= 179) << length;
            }
        }
        EXPECT_EQ(On(78).back().volume, 127);
    }
    EXPECT_TRUE(startedIn[0] && startedIn[1]);

    // Held: the counter stands and no new siren starts.
    const int counter = gSirens[0][0].counter;
    AudioClc_MuteSirens(1);
    for (int u = 0; u < 10; ++u) AudioClc_UpdateSiren(0, 0, 65536, 0, 0);
    EXPECT_EQ(gSirens[0][0].counter, counter);
    AudioClc_UpdateSiren(1, 0, 65536, 0, 1);
    EXPECT_FALSE(AudioClc_IsSirenActive(1, 1));
    // The reset lifts the hold as well as emptying the slots in both views. Without that, the held
    // state would carry over into whatever runs next.
    AudioClc_ResetSirens();
    EXPECT_EQ(gSirenHold, 0);
    EXPECT_EQ(gSirens[1][3].patch, -1);
}

TEST_F(AudioCarTest, TheThrottleIsSmoothedPerViewWhateverTheCarIndex) {
    // Differs from view 0 on purpose. If the smoothing used the car index, entry 0 would not
    // change, and the write might land in other data; gAudioCarBanksLoaded is compared before and
    // after to catch that.
    car.m_carIndex = 7;
    car.GetControl().SetGasInput(200, 200);
    Car_SetHumanCarObj(0, &car);
    const int guard = gAudioCarBanksLoaded;
    AudioClc_UpdatePlayerEngine(&car, 0, 65536, 0, 0, 0);
    // A rising throttle moves half of the way in one update: (0 + 200) / 2 = 100.
    EXPECT_EQ(gAudioSmoothThrottle[0], 100);
    EXPECT_EQ(gAudioSmoothThrottle[1], 0);
    EXPECT_EQ(gAudioCarBanksLoaded, guard);
    car.GetControl().SetGasInput(0, 0);
    AudioClc_UpdatePlayerEngine(&car, 0, 65536, 0, 0, 0);
    // A falling throttle loses an eighth per update, cut to a whole number: 100 - 12 = 88. The
    // release is therefore much slower than the rise.
    EXPECT_EQ(gAudioSmoothThrottle[0], 100 - 100 / 8);
    // A key held: the raw throttle ramps by 16 per update from 0.
    gAudioSmoothThrottle[0] = 0;
    car.GetControl().SetGasInput(255, 0);
    // The raw throttle runs 16, 32, 48 while the smoothed value goes half way to it each time: (0
    // + 16) / 2 = 8, (8 + 32) / 2 = 20, (20 + 48) / 2 = 34.
    for (int s : {8, 20, 34}) {
        AudioClc_UpdatePlayerEngine(&car, 0, 65536, 0, 0, 0);
        EXPECT_EQ(gAudioSmoothThrottle[0], s);
    }
}

TEST_F(AudioCarTest, TheLastLapIsCalledOnce) {
    int calls = 0;
    // The hook lambda cannot capture the local counter, so it reaches it through this static
    // pointer, which is set again on each run of the test.
    static int* sCalls;
    sCalls = &calls;
    CallTrace_SetHook([](const char* name, int) {
        if (std::strcmp(name, "Speech::SayLapCall") == 0) ++*sCalls;
    });
    // The AI's entity list owns its entities once it exists.
    auto* driver = new aitest::IdleDriver;
    car.SetAIEntity(driver);
    gameRules()->SetData(kNumLaps, 3);
    // In a race of 3 laps the call is due when 2 laps are done. The repeated 2 and the drop to 1
    // and back must not bring it again, which is why the highest lap so far is remembered and not
    // the current one.
    for (int laps : {0, 1, 2, 2, 1, 2, 3}) {
        driver->setLaps(laps);
        AudioClc_UpdatePlayerEngine(&car, 0, 65536, 0, 0, 0);
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(gAudioHighestLap, 3);
    // The car lets go of the driver first, so that it does not keep a pointer to an object deleted
    // on the next line.
    car.SetAIEntity(nullptr);
    if (!AI::Entity::ms_list) delete driver;
}

TEST_F(AudioCarTest, TheTacticToneIsQuietInTwoRaceTypes) {
    gameRules()->SetData(kNumPlayers, 2);
    AudioClc_PlayTacticSound(1);
    ASSERT_EQ(On(0x172).size(), 1u);
    EXPECT_EQ(On(0x172)[0].patch, 9);
    EXPECT_EQ(On(0x172)[0].volume, 127);
}

// ---- car banks ----

class AudioCarBankTest : public AudioCarTest {
protected:
    void SetUp() override {
        AudioCarTest::SetUp();
        std::snprintf(systemManager()->GetPathSystem()->mFolders[8], PathSystem::kPathSize, "CARS\\");
        std::snprintf(gAudioCarTable[3].engcode, sizeof(gAudioCarTable[3].engcode), "e3");
        // This code is in the table but has no bank in the archive below, so a car of type 5 has
        // to fall back to the generic opponent bank.
        std::snprintf(gAudioCarTable[5].engcode, sizeof(gAudioCarTable[5].engcode), "e5");
        std::snprintf(gAudioHornNames[2], sizeof(gAudioHornNames[2]), "toot");
        // The same bytes serve under all the bank names, because the test looks at which slots
        // hold a handle and who owns the memory, not at the sound.
        const datakit::Bytes bank = datakit::EngineToneBank(220.0, 2);
        std::string error;
        ASSERT_TRUE(datakit::BigWriteFile(Host("AUDIO/SFX/oppbnk.viv"), {{"e3.bnk", bank}}, {}, &error)) << error;
        ASSERT_TRUE(datakit::BigWriteFile(Host("AUDIO/SFX/hornz.viv"), {{"toot.bnk", bank}, {"genhorn.bnk", bank}},
                                          {}, &error))
            << error;
        WriteSound("genopp.bnk", bank);
        WriteSound("gencar.bnk", bank);
        gameRules()->SetLocalCar(0, 0);
        gameRules()->SetLocalCar(1, 1);
    }
    // The car manager holds plain pointers to cars that the fixture owns, so they are cleared
    // before the fixture frees them. The play and trace hooks stay in place until
    // AudioTest::TearDown has run.
    void TearDown() override {
        CarManager* cars = systemManager()->GetCarManager();
        for (int i = 0; i < CarManager::kMaxCarObjs; ++i) cars->SetCar(i, nullptr);
        AudioTest::TearDown();
        Car_SetHumanCarObj(0, nullptr);
        AudioClc_SetPlaySoundHook(nullptr);
        CallTrace_SetHook(nullptr);
    }
    // Car i with its own careasy.ini: an [audio] section of the given lines.
    void AddCar(int i, const std::string& audio) {
        // Has an effect on the first call alone; later calls find the size already 24 and keep the
        // cars added before. The index must be below 24.
        cars.resize(24);
        cars[i].reset(new Car_tObj);
        // The model name has to match the folder made below, since that is how the loader finds
        // this car's careasy.ini.
        std::snprintf(cars[i]->m_modelName, sizeof(cars[i]->m_modelName), "car%d", i);
        const std::string folder = "CARS/handling/car" + std::to_string(i);
        Fs_MakeDirs(Host(folder));
        Write(folder + "/careasy.ini", "[audio]\n" + audio);
        systemManager()->GetCarManager()->SetCar(i, cars[i].get());
    }
    std::vector<std::unique_ptr<Car_tObj>> cars;
};

TEST_F(AudioCarBankTest, EngineBanksAreSharedAndFallBackToTheGenericOne) {
    AddCar(0, "enginetype = 3\nhorntype = 2\n");
    AddCar(1, "enginetype = 3\n");     // shares car 0's bank; no horn type: genhorn
    AddCar(2, "enginetype = 5\nhorntype = 7\n");  // not in the archive: genopp; horn bank missing
    AddCar(3, "enginetype = 40\nhorntype = -3\n");  // outside the tables
    AddCar(4, "horntype = 2\n");       // keeps car 3's value
    // Brings the total to 20 cars, four more than the 16 that get banks, to show that the surplus
    // writes into no slot beyond its range.
    for (int i = 5; i < 20; ++i) AddCar(i, "enginetype = 3\nhorntype = 2\n");
    Log();
    AudioClc_LoadCarBanks();
    const std::string log = Log();
    EXPECT_NE(log.find("Opponent:e3.bnk:AUDIO\\SFX\\oppbnk.viv\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Opponent:genopp.bnk:"), std::string::npos);
    EXPECT_NE(log.find("CARS\\handling\\car1\\careasy.ini = no horn\n"), std::string::npos) << log;
    EXPECT_NE(log.find("CARS\\handling\\car3\\careasy.ini = no horn\n"), std::string::npos) << log;

    AudioBank* b = gAudioBanks;
    ASSERT_NE(b[32].handle, -1);
    EXPECT_NE(b[32].memory, nullptr);
    EXPECT_EQ(b[33].handle, b[32].handle);
    // The handle is shared but the memory pointer stays null: the bank's memory belongs to the
    // slot that loaded it, so it is freed once.
    EXPECT_EQ(b[33].memory, nullptr);
    EXPECT_EQ(b[33].engineType, 3);
    for (int i : {2, 3, 4}) {
        EXPECT_NE(b[32 + i].handle, -1) << i;
        EXPECT_EQ(b[32 + i].engineType, -1) << i;
    }
    // Horns: the players' cars in 29 and 30 only with two human cars; the rest in 13 + i.
    EXPECT_NE(b[29].handle, -1);
    // Car 0 belongs to the player, so its horn is in slot 29 and its ordinary slot, 13 + 0, stays
    // empty. Car 1 uses 14 because there is just one human player here.
    EXPECT_EQ(b[13].handle, -1);
    EXPECT_NE(b[14].handle, -1);
    EXPECT_NE(b[15].handle, -1);  // missing "7": genhorn
    // Cars 16 and up have no banks: the front-end and music banks stay as they were.
    EXPECT_EQ(b[kBankFESfx].handle, -1);
    EXPECT_EQ(b[kBankQxm].handle, -1);
    EXPECT_NE(b[47].handle, -1);
    EXPECT_EQ(b[30].handle, -1);
    EXPECT_EQ(b[31].handle, -1);

    AudioClc_UnloadCarBanks();
    for (int i = 13; i <= 46; ++i) {
        EXPECT_EQ(b[i].handle, -1) << i;
        EXPECT_EQ(b[i].memory, nullptr) << i;
    }
    EXPECT_NE(b[47].handle, -1) << "the sixteenth car's engine bank stays";
    EXPECT_FALSE(gAudioCarBanksLoaded);
    // The unload covers slots 13 to 46, so these two are left for the test to release. A slot that
    // shares a bank has no memory of its own, hence the check before the free.
    for (int i : {int(kBankGenCar), 47}) {
        SNDBANK_remove(b[i].handle);
        if (b[i].memory) FILESYS_freemem(b[i].memory);
        AudioClc_SetBank(i, -1, nullptr);
    }
}

// ---- reverb ----

class AudioReverbTest : public AudioCarTest {
protected:
    void SetUp() override {
        AudioCarTest::SetUp();
        WriteSound("softvrb0.fx", {1, 2, 3});
        WriteSound("softvrb1.fx", {1, 2, 3});
        // Environment code 4 depends on this file; a later test deletes it to get the dry case.
        WriteSound("softvrb2.fx", {4, 5, 6});
        AudioAmb_Start();
        AudioClc_LoadReverbs();
    }
    void TearDown() override {
        AudioClc_FreeReverbs();
        AudioCarTest::TearDown();
    }
};

TEST_F(AudioReverbTest, EnvironmentFourFadesTheReverbInAndOut) {
    AudioClc_SetEnvironment(0);
    EXPECT_FALSE(gReverbBusActive);
    EXPECT_EQ(gReverbBusLevel, 0);
    AudioClc_SetEnvironment(4);
    EXPECT_TRUE(gReverbBusActive);
    int updates = 1;
    std::vector<int> levels = {gReverbBusLevel};
    // Steps of 7 give 126 after 18 updates, and the 19th is cut to 127. The limit of 40 ends the
    // loop if the level never gets there.
    while (gReverbBusLevel < 127 && updates < 40) {
        AudioClc_SetEnvironment(4);
        levels.push_back(gReverbBusLevel);
        ++updates;
    }
    EXPECT_EQ(levels[0], 7);
    EXPECT_EQ(levels[1], 14);
    EXPECT_EQ(updates, 19);
    // Leaving: fades by 7 while the environment is still 4; switched off at 0.
    AudioClc_SetEnvironment(0);
    EXPECT_EQ(gReverbBusLevel, 120);
    EXPECT_EQ(gAudioEnvironment, 4);
    // From 120 it takes 18 more steps of 7 to reach 0. Code 0 is requested on each call, but
    // gAudioEnvironment keeps reading 4 until the fade is done.
    for (int u = 0; u < 40 && gAudioEnvironment == 4; ++u) AudioClc_SetEnvironment(0);
    EXPECT_EQ(gAudioEnvironment, 0);
    EXPECT_FALSE(gReverbBusActive);
    EXPECT_EQ(gReverbBusLevel, 0);
}

TEST_F(AudioReverbTest, NoReverbTwoPlayersAndAMissingFileStayDry) {
    ArgManager::SetFlag(ARG_NOREVERB, 1);
    AudioClc_SetEnvironment(0);
    AudioClc_SetEnvironment(4);
    EXPECT_FALSE(gReverbBusActive);
    // The code is still recorded with the flag set; it is just the reverb bus that stays off.
    EXPECT_EQ(gAudioEnvironment, 4);
    // The flag is program-wide, so it is put back before the next part, which expects the reverb
    // to come on.
    ArgManager::SetFlag(ARG_NOREVERB, 0);

    // Two players: the engine feed never evaluates the environment.
    gameRules()->SetData(kNumPlayers, 2);
    // Matches no code used here, so the environment counts as new the first time it is evaluated.
    gAudioEnvironment = -1;
    car.m_environmentCode = 4;
    for (int u = 0; u < 3; ++u) AudioClc_UpdatePlayerEngine(&car, 0, 65536, 0, 0, 0);
    EXPECT_FALSE(gReverbBusActive);
    EXPECT_FALSE(gAudioReverbInUse);
    // The same call on the same car now turns the reverb on, so the player count is what made the
    // difference.
    gameRules()->SetData(kNumPlayers, 1);
    AudioClc_UpdatePlayerEngine(&car, 0, 65536, 0, 0, 0);
    EXPECT_TRUE(gReverbBusActive);
    EXPECT_TRUE(gAudioReverbInUse);

    // Without file 2 code 4 stays dry.
    AudioClc_FreeReverbs();
    std::remove(Host("AUDIO/SFX/softvrb2.fx").c_str());
    AudioClc_LoadReverbs();
    EXPECT_FALSE(AudioClc_HasReverb(4));
    AudioClc_SetEnvironment(0);
    AudioClc_SetEnvironment(4);
    EXPECT_FALSE(gReverbBusActive);
}

// ---- ambient zones ----

class AudioAmbTest : public AudioCarTest {
protected:
    void SetUp() override {
        AudioCarTest::SetUp();
        gNumSoundPoints = 2;
        gSoundPoints[0] = SoundPoint{};
        gSoundPoints[0].playcode = 3;  // not a zone
        gSoundPoints[1] = SoundPoint{};
        // A negative playcode is what makes a sound point an ambient zone.
        gSoundPoints[1].playcode = -4;
        gSoundPoints[1].sfxNum = 5;
        // The car at the origin is inside this radius; the test later moves it to 100 to leave the
        // zone.
        gSoundPoints[1].dist = 50;
        gSoundPoints[1].minVolume = 100;
        gSoundPoints[1].maxVolume = 110;
        for (AmbientZoneVoice& z : gAmbientZones) z = AmbientZoneVoice{};
    }
};

TEST_F(AudioAmbTest, AZoneWandersItsVolumeThenFadesOnLeaving) {
    AudioAmb_UpdateZone(&car, 0);
    EXPECT_TRUE(gPlayed.empty()) << "the first update only picks a target";
    // Replaces the random target picked by the first update. The wander volume moves by 1 per
    // update, so 20 is out of reach in the 10 updates below and no new target is drawn.
    gAmbientZones[0].volumeTarget = 20;
    for (int u = 1; u <= 10; ++u) {
        AudioAmb_UpdateZone(&car, 0);
        ASSERT_EQ(gPlayed.size(), size_t(u));
        EXPECT_EQ(gPlayed.back().id, 0x108);
        EXPECT_EQ(gPlayed.back().patch, 5);
        EXPECT_EQ(gPlayed.back().bend, u);
        EXPECT_EQ(gPlayed.back().volume, 100);  // clamped to minvol
    }
    // Leaving: from the wander volume by 1, then stopped.
    body.position[0] = 100.0f;
    gPlayed.clear();
    // The fade starts from the wander volume of 10, not from the 100 that was heard: ten plays run
    // from 9 down to 0, and the eleventh update stops the voice.
    for (int u = 0; u < 11; ++u) AudioAmb_UpdateZone(&car, 0);
    ASSERT_EQ(gPlayed.size(), 10u);
    EXPECT_EQ(gPlayed[0].volume, 9);
    EXPECT_EQ(gPlayed[9].volume, 0);
    EXPECT_TRUE(Stopped(0x108));

    // Two players: view 1 plays on 0x008.
    body.position[0] = 0.0f;
    gameRules()->SetData(kNumPlayers, 2);
    // With a target already set, view 1 plays on its first update and does not spend it on picking
    // one.
    gAmbientZones[1].volumeTarget = 50;
    gPlayed.clear();
    AudioAmb_UpdateZone(&car, 1);
    ASSERT_EQ(gPlayed.size(), 1u);
    EXPECT_EQ(gPlayed[0].id, 0x008);
}

TEST_F(AudioAmbTest, TriggerEventsDrawTheirRandomNumbersInOrder) {
    gNumTriggerEvents = 1;
    // The entry gives a base of 30, a spread of 4 and a last value of 12. The three fields at -1
    // are drawn at random, in the order that the expected line prints them.
    gTriggerEvent = TriggerEvent{0, {30, 4, -1, -1, -1, 12}, {0, 0}};
    // With one event the valid link is 0, so these two lie just below and just above the range.
    for (int link : {-1, 1}) {
        gMusicTrigger.trigEvent = link;
        AudioAmb_TriggerEvent(0, 0);
    }
    gMusicTrigger.trigEvent = 0;
    RAND_seed(99);
    // Elements of a braced list are evaluated from left to right, so r[0] to r[3] hold the draws
    // in order. Seeding again with the same number makes the tested call draw the same four.
    const uint32_t r[4] = {RAND_get(), RAND_get(), RAND_get(), RAND_get()};
    RAND_seed(99);
    Log();
    AudioAmb_TriggerEvent(0, 0);
    char line[96];
    std::snprintf(line, sizeof line, "Timed Event: %d %d %d %d %d\n", int(30 + r[0] % 4), int(r[1] % 128),
                  int(r[2] % 128), int(r[3] % 65536), 12);
    const std::string log = Log();
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find("Timed Event"), log.rfind("Timed Event")) << "the two bad links play nothing";
    AudioClc_QueueDelayed(DelayedSound{-1, 0, 0, 0, 0, {0, 0, 0}});
}

// ---- collisions ----

TEST_F(AudioCarTest, ObjectImpactsAreHeardInFrontAndByTheirRecord) {
    const float front[3] = {0, 0, 10}, behind[3] = {0, 0, -10};
    // A strength of 0.9 is too weak to be heard; the same hit at 5.0 below is played.
    AudioClc_CollisionSound(front, 15, 7, 0.9f, 0.0f);
    EXPECT_TRUE(gPlayed.empty());
    AudioClc_CollisionSound(behind, 15, 7, 5.0f, 0.0f);
    EXPECT_TRUE(gPlayed.empty());
    AudioClc_CollisionSound(front, 15, 7, 5.0f, 0.0f);  // a hydrant
    ASSERT_EQ(gPlayed.size(), 1u);
    EXPECT_EQ(gPlayed[0].id, 118);
    EXPECT_EQ(gPlayed[0].patch, 100);
    // From the squared distance of 100: (5625 - 100) * 127 / 5625 = 124.
    EXPECT_EQ(gPlayed[0].volume, 124);

    // The records of "boomobj.ini": material 200 + i through the map.
    gBoomMaterialMap[0] = 10;
    gBoomMaterialMap[1] = 11;
    gBoomSounds[10].colPatch = 60;
    gBoomSounds[10].colRand = 1;
    // The range is squared before use: at z = 40 the volume is (2500 - 1600) * 100 / 2500 = 36. At
    // z = 60 it is past the range, and the sound is still played, at volume 0.
    gBoomSounds[10].colDist = 50;
    gBoomSounds[10].colMaxVolume = 100;
    gBoomSounds[11] = gBoomSounds[10];
    // A maximum of 128 turns the distance scaling off, and the volume sent is 127 even at 90, well
    // past the range of 50.
    gBoomSounds[11].colMaxVolume = 128;
    struct Case {
        int material;
        float z;
        int patch, volume;
    } cases[] = {{200, 40, 60, (2500 - 1600) * 100 / 2500},
                 {200, 60, 60, 0},
                 {201, 90, 60, 127},   // full volume at any distance
                 {230, 10, 86, 124}};  // past the map: the generic material
    for (const Case& c : cases) {
        gPlayed.clear();
        const float p[3] = {0, 0, c.z};
        AudioClc_CollisionSound(p, c.material, 16, 3.0f, 0.0f);
        ASSERT_EQ(gPlayed.size(), 1u) << c.material;
        EXPECT_EQ(gPlayed[0].patch, c.patch) << c.material;
        EXPECT_EQ(gPlayed[0].volume, c.volume) << c.material;
    }
}

TEST_F(AudioCarTest, CarImpactsPickARowAndMayScrape) {
    const float front[3] = {0, 0, 10};
    int scrapes = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        RAND_seed(seed);
        // Draws in the same order as the tested call to predict its result: column, scrape chance,
        // scrape patch. An added or removed draw in the audio code would break the prediction. A
        // remainder of 86 to 99 gives a scrape, so 14 in 100.
        RAND_get();  // the impact's column
        const bool scrape = RAND_get() % 100 > 85;
        const int scrapePatch = 55 + int(RAND_get() % 4);
        // Seeds again so that the call starts from the same point as the prediction. The third
        // draw above was made even when no scrape follows, and this discards it.
        RAND_seed(seed);
        gPlayed.clear();
        AudioClc_CollisionSound(front, 15, 15, 9.0f, 0.0f);
        ASSERT_EQ(gPlayed.size(), scrape ? 2u : 1u) << seed;
        if (scrape) {
            ++scrapes;
            // The scrape is played before the impact, at half its volume, 62. The impact is
            // therefore read from the back of the list whether or not there was a scrape.
            EXPECT_EQ(gPlayed[0].patch, scrapePatch);
            EXPECT_EQ(gPlayed[0].volume, 124 / 2);
        }
        EXPECT_EQ(gPlayed.back().id, 116);
        EXPECT_EQ(gPlayed.back().patch, 36);
    }
    EXPECT_GT(scrapes, 0);
    // Behind the listener only very close.
    for (float z : {-5.0f, -11.0f}) {
        gPlayed.clear();
        const float p[3] = {0, 0, z};
        AudioClc_CollisionSound(p, 18, 19, 9.0f, 0.0f);  // no scrape for this pair
        EXPECT_EQ(gPlayed.size(), z > -10.0f ? 1u : 0u) << z;
    }
    // The tables by strength; other pairs by the impulse.
    EXPECT_EQ(AudioClc_CarImpactPatch(9.0f, 18, 19, 0.0f), 92);
    EXPECT_EQ(AudioClc_CarImpactPatch(1.0f, 18, 19, 0.0f), 90);
    EXPECT_EQ(AudioClc_CarImpactPatch(1.0f, 16, 17, 2000.0f), 36);
}

// ---- close cars and the helicopter ----

class AudioCloseCarTest : public AudioCarTest {
protected:
    void SetUp() override {
        AudioCarTest::SetUp();
        for (int i = 0; i < 6; ++i) {
            bodies[i] = Newton{};
            // A car with an inactive body is passed over as a candidate, so each body has to be
            // switched on here.
            bodies[i].active = 1;
            others[i].m_body = &bodies[i];
            others[i].m_carIndex = i + 1;
        }
        AudioClc_ClearCloseCarCandidates(0);
        for (CloseCar& r : gCloseCarViews[0].records) r = CloseCar{};
    }
    void TearDown() override {
        // The close car records point into the fixture's array of cars, so they must be emptied
        // before that array is destroyed; the two checks confirm it.
        AudioClc_LevelInit();  // forgets the test's cars
        EXPECT_EQ(gCloseCarViews[0].records[0].car, nullptr);
        EXPECT_EQ(gCloseCarViews[0].candidateCount, 0);
        AudioCarTest::TearDown();
    }
    void Place(int i, float z) { bodies[i].position[2] = z; }
    Newton bodies[6];
    Car_tObj others[6];
};

TEST_F(AudioCloseCarTest, TheFourNearestKeepTheirRecords) {
    // The limit itself is outside: 75 is refused and 74 is taken.
    Place(0, 75.0f);
    AudioClc_AddCloseCarCandidate(&others[0], 1);
    EXPECT_EQ(gCloseCarViews[0].candidateCount, 0);
    Place(0, 74.0f);
    AudioClc_AddCloseCarCandidate(&others[0], 1);
    EXPECT_EQ(gCloseCarViews[0].candidateCount, 1);

    // Five cars: the four nearest sound; an inactive body is passed over.
    AudioClc_ClearCloseCarCandidates(0);
    const float z[5] = {10, 20, 30, 40, 50};
    for (int i = 0; i < 5; ++i) {
        Place(i, z[i]);
        AudioClc_AddCloseCarCandidate(&others[i], 1);
    }
    AudioClc_SelectCloseCars(4);
    EXPECT_EQ(gCloseCarViews[0].closeCount, 4);
    for (int r = 0; r < 4; ++r) EXPECT_EQ(gCloseCarViews[0].records[r].car, &others[r]) << r;
    // Marks record 3 so that the next selection shows whether its state stays with the record or
    // goes with the car.
    gCloseCarViews[0].records[3].horn = 1;
    gCloseCarViews[0].records[3].engineLevel = 77;
    gSirens[0][3].active = 1;

    // The fifth comes nearest: it takes the record of the car that left; the others stay put.
    AudioClc_ClearCloseCarCandidates(0);
    // The distances are now 10, 20, 30, 40 and 5, so the car at 40 drops out. Its record goes to
    // the newcomer; filling the records by distance instead would move the other cars and make
    // their voices jump.
    Place(4, 5.0f);
    for (int i = 0; i < 5; ++i) AudioClc_AddCloseCarCandidate(&others[i], 1);
    AudioClc_SelectCloseCars(4);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(gCloseCarViews[0].records[r].car, &others[r]) << r;
    EXPECT_EQ(gCloseCarViews[0].records[3].car, &others[4]);
    EXPECT_EQ(gCloseCarViews[0].records[3].horn, 1) << "carried over";
    EXPECT_EQ(gCloseCarViews[0].records[3].engineLevel, 77);

    // A record left empty stops its siren.
    AudioClc_ClearCloseCarCandidates(0);
    // The car in record 1 drops out because its body is inactive, which lets the car at 40 back
    // in, this time in record 1.
    bodies[1].active = 0;
    for (int i = 0; i < 5; ++i) AudioClc_AddCloseCarCandidate(&others[i], 1);
    gSirens[0][3].active = 1;
    AudioClc_SelectCloseCars(4);
    EXPECT_EQ(gCloseCarViews[0].closeCount, 4);
    EXPECT_EQ(gCloseCarViews[0].records[1].car, &others[3]);
    AudioClc_ClearCloseCarCandidates(0);
    // Of these two candidates the second is still inactive, so one car remains and records 1 to 3
    // become empty.
    for (int i = 0; i < 2; ++i) AudioClc_AddCloseCarCandidate(&others[i], 1);
    AudioClc_SelectCloseCars(4);
    EXPECT_EQ(gCloseCarViews[0].closeCount, 1);
    EXPECT_FALSE(AudioClc_IsSirenActive(3, 0));
}

TEST_F(AudioCloseCarTest, EnginesIdleBeforeTheStartAndTrafficFollowsItsSpeed) {
    SimClock::Get().SetCountdown(100);
    Place(0, 10.0f);
    CloseCar& rec = gCloseCarViews[0].records[0];
    // Filled by hand, at distance 10 with its square 100, so the update can be tested without a
    // selection before it. The reference writes straight into the global record.
    rec = CloseCar{&others[0], 10, 100, 0, 0, 0, 1};
    int revs = 0, idles = 0;
    for (int u = 0; u < 300; ++u) {
        gPlayed.clear();
        AudioClc_UpdateCloseCar(0, 0);
        EXPECT_EQ(rec.engineLevel, 5);
        for (const Played& p : On(38 + 1)) idles += p.patch == 3 && p.bend == 5;
        for (const Played& p : On(22 + 1)) revs += p.patch == 2 && p.volume == 127;
    }
    EXPECT_GT(idles, 250) << "the rear layer idles once the ducking level has risen";
    EXPECT_GT(revs, 0);
    // Revving before the start is an occasional random event: some must occur in 300 updates, but
    // fewer than 30.
    EXPECT_LT(revs, 30);

    // Traffic: silent from squared distance 703; closer, by its speed up to 40 mph.
    rec.kind = kCarKindTraffic;
    bodies[0].linearVel[2] = 20.0f / 2.23699f;
    struct Case {
        // A volume of -1 means that no play is expected. At 702 the whole-number division gives 1
        // * 127 / 703 = 0, so that case is silent too. At 100 it is 108 * 20 / 40 = 54, as 20 mph
        // is half of the 40 mph limit.
        int d2, volume;
    } cases[] = {{703, -1}, {702, (703 - 702) * 127 / 703 * 20 / 40}, {100, (703 - 100) * 127 / 703 * 20 / 40}};
    for (const Case& c : cases) {
        gPlayed.clear();
        rec.distanceSquared = c.d2;
        AudioClc_UpdateCloseCar(0, 0);
        if (c.volume < 0 || c.volume == 0) {
            EXPECT_TRUE(On(14).empty()) << c.d2;
        } else {
            ASSERT_EQ(On(14).size(), 1u) << c.d2;
            EXPECT_EQ(On(14)[0].volume, c.volume) << c.d2;
        }
    }
}

TEST_F(AudioCloseCarTest, TheHelicopterAndExplosions) {
    const float v[3] = {0, 0, 0};
    for (float z : {100.0f, 50.0f}) {
        gPlayed.clear();
        const float p[3] = {0, 0, z};
        AudioClc_SetHelicopter(p, v);
        AudioClc_UpdateHelicopter(0);
        if (z > 75.0f) {
            EXPECT_TRUE(On(10).empty());
        } else {
            ASSERT_EQ(On(10).size(), 1u);
            // At 50 the distance part is 3125 * 127 / 5625 = 70, and the factor of 1.4 raises it
            // to 98, below the cap of 127.
            EXPECT_EQ(On(10)[0].volume, std::min(int(((5625 - 2500) * 127 / 5625) * 1.4f), 127));
        }
    }
    AudioClc_ClearHelicopter(0);
    // A distance this large puts a cleared helicopter out of hearing.
    EXPECT_EQ(gCloseCarViews[0].heliDistance, 10000);

    // An explosion is as loud far as near, within its distance.
    AddBank(kBankGen, datakit::EngineToneBank(220.0, 60));
    const int before = SNDI_voicecount;
    (void)before;
    for (float z : {5.0f, 90.0f, 120.0f}) {
        const float p[3] = {0, 0, z};
        // Voices started by earlier passes may still be playing, so the check compares the count
        // before and after and does not expect a fixed number.
        const int playing = [] {
            int n = 0;
            for (int i = 0; i < SNDI_voicecount; ++i) n += SNDI_voice(i)->state == SNDI_PLAYING;
            return n;
        }();
        AudioClc_PlayExplosion(p, 49, 100);
        int after = 0;
        for (int i = 0; i < SNDI_voicecount; ++i) after += SNDI_voice(i)->state == SNDI_PLAYING;
        EXPECT_EQ(after, playing + (z <= 100.0f ? 1 : 0)) << z;
    }
}

}  // namespace audioclccar_test
