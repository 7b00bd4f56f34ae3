/*
 * Tests the audio configuration, bank loading, speaker mode and music against generated files and
 * the sound engine itself. The base fixture supplies the sound system, a place to write files, the
 * log and the collected assertion texts; the music fixture adds the music and save folders. No
 * service thread is relied on: tests that need sound run the engine's passes by hand, and tests of
 * the music logic call its update directly. Much of the state is global, so the fixtures and
 * several tests put it back themselves. A second fixture records traced calls to check when music
 * is started and stopped.
 */
#include "source/utilities/audio/pc/audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "libs/plexa/include/gui/gui.h"
#include "pc/tarn/filesys.h"
#include "port/win/clock.h"
#include "snd/sndengine.h"
#include "snd/sndstrm.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/sim/network/netgame.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/utilities/audio/audiotestkit_test.h"
#include "source/utilities/audio/audioamb.h"
#include "source/utilities/audio/speech.h"
#include "source/utilities/input/pcdevice.h"
#include "tools/datakit/lib/inifile.h"

namespace audio_test {

using audiotest::AudioTest;

// Sets both the flag and the value, because the audio code asks IsSet before it reads GetValue.
void Option(uint32_t index, const char* value) {
    ArgManager::SetFlag(index, 1);
    ArgManager::SetValue(index, value);
}

class MusicTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        PathSystem* paths = systemManager()->GetPathSystem();
        // Folder 4 is where LoadTunes(0) looks for music.ini. The trailing separators matter
        // because file names are appended directly.
        std::snprintf(paths->mFolders[4], PathSystem::kPathSize, "AUDIO\\MUSIC\\");
        std::snprintf(paths->mFolders[PathSystem::kSaveFolder], PathSystem::kPathSize, "SAVE\\");
        Fs_MakeDirs(Host("AUDIO/MUSIC"));
        Fs_MakeDirs(Host("SAVE"));
        // These globals outlive a test, so they are reset before each one.
        gMusicSource = 0;
        gAudioMusicPlaying = false;
        gAudioTuneChosen = false;
    }
    void TearDown() override {
        // The music is stopped while the base fixture's sound system is still up.
        audio()->StopMusicNow();
        gAudioTuneChosen = false;
        gAudioNumTunes = 0;
        AudioTest::TearDown();
    }
    // The number of tunes listed and the number of files written are separate, so that a test can
    // list a tune whose file does not exist.
    void WriteMusic(int count, int files) {
        Write("AUDIO/MUSIC/music.ini", datakit::IniText(datakit::MusicIni(count)));
        for (int i = 0; i < files; ++i) {
            const datakit::Bytes tune = datakit::MusicTune(220.0 + 20 * i, 1.0);
            Write("AUDIO/MUSIC/track" + std::to_string(i) + ".asf", std::string(tune.begin(), tune.end()));
        }
    }
    // Service passes and mixing, as the service thread would run them; the largest sample.
    // The music's reads run on the file system's thread: each pass first waits until the
    // reads queued before it have finished, so the mix never outruns the disc.
    static int Render(int passes) {
        int peak = 0;
        // The first tune's path decides which device to wait for. A negative result skips the
        // waiting.
        const int device = FILE_device(gAudioTunes[0].path);
        for (int i = 0; i < passes; ++i) {
            if (device >= 0) {
                const uint32_t marker = FILESYS_marker(device, 99, 0);
                FILESYS_waitop(marker);
                FILESYS_completeop(marker);
            }
            SNDSYS_update();
            std::vector<int16_t> block(8 * 256 + 64);
            // The renderer gets the address of a separate pointer and may move it; the loop below
            // still scans the block from its start.
            int16_t* at = block.data();
            SNDI_render(&at, 256);
            SNDI_feedernotify();
            for (int16_t s : block) peak = std::max(peak, std::abs(int(s)));
        }
        return peak;
    }
};

