/*
 * Plays the game's sounds through two tables of numbered slots, where an id is the table times 256
 * plus the slot. Each slot fixes a bank, a volume group and a base volume; mix channels fade the
 * live levels those base volumes come from. AudioClc_Update runs once a frame: it updates each
 * view, steps the resume fade, the delayed sounds and the channels, then stops loops that were not
 * requested again. Most entry points do nothing while gAudioActive is false. Banks are loaded
 * before sounds are played, and AudioClc_Shutdown frees them.
 */
#include "source/utilities/audio/audioclc.h"

#include <cmath>

#include <cstdio>
#include <cstring>

#include "pc/tarn/filesys.h"
#include "port/win/clock.h"
#include "snd/sndbank.h"
#include "snd/sndstrm.h"
#include "snd/sndsys.h"
#include "snd/sndvoice.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/fe/gameoptions.h"
#include "source/game_objects/sound/audioeng.h"
#include "source/sim/gob_manager/bworld.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/audio/audioamb.h"
#include "source/utilities/audio/cdaudio.h"
#include "source/utilities/audio/pc/audio.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/system_init/systemmanager.h"

SoundSlot gSoundSlots[kSoundTables][kSoundSlots];
AudioBank gAudioBanks[kSoundBanks];
MixChannel gMixChannels[kMixChannels];
int gMixRestoreDelay = 0;
// 0 means the slot is not watched, 1 that it was requested, 2 that this update still waits for a
// new request.
uint8_t gSoundKeepAlive[kSoundTables][kSoundSlots];
uint8_t gSoundBendMemory[kSoundTables][kSoundSlots];
// Follows the live level of the player channel, copied in AudioClc_ApplyChannelVolumes.
int gAudioPlayerLevelCap = 127;
int gMusicSource = 0;

