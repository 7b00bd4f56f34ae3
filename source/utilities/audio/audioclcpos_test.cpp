#include <gtest/gtest.h>

#include <set>

#include "source/game_objects/actors/characteractor.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/audio/audiotestkit_test.h"

namespace audioclcpos_test {

using audiotest::AudioTest;

class AudioPosTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        OneListenerAtOrigin();
        AddBank(kBankGen, datakit::EngineToneBank(220.0, 30));
        AddBank(kBankTrack, datakit::EngineToneBank(220.0, 30));
    }
    void TearDown() override {
        gAudioListenerVelocity = nullptr;
        AudioTest::TearDown();
    }
    // A looping request of the second kind at x on the x axis.
    static EmitterRequest Looping(int id, float x, int patch = 3) {
        return EmitterRequest{{x, 0, 0}, {0, 0, 0}, id, kEmitterLooping | kEmitterKind1, patch, 100, 127, 0};
    }
    // The emitter ids playing on the looping slots 94.. of the first table, by slot.
    static std::set<int> PlayingPatches() {
        std::set<int> patches;
        for (int k = 0; k < 12; ++k)
            if (gSoundSlots[0][94 + k].voice > 0) patches.insert(gSoundSlots[0][94 + k].patch);
        return patches;
    }
    static int Playing() {
        int n = 0;
        for (int i = 0; i < SNDI_voicecount; ++i) n += SNDI_voice(i)->state == SNDI_PLAYING;
        return n;
    }
};

TEST_F(AudioPosTest, DopplerFollowsTheSourceAndAtMost30OfTheListener) {
    const float at[3] = {0, 0, 10};
    struct Case {
        float source[3];
        float listener[3];
        bool withListener;
        int pitch;
    } cases[] = {
        {{0, 0, 220}, {0, 0, 0}, false, 32768},    // moving away at 220: half
        {{0, 0, -110}, {0, 0, 0}, false, 131072},  // approaching at 110: twice
        {{0, 0, -500}, {0, 0, 0}, false, 131072},  // faster: clamped
        {{0, 0, 0}, {0, 0, 100}, true, 75884},     // the listener's own speed counts as 30
        {{0, 0, 0}, {0, 0, -100}, true, 57672},
        {{50, 0, 0}, {0, 0, 0}, false, 65536},     // across the line: no shift
    };
    for (const Case& c : cases)
        EXPECT_EQ(AudioClc_DopplerPitch(at, c.source, c.withListener ? c.listener : nullptr), c.pitch) << c.pitch;
    EXPECT_EQ(AudioClc_DopplerPitch(at, nullptr, nullptr), 65536);
    EXPECT_EQ(AudioClc_DopplerPitch(gAudioListener.position, cases[0].source, nullptr), 65536);
    // Bend 32 from base 64 for the departing source.
    EXPECT_EQ((64 * AudioClc_DopplerPitch(at, cases[0].source, nullptr)) >> 16, 32);
}

TEST_F(AudioPosTest, AzimuthTurnsFromAheadAndMirrorsAndSplits) {
    struct Case {
        float p[3];
        int azimuth;
    } cases[] = {{{0, 0, 10}, 0}, {{10, 0, 0}, 0x4000}, {{0, 0, -10}, 0x8000}, {{-10, 0, 0}, 0xC000}, {{10, 5, 10}, 0x2000}};
    for (const Case& c : cases) EXPECT_EQ(AudioClc_Azimuth(gAudioListener, c.p), c.azimuth) << c.azimuth;
    gameRules()->SetData(kDirection, GameRules::kDirMirrored);
    EXPECT_EQ(AudioClc_Azimuth(gAudioListener, cases[1].p), 0xC000);
    gameRules()->SetData(kDirection, GameRules::kDirForward);
    EXPECT_EQ(AudioClc_SplitScreenAzimuth(0x4000, 0), 0x4000);
    gameRules()->SetData(kNumPlayers, 2);
    EXPECT_EQ(AudioClc_SplitScreenAzimuth(0x4000, 0), 0xC000);
    EXPECT_EQ(AudioClc_SplitScreenAzimuth(0x4000, 1), 0x3FFF);
}