TEST_F(MusicTest, VolumesAreClampedAndMusicvolReplacesTheMusicLevel) {
    // Covers a value above the limit for each of two maximums, 127 and 100, and one below 0. The
    // single "player" key must reach both player levels.
    Write("AUDIO/SFX/volumes.ini", datakit::IniText({{"volume", {{"player", "200"}, {"music", "120"}, {"track", "-4"}}}}));
    Audio_LoadVolumes();
    EXPECT_EQ(127, gAudioVolumes[kVolumePlayer]);
    EXPECT_EQ(127, gAudioVolumes[kVolumePlayer2]);
    EXPECT_EQ(100, gAudioVolumes[kVolumeMusic]);
    EXPECT_EQ(0, gAudioVolumes[kVolumeTrack]);
    // This level has no key in volumes.ini, so it keeps its built-in 50.
    EXPECT_EQ(50, gAudioVolumes[kVolumePlayerDefault]);
    EXPECT_EQ(127, gAudioSavedVolumes[kVolumePlayer]);

    // The file still says 120, so a result of 40 shows that the option wins over it.
    Option(ARG_MUSICVOL, "40");
    Audio_LoadVolumes();
    EXPECT_EQ(40, gAudioVolumes[kVolumeMusic]);
    EXPECT_EQ(40, gAudioVolumes[kVolumeMusicDefault]);
}

TEST_F(MusicTest, TheRotationStartsAtTheTrackOrTheOptionAndWrapsAtFifteenOrTheTableLength) {
    struct Case {
        const char* option;  // "musictrack", null for none
        int track;
        int numTunes;
        std::vector<int> tunes;
        bool asserts;
    };
    // Without a usable option the track picks the first tune, and the rotation goes back to 0
    // after tune 14. An option of 15 is accepted and followed by 0, while 16 and -1 raise an
    // assertion and fall back to the track's tune. Track 3 starts at tune 13, which in a table of
    // three becomes 13 % 3 = 1. An empty table gives -1.
    const Case cases[] = {
        {"15", 0, 20, {15, 0, 1}, false},
        {"16", 3, 20, {13, 14, 0}, true},
        {"-1", 1, 20, {9, 10}, true},
        {nullptr, 14, 20, {10, 11, 12, 13, 14, 0}, false},
        // A shorter table wraps at its own length, and the track's tune takes its place within it.
        {nullptr, 0, 3, {0, 1, 2, 0}, false},
        {nullptr, 3, 3, {1, 2, 0}, false},
        {nullptr, 1, 3, {0, 1}, false},
        {nullptr, 2, 3, {1, 2}, false},
        {nullptr, 0, 0, {-1, -1}, false},
    };
    for (const Case& c : cases) {
        ArgManager::Clear();
        if (c.option) Option(ARG_MUSICTRACK, c.option);
        gameRules()->SetData(kTrack, c.track);
        gAudioNumTunes = c.numTunes;
        // Clearing the flag makes the next ChooseTune pick a starting tune afresh instead of going
        // on with the previous case's rotation.
        gAudioTuneChosen = false;
        boxes.clear();
        std::vector<int> got;
        for (size_t i = 0; i < c.tunes.size(); ++i) got.push_back(audio()->ChooseTune());
        EXPECT_EQ(c.tunes, got) << (c.option ? c.option : "-") << " track " << c.track;
        EXPECT_EQ(c.asserts, !boxes.empty() && boxes[0].find("iTune >= 0 && iTune <= NUM_MUSIC_TRACKS") != std::string::npos)
            << (c.option ? c.option : "-");
    }
}