namespace {

// A slot's applied base volume is a level, or the live level of a mix channel.
constexpr int Live(int channel) { return -1 - channel; }

// One row describes a run of slots; initial is the base volume until AudioClc_ApplyChannelVolumes
// replaces it with the applied one.
struct SlotRow {
    int first, last;
    int bank;     // the first bank of slots that take banks in turn
    bool inTurn;  // slot first + k plays bank + k
    int initial;
    int group;
    int applied;
};

// The rows cover slots 0 to 123 without a gap. Live() stores channel c as -1 - c, so channel 0
// becomes -1 and stays distinct from level 0; any negative applied value is a channel.
const SlotRow kSlotRows[] = {
    {0, 0, kBankGen, false, 90, 6, 110},
    {1, 1, kBankPlayerHorn, false, 100, 6, 110},  // bank 30 in the second table
    {2, 2, kBankSiren, false, 100, 6, 110},
    {3, 6, kBankGen, false, 110, 7, Live(kChannelPlayerSkid)},
    {7, 7, kBankGen, false, 75, 8, Live(kChannelCarCol)},
    {8, 9, kBankTrack, false, 110, 6, Live(kChannelTrack)},
    {10, 10, kBankGen, false, 110, 6, 127},
    {11, 11, kBankTrack, false, 110, 6, Live(kChannelTrack)},
    {12, 13, kBankGen, false, 110, 6, Live(kChannelTrack)},
    {14, 17, kBankGen, false, 110, 2, Live(kChannelTraffic)},
    {18, 21, kBankGenCar, false, 90, 2, 0},
    {22, 37, kBankFirstEngine, true, 75, 2, Live(kChannelOpponent)},
    {38, 53, kBankFirstEngine, true, 75, 2, Live(kChannelOpponent)},
    {54, 57, kBankGen, false, 50, 2, 0},
    {58, 61, kBankGen, false, 90, 2, Live(kChannelOpponent)},
    {62, 77, kBankFirstHorn, true, 90, 2, Live(kChannelOpponent)},
    {78, 81, kBankSiren, false, 90, 2, 120},
    {82, 93, kBankGen, false, 110, 6, Live(kChannelBoomLoop)},
    {94, 105, kBankTrack, false, 110, 6, Live(kChannelBoomLoop)},
    {106, 106, kBankTrack, false, 127, 6, 0},
    {107, 107, 12, false, 127, 6, 0},
    {108, 108, 11, false, 90, 1, 0},
    {109, 109, 11, false, 127, 1, 0},
    {110, 110, kBankTrack, false, 110, 6, 0},
    {111, 112, 4, false, 50, 6, 0},
    {113, 113, kBankTrack, false, 110, 6, Live(kChannelTrack)},
    {114, 114, kBankGen, false, 127, 6, 127},
    {115, 115, kBankSiren, false, 127, 2, 0},
    {116, 116, kBankGen, false, 75, 8, Live(kChannelCarCol)},
    {117, 117, kBankTrack, false, 127, 6, Live(kChannelBoomOneShot)},
    {118, 118, kBankGen, false, 90, 8, Live(kChannelBoomCol)},
    {119, 119, kBankTrack, false, 90, 8, Live(kChannelBoomCol)},
    {120, 120, 12, false, 127, 6, 0},
    {121, 121, 11, false, 127, 1, 0},
    {122, 122, 0, false, 127, 1, 0},
    {123, 123, 31, false, 127, 1, 0},
};

// The base volume each mix channel drives.
const int kChannelVolume[kMixChannels] = {
    kVolumePlayer,  kVolumePlayer2, kVolumeOpponent, kVolumePlayerSkid, kVolumeBoomCol, kVolumeBoomLoop,
    kVolumeCarCol,  kVolumeTrack,   kVolumeTraffic,  kVolumeSpeech,     kVolumeMusic,   kVolumeBoomOneShot,
};

// Skid and surface slots play patch 22 as one of five variations, in this order.
const int kSkidVariation[16] = {0, 1, 2, 3, 4, 1, 3, 0, 2, 4, 3, 2, 1, 0, 2, 4};
// One position for the skid slots of both tables, so neighbouring voices tend to get different
// variations.
int gSkidVariation = 0;

int gListenerCount = 1;
int gCurrentView = 0;
// Remembers per view that a special camera is on, so the music is silenced once on entry and
// restored once on leaving.
bool gSpecialCamera[kSoundTables];
AudioClcPlaySoundHook gPlaySoundHook = nullptr;

bool BuildSlots() {
    for (int t = 0; t < kSoundTables; ++t)
        for (const SlotRow& row : kSlotRows)
            for (int s = row.first; s <= row.last; ++s) {
                SoundSlot& slot = gSoundSlots[t][s];
                // Slot 24 is the third of its run from 22 and so takes kBankFirstEngine + 2; slots
                // 38 to 53 go through the same banks again.
                int bank = row.bank + (row.inTurn ? s - row.first : 0);
                if (s == 1 && t == 1) bank = kBankPlayerHorn + 1;
                slot = SoundSlot{-1, -1, uint8_t(bank), row.initial, row.group};
            }
    for (AudioBank& bank : gAudioBanks) bank = AudioBank{-1, nullptr, -1};
    return true;
}
// Initialising this constant runs BuildSlots at program start. The slot and bank arrays are
// defined above it, so their own initialisation is already over and cannot undo the result.
const bool gSlotsBuilt = BuildSlots();

GameRules* Rules() {
    SystemManager* manager = systemManager();
    return manager ? manager->GetGameRules() : nullptr;
}

int OptionVolume(int index) {
    GameRules* rules = Rules();
    const int32_t* level = rules ? rules->GetDetailSettings()->VolumeLevel(index) : nullptr;
    // Without game rules the volume option counts as 100.
    return level ? *level : 100;
}

bool MonoOutput() {
    GameRules* rules = Rules();
    return rules && rules->GetDetailSettings()->mAudioMode == 2;
}

const char* SoundFolder() {
    return GamePath(5);
}

// The slot of a sound id; null for a table above 1 or a slot above 123, which are ignored.
SoundSlot* SlotOf(int id) {
    // Id 0x108 is slot 8 of table 1. A negative id gives a negative table and is refused.
    const int table = id >> 8, slot = id & 255;
    if (table < 0 || table >= kSoundTables || slot >= kSoundSlots) return nullptr;
    return &gSoundSlots[table][slot];
}

// Returns a reference, so callers both read and set the level in gAudioVolumes.
int& LiveLevel(int channel) { return gAudioVolumes[kChannelVolume[channel]]; }

int Now() { return SimClock::Get().GetTicks(); }

// A game slot asked for the patch it already has: restart a finished voice, then steer it.
void AdjustVoice(SoundSlot& slot, int s, int32_t bank, int patch, int bend, int v, int azimuth) {
    if (SND_isdone(slot.voice)) {
        int play = patch;
        // The variation changes only the patch played, 22 to 26; slot.patch stays 22. Storing the
        // variation would make the next request for 22 look like a new sound and cut the voice
        // off.
        if (s >= 3 && s <= 6 && patch == 22) {
            play = 22 + kSkidVariation[gSkidVariation];
            gSkidVariation = (gSkidVariation + 1) & 15;
        }
        slot.voice = AudioClc_PlayBankPatch(bank, play, azimuth, v, bend);
    }
    SND_volume(slot.voice, v);
    SND_pitchbend(slot.voice, bend);
    // Mono output pins the pan to 0 whatever direction was asked for.
    SND_pan(slot.voice, uint16_t(MonoOutput() ? 0 : azimuth), 0);
}

void StartVoice(SoundSlot& slot, int s, int32_t bank, int patch, int bend, int v, int azimuth) {
    // A slot owns one voice, so the old one must stop before its handle is overwritten.
    if (slot.voice != -1) SND_stop(slot.voice);
    // The skid slots rise from silence as their volume is steered; slot 110 fades in.
    const bool silent = s == 3 || s == 4 || s == 110;
    slot.voice = AudioClc_PlayBankPatch(bank, patch, azimuth, silent ? 0 : v, bend);
    // The voice began at volume 0 and now rises to v, the scaled volume.
    if (s == 110) SND_fade(slot.voice, 300, v);
    slot.patch = patch;
}

// The streamed music, when it plays.
int32_t MusicStream() {
    Audio* a = audio();
    return a ? a->GetStream() : -1;
}

// Special cameras silence the music and give it back: the CD's volume, or the music stream's,
// cut at once for camera 10 and faded for camera 4.
void SilenceMusic(int camera) {
    if (gAudioMusicMode == -3) {
        CDAudio_SetVolume(0);
        return;
    }
    const int32_t stream = MusicStream();
    if (stream < 0) return;
    // Scale 0 makes v 0 for any option setting. A stream is changed for cameras 10 and 4 only;
    // with camera 6 it plays on, while CD music is silenced for all three.
    const int v = AudioClc_ScaleVolume(gAudioVolumes[kVolumeMusic], 5, 0);
    SNDSYS_lock();
    if (camera == 10)
        SNDSTRM_volume(stream, v);
    else if (camera == 4)
        SNDSTRM_fade(stream, 500, v);
    SNDSYS_unlock();
}

void RestoreMusic() {
    // Scale 127 is the full level, so the music returns at the music volume weighted by the
    // player's option.
    const int v = AudioClc_ScaleVolume(gAudioVolumes[kVolumeMusic], 5, 127);
    if (gAudioMusicMode == -3) {
        CDAudio_SetVolume(v);
        return;
    }
    const int32_t stream = MusicStream();
    if (stream < 0) return;
    SNDSYS_lock();
    SNDSTRM_volume(stream, v);
    SNDSYS_unlock();
}

void UpdateView(int view) {
    SSCameraDirector* director = gCameraDirectors[view];
    int camera = -1;
    // Without a director the shared listener keeps the position and orientation it had before, and
    // the view is treated as having no special camera.
    if (director) {
        director->GetListenerPosition(gAudioListener.position);
        // The word class is needed because the local number camera hides the type of that name.
        if (const class camera* c = director->GetActiveCamera()) c->GetOrientationMatrix(gAudioListener.orientation);
        camera = director->GetStackCount() > 0 ? director->GetActiveCameraID() : -1;
    }
    if (camera == 10 || camera == 4 || camera == 6) {
        // Done on entry only; repeating it every update would restart the fade of camera 4.
        if (!gSpecialCamera[view]) {
            SNDSYS_mastervolume(120);
            SilenceMusic(camera);
            gSpecialCamera[view] = true;
        }
        AudioClc_EnterSpecialCamera(camera);
        // Of the special cameras only 6 keeps the ambient sound running.
        if (camera == 6) AudioAmb_Update(getHumanCarObj(view), view);
    } else {
        if (gSpecialCamera[view]) {
            RestoreMusic();
            gSpecialCamera[view] = false;
        }
        AudioClc_UpdateListenerVelocity(view);
        AudioClc_UpdatePlayerCar();
        // The close cars are chosen before the loop below updates their four records.
        AudioClc_SelectCloseCars(AudioClc_kMaxClosestCars);
        for (int i = 0; i < 4; ++i) AudioClc_UpdateCloseCar(i, view);
        AudioClc_UpdateHelicopter(view);
    }
    AudioClc_UpdateEmitters(view);
    // Cleared last and for special cameras too, so nothing gathered for this update is carried
    // into the next.
    AudioClc_ClearCloseCarCandidates(view);
    AudioClc_ClearHelicopter(view);
}

// Covers the first count slots of both tables; slots without a voice are passed over by
// AudioClc_StopSound.
void StopSlots(int count) {
    for (int t = 0; t < kSoundTables; ++t)
        for (int s = 0; s < count; ++s) AudioClc_StopSound((t << 8) | s);
}

void ClearCarEventFlags() {
    SystemManager* manager = systemManager();
    CarManager* cars = manager ? manager->GetCarManager() : nullptr;
    if (!cars) return;
    for (int i = 0; i < CarManager::kMaxCarObjs; ++i)
        if (Car_tObj* car = cars->GetCar(i)) car->m_eventFlags = 0;
}

}  // namespace

