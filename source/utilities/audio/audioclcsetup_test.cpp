/*
 * Checks how the audio settings in ini files turn into table entries, and which sounds those
 * entries then ask for. A test writes its file with WriteTrack or Write, runs the matching
 * AudioClc reader, and looks at the global tables or at the calls that the Record hook has logged
 * in gPlayed. The sound point tests add a human car whose position, speed and laps steer what is
 * heard. The tables are global and a key left out of a section can keep its earlier value, so the
 * order of loads inside a test matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "source/game_objects/ai/aicartestkit_test.h"
#include "source/game_objects/ai/aicarbase.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/gob_manager/bworld.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/audio/audiotestkit_test.h"
#include "source/utilities/file/iniload.h"
#include "tools/datakit/lib/inifile.h"

namespace audioclcsetup_test {

using audiotest::AudioTest;
using datakit::IniSection;

struct Played {
    int id, patch, volume;
};
std::vector<Played> gPlayed;
void Record(int id, int patch, int, int volume) { gPlayed.push_back({id, patch, volume}); }

class AudioSetupTest : public AudioTest {
protected:
    // The listener is placed after the base set-up, since it sets the player count to 1 and runs
    // AudioClc_LevelInit again under that count. The log is emptied last, just before the hook
    // starts filling it.
    void SetUp() override {
        AudioTest::SetUp();
        OneListenerAtOrigin();
        gPlayed.clear();
        AudioClc_SetPlaySoundHook(Record);
    }
    void TearDown() override {
        AudioClc_SetPlaySoundHook(nullptr);
        // SoundPointTest registers a car that is a member of its fixture, so the global pointer
        // has to go before the fixture does.
        Car_SetHumanCarObj(0, nullptr);
        AudioTest::TearDown();
    }
    // A track file where BWorld_GetTrackDataPath looks for it.
    void WriteTrack(const char* name, const std::vector<IniSection>& doc) {
        std::string path = BWorld_GetTrackDataPath(name);
        // The path can come with backslashes, and the search for the last '/' needs forward ones
        // to split off the directory.
        std::replace(path.begin(), path.end(), '\\', '/');
        Fs_MakeDirs(Host(path.substr(0, path.rfind('/'))));
        Write(path, datakit::IniText(doc));
        // A test may write the same track file twice. The flush makes the next read take the new
        // text and not a cached one.
        IniCache_Flush();
    }
    static IniSection Point(int i, std::vector<std::pair<std::string, std::string>> keys) {
        return IniSection{"soundpoint" + std::to_string(i), keys};
    }
    // The slot is the low byte of the id, so id 369 (256 + 113) counts as slot 113. Both ends of
    // the range are included.
    std::vector<Played> PlayedOn(int slotLow, int slotHigh) const {
        std::vector<Played> out;
        for (const Played& p : gPlayed)
            if ((p.id & 255) >= slotLow && (p.id & 255) <= slotHigh) out.push_back(p);
        return out;
    }
};

TEST_F(AudioSetupTest, TrackFilesFillTheTablesByTheirKeys) {
    WriteTrack("traudio.ini",
               {{"trackvol", {{"volume", "99"}}},
                {"anim0", {{"type", "7"}, {"patch", "2"}, {"dist", "30"}}},
                {"anim2", {{"type", "8"}, {"patch", "3"}}},  // no anim1: not read
                {"animevent0", {{"patch", "4"}}},
                {"emitterinfo0", {{"name", "None"}, {"patch", "1"}}},  // no type yet: no sound
                {"emitterinfo1", {{"name", "Steam"}, {"type", "0"}}},
                {"emitterinfo2", {{"name", "b"}, {"type", "1"}}},
                {"emitterinfo3", {{"name", "c"}, {"type", "2"}}},
                {"emitterinfo4", {{"name", "d"}}},  // keeps type 2
                {"emitterinfo5", {{"name", "e"}, {"type", "3"}}}});
    // "12ab" shows that a number is read up to its first non-digit: it gives 12 below.
    WriteTrack("audiopts.ini", {Point(0, {{"SFXnum", "12ab"}, {"density", "500"}}), Point(1, {{"SFXnum", "x"}})});
    AudioClc_ReadAnimSounds();
    AudioClc_ReadTrackAudio();
    EXPECT_EQ(gNumAnimSounds, 1);
    EXPECT_EQ(AudioClc_FindAnimSound(7), 0);
    EXPECT_EQ(AudioClc_FindAnimSound(8), -1);
    // No section gives type 0, so it must not be found either.
    EXPECT_EQ(AudioClc_FindAnimSound(0), -1);
    AnimEventSound event;
    EXPECT_TRUE(AudioClc_GetAnimEvent(0, &event));
    EXPECT_EQ(event.patch, 4);
    EXPECT_FALSE(AudioClc_GetAnimEvent(1, &event));
    EXPECT_EQ(gAudioVolumes[kVolumeTrack], 99);

    ASSERT_EQ(gNumEmitterInfos, 6);
    // Types 0, 1 and 2 give 0x208, 0x108 and 0x204. Entry 4 repeats entry 3's flags, and type 3
    // gives the same all-ones value as an entry that never had a type.
    const uint32_t flags[6] = {0xFFFFFFFFu, 0x208, 0x108, 0x204, 0x204, 0xFFFFFFFFu};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(gEmitterInfos[i].flags, flags[i]) << i;
    // The file says "Steam", so this lookup ignores case, unlike the match on built-in boom names
    // in the next test.
    EXPECT_EQ(AudioClc_FindEmitterInfo("STEAM"), 1);
    EXPECT_EQ(AudioClc_FindEmitterInfo("fog"), -1);

    ASSERT_EQ(gNumSoundPoints, 2);
    EXPECT_EQ(gSoundPoints[0].sfxNum, 12);
    EXPECT_NE(gSoundPoints[0].emitterId, gSoundPoints[1].emitterId);

    // Another track whose points give no density keeps the first one's; a missing file reads none.
    WriteTrack("audiopts.ini", {Point(0, {{"SFXnum", "3"}})});
    AudioClc_ReadSoundPoints();
    EXPECT_EQ(gNumSoundPoints, 1);
    EXPECT_EQ(gSoundPoints[0].density, 500);
    std::string path = BWorld_GetTrackDataPath("audiopts.ini");
    std::replace(path.begin(), path.end(), '\\', '/');
    std::remove(Host(path).c_str());
    AudioClc_ReadSoundPoints();
    EXPECT_EQ(gNumSoundPoints, 0);
}

// New records start at index 10 and follow the section numbers: boominfo1 goes to 10, the gap at 2
// to 11, boominfo3 to 12. The material map is indexed by section number, so entry 3 holds 12.
TEST_F(AudioSetupTest, BoomSectionsFillBuiltInRecordsOrMakeNewOnes) {
    Write("AUDIO/SFX/boomobj.ini",
          datakit::IniText({{"boominfo0", {{"name", "meter"}, {"sfxpatch", "5"}, {"colpatch", "9"}}},
                            {"boominfo1", {{"name", "Meter"}, {"colpatch", "6"}, {"colrand", "2"}}},
                            {"boominfo3", {{"name", "bench"}, {"setmaterial", "sign"}, {"sfxpatch", "4"}}}}));
    IniCache_Flush();
    AudioClc_ReadBoomObjects();
    EXPECT_EQ(gBoomSounds[0].sfxPatch, 5);
    EXPECT_EQ(gBoomSounds[0].colPatch, -1);  // built-in records take no collision keys
    EXPECT_STREQ(gBoomSounds[10].name, "Meter");  // the built-in match minds case
    EXPECT_EQ(gBoomSounds[10].material, 201);
    EXPECT_EQ(gBoomMaterialMap[1], 10);
    EXPECT_STREQ(gBoomSounds[11].name, "");  // boominfo2 is missing and still makes a record
    EXPECT_EQ(gBoomSounds[12].material, 0);  // the material of "sign"
    EXPECT_EQ(gBoomMaterialMap[3], 12);
    EXPECT_STREQ(gBoomSounds[29].name, "");

    BoomSfx sfx;
    AudioClc_GetBoomCollision(10, &sfx);
    EXPECT_EQ(sfx.patch, 6);
    AudioClc_GetBoomCollision(12, &sfx);
    EXPECT_EQ(sfx.patch, -1);  // no random count
    AudioClc_GetBoomSfx(12, &sfx);
    EXPECT_EQ(sfx.patch, 4);
    // The same sfx held patch 4 from the call before, so -1 here proves that a refused index
    // overwrites the result.
    AudioClc_GetBoomSfx(30, &sfx);
    EXPECT_EQ(sfx.patch, -1);
    AudioClc_GetBoomCollision(-1, &sfx);
    EXPECT_EQ(sfx.patch, -1);
}

class SoundPointTest : public AudioSetupTest {
protected:
    // The points take the laps from the driver and the position from the body, so both are
    // attached before the car becomes human car 0.
    void SetUp() override {
        AudioSetupTest::SetUp();
        car.SetAIEntity(&racer);
        car.m_body = &body;
        Car_SetHumanCarObj(0, &car);
    }
    void Points(std::vector<IniSection> doc) {
        WriteTrack("audiopts.ini", doc);
        AudioClc_ReadSoundPoints();
    }
    // One audio frame of the points: the looping ones play through the view's pass.
    void Frame() {
        AudioClc_UpdateSoundPoints(&car);
        AudioClc_UpdateEmitters(0);
    }
    Newton body{};
    Car_tObj car;
    aitest::IdleDriver racer;
};

// A positive code works as a bit mask of completed laps: 6 is binary 110, so it plays after 1 and
// 2 laps. Code 0 plays on every lap tried, -1 on the even ones, -2 on the odd ones and -4 on none.
TEST_F(SoundPointTest, PlayCodesFilterByLapsCompleted) {
    struct Case {
        int playcode;
        std::vector<int> lapsPlaying;  // of laps completed 0..4
    } cases[] = {{6, {1, 2}}, {-1, {0, 2, 4}}, {-2, {1, 3}}, {0, {0, 1, 2, 3, 4}}, {-4, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.playcode);
        // The point lies 10 from the listener with a reach of 50, so distance never silences it
        // and the play code alone decides.
        Points({Point(0, {{"SFXnum", "3"}, {"oneshot", "0"}, {"dist", "50"}, {"maxvol", "127"}, {"Zpos", "10"},
                          {"playcode", std::to_string(c.playcode)}})});
        std::vector<int> playing;
        for (int laps = 0; laps <= 4; ++laps) {
            racer.setLaps(laps);
            gPlayed.clear();
            Frame();
            if (!PlayedOn(94, 105).empty()) playing.push_back(laps);
        }
        EXPECT_EQ(playing, c.lapsPlaying);
    }
}

TEST_F(SoundPointTest, EnteringPointsFireOnceAndSpeedPointsNeedForty) {
    // -5: fires on entering its radius, again only after leaving it. Density -1: every frame.
    Points({Point(0, {{"SFXnum", "2"}, {"oneshot", "1"}, {"density", "-1"}, {"dist", "20"}, {"maxvol", "127"},
                      {"Zpos", "10"}, {"playcode", "-5"}})});
    int fired = 0;
    // At z 0 the car is 10 from the point, inside its radius of 20, and at z 100 it is 90 away.
    // The first frame fires, the next two stay quiet, the fourth leaves, and the fifth fires
    // again: two in all.
    for (float z : {0.0f, 0.0f, 0.0f, 100.0f, 0.0f}) {
        body.position[2] = z;
        gPlayed.clear();
        AudioClc_UpdateSoundPoints(&car);
        fired += !PlayedOn(113, 113).empty();
    }
    EXPECT_EQ(fired, 2);

    // -6: silent below 40 mph, the maximum scaled up to 100 mph.
    body.position[2] = 0.0f;
    // (Keys a section leaves out keep what the last load gave.)
    Points({Point(0, {{"SFXnum", "3"}, {"oneshot", "0"}, {"dist", "50"}, {"maxvol", "100"}, {"minvol", "0"},
                      {"Zpos", "0"}, {"playcode", "-6"}})});
    // With a maximum of 100, 50 mph gives 100 * 50 / 100 = 50, while 150 mph is held at 100.
    struct Speed {
        float mph;
        int volume;  // at the listener: the maximum
    } speeds[] = {{30, 0}, {50, 50}, {150, 100}};
    for (const Speed& s : speeds) {
        // m_speed is in metres per second. The small addition keeps rounding from leaving the
        // speed just under the mph value when it is converted back.
        car.m_speed = s.mph / 2.23699f + 0.001f;
        gPlayed.clear();
        Frame();
        const std::vector<Played> on = PlayedOn(94, 105);
        EXPECT_EQ(on.empty() ? 0 : on[0].volume, s.volume) << s.mph;
    }
}

TEST_F(SoundPointTest, WithTheActorCameraTheCameraHearsThePoints) {
    Points({Point(0, {{"SFXnum", "2"}, {"oneshot", "1"}, {"density", "-1"}, {"dist", "20"}, {"maxvol", "127"},
                      {"Zpos", "10"}, {"playcode", "0"}})});
    body.position[2] = 5000.0f;  // the car is far away
    gAudioDistanceAssert = false;
    AudioClc_UpdateSoundPoints(&car);
    EXPECT_TRUE(PlayedOn(113, 113).empty());
    // A director without controllers: its camera is heard at the shared listener.
    gAudioListener.position[2] = 5.0f;
    SSCameraDirector director;
    director.PushCamera(kCamActor);
    gCameraDirectors[0] = &director;
    AudioClc_UpdateSoundPoints(&car);
    // The director is a local object, so the global entry is cleared before it goes out of scope.
    gCameraDirectors[0] = nullptr;
    gAudioDistanceAssert = true;
    EXPECT_EQ(PlayedOn(113, 113).size(), 1u);
}

TEST_F(SoundPointTest, AFarDistanceAssertsAndGoesOn) {
    const float a[3] = {0, 0, 0}, b[3] = {0, 0, 20000};
    // The distance must still come back in full although the message box was raised.
    EXPECT_EQ(AudioClc_Distance(a, b), 20000);
    EXPECT_TRUE(BoxSays("camera is wonky"));
}

TEST_F(SoundPointTest, AOneShotPointNeverRepeatsItsLastPatch) {
    // SFXnum 4 with SFXrand 3 allows the patches 4, 5 and 6, and density -1 makes the point fire
    // on each update, so 30 rounds give 30 picks to compare.
    Points({Point(0, {{"SFXnum", "4"}, {"SFXrand", "3"}, {"oneshot", "1"}, {"density", "-1"}, {"dist", "50"},
                      {"maxvol", "127"}, {"Zpos", "10"}, {"playcode", "0"}})});
    int last = -1;
    std::set<int> seen;
    for (int i = 0; i < 30; ++i) {
        gPlayed.clear();
        AudioClc_UpdateSoundPoints(&car);
        const std::vector<Played> on = PlayedOn(113, 113);
        // This has to be an ASSERT, because the lines after it read on[0].
        ASSERT_EQ(on.size(), 1u);
        EXPECT_NE(on[0].patch, last);
        EXPECT_GE(on[0].patch, 4);
        EXPECT_LE(on[0].patch, 6);
        last = on[0].patch;
        seen.insert(last);
    }
    EXPECT_EQ(seen.size(), 3u);
}

}  // namespace audioclcsetup_test
