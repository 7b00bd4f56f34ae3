// Shared by the audio tests: the level test's file system and systems, the sound library started
// on the null sink (its service thread waits on the clock, which these tests do not move: the
// updates are run by hand), audio on, and a way to see the voices behind a handle.
#pragma once

#include <cstdio>
#include <string>

#include "port/dsound/dsound.h"
#include "snd/sndbank.h"
#include "snd/sndsys.h"
#include "snd/sndvoice.h"
#include "source/game_objects/sound/audioeng.h"
#include "source/sim/gob_manager/leveltestkit_test.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/audio/pc/audio.h"
#include "source/utilities/file/readyviv.h"
#include "tools/datakit/lib/engineaudio.h"

namespace audiotest {

class AudioTest : public leveltest::LevelTest {
protected:
    alignas(16) static inline uint8_t sBlock[409600];

    AudioTest() { folder = "audiotest"; }
    void SetUp() override {
        LevelTest::SetUp();
        DSound_Reset();
        DSound_SetBackend("null");
        SNDSYS_close();
        SNDSYS_setmaxbanks(74);
        SNDSYS_setvoices(0, 48);
        ASSERT_EQ(SNDSYS_init(sBlock, sizeof sBlock), 0);
        std::snprintf(systemManager()->GetPathSystem()->mFolders[5], PathSystem::kPathSize, "AUDIO\\SFX\\");
        Fs_MakeDirs(Host("AUDIO/SFX"));
        SimClock::Get().Reset();
        gAudioActive = true;
        gAudioMuted = false;
        gAudioMusicMode = -1;
        Audio_LoadVolumes();
        AudioClc_ApplyChannelVolumes();
        AudioClc_RaceReset();
        AudioClc_LevelInit();
    }
    void TearDown() override {
        AudioEng_Shutdown();
        SNDSYS_stopall();
        SNDBANK_remove(-1);
        for (int b = 0; b < kSoundBanks; ++b) AudioClc_SetBank(b, -1, nullptr);
        gAudioActive = false;
        gAudioPaused = false;
        SNDSYS_close();
        DSound_Reset();
        ReadyViv_Flush();  // the archive headers it keeps
        LevelTest::TearDown();
    }
    // One listener view, its listener at the origin looking along +z.
    static void OneListenerAtOrigin() {
        gameRules()->SetData(kNumPlayers, 1);
        AudioClc_LevelInit();
        gAudioListener = AudioListener{{0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}};
    }
    // Adds a bank image the test keeps, into the layer's bank table.
    int32_t AddBank(int slot, const datakit::Bytes& image) {
        banks.push_back(image);
        int32_t handle = -1;
        EXPECT_GE(SNDBANK_add(&handle, banks.back().data(), uint32_t(banks.back().size())), 0);
        AudioClc_SetBank(slot, handle, nullptr);
        return handle;
    }
    void WriteSound(const std::string& name, const datakit::Bytes& bytes) {
        Write("AUDIO/SFX/" + name, std::string(bytes.begin(), bytes.end()));
    }
    // The first voice of a handle, null when it names none.
    static const SNDI_VOICE* Voice(int32_t handle) {
        const int32_t i = SNDI_voiceindex(handle);
        return i >= 0 ? SNDI_voice(i) : nullptr;
    }
    static int Level(int32_t handle) {
        const SNDI_VOICE* v = Voice(handle);
        return v ? int(v->fadelevel * 127.0f + 0.5f) : -1;
    }
    std::vector<datakit::Bytes> banks;
};

}  // namespace audiotest