void AudioClc_SetBank(int bank, int32_t handle, void* memory) {
    if (bank < 0 || bank >= kSoundBanks) return;
    gAudioBanks[bank].handle = handle;
    // AudioClc_Shutdown gives this memory back with FILESYS_freemem, so it has to come from the
    // matching allocator.
    gAudioBanks[bank].memory = memory;
}

void AudioClc_SetPlaySoundHook(AudioClcPlaySoundHook hook) { gPlaySoundHook = hook; }

// ---- playing -----------------------------------------------------------------------------------

void AudioClc_PlaySound(int id, int patch, int bend, int volume, int azimuth, uint8_t full) {
    CallTrace_Note("AudioClc_PlaySound", id * 1000 + patch);
    // The hook comes before the active check, so it hears of requests even while audio is off.
    if (gPlaySoundHook) gPlaySoundHook(id, patch, bend, volume);
    if (!gAudioActive) return;
    SoundSlot* slot = SlotOf(id);
    if (!slot) return;
    const int s = id & 255;
    SNDSYS_lock();
    // The bend is narrowed to 8 bits when a voice starts, so a value outside 0..127 would wrap
    // without this.
    bend = bend < 0 ? 0 : bend > 127 ? 127 : bend;
    const int32_t bank = gAudioBanks[slot->bank].handle;
    // A nonzero full ignores the requested volume and plays at the slot's whole base volume.
    int v = AudioClc_ScaleVolume(slot->baseVolume, slot->group, full ? 127 : volume);
    // Muted sounds are still started and steered at volume 0, so a looping slot becomes audible
    // with its next request after unmuting.
    if (gAudioMuted) v = 0;
    if (s < kGameSoundSlots) {
        // StopSound sets the patch to -1, so a stopped slot takes the other branch and starts
        // afresh.
        if (slot->patch == patch)
            AdjustVoice(*slot, s, bank, patch, bend, v, azimuth);
        else
            StartVoice(*slot, s, bank, patch, bend, v, azimuth);
    } else {
        // Fire and forget: an earlier voice of the slot plays on.
        slot->voice = AudioClc_PlayBankPatch(bank, patch, azimuth, v, s == 118 || s == 119 ? bend : 64);
        slot->patch = patch;
    }
    SNDSYS_unlock();
}