TEST_F(MusicTest, TheRaceTunePlaysAndIsHeard) {
    WriteMusic(3, 3);
    Audio_LoadConfig();
    ASSERT_EQ(3, gAudioNumTunes);
    EXPECT_STREQ("Demo Tune 0", gAudioTunes[0].name);

    // Track 0 starts the rotation at tune 0, which is why the name expected below is "Demo Tune
    // 0".
    gameRules()->SetData(kTrack, 0);
    audio()->PlayMusicTrack(-2);
    EXPECT_TRUE(gAudioMusicPlaying);
    EXPECT_EQ(-2, gAudioMusicMode);
    EXPECT_EQ(-4, gMusicSource);
    EXPECT_TRUE(gAudioAnnounce);
    EXPECT_STREQ("Demo Tune 0", gAudioNowName);
    EXPECT_TRUE(GUI_HasTask(Audio_MusicTask));
    ASSERT_GE(audio()->GetStream(), 0);
    // Cleared first, so that a non-zero value later must come from this run.
    for (float& f : gMusicSpectrumRe) f = 0.0f;
    EXPECT_GT(Render(40), 500);
    // The spectrum tap saw the music and transformed it.
    Music_UpdateSpectrum();
    EXPECT_TRUE(std::any_of(std::begin(gMusicTapDisplay[0]), std::end(gMusicTapDisplay[0]), [](float f) { return f != 0.0f; }));
    EXPECT_TRUE(std::any_of(std::begin(gMusicSpectrumRe), std::end(gMusicSpectrumRe), [](float f) { return f != 0.0f; }));

    audio()->StopMusicNow();
    EXPECT_FALSE(gAudioMusicPlaying);
    EXPECT_FALSE(audio()->HasStreamMemory());
    EXPECT_FALSE(GUI_HasTask(Audio_MusicTask));
}

// At the menus there is no race, and a tune that ends still gives way to the next one.
TEST_F(MusicTest, TheMenusTunesFollowOneAnother) {
    WriteMusic(3, 3);
    Audio_LoadConfig();
    gameRules()->SetData(kTrack, 0);
    // The point of the test is that tunes advance without a race, so that condition is checked
    // first.
    ASSERT_FALSE(raceManager()->HasRace());
    audio()->PlayMusicTrack(-1);
    ASSERT_STREQ("Demo Tune 0", gAudioNowName);
    int passes = 0;
    // Runs in steps of ten passes until the displayed name changes. The limit of 1000 turns a tune
    // that never gives way into a failure instead of an endless loop.
    for (; passes < 1000 && std::strcmp(gAudioNowName, "Demo Tune 0") == 0; passes += 10) {
        Render(10);
        // Called by hand, in place of the music task that would do it in the game.
        audio()->UpdateMusic(-1);
    }
    EXPECT_STREQ("Demo Tune 1", gAudioNowName) << "after " << passes << " passes";
    EXPECT_GT(Render(40), 500);
}

// The developer's keys act once a press: a held key does nothing more.
TEST_F(MusicTest, DebugKeysToggleMusicAndAmbienceAndStepTheEngine) {
    WriteMusic(3, 3);
    Audio_LoadConfig();
    gameRules()->SetData(kTrack, 0);
    audio()->PlayMusicTrack(-1);
    ASSERT_TRUE(gAudioMusicPlaying);
    const int cars = gAudioNumCars, engine = gAudioEngineType;
    // Three cars are enough to reach both ends of the engine range in a few presses. The old
    // values are put back further down.
    gAudioNumCars = 3;
    gAudioEngineType = 0;
    // The second call while the key is down must have no effect, and the call after the release
    // lets the handler see the key go up, so that the next press counts.
    auto press = [](int number) {
        // The scan codes of the top row follow one another from key 1: number 1 gives 2 and number
        // 7 gives 8.
        const int key = Audio::kDebugKey1 + number - 1;
        PCDevice_SetKeyState(key, true);
        audio()->DebugKeys();
        audio()->DebugKeys();  // held
        PCDevice_SetKeyState(key, false);
        audio()->DebugKeys();
    };
    press(2);
    EXPECT_FALSE(gAudioMusicPlaying);
    press(2);
    EXPECT_TRUE(gAudioMusicPlaying);
    const std::string before = gAudioNowName;
    press(3);
    EXPECT_TRUE(gAudioMusicPlaying);
    EXPECT_NE(before, gAudioNowName) << "the next tune";
    press(5);
    EXPECT_TRUE(gAudioAmbienceOff);
    press(5);
    EXPECT_FALSE(gAudioAmbienceOff);
    press(6);
    EXPECT_EQ(gAudioEngineType, 1);
    // Starting from engine 1, the first press goes to 0 and the second wraps to 2.
    press(7);
    press(7);
    EXPECT_EQ(gAudioEngineType, 2) << "down from 0 wraps to the last car";
    press(6);
    EXPECT_EQ(gAudioEngineType, 0) << "up from the last car wraps to the first";
    gAudioNumCars = cars;
    gAudioEngineType = engine;

    // 1 shows the camera's position as an overlay until pressed again.
    SSCameraDirector director;
    // The director lives on this test's stack, so the global pointer must be cleared before the
    // test returns.
    gCameraDirectors[0] = &director;
    char text[96];
    EXPECT_FALSE(Audio::GetDebugOverlay(text, sizeof(text)));
    press(1);
    ASSERT_TRUE(Audio::GetDebugOverlay(text, sizeof(text)));
    EXPECT_STREQ(text, "Camera Pos X: 0.000000 Y: 0.000000 Z: 0.000000");
    press(1);
    EXPECT_FALSE(Audio::GetDebugOverlay(text, sizeof(text)));
    gCameraDirectors[0] = nullptr;
}

