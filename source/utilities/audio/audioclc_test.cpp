/*
 * Exercises the AudioClc functions against a sound library whose voices, faders and master level
 * can be read back. The fixture puts generated tone banks in two bank positions, then each test
 * sets global levels or options, asks for sounds by slot id and checks the slot record together
 * with the voice it points to. Slots, live and saved volumes, mixer channels and the pause flag
 * are globals, so several tests put back what they changed before they end. Fades advance with
 * calls: the mixer channels need a clock tick before each update, while the master level and the
 * keep-alive marks are driven by AudioClc_Update alone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/fe/gameoptions.h"
#include "source/sim/race/gamerules.h"
#include "snd/sndstrm.h"
#include "source/utilities/audio/audiotestkit_test.h"
#include "source/utilities/audio/pc/audio.h"

namespace audioclc_test {

using audiotest::AudioTest;

class AudioClcTest : public AudioTest {
protected:
    void SetUp() override {
        // The base set-up runs first because AddBank needs the sound system it prepares.
        AudioTest::SetUp();
        // Bank 2 ("Gen") and bank 3 ("track"): 30 looping patches with a bend range.
        AddBank(kBankGen, datakit::EngineToneBank(220.0, 30, 2));
        AddBank(kBankTrack, datakit::EngineToneBank(220.0, 30, 2));
    }
    // The id holds the table in its high byte and the slot in its low byte: 0x101 is slot 1 of
    // table 1, while 114 is slot 114 of table 0. Nothing is range checked here, so pass only ids
    // that exist.
    static SoundSlot& Slot(int id) { return gSoundSlots[id >> 8][id & 255]; }
    static GameOptions* Options() { return gameRules()->GetDetailSettings(); }
    static void Ticks(int n) {
        for (int i = 0; i < n; ++i) SimClock::Get().Tick();
    }
};

TEST_F(AudioClcTest, SlotsTakeTheirBanksGroupsAndChannelLevels) {
    // These three levels come back as base volumes in the table below: 33 on slot 5, 61 on slots
    // such as 22 and 62, 44 on slots 82 and 105. Slots get them only through
    // AudioClc_ApplyChannelVolumes, so the call must follow the stores.
    gAudioVolumes[kVolumeOpponent] = 61;
    gAudioVolumes[kVolumePlayerSkid] = 33;
    gAudioVolumes[kVolumeBoomLoop] = 44;
    AudioClc_ApplyChannelVolumes();
    struct Case {
        int id, bank, group, base;
    } cases[] = {
        {0, 2, 6, 110},     {1, 29, 6, 110},     {0x101, 30, 6, 110}, {5, 2, 7, 33},     {22, 32, 2, 61},
        {37, 47, 2, 61},    {38, 32, 2, 61},     {62, 13, 2, 61},     {77, 28, 2, 61},   {78, 5, 2, 120},
        {82, 2, 6, 44},     {105, 3, 6, 44},     {110, 3, 6, 0},      {114, 2, 6, 127},  {123, 31, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Slot(c.id).bank, c.bank);
        EXPECT_EQ(Slot(c.id).group, c.group);
        EXPECT_EQ(Slot(c.id).baseVolume, c.base);
    }
    // A negative player level takes its saved level back; the cap follows the first player.
    gAudioVolumes[kVolumePlayer] = -1;
    // The saved level is fetched while the levels are applied; storing -1 alone changes nothing.
    AudioClc_ApplyChannelVolumes();
    EXPECT_EQ(gAudioVolumes[kVolumePlayer], gAudioSavedVolumes[kVolumePlayer]);
    EXPECT_EQ(gAudioPlayerLevelCap, gAudioSavedVolumes[kVolumePlayer]);
}

TEST_F(AudioClcTest, VolumeGroupsScaleByTheirOptionVolume) {
    Options()->mEngineVolume = 50;
    Options()->mVoiceVolume = 0;
    struct Case {
        int volume, group, scale, expected;
    } cases[] = {{127, 2, 127, 98}, {127, 6, 127, 98}, {127, 1, 127, 49}, {127, 3, 127, 0},
                 {127, 9, 127, 0},  {127, 0, 127, 0},  {64, 8, 64, 25}};
    // With the engine volume at 50, group 1 yields 49, half of the 98 that groups 2 and 6 yield
    // for the same input. The scale argument multiplies in as well, so 64 at scale 64 falls to 25.
    for (const Case& c : cases)
        EXPECT_EQ(AudioClc_ScaleVolume(c.volume, c.group, c.scale), c.expected) << c.group;
}

TEST_F(AudioClcTest, AGameSlotKeepsItsVoiceAndIsSteeredUntilItEnds) {
    AudioClc_PlaySound(0, 4, 64, 100, 0x1000, 0);
    const int32_t first = Slot(0).voice;
    ASSERT_NE(Voice(first), nullptr);
    EXPECT_EQ(Voice(first)->patch, 4);
    EXPECT_EQ(Voice(first)->azimuth, 0x1000);

    // Same slot, same patch, voice still playing: the request changes bend, azimuth and level on
    // the existing voice instead of opening a second one.
    AudioClc_PlaySound(0, 4, 80, 50, 0x2000, 0);
    EXPECT_EQ(Slot(0).voice, first);
    EXPECT_EQ(Voice(first)->bend, 80);
    EXPECT_EQ(Voice(first)->azimuth, 0x2000);
    EXPECT_EQ(Level(first), AudioClc_ScaleVolume(Slot(0).baseVolume, 6, 50));

    // Ended: the next request starts it again; another patch replaces it.
    SND_stop(first);
    // The slot still holds the handle of the stopped voice, so the request has to find out that
    // the voice has ended before it can start a new one.
    AudioClc_PlaySound(0, 4, 64, 50, 0, 0);
    EXPECT_NE(Slot(0).voice, first);
    ASSERT_NE(Voice(Slot(0).voice), nullptr);
    const int32_t second = Slot(0).voice;
    AudioClc_PlaySound(0, 6, 64, 50, 0, 0);
    EXPECT_EQ(Voice(second), nullptr);
    EXPECT_EQ(Voice(Slot(0).voice)->patch, 6);
    EXPECT_EQ(Slot(0).patch, 6);
}

TEST_F(AudioClcTest, SkidSlotsRestartPatch22ThroughTheVariations) {
    const int kVariation[16] = {0, 1, 2, 3, 4, 1, 3, 0, 2, 4, 3, 2, 1, 0, 2, 4};
    AudioClc_PlaySound(5, 22, 64, 100, 0, 0);
    EXPECT_EQ(Voice(Slot(5).voice)->patch, 22);
    std::vector<int> played;
    for (int i = 0; i < 20; ++i) {
        // Without this stop the next request would only steer the running voice, and no further
        // variation would be drawn.
        SND_stop(Slot(5).voice);
        AudioClc_PlaySound(5, 22, 64, 100, 0, 0);
        // The voice carries the varied patch, 22 to 26, while the slot keeps the requested 22.
        // That is how a repeated request for 22 is still recognised as the same sound.
        played.push_back(Voice(Slot(5).voice)->patch - 22);
        EXPECT_EQ(Slot(5).patch, 22);
    }
    // The run follows the list from wherever its counter stood.
    int start = -1;
    // Twenty plays are longer than the sixteen entries, so the comparison wraps and also covers
    // the step from the last entry to the first. A start of k means that play i used entry (k + i)
    // % 16.
    for (int k = 0; k < 16 && start < 0; ++k) {
        bool all = true;
        for (size_t i = 0; i < played.size(); ++i) all = all && played[i] == kVariation[(k + i) % 16];
        if (all) start = k;
    }
    EXPECT_GE(start, 0);
}

TEST_F(AudioClcTest, SkidSlotsStartSilentAndSlot110FadesIn) {
    for (int id : {3, 4}) {
        AudioClc_PlaySound(id, 2, 64, 100, 0, 0);
        // Only the first request is silent, whatever volume it asks for, here 100.
        EXPECT_EQ(Level(Slot(id).voice), 0) << id;
    }
    Slot(110).baseVolume = 110;  // its applied level is 0: silent in the game
    AudioClc_PlaySound(110, 2, 64, 100, 0, 0);
    const SNDI_VOICE* v = Voice(Slot(110).voice);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->fadelevel, 0.0f);
    EXPECT_FLOAT_EQ(v->fadetarget * 127.0f, float(AudioClc_ScaleVolume(110, 6, 100)));
    // Fader levels run from 0 to 1, and a step of a 300th of the target means the fade-in takes
    // 300 steps.
    EXPECT_FLOAT_EQ(v->fadestep * 300.0f, v->fadetarget);
}

TEST_F(AudioClcTest, FireAndForgetSlotsPlayAtBend64ExceptTheCollisionSlots) {
    AudioClc_PlaySound(114, 2, 20, 127, 0, 0);
    // The slot remembers only its newest voice, so the handle is kept here to check on the older
    // one.
    const int32_t tone = Slot(114).voice;
    AudioClc_PlaySound(114, 2, 20, 127, 0, 0);
    EXPECT_NE(Voice(tone), nullptr);  // an earlier voice plays on
    EXPECT_EQ(Voice(Slot(114).voice)->bend, 64);
    AudioClc_PlaySound(118, 2, 20, 127, 0, 0);
    // Slot 118 keeps the requested bend of 20, where slot 114 replaced it with 64.
    EXPECT_EQ(Voice(Slot(118).voice)->bend, 20);
}

TEST_F(AudioClcTest, AnUnrefreshedGameSlotFadesOutAtTheEndOfTheUpdate) {
    AudioClc_PlaySound(8, 2, 64, 100, 0, 0);
    // The mark is set once and not renewed during the update below, which makes slot 8 count as
    // abandoned. Slot 9 has no mark and is therefore not a candidate for release.
    AudioClc_KeepAlive(8);
    AudioClc_PlaySound(9, 2, 64, 100, 0, 0);  // never marked: left alone
    const int32_t voice = Slot(8).voice;
    AudioClc_Update();
    const SNDI_VOICE* v = Voice(voice);
    ASSERT_NE(v, nullptr);
    // The target lies below zero, and the step is a fifth of the way there, so the fade is over in
    // five steps. The slot gives up its voice at once, although the voice itself is still fading.
    EXPECT_LT(v->fadetarget, 0.0f);
    EXPECT_FLOAT_EQ(v->fadestep * 5.0f, v->fadetarget - v->fadelevel);
    EXPECT_EQ(Slot(8).voice, -1);
    EXPECT_EQ(Slot(8).patch, -1);
    EXPECT_EQ(gSoundKeepAlive[0][8], 0);
    EXPECT_NE(Slot(9).voice, -1);
}

TEST_F(AudioClcTest, MonoOutputCentresAdjustedVoicesAndMuteKeepsThemSilent) {
    Options()->mAudioMode = 2;
    AudioClc_PlaySound(0, 2, 64, 100, 0x4000, 0);
    EXPECT_EQ(Voice(Slot(0).voice)->azimuth, 0x4000);  // a new voice keeps its azimuth
    // The second request adjusts the existing voice, and this is where mono output replaces 0x4000
    // by 0.
    AudioClc_PlaySound(0, 2, 64, 100, 0x4000, 0);
    EXPECT_EQ(Voice(Slot(0).voice)->azimuth, 0);
    gAudioMuted = true;
    // Covers both paths under mute: slot 0 has a voice to adjust, slot 10 has to start one.
    AudioClc_PlaySound(0, 2, 64, 100, 0x4000, 0);
    AudioClc_PlaySound(10, 2, 64, 100, 0, 0);
    EXPECT_EQ(Level(Slot(0).voice), 0);
    EXPECT_EQ(Level(Slot(10).voice), 0);
}

TEST_F(AudioClcTest, BendsAreClampedAndAttenuationFollowsTheDistance) {
    AudioClc_PlaySound(11, 2, 300, 100, 0, 0);
    EXPECT_EQ(Voice(Slot(11).voice)->bend, 127);
    AudioClc_PlaySound(11, 2, -5, 100, 0, 0);
    EXPECT_EQ(Voice(Slot(11).voice)->bend, 0);
    // A Doppler ratio of 2 doubles bend 64: 128, clamped.
    AudioClc_PlayAttenuated(13, 2, 64, 2 * 65536, 0, 0, 10000, 127, 0, 1);
    // The bend is multiplied by the 16.16 ratio first and clamped afterwards.
    EXPECT_EQ(Voice(Slot(13).voice)->bend, 127);
    // Half the audible distance squared: half way between the volumes; beyond it: stopped.
    AudioClc_PlayAttenuated(12, 2, 64, 65536, 5000, 0, 10000, 100, 20, 0);
    EXPECT_EQ(Level(Slot(12).voice), AudioClc_ScaleVolume(gSoundSlots[0][12].baseVolume, 6, 60));
    // A distance equal to the limit already counts as out of range and releases the slot.
    AudioClc_PlayAttenuated(12, 2, 64, 65536, 10000, 0, 10000, 100, 20, 0);
    EXPECT_EQ(Slot(12).voice, -1);
    // Audible distances whose products pass 32 bits.
    AudioClc_PlayAttenuated(12, 2, 64, 65536, 0, 0, 400000000, 127, 0, 0);
    EXPECT_EQ(Level(Slot(12).voice), AudioClc_ScaleVolume(gSoundSlots[0][12].baseVolume, 6, 127));
}

TEST_F(AudioClcTest, AudioOffOrBadIdsPlayNothing) {
    EXPECT_EQ(AudioClc_PlayBankPatch(-1, 2, 0, 127, 64), 0);
    AudioClc_PlaySound(0x200 | 3, 2, 64, 127, 0, 0);  // table 2
    AudioClc_PlaySound(124, 2, 64, 127, 0, 0);        // slot 124
    AudioClc_StopSound(0x2FF);
    AudioClc_PlaySound(18, 2, 64, 127, 0, 0);  // bank 1 is not loaded
    // The slot holds 0 here, the value PlayBankPatch gives for a bank handle of -1. With audio off
    // the result is -1 instead, as checked further down.
    EXPECT_EQ(Slot(18).voice, 0);
    int playing = 0;
    for (int i = 0; i < SNDI_voicecount; ++i) playing += SNDI_voice(i)->state != SNDI_FREE;
    EXPECT_EQ(playing, 0);

    gAudioActive = false;
    EXPECT_EQ(AudioClc_PlayBankPatch(gAudioBanks[kBankGen].handle, 2, 0, 127, 64), -1);
    AudioClc_PlaySound(0, 2, 64, 127, 0, 0);
    EXPECT_EQ(Slot(0).voice, -1);
    gAudioActive = true;
}

TEST_F(AudioClcTest, ChannelsFadeAndReturnToTheirSavedLevel) {
    gAudioSavedVolumes[kVolumeTrack] = 100;  // whole steps: 2 a tick down, 4 a tick back
    // Runs after the store above so that the channel starts out from 100.
    AudioClc_InitChannels();
    AudioClc_FadeChannel(kChannelTrack, 40, 30.0f);
    for (int t = 0; t < 30; ++t) {
        Ticks(1);
        AudioClc_UpdateChannels();
    }
    EXPECT_EQ(gAudioVolumes[kVolumeTrack], 40);
    // The fade reaches the slots too: slot 8 takes its base volume from the track level.
    EXPECT_EQ(gSoundSlots[0][8].baseVolume, 40);
    // With a restore delay of 5 it goes back to its saved level, over 15 ticks.
    AudioClc_FadeChannel(kChannelTrack, -2, 5.0f);
    int back = -1;
    // The limit of 40 turns a channel that never returns into a failed comparison rather than an
    // endless loop.
    for (int t = 1; t <= 40 && back < 0; ++t) {
        Ticks(1);
        AudioClc_UpdateChannels();
        if (gAudioVolumes[kVolumeTrack] == 100) back = t;
    }
    EXPECT_EQ(back, 22);  // noticed at 1, restored after 5 more, 15 of fading
    gMixRestoreDelay = 0;
}

TEST_F(AudioClcTest, MuteAndSoloSetTheLiveLevels) {
    AudioClc_MuteChannel(kChannelOpponent, true);
    EXPECT_EQ(gAudioVolumes[kVolumeOpponent], 0);
    AudioClc_MuteChannel(kChannelOpponent, false);
    // Unmuting takes the level back from the channel record, which the mute left intact.
    EXPECT_EQ(gAudioVolumes[kVolumeOpponent], int(gMixChannels[kChannelOpponent].current));
    // Solo silences the other channel and also lifts the chosen one to 127; both changes show up
    // in the slots' base volumes. Ending it brings the opponent level back to 75.
    AudioClc_SoloChannel(kChannelTraffic, 1);
    EXPECT_EQ(gAudioVolumes[kVolumeOpponent], 0);
    EXPECT_EQ(gAudioVolumes[kVolumeTraffic], 127);
    EXPECT_EQ(gSoundSlots[0][14].baseVolume, 127);
    EXPECT_EQ(gSoundSlots[0][22].baseVolume, 0);
    AudioClc_SoloChannel(kChannelTraffic, 0);
    EXPECT_EQ(gAudioVolumes[kVolumeOpponent], 75);
}

TEST_F(AudioClcTest, SpecialCamerasPlayTheirOwnSoundOnSlot12) {
    gameRules()->SetData(kNumPlayers, 1);
    AudioClc_LevelInit();
    SSCameraDirector director;
    gCameraDirectors[0] = &director;
    struct Case {
        int camera, patch;
    } cases[] = {{4, 0}, {10, 7}, {6, -1}};
    for (const Case& c : cases) {
        director.PushCamera(c.camera);
        // Zeroing the master before each case makes a write by the update visible: it reads 120
        // after camera 4 and stays 0 after the others.
        SNDSYS_mastervolume(0);
        AudioClc_Update();
        AudioClc_Update();  // kept alive from one update to the next
        EXPECT_EQ(Slot(12).patch, c.patch) << c.camera;
        EXPECT_FLOAT_EQ(SNDI_master * 127.0f, c.camera == 4 ? 120.0f : 0.0f) << "set once, on entering";
        if (c.patch >= 0) {
            EXPECT_NE(Voice(Slot(12).voice), nullptr);
        }
    }
    // The director is a local object, so the global pointer has to be cleared before it goes out
    // of scope.
    gCameraDirectors[0] = nullptr;
}

// The streamed race music goes quiet under cameras 10 (at once) and 4 (a fade) and comes back
// when the camera leaves; camera 6 leaves it alone.
TEST_F(AudioClcTest, SpecialCamerasSilenceTheStreamedMusic) {
    gameRules()->SetData(kNumPlayers, 1);
    AudioClc_LevelInit();
    gAudioMusicMode = -2;
    audio()->StartMusicStream();
    const int32_t stream = audio()->GetStream();
    ASSERT_GE(stream, 0);
    const int full = AudioClc_ScaleVolume(gAudioVolumes[kVolumeMusic], 5, 127);
    // At a full level of 0 the silenced cases would pass without proving anything.
    ASSERT_GT(full, 0);
    SNDSTRM_volume(stream, full);
    SSCameraDirector director;
    gCameraDirectors[0] = &director;
    // Converts the fader's 0 to 1 target back to a 0 to 127 volume; the added half rounds to the
    // nearest step.
    const auto target = [stream] { return int(SNDI_stream(stream)->faders[0].target * 127.0f + 0.5f); };
    struct Case {
        // Volume is the level now and target is where the fader is heading. Camera 10 has both at
        // 0, a cut; camera 4 still reads full with target 0, a fade just begun.
        int camera, volume, target;
    } cases[] = {{10, 0, 0}, {4, full, 0}, {6, full, full}};
    for (const Case& c : cases) {
        director.PushCamera(c.camera);
        AudioClc_Update();
        EXPECT_EQ(SNDSTRM_getvolume(stream), c.volume) << c.camera;
        EXPECT_EQ(target(), c.target) << c.camera;
        director.PopCamera();
        // This update notices that the camera has gone and restores the level, so the next case
        // starts from full again.
        AudioClc_Update();
        EXPECT_EQ(SNDSTRM_getvolume(stream), full) << "given back after camera " << c.camera;
        EXPECT_EQ(target(), full) << c.camera;
    }
    gCameraDirectors[0] = nullptr;
    audio()->StopMusicStream();
}

TEST_F(AudioClcTest, PauseResumeAndRestartSetTheMasterVolume) {
    AudioClc_PlaySound(0, 2, 64, 100, 0, 0);
    AudioClc_PauseAll();
    EXPECT_TRUE(gAudioPaused);
    EXPECT_EQ(SNDI_master, 0.0f);
    EXPECT_EQ(Slot(0).voice, -1);
    // Resumed with a fade (the flag still set): the updates bring the level back, then unpause.
    AudioClc_ResumeAll();
    EXPECT_EQ(SNDI_master, 0.0f);
    float last = 0.0f;
    int updates = 0;
    // The resume is driven by updates, each of which must raise the master, until the flag clears.
    // The limit of 100 guards against a flag that stays set.
    while (gAudioPaused && updates < 100) {
        AudioClc_Update();
        ++updates;
        EXPECT_GT(SNDI_master, last);
        last = SNDI_master;
    }
    EXPECT_GT(updates, 5);
    EXPECT_LT(updates, 30);
    EXPECT_FLOAT_EQ(SNDI_master * 127.0f, 120.0f);
    EXPECT_EQ(AudioClc_MasterLevel(), 120);
    // Resumed at once.
    AudioClc_PauseAll();
    EXPECT_EQ(AudioClc_MasterLevel(), 0);
    // Clearing the flag before the call selects the immediate resume: the master is at 120 without
    // a single update.
    gAudioPaused = false;
    AudioClc_ResumeAll();
    EXPECT_FLOAT_EQ(SNDI_master * 127.0f, 120.0f);
    AudioClc_PlaySound(114, 2, 64, 100, 0, 0);
    gAudioPaused = true;
    AudioClc_Restart();
    EXPECT_FALSE(gAudioPaused);
    EXPECT_EQ(Slot(114).voice, -1);
    EXPECT_FLOAT_EQ(SNDI_master * 127.0f, 120.0f);
}

}  // namespace audioclc_test