int AudioClc_PlayBankPatch(int32_t bank, int patch, int azimuth, int volume, int bend) {
    if (!gAudioActive) return -1;
    SND_PLAYPARAMS params;
    SND_defaultplayparams(&params);
    if (bank == -1) return 0;
    params.volume = uint8_t(volume);
    params.bend = uint8_t(bend);
    params.azimuth = uint16_t(azimuth);
    // AudioClc_PlaySound already holds this lock when it gets here, so the pair must nest.
    SNDSYS_lock();
    const int handle = SNDBANK_play(bank, patch, &params);
    SND_fxsend(handle, 0, 127);
    SNDSYS_unlock();
    return handle;
}

void AudioClc_PlayFESound(int patch, int scale) {
    CallTrace_Note("AudioClc_PlayFESound", patch);
    if (!gAudioActive) return;
    const int32_t bank = gAudioBanks[kBankFESfx].handle;
    if (bank == -1) return;
    SND_PLAYPARAMS params;
    SND_defaultplayparams(&params);
    // Front-end sounds use no slot: they get group 6 at base volume 127, and their handle is not
    // kept, so they cannot be steered or stopped by id.
    params.volume = uint8_t(AudioClc_ScaleVolume(127, 6, scale));
    params.bend = 64;
    params.azimuth = 0;
    SNDSYS_lock();
    SNDBANK_play(bank, patch, &params);
    SNDSYS_unlock();
}