TEST_F(MusicTest, NomusicAndMissingFilesLeaveTheMusicSilent) {
    // Three tunes are listed but just track0.asf exists, so tune 2 has no file.
    WriteMusic(3, 1);
    Audio_LoadConfig();
    ArgManager::SetFlag(ARG_NOMUSIC, 1);
    audio()->PlayMusicTrack(-1);
    EXPECT_FALSE(gAudioMusicPlaying);
    EXPECT_FALSE(audio()->HasStreamMemory());
    // Effects still play.
    EXPECT_GT(AudioClc_PlayBankPatch(AddBank(0, datakit::EngineToneBank(440.0)), 0, 0, 127, 64), 0);

    // "musictrack" 2 names a tune whose file is missing.
    ArgManager::Clear();
    Option(ARG_MUSICTRACK, "2");
    gAudioTuneChosen = false;
    audio()->PlayMusicTrack(-1);
    EXPECT_FALSE(gAudioMusicPlaying);
    // Unlike with the no-music option, the stream memory has been set up by the time the file
    // turns out to be missing.
    EXPECT_TRUE(audio()->HasStreamMemory());
}

TEST_F(MusicTest, StopMusicGivesUpOnAStalledFade) {
    WriteMusic(1, 1);
    Audio_LoadConfig();
    audio()->PlayMusicTrack(-2);
    ASSERT_TRUE(gAudioMusicPlaying);
    // Nothing runs the fader here: the wait ends by its time limit.
    const uint64_t before = Clock::NowNs();
    audio()->StopMusic(100);
    EXPECT_FALSE(gAudioMusicPlaying);
    EXPECT_FALSE(audio()->HasStreamMemory());
    // The clock counts nanoseconds, so the bound is 700 ms for a requested fade of 100 ms.
    EXPECT_LE(Clock::NowNs() - before, uint64_t(700) * 1000000);
}

TEST_F(MusicTest, TheRaceEndFadesTheMusicOverTheLastSecond) {
    WriteMusic(1, 1);
    Audio_LoadConfig();
    raceManager()->CreateRace();
    Race* race = raceManager()->GetRace();
    ASSERT_NE(race, nullptr);
    audio()->PlayMusicTrack(-2);
    ASSERT_TRUE(gAudioMusicPlaying);
    const int full = AudioClc_ScaleVolume(gAudioVolumes[kVolumeMusic], 5, 127);
    const int now = SimClock::Get().GetTicks();
    // Each pair holds the ticks left and the expected scale. The scale is 127 * left / 60, rounded
    // down and held between 0 and 127: 30 ticks give 63, 1 tick gives 2, 120 ticks give the full
    // 127 and a time already past gives 0.
    for (auto [left, scale] : std::vector<std::pair<int, int>>{{120, 127}, {30, 63}, {1, 2}, {-5, 0}}) {
        race->SetMusicEndTick(now + left);
        audio()->UpdateMusic(-2);
        EXPECT_EQ(AudioClc_ScaleVolume(gAudioVolumes[kVolumeMusic], 5, scale), SNDSTRM_getvolume(audio()->GetStream()))
            << left;
    }
    EXPECT_GT(full, 0);
}