TEST_F(AudioPosTest, TheTwelveNearestLoopingRequestsPlayOnSlotsTheyKeep) {
    // 13 audible requests: the farthest does not play; two at one distance keep their order.
    for (int i = 0; i < 13; ++i) AudioClc_PlayEmitter(Looping(100 + i, 10.0f + 5.0f * float(i), i));
    AudioClc_PlayEmitter(Looping(200, 10.0f, 20));  // ties with the first: after it
    AudioClc_Update();
    std::set<int> expected;
    for (int i = 0; i < 11; ++i) expected.insert(i);
    expected.insert(20);
    EXPECT_EQ(PlayingPatches(), expected);
    int slotOf105 = -1;
    for (int k = 0; k < 12; ++k)
        if (gSoundSlots[0][94 + k].patch == 5) slotOf105 = k;
    ASSERT_GE(slotOf105, 0);

    // The next frame: emitter 105 keeps its slot; 100 is gone and is faded out at the end.
    int slotOf100 = -1;
    for (int k = 0; k < 12; ++k)
        if (gSoundSlots[0][94 + k].patch == 0) slotOf100 = k;
    ASSERT_GE(slotOf100, 0);
    const int32_t gone = gSoundSlots[0][94 + slotOf100].voice;
    for (int i = 1; i < 11; ++i) AudioClc_PlayEmitter(Looping(100 + i, 10.0f + 5.0f * float(i), i));
    AudioClc_PlayEmitter(Looping(200, 10.0f, 20));
    AudioClc_Update();
    EXPECT_EQ(gSoundSlots[0][94 + slotOf105].patch, 5);
    EXPECT_EQ(gSoundSlots[0][94 + slotOf100].voice, -1);
    ASSERT_NE(Voice(gone), nullptr);
    EXPECT_LT(Voice(gone)->fadetarget, 0.0f);
    // Its slot is free again for a newcomer.
    for (int i = 1; i < 11; ++i) AudioClc_PlayEmitter(Looping(100 + i, 10.0f + 5.0f * float(i), i));
    AudioClc_PlayEmitter(Looping(200, 10.0f, 20));
    AudioClc_PlayEmitter(Looping(500, 12.0f, 25));
    AudioClc_Update();
    EXPECT_EQ(gSoundSlots[0][94 + slotOf100].patch, 25);
}

TEST_F(AudioPosTest, FarAudibleDistancesAreSquaredWithoutOverflow) {
    // A one-shot 50 km off inside a 60 km range plays; 70 km off it does not.
    gAudioDistanceAssert = false;  // far beyond a camera's reach on purpose
    const int before = Playing();
    AudioClc_PlayEmitterAt(kEmitterOneShot | kEmitterKind1, 1, 4, 60000, 127, 0, 0, 0, 0, 0, 0, 70000);
    EXPECT_EQ(Playing(), before);
    AudioClc_PlayEmitterAt(kEmitterOneShot | kEmitterKind1, 1, 4, 60000, 127, 0, 0, 0, 0, 0, 0, 50000);
    EXPECT_EQ(Playing(), before + 1);
    gAudioDistanceAssert = true;
}

TEST_F(AudioPosTest, AViewHoldsAtMost32LoopingRequests) {
    for (int i = 0; i < 32; ++i) AudioClc_PlayEmitter(Looping(300 + i, 50.0f + float(i), 1));
    AudioClc_PlayEmitter(Looping(300, 51.0f, 2));  // the same emitter: replaced, not added
    AudioClc_PlayEmitter(Looping(400, 5.0f, 7));   // the 33rd: dropped although nearest
    AudioClc_Update();
    EXPECT_EQ(PlayingPatches(), (std::set<int>{1, 2}));
}