int AudioClc_ScaleVolume(int volume, int group, int scale) {
    int option;
    switch (group) {
        case 1: option = OptionVolume(6); break;
        case 2:
        case 6:
        case 7:
        case 8: option = OptionVolume(2); break;
        case 3: option = OptionVolume(7); break;
        case 4: option = OptionVolume(0); break;
        case 5: option = OptionVolume(1); break;
        // An unknown group is silent.
        default: return 0;
    }
    // All three factors run to about 127, and the shift divides by 16384, or 128 twice. Volume 110
    // with option 100 and scale 127 is 1397000 >> 14 = 85. The factors are unsigned so that the
    // product cannot overflow as a signed number.
    return int32_t(uint32_t(volume) * uint32_t(option) * uint32_t(scale)) >> 14;
}

void AudioClc_StopSound(int id) {
    CallTrace_Note("AudioClc_StopSound", id);
    if (!gAudioActive) return;
    SoundSlot* slot = SlotOf(id);
    // A slot already stopped is left alone, so stopping twice does no harm.
    if (!slot || slot->voice == -1) return;
    SNDSYS_lock();
    SND_fade(slot->voice, 5, -1);
    slot->voice = -1;
    // Forgetting the patch as well makes the next request start a new voice rather than steer the
    // one fading out.
    slot->patch = -1;
    SNDSYS_unlock();
}

void AudioClc_PlayAttenuated(int id, int patch, int bendBase, int pitch, int d2, int azimuth, int r2, int maxVol,
                             int minVol, int full) {
    // Wide products: audible distances reach far enough to overflow 32 bits.
    int64_t v = 0;
    // The volume falls in a straight line over d2. With maxVol 100, minVol 20 and r2 400, a d2 of
    // 100 gives 80 * 300 / 400 + 20 = 80. From r2 onwards it stays 0.
    if (d2 < r2) v = int64_t(maxVol - minVol) * (int64_t(r2) - d2) / r2 + minVol;
    if (v > 127) v = 127;
    if (v <= 0) {
        SoundSlot* slot = SlotOf(id);
        // Out of range, a steered slot is stopped; fire-and-forget slots are left to play out.
        if (slot && (id & 255) < kGameSoundSlots && slot->voice != -1) AudioClc_StopSound(id);
        return;
    }
    // The pitch is a factor with 16 fraction bits: 65536 leaves a base of 64 unchanged, 98304
    // raises it to 96.
    const int bend = int((int64_t(bendBase) * pitch) >> 16);
    AudioClc_PlaySound(id, patch, bend, int(v), azimuth, uint8_t(full & 255));
}

// A caller that marks a slot takes on the duty of marking it in every update; AudioClc_Update
// stops the slot otherwise. Slots never marked are not affected.
void AudioClc_KeepAlive(int id) {
    const int table = id >> 8, slot = id & 255;
    if (table < 0 || table >= kSoundTables || slot >= kGameSoundSlots) return;
    gSoundKeepAlive[table][slot] = 1;
}

void AudioClc_StopAllSounds() {
    if (!gAudioActive) return;
    // Fire-and-forget slots are not stopped here; engines and sirens are handled by the calls
    // below.
    StopSlots(kGameSoundSlots);
    AudioEng_Silence(0);
    AudioEng_Silence(1);
    AudioEng_UpdateAll();
    AudioClc_StopSirens();
}

// ---- pause and restart -------------------------------------------------------------------------

namespace {

// The master level climbing back after a pause left with a fade (-1: no fade runs), by so much
// an update: about half a second from silence.
int gResumeLevel = -1;
// From 0 the level goes 8, 16 and so on, reaching 120 at the fifteenth update.
constexpr int kResumeStep = 8;

}  // namespace

void AudioClc_PauseAll() {
    if (!gAudioActive) return;
    gAudioPaused = true;
    // Drops a resume fade that is still running, which would otherwise raise the master level
    // again during the new pause.
    gResumeLevel = -1;
    AudioClc_StopAllSounds();
    if (!gAudioMusicOff) Audio_UpdateMusicVolume();
    SNDSYS_mastervolume(0);
    if (gAudioMusicMode == -3) CDAudio_SetVolume(0);
}