TEST_F(MusicTest, BanksMissingShortOrRefused) {
    Log();
    Audio_LoadBank("AUDIO\\SFX\\nothere", 3, Audio_MemFlags());
    EXPECT_NE(Log().find("file AUDIO\\SFX\\nothere.bnk Not found!!!!!\n"), std::string::npos);
    // A missing file still writes the slot, marking it empty with handle -1.
    EXPECT_EQ(-1, gAudioBanks[3].handle);

    // A bank cut short of the size its header gives is refused before SND reads it.
    datakit::Bytes bank = datakit::EngineToneBank(440.0);
    // Dropping the last 40 bytes leaves the header intact but claiming more data than there is.
    bank.resize(bank.size() - 40);
    WriteSound("short.bnk", bank);
    Audio_LoadBank("AUDIO\\SFX\\short", 3, Audio_MemFlags());
    EXPECT_NE(Log().find("SND error code: -8, 'AUDIO\\SFX\\short.bnk'"), std::string::npos);
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().find("check >= SND_OK"), std::string::npos);
    EXPECT_EQ(-1, gAudioBanks[3].handle);

    WriteSound("good.bnk", datakit::EngineToneBank(440.0));
    Audio_LoadBank("AUDIO\\SFX\\good", 3, Audio_MemFlags());
    EXPECT_GE(gAudioBanks[3].handle, 0);
    // The slot now holds a live bank, so the test unloads it by hand: out of the library first,
    // then the memory freed, then the slot marked empty.
    SNDBANK_remove(gAudioBanks[3].handle);
    FILESYS_freemem(gAudioBanks[3].memory);
    AudioClc_SetBank(3, -1, nullptr);

    EXPECT_EQ(0, Audio_LoadBankFromViv("AUDIO\\SFX\\none.viv", "x.bnk", 4, Audio_MemFlags()));
    EXPECT_NE(Log().find("BANK FILE DOES NOT EXIST THIS IS BADDD x.bnk!!!!\n"), std::string::npos);
}

TEST_F(MusicTest, FocusAndSpeakerMode) {
    gAudioPaused = false;
    Audio_FocusTask(0, 0);
    // The expected level is the layer's 120 on a scale where 127 is full.
    EXPECT_FLOAT_EQ(120.0f / 127.0f, SNDI_master);
    gAudioPaused = true;
    Audio_FocusTask(0, 0);
    EXPECT_FLOAT_EQ(0.0f, SNDI_master);
    gAudioPaused = false;

    // Without the option the code starts from surround; the expected 1 shows it falling back to
    // stereo, as the device here does not report 3-D hardware.
    for (auto [option, mode] : std::vector<std::pair<const char*, int>>{{"mono", 2}, {"stereo", 1}, {nullptr, 1}}) {
        ArgManager::Clear();
        if (option) Option(ARG_AUDIO, option);
        Audio_InitSpeakerMode();
        EXPECT_EQ(mode, gameRules()->GetDetailSettings()->mAudioMode) << (option ? option : "-");
    }
}