TEST_F(AudioPosTest, OneShotsTakeTheSlotOfTheirKindInTheOtherTable) {
    struct Case {
        uint32_t kinds;
        int slot;  // -1: nothing
    } cases[] = {{kEmitterKind4 | kEmitterKind1, 118}, {kEmitterKind8 | kEmitterKind2, 117}, {kEmitterKind1, 113}, {0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        const int before = Playing();
        AudioClc_PlayEmitterAt(kEmitterOneShot | c.kinds, AudioClc_NewEmitterId(), 4, 100, 127, 0, 0, 0, 0, 0, 0, 10);
        EXPECT_EQ(Playing(), before + (c.slot >= 0 ? 1 : 0));
        if (c.slot >= 0) {
            EXPECT_GT(gSoundSlots[1][c.slot].voice, 0);
        }
        if (c.slot >= 0) {
            EXPECT_EQ(gSoundSlots[0][c.slot].voice, -1);
        }
    }
    // At the audible distance: silent; one unit closer: about the minimum volume.
    SND_stop(gSoundSlots[1][113].voice);
    const int before = Playing();
    AudioClc_PlayEmitterAt(kEmitterOneShot | kEmitterKind1, 1, 4, 100, 127, 40, 0, 0, 0, 0, 0, 100);
    EXPECT_EQ(Playing(), before);
    AudioClc_PlayEmitterAt(kEmitterOneShot | kEmitterKind1, 1, 4, 100, 127, 40, 0, 0, 0, 0, 0, 99);
    EXPECT_EQ(Playing(), before + 1);
    EXPECT_EQ(Level(gSoundSlots[1][113].voice), AudioClc_ScaleVolume(gSoundSlots[1][113].baseVolume, 6, 41));
}

TEST_F(AudioPosTest, AnActorsAnimationEventPlaysItsRecordAtTheActor) {
    CharacterActor actor;
    actor.SetEmitterId(AudioClc_NewEmitterId());
    gNumAnimEventSounds = 1;
    gAnimEventSounds[0] = AnimEventSound{4, 100, 127, 0, 1, 0};
    const int before = Playing();
    AudioClc_PlayAnimEvent(&actor, 2001);  // beyond the records read
    AudioClc_PlayAnimEvent(nullptr, 2000);
    EXPECT_EQ(Playing(), before);
    AudioClc_PlayAnimEvent(&actor, 2000);
    EXPECT_EQ(Playing(), before + 1);
    EXPECT_GT(gSoundSlots[1][113].voice, 0);  // a one-shot of the first kind
    EXPECT_EQ(gSoundSlots[1][113].patch, 4);
    // A looping record is a request of the view's looping pass.
    gAnimEventSounds[0].oneshot = 0;
    AudioClc_PlayAnimEvent(&actor, 2000);
    AudioClc_UpdateEmitters(0);
    EXPECT_EQ(PlayingPatches(), std::set<int>{4});
    gNumAnimEventSounds = 0;
}

TEST_F(AudioPosTest, EmitterIdsCountOnAcrossLevels) {
    const int first = AudioClc_NewEmitterId();
    AudioClc_LevelInit();
    EXPECT_EQ(AudioClc_NewEmitterId(), first + 1);
}

TEST_F(AudioPosTest, DelayedSoundsWaitTheirTicksAndTheQueueHolds20) {
    DelayedSound sound{3, 5, 64, 100, -1, {10, 0, 0}};
    AudioClc_QueueDelayed(sound);
    SimClock::Get().Tick();
    AudioClc_UpdateDelayed();
    EXPECT_EQ(gSoundSlots[0][113].voice, -1);
    for (int t = 0; t < 4; ++t) SimClock::Get().Tick();
    AudioClc_UpdateDelayed();
    ASSERT_GT(gSoundSlots[0][113].voice, 0);
    EXPECT_EQ(Voice(gSoundSlots[0][113].voice)->azimuth, 0x4000);  // from its position

    // 21 queued: 20 play. Patch -1 empties the queue and stops slot 113.
    SNDSYS_stopall();
    sound.delay = 0;
    sound.azimuth = 0;
    for (int i = 0; i < 21; ++i) AudioClc_QueueDelayed(sound);
    AudioClc_UpdateDelayed();
    EXPECT_EQ(Playing(), 20);
    for (int i = 0; i < 3; ++i) AudioClc_QueueDelayed(sound);
    const int32_t last = gSoundSlots[0][113].voice;
    AudioClc_QueueDelayed(DelayedSound{-1, 0, 0, 0, 0, {0, 0, 0}});
    EXPECT_EQ(gSoundSlots[0][113].voice, -1);
    EXPECT_LT(Voice(last)->fadetarget, 0.0f);
    SNDSYS_stopall();
    AudioClc_UpdateDelayed();
    EXPECT_EQ(Playing(), 0);
}

}  // namespace audioclcpos_test