void AudioClc_ResumeAll() {
    CallTrace_Note("AudioClc_ResumeAll", gAudioPaused);
    if (!gAudioActive) return;
    if (!gAudioMusicOff) Audio_UpdateMusicVolume();
    // Not paused means there is nothing to fade in, so the master level is simply put to 120.
    if (!gAudioPaused) {
        gResumeLevel = -1;
        SNDSYS_mastervolume(120);
        return;
    }
    // Resumed with a fade: the updates bring the master level back and then clear the pause.
    gResumeLevel = 0;
}

// 120 while running, 0 while paused, and the climbing level in between during a resume fade.
int AudioClc_MasterLevel() {
    if (!gAudioPaused) return 120;
    return gResumeLevel > 0 ? gResumeLevel : 0;
}

namespace {

void StepResumeFade() {
    if (gResumeLevel < 0) return;
    gResumeLevel += kResumeStep;
    if (gResumeLevel >= 120) {
        gResumeLevel = -1;
        // The pause ends only at full level; until then gAudioPaused stays true. With it cleared,
        // AudioClc_MasterLevel below returns 120 exactly.
        gAudioPaused = false;
    }
    SNDSYS_mastervolume(AudioClc_MasterLevel());
}

}  // namespace

void AudioClc_Restart() {
    if (!gAudioActive) return;
    gAudioPaused = false;
    gResumeLevel = -1;
    SNDSYS_mastervolume(0);
    // All slots are stopped, fire-and-forget ones included, and before AudioClc_RaceReset, which
    // forgets the voice handles and would leave nothing to stop them by.
    StopSlots(kSoundSlots);
    for (int level = 0; level < 120; ++level) SNDSYS_mastervolume(level);
    // Tested before AudioClc_RaceReset clears the flag.
    if (gAudioReverbInUse) AudioClc_ResetEffects();
    if (!gAudioMusicOff) Audio_UpdateMusicVolume();
    AudioClc_RaceReset();
}

// ---- mix channels ------------------------------------------------------------------------------

void AudioClc_InitChannels() {
    for (int c = 0; c < kMixChannels; ++c) {
        MixChannel& m = gMixChannels[c];
        m.saved = float(gAudioSavedVolumes[kChannelVolume[c]]);
        m.current = m.target = m.saved;
        m.rate = 0.0f;
        m.lastTick = 0;
    }
    // A second loop, because a fade with time 0 runs AudioClc_UpdateChannels over all channels,
    // and each must hold its starting values by then.
    for (int c = 0; c < kMixChannels; ++c) AudioClc_FadeChannel(c, -1, 0.0f);
}

// Level -1 returns to the saved level, and -2 keeps the target and stores time as the restore
// delay shared by all channels. Other levels are targets, held to 0..127. The time is in
// simulation ticks.
void AudioClc_FadeChannel(int channel, int level, float time) {
    if (channel < 0 || channel >= kMixChannels) return;
    MixChannel& m = gMixChannels[channel];
    if (level == -1)
        m.target = m.saved;
    else if (level == -2)
        gMixRestoreDelay = int(time);
    else
        m.target = float(level);
    m.lastTick = Now();
    m.target = m.target < 0.0f ? 0.0f : m.target > 127.0f ? 127.0f : m.target;
    if (time <= 0.0f) {
        // A rate of 0 is the sign for AudioClc_UpdateChannels to jump to the target at once.
        m.rate = 0.0f;
        AudioClc_UpdateChannels();
    } else {
        // Levels per tick: from 127 to 67 in 30 ticks is -2.
        m.rate = (m.target - m.current) / time;
    }
}

void AudioClc_UpdateChannels() {
    const int now = Now();
    for (int c = 0; c < kMixChannels; ++c) {
        MixChannel& m = gMixChannels[c];
        // The tick count can be lower than the stored one; starting again from now keeps the
        // elapsed time from being negative.
        if (now < m.lastTick) m.lastTick = now;
        // The time of 15 is above 0, so this call only sets the rate and does not come back into
        // this function.
        if (m.restoreTick && now > m.restoreTick) AudioClc_FadeChannel(c, -1, 15.0f);
        if (m.current == m.target) {
            // A channel resting away from its saved level arms its own return. With a delay of 64
            // it starts back after 64 more ticks and takes 15 to get there.
            if (m.target != m.saved && m.restoreTick == 0 && gMixRestoreDelay != 0)
                m.restoreTick = now + gMixRestoreDelay;
            continue;
        }
        m.current += float(now - m.lastTick) * m.rate;
        m.lastTick = now;
        // A step past the target ends on it, so the equality test above can hold and the channel
        // comes to rest.
        if (m.rate == 0.0f || (m.rate < 0.0f && m.current < m.target) || (m.rate > 0.0f && m.current > m.target))
            m.current = m.target;
        LiveLevel(c) = int(m.current);
        if (c == kChannelMusic) Audio_UpdateMusicVolume();
        AudioClc_ApplyChannelVolumes();
        // A channel that moved is not at rest, so the wait for its return starts over.
        m.restoreTick = 0;
    }
}