TEST_F(MusicTest, APlaylistFolderGivesTheTunesUpToFifty) {
    Write("SAVE/playlist.ini", datakit::IniText(datakit::PlaylistIni({"mine"})));
    Fs_MakeDirs(Host("SAVE/mine"));
    // Two files more than the table holds, so the limit is reached. The text file beside them must
    // not match the search pattern.
    for (int i = 0; i < 52; ++i) Write("SAVE/mine/t" + std::to_string(i) + ".asf", "x");
    Write("SAVE/mine/notes.txt", "x");
    Audio_LoadConfig();
    EXPECT_EQ(1, gAudioNumPlaylists);
    audio()->LoadTunes(1);
    EXPECT_EQ(kMaxTunes, gAudioNumTunes);
    EXPECT_EQ(kMaxTunes, gAudioNumVocalTunes);
    EXPECT_EQ(0, gAudioNumInstTunes);
    // The test accepts whichever file comes first and checks just the folder and the extension,
    // since the order in which the search returns files is not fixed.
    EXPECT_NE(std::string(gAudioTunes[0].path).find("SAVE\\mine\\t"), std::string::npos);
    EXPECT_NE(std::string(gAudioTunes[0].path).find(".asf"), std::string::npos);
}

// Records starts and stops of music as text with their argument, such as "Audio::StopMusic 3000",
// so a test can compare the sequence without listening to the output.
class MusicEventsTest : public MusicTest {
protected:
    void SetUp() override {
        MusicTest::SetUp();
        // The hook captures this fixture, so TearDown has to remove it before the object goes
        // away.
        CallTrace_SetHook([this](const char* name, int argument) {
            const std::string n = name;
            if (n == "Audio::StopMusic" || n == "Audio::PlayMusicTrack") calls.push_back(n + " " + std::to_string(argument));
        });
    }
    void TearDown() override {
        CallTrace_SetHook({});
        // A test may leave the network state on, which would keep later level starts from playing
        // music.
        netgame()->SetState(false, false);
        MusicTest::TearDown();
    }
    std::vector<std::string> calls;
};

TEST_F(MusicEventsTest, LevelStartsPlayTheRaceTuneOutsideNetworkGames) {
    audio()->LevelInit();
    // The second level start takes place in a network game and must add no call, so one entry is
    // expected for two starts.
    netgame()->SetState(true, true);
    audio()->LevelInit();
    EXPECT_EQ(calls, (std::vector<std::string>{"Audio::PlayMusicTrack -2"}));

    calls.clear();
    audio()->FrontEndDeInit();
    // With this option the fade is cut from 3000 ms to 1 ms, so leaving the front end hardly
    // waits.
    ArgManager::SetFlag(ARG_NOFRUSTRATION, 1);
    audio()->FrontEndDeInit();
    EXPECT_EQ(calls, (std::vector<std::string>{"Audio::StopMusic 3000", "Audio::StopMusic 1"}));
}

TEST_F(MusicEventsTest, FrontEndMusicDucksUnderSpeech) {
    WriteMusic(1, 1);
    Audio_LoadConfig();
    raceManager()->CreateRace();
    audio()->PlayMusicTrack(-1);
    ASSERT_TRUE(gAudioMusicPlaying);
    const int v = AudioClc_ScaleVolume(gAudioVolumes[kVolumeMusic], 4, 127);
    const SNDI_STREAM* s = SNDI_stream(audio()->GetStream());
    ASSERT_NE(s, nullptr);
    gSpeechPlaying = 1;
    audio()->UpdateMusic(-1);
    EXPECT_TRUE(gAudioMusicDucked);
    // Under speech the music fades to a quarter of its level, with integer division before the
    // scaling to 127. The fader's target is checked rather than the current volume because no
    // mixing runs here to move the fader.
    EXPECT_FLOAT_EQ(float(v / 4) / 127.0f, s->faders[0].target);
    gSpeechPlaying = 0;
    audio()->UpdateMusic(-1);
    EXPECT_FALSE(gAudioMusicDucked);
    EXPECT_FLOAT_EQ(float(v) / 127.0f, s->faders[0].target);
    // Race music never ducks.
    gSpeechPlaying = 1;
    // Speech is on again, so the mode is what keeps the music from ducking.
    audio()->UpdateMusic(-2);
    EXPECT_FALSE(gAudioMusicDucked);
    gSpeechPlaying = 0;
}

}  // namespace audio_test