void AudioClc_MuteChannel(int channel, bool muted) {
    if (channel < 0 || channel >= kMixChannels) return;
    MixChannel& m = gMixChannels[channel];
    m.muted = muted;
    // Only the live level drops to 0; m.current keeps the mix level, which unmuting writes back.
    LiveLevel(channel) = muted ? 0 : int(m.current);
    if (channel == kChannelMusic) Audio_UpdateMusicVolume();
}

void AudioClc_SoloChannel(int channel, int mode) {
    if (mode == 0) {
        for (int c = 0; c < kMixChannels; ++c) AudioClc_MuteChannel(c, false);
    } else if (mode == 1) {
        // Everything is muted first and the chosen channel then released. Modes other than 0 and 1
        // change no mute and only apply the volumes again.
        for (int c = 0; c < kMixChannels; ++c) AudioClc_MuteChannel(c, true);
        AudioClc_MuteChannel(channel, false);
    }
    AudioClc_ApplyChannelVolumes();
}

void AudioClc_ApplyChannelVolumes() {
    for (int t = 0; t < kSoundTables; ++t)
        for (const SlotRow& row : kSlotRows)
            for (int s = row.first; s <= row.last; ++s)
                gSoundSlots[t][s].baseVolume = row.applied >= 0 ? row.applied : LiveLevel(-1 - row.applied);
    for (int c : {kChannelPlayer, kChannelPlayer2})
        if (LiveLevel(c) < 0) LiveLevel(c) = gAudioSavedVolumes[kChannelVolume[c]];
    gAudioPlayerLevelCap = LiveLevel(kChannelPlayer);
}

// ---- the update --------------------------------------------------------------------------------

int AudioClc_GetCurrentView() { return gCurrentView; }
int AudioClc_GetListenerCount() { return gListenerCount; }
bool AudioClc_IsSpecialCamera(int view) { return view >= 0 && view < kSoundTables && gSpecialCamera[view]; }

AudioListener AudioClc_ViewListener(int view) {
    // Works on a copy, so asking for a view's listener does not disturb the shared one. A view
    // without a director gets the shared values as they are.
    AudioListener listener = gAudioListener;
    SSCameraDirector* director = view >= 0 && view < kSoundTables ? gCameraDirectors[view] : nullptr;
    if (director) {
        director->GetListenerPosition(listener.position);
        if (const class camera* c = director->GetActiveCamera()) c->GetOrientationMatrix(listener.orientation);
    }
    return listener;
}

void AudioClc_Update() {
    CallTrace_Note("AudioClc_Update");
    if (!gAudioActive) return;
    // Ages every request from before. A sound that is marked again during the steps below goes
    // back to 1; what is still 2 at the end was not renewed and is stopped.
    for (auto& marks : gSoundKeepAlive)
        for (int s = 0; s < kGameSoundSlots; ++s)
            if (marks[s] == 1) marks[s] = 2;
    for (int view = 0; view < gListenerCount; ++view) {
        // The shared listener and gCurrentView describe one view at a time, so each view is
        // finished before the next begins.
        gCurrentView = view;
        UpdateView(view);
    }
    StepResumeFade();
    AudioClc_UpdateDelayed();
    AudioClc_UpdateChannels();
    // A looping sound is requested again every update; one that was not has ended.
    for (int t = 0; t < kSoundTables; ++t)
        for (int s = 0; s < kGameSoundSlots; ++s)
            if (gSoundKeepAlive[t][s] == 2) {
                // Stopped and set to 0, so the slot is not stopped again until something marks it
                // anew.
                AudioClc_StopSound((t << 8) | s);
                gSoundKeepAlive[t][s] = 0;
            }
}

// ---- lifecycle ---------------------------------------------------------------------------------

void AudioClc_Start() {
    if (!gAudioActive) return;
    gAudioMuted = false;
    gAudioMusicOff = false;
    // Fills the reverb file numbers and reads the track's audio, and so stays ahead of
    // AudioClc_LoadReverbs.
    AudioAmb_Start();
    AudioClc_RaceReset();
    AudioClc_LoadReverbs();
}

void AudioClc_LevelInit() {
    if (!gAudioActive) return;
    AudioClc_ClearEmitters();
    std::memset(gSoundKeepAlive, 0, sizeof(gSoundKeepAlive));
    AudioClc_InitChannels();
    for (int view = 0; view < kSoundTables; ++view) {
        gSpecialCamera[view] = false;
        AudioClc_ClearHelicopter(view);
        AudioClc_ClearCloseCarCandidates(view);
        // The last level's cars are gone.
        for (CloseCar& record : gCloseCarViews[view].records) record.car = nullptr;
        gCloseCarViews[view].closeCount = 0;
    }
    GameRules* rules = Rules();
    const int players = rules ? rules->GetNumHumanPlayers() : 1;
    // Each listener needs a sound table of its own, hence the upper limit. With 0 no view is
    // updated at all.
    gListenerCount = players < 0 ? 0 : players > kSoundTables ? kSoundTables : players;
}

// Puts the playback state back to that of a race start. The voice handles are forgotten here, not
// stopped, so slots that are still sounding have to be stopped first, as AudioClc_Restart does.
void AudioClc_RaceReset() {
    if (!gAudioActive) return;
    for (auto& table : gSoundSlots)
        for (SoundSlot& slot : table) {
            slot.voice = -1;
            slot.patch = -1;
        }
    gAudioSmoothThrottle[0] = gAudioSmoothThrottle[1] = 0;
    // The entries are single bytes, so memset gives each the value 64, the same bend that most
    // fire-and-forget slots play with.
    std::memset(gSoundBendMemory, 64, sizeof(gSoundBendMemory));
    gAudioReverbInUse = false;
    gAudioEnvironment = -1;
    gAudioHighestLap = 0;
    gAudioPaused = false;
    gResumeLevel = -1;
    ClearCarEventFlags();
    SNDSYS_mastervolume(120);
    AudioEng_Silence(0);
    AudioEng_Silence(1);
    AudioClc_ResetSirens();
}

void AudioClc_Shutdown() {
    if (!gAudioActive) return;
    // Fades out over 128 steps of a millisecond or more and blocks the caller meanwhile. A pause
    // has already taken the master level down, so the wait is skipped.
    if (!gAudioPaused)
        for (int level = 127; level >= 0; --level) {
            SNDSYS_mastervolume(level);
            Clock::SleepMs(1);
        }
    // Voices end and banks are removed before the loop frees the memory those banks were loaded
    // into.
    SNDSYS_stopall();
    SNDBANK_remove(-1);
    for (AudioBank& bank : gAudioBanks) {
        if (bank.memory) FILESYS_freemem(bank.memory);
        bank.memory = nullptr;
        bank.handle = -1;
    }
    if (gAudioReverbInUse) AudioClc_ResetEffects();
    // Leaves the master level up again after the fade, so later sounds are not silent.
    SNDSYS_mastervolume(120);
    if (gAudioCarBanksLoaded) {
        AudioEng_Shutdown();
        gAudioCarBanksLoaded = false;
    }
    AudioClc_FreeReverbs();
    gAudioMuted = false;
    gAudioMusicOff = false;
}

void AudioClc_LoadBanks() {
    if (!gAudioActive) return;
    // A bank that does not get loaded keeps -1, which AudioClc_PlayBankPatch turns away.
    for (AudioBank& bank : gAudioBanks) bank.handle = -1;
    char path[PathSystem::kPathSize];
    std::snprintf(path, sizeof(path), "%sGen", SoundFolder());
    Audio_LoadBank(path, kBankGen, Audio_MemFlags());
    Audio_LoadBank(BWorld_GetTrackDataPath("track"), kBankTrack, Audio_MemFlags());
    std::snprintf(path, sizeof(path), "%ssiren", SoundFolder());
    Audio_LoadBank(path, kBankSiren, Audio_MemFlags());
    std::snprintf(path, sizeof(path), "%sqxm", SoundFolder());
    Audio_LoadBank(path, kBankQxm, Audio_MemFlags());
}

// Loads the front-end bank alone and leaves the other handles as they are. Until it is in,
// AudioClc_PlayFESound returns without a sound.
void AudioClc_LoadFESounds() {
    if (!gAudioActive) return;
    char path[PathSystem::kPathSize];
    std::snprintf(path, sizeof(path), "%sfesfx", SoundFolder());
    Audio_LoadBank(path, kBankFESfx, Audio_MemFlags());
}

